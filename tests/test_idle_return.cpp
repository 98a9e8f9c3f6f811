// A visitor who walks away: the kiosk goes back to a fresh attract screen on its own, but
// never in the middle of a photo, on the printing screen or on the attract screen.
#include "filter_page.h"
#include "home_page.h"
#include "idle_return.h"
#include "preview_image.h"
#include "printing_page.h"
#include "select_gender.h"
#include "support/http_test_server.h"
#include "support/kiosk_fixture.h"

#include <QtTest>

namespace {
constexpr int idleMs = 150;

QWidget *makePage(const QString &screen)
{
    if (screen == QLatin1String("gender"))
        return new SelectGender;
    if (screen == QLatin1String("outfit")) {
        Models::img().goToFilterPage(QStringLiteral("female"));
        return nullptr; // the model pushes it
    }
    if (screen == QLatin1String("try-on"))
        return new CameraPage(QStringLiteral("http://127.0.0.1:1/tryon"));
    if (screen == QLatin1String("preview"))
        return new PreviewImage(QStringLiteral("/nonexistent/photo.png"));
    if (screen == QLatin1String("printing"))
        return new PrintingPage;
    return new HomePage;
}
}

class TestIdleReturn : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void visitorScreensGoBackToTheAttractScreen_data()
    {
        QTest::addColumn<QString>("screen");
        for (const char *screen : {"gender", "outfit", "try-on", "preview"})
            QTest::newRow(screen) << QString::fromLatin1(screen);
    }

    void visitorScreensGoBackToTheAttractScreen()
    {
        QFETCH(QString, screen);
        KioskFixture kiosk;
        ConsoleCapture console;
        navP(new HomePage);
        navP(new SelectGender);
        if (QWidget *page = makePage(screen))
            navP(page);
        QPointer<QWidget> left = kiosk.stack->top();
        QCOMPARE(IdleReturn::leavableScreen(left), screen);
        IdleReturn idle(kiosk.stack, idleMs);
        QTRY_VERIFY(kiosk.top<HomePage>());
        QCOMPARE(kiosk.stack->pages().size(), 1);
        QVERIFY(console.lines.contains(
            QStringLiteral("nobody tapped for 0.15 s on the %1 screen: back to the attract screen").arg(screen)));
        // The pages go, the try-on page with its browser.
        QTRY_VERIFY(!left);
    }

    void neverMidPhotoNorWhilePrintingNorOnTheAttractScreen_data()
    {
        QTest::addColumn<QString>("screen");
        for (const char *screen : {"counting", "capturing", "printing", "attract"})
            QTest::newRow(screen) << QString::fromLatin1(screen);
    }

    void neverMidPhotoNorWhilePrintingNorOnTheAttractScreen()
    {
        QFETCH(QString, screen);
        KioskFixture kiosk;
        QTemporaryDir dir;
        ConsoleCapture console;
        QWidget *page = nullptr;
        if (screen == QLatin1String("counting") || screen == QLatin1String("capturing")) {
            CameraPage::Options o;
            o.browser = false;
            o.veilMs = 0;
            o.tickMs = screen == QLatin1String("counting") ? 60'000 : 1;
            o.captureProgram = QStringLiteral("/bin/sleep");
            o.captureArguments = {QStringLiteral("2")};
            o.photoDir = dir.path();
            auto *camera = new CameraPage(QStringLiteral("x"), o);
            navP(camera);
            QTRY_VERIFY(!camera->state().isLoading);
            camera->decreaseCount();
            QTRY_VERIFY(camera->isBusy());
            if (screen == QLatin1String("capturing"))
                QTRY_VERIFY(!camera->state().showOverlay);
            page = camera;
        } else {
            page = makePage(screen == QLatin1String("attract") ? QString() : screen);
            navP(page);
        }
        IdleReturn idle(kiosk.stack, idleMs);
        QTest::qWait(idleMs * 4);
        QCOMPARE(kiosk.stack->top(), page);
        QVERIFY(!std::any_of(console.lines.cbegin(), console.lines.cend(),
                             [](const QString &l) { return l.startsWith(QLatin1String("nobody tapped")); }));
        // The capture helper is let finish: a process still running at exit is never freed.
        if (screen == QLatin1String("capturing"))
            QTRY_VERIFY_WITH_TIMEOUT(static_cast<CameraPage *>(page)->state().showOverlay, 10000);
    }

    void tapsKeepTheVisitorWhereTheyAre()
    {
        KioskFixture kiosk;
        auto *gender = new SelectGender;
        navP(gender);
        IdleReturn idle(kiosk.stack, idleMs);
        for (int i = 0; i < 8; ++i) {
            QTest::qWait(idleMs / 3);
            QTest::mousePress(gender, Qt::LeftButton, {}, QPoint(5, 5));
            QTest::mouseRelease(gender, Qt::LeftButton, {}, QPoint(5, 5));
        }
        QCOMPARE(kiosk.stack->top(), gender);
        QTRY_VERIFY(kiosk.top<HomePage>());
    }

    // A capture that outlasts the wait (a helper ended at its limit, say) gives the visitor
    // the whole wait again from the moment the page takes taps, not what was left of it.
    void theWaitStartsAfreshWhenTheCaptureEnds()
    {
        KioskFixture kiosk;
        QTemporaryDir dir;
        ConsoleCapture console;
        CameraPage::Options o;
        o.browser = false;
        o.veilMs = 0;
        o.tickMs = 1;
        o.captureProgram = QStringLiteral("/bin/sleep");
        o.captureArguments = {QStringLiteral("1.5")}; // and writes no photo
        o.photoDir = dir.path();
        auto *camera = new CameraPage(QStringLiteral("x"), o);
        navP(camera);
        IdleReturn idle(kiosk.stack, 1000);
        QTRY_VERIFY(!camera->state().isLoading);
        QElapsedTimer since;
        since.start();
        camera->decreaseCount();
        QSignalSpy ready(camera, &CameraPage::readyAgain);
        QVERIFY(ready.wait(5000));
        const qint64 readyAt = since.elapsed();
        QTest::qWait(int(qMax<qint64>(0, 2300 - since.elapsed())));
        if (since.elapsed() < readyAt + 1000)
            QCOMPARE(kiosk.stack->top(), camera); // still there: its wait began when it was ready
        QTRY_VERIFY_WITH_TIMEOUT(kiosk.top<HomePage>(), 5000);
    }

    // A countdown that ends in a photo starts the wait again: the preview gets its full time.
    void theWaitStartsAgainAfterAPhoto()
    {
        KioskFixture kiosk;
        navP(new SelectGender);
        IdleReturn idle(kiosk.stack, 400);
        QTest::qWait(300);
        navP(new PreviewImage(QStringLiteral("/nonexistent/photo.png")));
        QTest::qWait(250); // 550 ms since the start, 250 ms since the new screen
        QVERIFY(kiosk.top<PreviewImage>());
        QTRY_VERIFY(kiosk.top<HomePage>());
    }
};

QTEST_MAIN(TestIdleReturn)
#include "test_idle_return.moc"

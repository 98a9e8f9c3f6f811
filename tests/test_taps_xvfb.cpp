// Real taps in a real window: a quick second tap (a double tap, or one that lands while a
// page slides) must never act twice. Driven with xdotool on the display the test script
// starts, with the kiosk's own 250 ms page transition.
#include "filter_page.h"
#include "home_page.h"
#include "platform/runtime.h"
#include "platform/window_mode.h"
#include "preview_image.h"
#include "printing_page.h"
#include "select_gender.h"
#include "support/http_test_server.h"
#include "support/kiosk_fixture.h"

#include <QApplication>
#include <QProcess>
#include <QtTest>

namespace {
// Two taps 60 ms apart at the widget's centre, as a hurried visitor gives them.
void doubleTap(QWidget *widget)
{
    // xdotool moves the real X pointer, so the widget's centre must be turned into screen
    // coordinates; the centre keeps both taps inside the widget whatever its size.
    const QPoint at = widget->mapToGlobal(widget->rect().center());
    // QProcess::execute blocks until xdotool exits, so both left-button clicks, 60 ms apart, have
    // reached the X server before the test goes on to wait for their effects.
    const int code = QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                                                                    QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"),
                                                                    QStringLiteral("--delay"), QStringLiteral("60"), QStringLiteral("1")});
    // A non-zero code means the clicks were not delivered, for example with no xdotool or no
    // display; on failure QCOMPARE returns from this helper only, but the test is already marked
    // failed.
    QCOMPARE(code, 0);
}

// Keeps every page on the stack that is a T, in the stack's own order; qobject_cast gives null for
// other types, so they are skipped. Counting these shows whether a second tap pushed a duplicate
// screen.
template<typename T>
QList<T *> pagesOf(PageStack *stack)
{
    QList<T *> out;
    for (QWidget *page : stack->pages()) {
        if (auto *p = qobject_cast<T *>(page))
            out << p;
    }
    return out;
}
}

// Each test opens a fresh kiosk window, shows one page, waits until it stops moving, double taps
// one control and then waits past the second tap before checking that its effect (upload, print or
// navigation) happened only once.
class TestTapsXvfb : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    // Fake backend shared by all tests; its request log is what uploads() counts.
    std::unique_ptr<HttpTestServer> booth;
    QString photo;
    // The print script appends one line per job here, so the line count is the number of prints.
    QString printLog;

    // Returns null when the window is never exposed, because xdotool clicks only land on a mapped
    // window; callers QVERIFY the result.
    std::unique_ptr<KioskFixture> openKiosk()
    {
        PrintConfig print;
        print.photoDir = dir.path();
        print.program = dir.filePath(QStringLiteral("print.sh"));
        print.arguments = {QStringLiteral("{file}")};
        // The kiosk is sized to the primary screen and keeps the real page transition, so a tap
        // can land while a page is still sliding.
        auto kiosk = std::make_unique<KioskFixture>(QGuiApplication::primaryScreen()->size(), print, OrderProvider::Timing{20'000, 100, 10},
                                                    PageStack::defaultTransitionMs);
        WindowMode::apply(&kiosk->window);
        if (!QTest::qWaitForWindowExposed(&kiosk->window))
            return nullptr;
        return kiosk;
    }

    // The page on top has arrived and nothing moves any more.
    static bool settled(KioskFixture &kiosk) { return kiosk.stack->isSettled(); }

    // Counts only upload requests; for example, a log of mirror_details, add_order_details and one
    // other request gives 1.
    int uploads() const
    {
        int n = 0;
        for (const HttpRequest &r : booth->requests())
            n += r.path().endsWith(QLatin1String("add_order_details")) ? 1 : 0;
        return n;
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("needs a display (the test script starts Xvfb)");
        // Routes by path suffix: the order lookup answers order id 7, the upload answers an image
        // URL, and every other request gets a plain success.
        booth = std::make_unique<HttpTestServer>([](const HttpRequest &r) {
            if (r.path().endsWith(QLatin1String("mirror_details")))
                return HttpReply::json(200, R"({"code":200,"data":{"id":1,"order":{"id":7}}})");
            if (r.path().endsWith(QLatin1String("add_order_details")))
                return HttpReply::json(200, "{\"code\":200,\"data\":{\"image\":\"https:\\/\\/u.example.com\\/K.png\"}}");
            return HttpReply::json(200, R"({"code":200,"data":"QR"})");
        });
        // Points the API singleton at the fake server; every later request goes there.
        const auto settings = settingsWith(dir, {{QStringLiteral("backend/base_url"), booth->baseUrl()}});
        QString error;
        QVERIFY(ApiHandel::getInstance().init(*settings, &error));
        photo = dir.filePath(QStringLiteral("photo.png"));
        QImage shot(1080, 1920, QImage::Format_RGB32);
        shot.fill(Qt::darkBlue);
        QVERIFY(shot.save(photo));
        printLog = dir.filePath(QStringLiteral("printed.txt"));
        QFile script(dir.filePath(QStringLiteral("print.sh")));
        QVERIFY(script.open(QIODevice::WriteOnly));
        // The script appends its first argument, the file that replaces {file}, to the log.
        script.write(QStringLiteral("#!/bin/sh\necho \"$1\" >> '%1'\n").arg(printLog).toUtf8());
        script.close();
        // Without the owner execute bit the kiosk could not run the script.
        script.setPermissions(script.permissions() | QFile::ExeOwner);
    }

    void doubleTapOnAcceptUploadsAndPrintsOnce()
    {
        auto kiosk = openKiosk();
        QVERIFY(kiosk);
        Models::order().getOrder();
        // Accepting uploads to the mirror order, so it must be loaded before the tap.
        QTRY_VERIFY(Models::order().mirrorOrder());
        auto *preview = new PreviewImage(photo);
        navP(preview);
        // Without this wait the tap could hit the preview mid-slide rather than the settled
        // button.
        QTRY_VERIFY(settled(*kiosk));
        doubleTap(preview->acceptButton());
        // Both conditions are needed: going home alone does not prove the print ran.
        QTRY_VERIFY_WITH_TIMEOUT(kiosk->top<HomePage>() && QFile::exists(printLog), 15000);
        QTest::qWait(1500); // time for a second run, were there one
        // Exactly one upload means the second tap did not start a second run.
        QCOMPARE(uploads(), 1);
        QFile printed(printLog);
        QVERIFY(printed.open(QIODevice::ReadOnly));
        // One newline per printed job, so exactly one print.
        QCOMPARE(printed.readAll().count('\n'), 1);
    }

    void doubleTapOnDiscardGoesBackOnceAndStartsNoCountdown()
    {
        auto kiosk = openKiosk();
        QVERIFY(kiosk);
        CameraPage::Options o;
        o.browser = false;
        o.veilMs = 0;
        o.photoDir = dir.path();
        auto *camera = new CameraPage(QStringLiteral("x"), o);
        navP(camera);
        // The camera must finish loading before the preview is pushed over it.
        QTRY_VERIFY(!camera->state().isLoading);
        auto *preview = new PreviewImage(photo);
        navP(preview);
        QTRY_VERIFY(settled(*kiosk));
        doubleTap(preview->discardButton());
        QTRY_COMPARE(kiosk->stack->top(), camera);
        // Waits past the double-click interval plus a margin, so a second tap would by now have
        // acted on the camera page.
        QTest::qWait(QApplication::doubleClickInterval() + 300);
        // Only the camera remains: the second tap did not pop it as well.
        QCOMPARE(kiosk->stack->pages().size(), 1);
        // The second tap, landing on the camera after going back, must not start a countdown.
        QVERIFY(!camera->state().isCounting);
        QVERIFY(!camera->isClosed());
    }

    void doubleTapOnAGenderTileOpensOneOutfitScreen()
    {
        auto kiosk = openKiosk();
        QVERIFY(kiosk);
        auto *gender = new SelectGender;
        navP(gender);
        QTRY_VERIFY(settled(*kiosk));
        // Any tile serves; the first one found is tapped.
        doubleTap(gender->findChildren<GenderTile *>().first());
        QTRY_VERIFY(kiosk->top<FilterPage>());
        QTest::qWait(500);
        QCOMPARE(pagesOf<FilterPage>(kiosk->stack).size(), 1);
        // Two pages, the gender screen and one outfit screen.
        QCOMPARE(kiosk->stack->pages().size(), 2);
    }

    void doubleTapOnACloseBadgeClosesOneScreen()
    {
        auto kiosk = openKiosk();
        QVERIFY(kiosk);
        navP(new SelectGender);
        // The outfit screen is opened through the model, not by a tap, so only the close taps are
        // tested.
        Models::img().goToFilterPage(QStringLiteral("male"));
        QTRY_VERIFY(kiosk->top<FilterPage>() && settled(*kiosk));
        // The outfit screen's badge lies exactly over the gender screen's.
        doubleTap(kiosk->top<FilterPage>()->findChildren<CloseBadge *>().first());
        QTRY_VERIFY(kiosk->top<SelectGender>());
        QTest::qWait(500);
        // Only the first page is left: the second tap did not also close the gender screen.
        QCOMPARE(kiosk->stack->pages().size(), 1);
    }
};

// A hand-written main rather than QTEST_MAIN lets Runtime::prepare run before the QApplication is
// built.
int main(int argc, char *argv[])
{
    Runtime::prepare();
    QApplication app(argc, argv);
    TestTapsXvfb test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_taps_xvfb.moc"

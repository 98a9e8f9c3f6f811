// In a real window on a real display: the capture helper photographs the screen during a
// capture, and the photo holds the browser's content and none of the page's own layers.
#include "platform/runtime.h"
#include "platform/window_mode.h"
#include "preview_image.h"
#include "support/http_test_server.h"
#include "support/kiosk_fixture.h"

#include <QApplication>
#include <QtTest>

class TestCaptureXvfb : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void photoShowsTheBrowserAlone()
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("needs a display (the test script starts Xvfb)");
        const QColor pageColour(0, 200, 0);
        HttpTestServer web([](const HttpRequest &) {
            HttpReply reply = HttpReply::text(200, "<!doctype html><html><body style='margin:0;background:rgb(0,200,0)'></body></html>");
            reply.contentType = "text/html";
            return reply;
        });
        QTemporaryDir dir;
        KioskFixture kiosk(QGuiApplication::primaryScreen()->size());
        WindowMode::apply(&kiosk.window);
        QVERIFY(QTest::qWaitForWindowExposed(&kiosk.window));

        CameraPage::Options options;
        options.veilMs = 3000; // time for the browser to draw its first frame
        options.tickMs = 100;
        options.captureProgram = qEnvironmentVariable("KIOSK_BIN") + QStringLiteral("/mirror-capture");
        options.captureArguments = {QStringLiteral("savescreenshot"), QStringLiteral("{path}")};
        options.photoDir = dir.path();
        auto *page = new CameraPage(QStringLiteral("http://127.0.0.1:%1/tryon").arg(web.port()), options);
        navP(page);
        QTRY_VERIFY_WITH_TIMEOUT(!page->state().isLoading, 10000);
        // The browser has drawn its page once the screen's middle, around the prompt, is
        // the page's colour; a slow machine may take a while for its first frame.
        auto browserShows = [&] {
            const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
            const QColor c = screen.pixelColor(screen.width() / 2, screen.height() / 4);
            return qAbs(c.green() - pageColour.green()) < 8 && c.red() < 8;
        };
        QTRY_VERIFY_WITH_TIMEOUT(browserShows(), 30000);
        page->decreaseCount();
        QSignalSpy captured(page, &CameraPage::captureFinished);
        QVERIFY(captured.wait(20000));

        const QImage photo(captured.first().first().toString());
        QCOMPARE(photo.size(), QGuiApplication::primaryScreen()->size());
        auto isPage = [&](int x, int y) {
            const QColor c = photo.pixelColor(x, y);
            return qAbs(c.red() - pageColour.red()) < 8 && qAbs(c.green() - pageColour.green()) < 8 && qAbs(c.blue() - pageColour.blue()) < 8;
        };
        // The badge's area, the prompt's and the digits' middle: all browser.
        const QRect badge = page->overlay()->badgeRect();
        for (int y = badge.top(); y <= badge.bottom(); y += 5)
            for (int x = badge.left(); x <= badge.right(); x += 5)
                QVERIFY2(isPage(x, y), qPrintable(QStringLiteral("badge pixel %1,%2").arg(x).arg(y)));
        const QPoint c = QRect(QPoint(0, 0), photo.size()).center();
        for (int y = c.y() - 120; y <= c.y() + 120; y += 6)
            for (int x = c.x() - 300; x <= c.x() + 300; x += 6)
                QVERIFY2(isPage(x, y), qPrintable(QStringLiteral("prompt pixel %1,%2").arg(x).arg(y)));
        QVERIFY(kiosk.top<PreviewImage>());
    }
};

int main(int argc, char *argv[])
{
    Runtime::prepare();
    QApplication app(argc, argv);
    TestCaptureXvfb test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_capture_xvfb.moc"

// The try-on page's browser on a real display: how it is enlarged on the screen, where a
// tap lands in the page, what it loads from a catalogue written by a Windows editor, what
// it asks the visitor, and that nothing of one visit's browsing reaches the next.
// Run once on the software path and once on the OpenGL path (KIOSK_GPU=1).
#include "image_provider.h"
#include "operator/journal_writer.h"
#include "operator/kiosk_status.h"
#include "support/fixed_printer.h"
#include "support/sqlite_probe.h"
#include "select_gender.h"
#include "visit_tracker.h"
#include "permission_dialog.h"
#include "platform/runtime.h"
#include "platform/web_view_host.h"
#include "platform/window_mode.h"
#include "preview_image.h"
#include "support/http_test_server.h"
#include "support/kiosk_fixture.h"
#include "support/web_view_probe.h"

#include <QApplication>
#include <QQuickItem>
#include <QQuickWebEngineProfile>
#include <QQuickWidget>
#include <QScreen>
#include <QtTest>

#include <csignal>

namespace {
HttpReply page(const QByteArray &html, QList<std::pair<QByteArray, QByteArray>> headers = {})
{
    HttpReply reply = HttpReply::text(200, html);
    reply.contentType = "text/html";
    reply.extraHeaders = std::move(headers);
    return reply;
}

QString runScript(WebViewHost *host, const QString &script)
{
    std::optional<QString> out;
    QObject alive;
    QPointer<QObject> guard(&alive);
    WebViewProbe::runJavaScript(host, script, [&out, guard](const QVariant &v) {
        if (guard)
            out = v.toString();
    });
    if (!QTest::qWaitFor([&] { return out.has_value(); }, 10000))
        return QStringLiteral("(no answer)");
    return *out;
}

// The render processes of this test's browser: the processes its zygotes forked (they keep
// the zygote's command line).
QList<qint64> rendererPids()
{
    QList<qint64> out;
    const qint64 self = QCoreApplication::applicationPid();
    auto parentOf = [](qint64 pid) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            return qint64(0);
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        return fields.size() > 1 ? fields[1].toLongLong() : qint64(0);
    };
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number)
            continue;
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (!cmdline.open(QIODevice::ReadOnly) || !cmdline.readAll().contains("QtWebEngineProcess"))
            continue;
        if (parentOf(pid) == self)
            continue; // a zygote itself
        for (qint64 p = parentOf(pid); p > 1; p = parentOf(p)) {
            if (p == self) {
                out << pid;
                break;
            }
        }
    }
    return out;
}

QByteArray oomScore(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/oom_score_adj").arg(pid));
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
}

QImage screenShot()
{
    return QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
}

// A canvas of the page's own size: the middle five sevenths in each direction a
// checkerboard of one-pixel yellow and blue squares, the edges magenta.
const QByteArray stripes = R"(<!doctype html><html><body style='margin:0;overflow:hidden;background:#f0f'>
<canvas id=c style='display:block;width:100vw;height:100vh'></canvas><script>
const c = document.getElementById('c');
const w = c.width = Math.round(innerWidth * devicePixelRatio), h = c.height = Math.round(innerHeight * devicePixelRatio);
const g = c.getContext('2d'), im = g.createImageData(w, h);
const x0 = Math.floor(w / 7), x1 = Math.ceil(6 * w / 7), y0 = Math.floor(h / 7), y1 = Math.ceil(6 * h / 7);
for (let y = 0; y < h; ++y) for (let x = 0; x < w; ++x) {
  const i = 4 * (y * w + x), inside = x >= x0 && x < x1 && y >= y0 && y < y1, odd = (x + y) % 2;
  im.data.set(!inside ? [255, 0, 255, 255] : odd ? [0, 0, 255, 255] : [255, 255, 0, 255], i);
}
g.putImageData(im, 0, 0);
document.title = 'drawn';
</script></body></html>)";
}

class TestWebViewXvfb : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

    CameraPage *openTryOn(const QString &link, int veilMs = 60'000, int pageReloads = 2)
    {
        CameraPage::Options o;
        o.pageReloads = pageReloads;
        o.veilMs = veilMs;
        o.tickMs = 100;
        o.photoDir = dir.path();
        o.captureProgram = qEnvironmentVariable("KIOSK_BIN") + QStringLiteral("/mirror-capture");
        o.captureArguments = {QStringLiteral("savescreenshot"), QStringLiteral("{path}")};
        auto *camera = new CameraPage(link, o);
        navP(camera);
        return camera;
    }

    static WebViewHost *host(CameraPage *camera) { return camera->state().webController; }

    static bool pageDrawn(CameraPage *camera)
    {
        return host(camera) && runScript(host(camera), QStringLiteral("document.title")) == QLatin1String("drawn");
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("needs a display (the test script starts Xvfb)");
        qInfo("rendering path: %s", qgetenv("QT_QUICK_BACKEND") == "software" ? "software" : "OpenGL");
    }

    // The browser draws a screen-sized surface and the screen shows its middle five sevenths
    // enlarged 1.4 times by nearest-neighbour sampling: only the page's own two colours (no
    // blend of them, no edge colour), every one-pixel square of the middle still there as a
    // block of its own. The photo the capture helper takes is that screen, layers aside.
    void screenShowsTheMiddleEnlargedWithoutSmoothing()
    {
        HttpTestServer web([](const HttpRequest &) { return page(stripes); });
        KioskFixture kiosk(QGuiApplication::primaryScreen()->size());
        WindowMode::apply(&kiosk.window);
        QVERIFY(QTest::qWaitForWindowExposed(&kiosk.window));
        CameraPage *camera = openTryOn(QStringLiteral("http://127.0.0.1:%1/").arg(web.port()), 2000);
        QTRY_VERIFY_WITH_TIMEOUT(pageDrawn(camera), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!camera->state().isLoading, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(screenShot().pixel(1, 1) != qRgb(0, 0, 0), 20000);

        camera->decreaseCount();
        QSignalSpy captured(camera, &CameraPage::captureFinished);
        QVERIFY(captured.wait(20000));
        const QImage photo = QImage(captured.first().first().toString()).convertToFormat(QImage::Format_RGB32);
        QCOMPARE(photo.size(), QGuiApplication::primaryScreen()->size());

        const QRgb yellow = qRgb(255, 255, 0), blue = qRgb(0, 0, 255);
        for (int y = 0; y < photo.height(); ++y) {
            const QRgb *line = reinterpret_cast<const QRgb *>(photo.constScanLine(y));
            for (int x = 0; x < photo.width(); ++x)
                if ((line[x] | 0xff000000) != yellow && (line[x] | 0xff000000) != blue)
                    QFAIL(qPrintable(QStringLiteral("pixel %1,%2 is %3, not one of the page's colours").arg(x).arg(y).arg(QColor(line[x]).name())));
        }
        // Every column and row of the middle shows: a change of colour between each.
        auto changes = [&](QPoint from, QPoint step, int n) {
            int count = 0;
            for (int i = 1; i < n; ++i)
                count += photo.pixel(from + step * i) != photo.pixel(from + step * (i - 1));
            return count;
        };
        const int w = photo.width(), h = photo.height();
        const int columns = (w * 6 + 6) / 7 - w / 7, rows = (h * 6 + 6) / 7 - h / 7;
        QCOMPARE(changes(QPoint(0, h / 2), QPoint(1, 0), w), columns - 1);
        QCOMPARE(changes(QPoint(w / 2, 0), QPoint(0, 1), h), rows - 1);
        QVERIFY(kiosk.top<PreviewImage>());
    }

    // While the layers are hidden (the capture's moment) a tap reaches the page at the
    // point of the page that is drawn under it.
    void tapLandsWhereThePageIsDrawn()
    {
        HttpTestServer web([](const HttpRequest &) {
            return page("<!doctype html><body style='margin:0;height:100vh'><script>"
                        "window.taps = [];"
                        "addEventListener('mousedown', e => taps.push(e.clientX + ',' + e.clientY));"
                        "document.title = 'drawn';</script></body>");
        });
        KioskFixture kiosk(QGuiApplication::primaryScreen()->size());
        WindowMode::apply(&kiosk.window);
        QVERIFY(QTest::qWaitForWindowExposed(&kiosk.window));
        CameraPage *camera = openTryOn(QStringLiteral("http://127.0.0.1:%1/").arg(web.port()));
        QTRY_VERIFY_WITH_TIMEOUT(pageDrawn(camera), 30000);
        camera->overlay()->hide();
        QWidget *surface = WebViewProbe::surface(host(camera));
        const int w = surface->width(), h = surface->height();
        // (QTest takes a null point for the middle, so the corner is 1,1.)
        const QList<QPoint> taps{{w / 2, h / 2}, {1, 1}, {w - 1, h - 1}};
        for (const QPoint &at : taps) {
            QTest::mouseClick(surface, Qt::LeftButton, {}, at);
            QTest::qWait(QApplication::doubleClickInterval() + 100);
        }
        QTRY_COMPARE_WITH_TIMEOUT(runScript(host(camera), QStringLiteral("String(taps.length)")), QStringLiteral("3"), 10000);
        const QStringList seen = runScript(host(camera), QStringLiteral("taps.join(' ')")).split(QLatin1Char(' '));
        for (int i = 0; i < taps.size(); ++i) {
            const QStringList xy = seen.at(i).split(QLatin1Char(','));
            const double x = w / 2.0 + (taps[i].x() - w / 2.0) / WebViewHost::scale;
            const double y = h / 2.0 + (taps[i].y() - h / 2.0) / WebViewHost::scale;
            QVERIFY2(qAbs(xy.value(0).toDouble() - x) <= 1 && qAbs(xy.value(1).toDouble() - y) <= 1,
                     qPrintable(QStringLiteral("tap at %1,%2 reached the page at %3, expected %4,%5").arg(taps[i].x()).arg(taps[i].y()).arg(seen.join(QLatin1Char(' '))).arg(x).arg(y)));
        }
    }

    // The page's own layers show over the browser on the real screen: the loading veil is
    // the page's colour blended with white, never the page alone.
    void layersShowOverThePage()
    {
        HttpTestServer web([](const HttpRequest &) {
            return page("<!doctype html><body style='margin:0;background:rgb(0,200,0)'><script>document.title='drawn'</script></body>");
        });
        KioskFixture kiosk(QGuiApplication::primaryScreen()->size());
        WindowMode::apply(&kiosk.window);
        QVERIFY(QTest::qWaitForWindowExposed(&kiosk.window));
        CameraPage *camera = openTryOn(QStringLiteral("http://127.0.0.1:%1/").arg(web.port()));
        QTRY_VERIFY_WITH_TIMEOUT(pageDrawn(camera), 30000);
        // Under the veil: white at half opacity over the green page.
        auto veiled = [] {
            const QColor c = screenShot().pixelColor(100, 1500);
            return qAbs(c.red() - 128) < 12 && qAbs(c.green() - 228) < 12 && qAbs(c.blue() - 128) < 12;
        };
        QTRY_VERIFY2_WITH_TIMEOUT(veiled(), qPrintable(screenShot().pixelColor(100, 1500).name()), 20000);
    }

    void crLfCatalogueLinkLoadsItsPage()
    {
        HttpTestServer web([](const HttpRequest &) { return page("<!doctype html><body style='background:#0c0'>try-on</body>"); });
        QByteArray file;
        for (int i = 1; i <= 6; ++i)
            file += QStringLiteral("http://127.0.0.1:%1/tryon/?outfit=%2\r\n").arg(web.port()).arg(i).toUtf8();
        ImgProvider catalogue(dir.path(), QStringLiteral("http://127.0.0.1:1/default"));
        catalogue.applyLinks(LinksFile::parse(file));
        const QString link = catalogue.femaleFilters().first().link;
        QVERIFY(link.endsWith(QLatin1Char('\r'))); // the file rules keep what the file holds

        KioskFixture kiosk;
        ConsoleCapture console;
        CameraPage *camera = openTryOn(link);
        QTRY_VERIFY_WITH_TIMEOUT(!web.requests().isEmpty(), 20000);
        QCOMPARE(web.requests().first().target, QByteArray("/tryon/?outfit=1"));
        QTRY_COMPARE_WITH_TIMEOUT(runScript(host(camera), QStringLiteral("document.body.textContent")), QStringLiteral("try-on"), 20000);
        QVERIFY(!console.lines.join(QLatin1Char('\n')).contains(QLatin1String("not a valid address")));
    }

    void invalidLinkIsNamedOnTheConsole()
    {
        KioskFixture kiosk;
        ConsoleCapture console;
        openTryOn(QStringLiteral(" not an address\r"));
        QTRY_VERIFY(console.lines.contains(QStringLiteral("the try-on link is not a valid address: \" not an address\\r\"")));
    }

    // A script may not open a window, and a link aimed at a new one opens nothing.
    void popUpsAreDenied()
    {
        HttpTestServer web([](const HttpRequest &) {
            return page("<!doctype html><body style='margin:0'><a id=a href='/other' target=_blank "
                        "style='display:block;width:100vw;height:100vh'>x</a><script>document.title='drawn'</script></body>");
        });
        KioskFixture kiosk(QGuiApplication::primaryScreen()->size());
        WindowMode::apply(&kiosk.window);
        ConsoleCapture console;
        CameraPage *camera = openTryOn(QStringLiteral("http://127.0.0.1:%1/").arg(web.port()));
        QTRY_VERIFY_WITH_TIMEOUT(pageDrawn(camera), 30000);
        QCOMPARE(runScript(host(camera), QStringLiteral("String(window.open('/other'))")), QStringLiteral("null"));
        camera->overlay()->hide();
        QTest::mouseClick(WebViewProbe::surface(host(camera)), Qt::LeftButton, {}, QPoint(540, 960));
        QTRY_VERIFY_WITH_TIMEOUT(console.lines.join(QLatin1Char('\n')).contains(QLatin1String("denied a pop-up window")), 10000);
        QCOMPARE(runScript(host(camera), QStringLiteral("location.pathname")), QStringLiteral("/"));
        for (const HttpRequest &r : web.requests())
            QVERIFY2(r.path() != QLatin1String("/other"), "the pop-up's page was loaded");
    }

    // The page's render process killed mid-visit (as by the out-of-memory killer): the page
    // is loaded again behind the veil, the failure journalled and counted; killed once more
    // than the kiosk reloads, the visitor is back on the screen before.
    void aKilledRenderProcessIsLoadedAgainThenLeft()
    {
        HttpTestServer web([](const HttpRequest &) { return page("<!doctype html><script>document.title='drawn'</script>"); });
        KioskFixture kiosk(QGuiApplication::primaryScreen()->size());
        WindowMode::apply(&kiosk.window);
        JournalWriter journal;
        KioskStatus status({QStringLiteral("korvi"), dir.path(), 0}, std::make_shared<FixedPrinter>());
        status.follow(&journal);
        QSignalSpy opened(&journal, &JournalWriter::opened);
        journal.open(dir.filePath(QStringLiteral("tryon-journal.sqlite")));
        QVERIFY(opened.wait());
        VisitTracker tracker(kiosk.stack, &journal, &status);
        ConsoleCapture console;
        auto *before = new SelectGender;
        navP(before);
        CameraPage *camera = openTryOn(QStringLiteral("http://127.0.0.1:%1/").arg(web.port()), 60'000, 1);
        QPointer<CameraPage> alive(camera);
        QSignalSpy failed(camera, &CameraPage::tryOnFailed);
        QTRY_VERIFY_WITH_TIMEOUT(pageDrawn(camera), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!rendererPids().isEmpty(), 10000);
        const qsizetype loads = web.requests().size();
        // When memory runs out, the page is the kernel's first choice, not the kiosk.
        for (const qint64 pid : rendererPids())
            QTRY_COMPARE_WITH_TIMEOUT(oomScore(pid), QByteArray("1000"), 5000);

        for (const qint64 pid : rendererPids())
            ::kill(pid_t(pid), SIGKILL);
        QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, 10000);
        QVERIFY(console.lines.join(QLatin1Char('\n')).contains(QLatin1String("the web view's render process ")));
        QVERIFY(camera->state().isLoading); // the veil is back while the page loads again
        QTRY_VERIFY_WITH_TIMEOUT(pageDrawn(camera), 30000);
        QVERIFY(web.requests().size() > loads);
        QCOMPARE(kiosk.stack->top(), camera);

        QTRY_VERIFY_WITH_TIMEOUT(!rendererPids().isEmpty(), 10000);
        for (const qint64 pid : rendererPids())
            ::kill(pid_t(pid), SIGKILL);
        QTRY_VERIFY_WITH_TIMEOUT(kiosk.stack->top() == before, 10000);
        QVERIFY(console.lines.contains(QStringLiteral("the try-on page ended 2 times: back to the outfits")));
        QCOMPARE(status.snapshot().failures->value(QStringLiteral("tryon")), 2);
        QTRY_COMPARE(journal.pending(), 0);
        QCOMPARE(scalar(journal.path(), QStringLiteral("SELECT COUNT(*) FROM failures WHERE stage = 'tryon'")).toInt(), 2);
        QTRY_VERIFY(!alive);
    }

    // What a page can ask for only with a visitor's tap (the capture's moment is the only
    // one a tap reaches it) is answered by the kiosk itself, never by a dialog of Qt's own.
    void whatAPageAsksAfterATapIsRefused_data()
    {
        QTest::addColumn<QByteArray>("onTap");
        QTest::addColumn<bool>("rightButton");
        QTest::addColumn<QString>("line"); // empty: the engine refuses it before the kiosk hears of it
        QTest::addColumn<QString>("what");
        QTest::newRow("file chooser") << QByteArray("f.click()") << false << "refused the try-on page a file chooser" << "file_chooser";
        QTest::newRow("colour picker") << QByteArray("c.showPicker()") << false << "refused the try-on page a colour picker" << "colour_picker";
        QTest::newRow("full screen") << QByteArray("document.documentElement.requestFullscreen()") << false << "refused the try-on page full screen" << "fullscreen";
        // The page never has the keyboard focus, without which the engine locks no pointer.
        QTest::newRow("pointer lock") << QByteArray("document.body.requestPointerLock()") << false << QString() << QString();
        QTest::newRow("context menu") << QByteArray() << true << "refused the try-on page a context menu" << "context_menu";
    }

    void whatAPageAsksAfterATapIsRefused()
    {
        QFETCH(QByteArray, onTap);
        QFETCH(bool, rightButton);
        QFETCH(QString, line);
        QFETCH(QString, what);
        HttpTestServer web([onTap](const HttpRequest &) {
            return page("<!doctype html><body style='margin:0;height:100vh'><input type=file id=f><input type=color id=c><script>"
                        "window.tapped = false; addEventListener('click', () => { tapped = true; " + onTap + " });"
                        "document.title = 'drawn';</script></body>");
        });
        KioskFixture kiosk(QGuiApplication::primaryScreen()->size());
        WindowMode::apply(&kiosk.window);
        QVERIFY(QTest::qWaitForWindowExposed(&kiosk.window));
        ConsoleCapture console;
        CameraPage *camera = openTryOn(QStringLiteral("http://127.0.0.1:%1/").arg(web.port()));
        QSignalSpy refused(camera, &CameraPage::browserRefused);
        QTRY_VERIFY_WITH_TIMEOUT(pageDrawn(camera), 30000);
        camera->overlay()->hide();
        QWidget *surface = WebViewProbe::surface(host(camera));
        QTest::mouseClick(surface, rightButton ? Qt::RightButton : Qt::LeftButton, {}, QPoint(surface->width() / 2, surface->height() / 2));
        if (!rightButton)
            QTRY_COMPARE_WITH_TIMEOUT(runScript(host(camera), QStringLiteral("String(tapped)")), QStringLiteral("true"), 10000);
        if (!line.isEmpty()) {
            QTRY_VERIFY_WITH_TIMEOUT(console.lines.contains(line), 10000);
            QTRY_VERIFY(!refused.isEmpty());
            QCOMPARE(refused.first().first().toString(), what);
        }
        QTest::qWait(500);
        QCOMPARE(runScript(host(camera), QStringLiteral("String(document.fullscreenElement) + ' ' + String(document.pointerLockElement)")),
                 QStringLiteral("null null"));
    }

    // A camera request of the page asks the visitor, and the answer reaches the page.
    void cameraRequestAsksTheVisitor_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("allowed") << "allow" << "camera";
        QTest::newRow("denied") << "deny" << "NotAllowedError";
    }
    void cameraRequestAsksTheVisitor()
    {
        QFETCH(QString, button);
        QFETCH(QString, outcome);
        HttpTestServer web([](const HttpRequest &) {
            return page("<!doctype html><body><script>window.outcome = '';"
                        "navigator.mediaDevices.getUserMedia({video: true})"
                        ".then(s => outcome = 'camera', e => outcome = e.name);"
                        "document.title='drawn'</script></body>");
        });
        KioskFixture kiosk;
        CameraPage *camera = openTryOn(QStringLiteral("http://127.0.0.1:%1/").arg(web.port()));
        PermissionDialog *dialog = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((dialog = kiosk.window.findChild<PermissionDialog *>()), 30000);
        QCOMPARE(dialog->content(), QStringLiteral("WebView has requested permission 'PermissionKind.camera'"));
        KioskFixture::tap(button == QLatin1String("allow") ? dialog->allowButton() : dialog->denyButton());
        QTRY_COMPARE_WITH_TIMEOUT(runScript(host(camera), QStringLiteral("outcome")), outcome, 20000);
    }

    // Cookies, storage and granted permissions of one visitor's page must not be there for
    // the next visitor.
    void eachPageBrowsesOffTheRecordAndForgets()
    {
        HttpTestServer web([](const HttpRequest &r) {
            if (r.path() == QLatin1String("/first"))
                return page("<!doctype html><script>localStorage.setItem('k','visitor one')</script>first",
                            {{"Set-Cookie", "visitor=one; Max-Age=86400; Path=/"}});
            return page("<!doctype html>second");
        });
        KioskFixture kiosk;
        CameraPage *first = openTryOn(QStringLiteral("http://127.0.0.1:%1/first").arg(web.port()));
        QTRY_VERIFY_WITH_TIMEOUT(host(first) && WebViewProbe::profile(host(first)), 20000);
        QQuickWebEngineProfile *firstProfile = WebViewProbe::profile(host(first));
        QVERIFY(firstProfile->isOffTheRecord());
        QTRY_COMPARE_WITH_TIMEOUT(runScript(host(first), QStringLiteral("document.cookie + '|' + localStorage.getItem('k')")),
                                  QStringLiteral("visitor=one|visitor one"), 20000);
        QPointer<QQuickWebEngineProfile> released(firstProfile);
        QPointer<QQuickItem> releasedPage(WebViewProbe::browserItem(host(first)));
        QVERIFY(releasedPage);
        navPop();
        QTRY_VERIFY(!released && !releasedPage);

        const qsizetype firstVisitRequests = web.requests().size();
        CameraPage *second = openTryOn(QStringLiteral("http://127.0.0.1:%1/second").arg(web.port()));
        QTRY_VERIFY_WITH_TIMEOUT(host(second) && WebViewProbe::profile(host(second)), 20000);
        QVERIFY(WebViewProbe::profile(host(second))->isOffTheRecord());
        QTRY_COMPARE_WITH_TIMEOUT(runScript(host(second), QStringLiteral("document.cookie + '|' + localStorage.getItem('k')")),
                                  QStringLiteral("|null"), 20000);
        QVERIFY(web.requests().size() > firstVisitRequests);
        for (qsizetype i = firstVisitRequests; i < web.requests().size(); ++i)
            QVERIFY2(!web.requests()[i].headers.contains("cookie"), web.requests()[i].target.constData());
    }
};

int main(int argc, char *argv[])
{
    // A camera for the page to ask for, answered by the kiosk's own dialog.
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags + " --use-fake-device-for-media-stream");
    Runtime::prepare();
    QApplication app(argc, argv);
    TestWebViewXvfb test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_web_view_xvfb.moc"

// The try-on page's browser on a real display: what it loads from a catalogue written by a
// Windows editor, and that nothing of one visit's browsing reaches the next.
#include "image_provider.h"
#include "platform/runtime.h"
#include "platform/web_view_host.h"
#include "support/http_test_server.h"
#include "support/kiosk_fixture.h"

#include <QApplication>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <QtTest>

namespace {
HttpReply page(const QByteArray &html, QList<std::pair<QByteArray, QByteArray>> headers = {})
{
    HttpReply reply = HttpReply::text(200, html);
    reply.contentType = "text/html";
    reply.extraHeaders = std::move(headers);
    return reply;
}

QString runScript(QWebEngineView *view, const QString &script)
{
    std::optional<QString> out;
    view->page()->runJavaScript(script, [&out](const QVariant &v) { out = v.toString(); });
    if (!QTest::qWaitFor([&] { return out.has_value(); }, 10000))
        return QStringLiteral("(no answer)");
    return *out;
}
}

class TestWebViewXvfb : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

    CameraPage *openTryOn(const QString &link)
    {
        CameraPage::Options o;
        o.veilMs = 60'000;
        o.photoDir = dir.path();
        auto *camera = new CameraPage(link, o);
        navP(camera);
        return camera;
    }

    static WebViewHost *host(CameraPage *camera) { return camera->state().webController; }

private Q_SLOTS:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("needs a display (the test script starts Xvfb)");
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
        QTRY_COMPARE_WITH_TIMEOUT(runScript(host(camera)->view(), QStringLiteral("document.body.textContent")), QStringLiteral("try-on"), 20000);
        QVERIFY(!console.lines.join(QLatin1Char('\n')).contains(QLatin1String("not a valid address")));
    }

    void invalidLinkIsNamedOnTheConsole()
    {
        KioskFixture kiosk;
        ConsoleCapture console;
        openTryOn(QStringLiteral(" not an address\r"));
        QTRY_VERIFY(console.lines.contains(QStringLiteral("the try-on link is not a valid address: \" not an address\\r\"")));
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
        QTRY_VERIFY_WITH_TIMEOUT(host(first) && host(first)->profile(), 20000);
        QWebEngineProfile *firstProfile = host(first)->profile();
        QVERIFY(firstProfile->isOffTheRecord());
        QTRY_COMPARE_WITH_TIMEOUT(runScript(host(first)->view(), QStringLiteral("document.cookie + '|' + localStorage.getItem('k')")),
                                  QStringLiteral("visitor=one|visitor one"), 20000);
        QPointer<QWebEngineProfile> released(firstProfile);
        QPointer<QWebEnginePage> releasedPage(host(first)->view()->page());
        navPop();
        QTRY_VERIFY(!released && !releasedPage);

        const qsizetype firstVisitRequests = web.requests().size();
        CameraPage *second = openTryOn(QStringLiteral("http://127.0.0.1:%1/second").arg(web.port()));
        QTRY_VERIFY_WITH_TIMEOUT(host(second) && host(second)->profile(), 20000);
        QVERIFY(host(second)->profile()->isOffTheRecord());
        QTRY_COMPARE_WITH_TIMEOUT(runScript(host(second)->view(), QStringLiteral("document.cookie + '|' + localStorage.getItem('k')")),
                                  QStringLiteral("|null"), 20000);
        QVERIFY(web.requests().size() > firstVisitRequests);
        for (qsizetype i = firstVisitRequests; i < web.requests().size(); ++i)
            QVERIFY2(!web.requests()[i].headers.contains("cookie"), web.requests()[i].target.constData());
    }
};

int main(int argc, char *argv[])
{
    Runtime::prepare();
    QApplication app(argc, argv);
    TestWebViewXvfb test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_web_view_xvfb.moc"

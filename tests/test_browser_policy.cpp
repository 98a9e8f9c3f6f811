// Where the try-on page may go and what it may fetch: one table of addresses against one
// booth's catalogue and settings.
#include "browser_policy.h"

#include <QtTest>

// Registering Verdict as a metatype is what lets it be a QTest column type in verdicts_data and be
// fetched with QFETCH in verdicts.
Q_DECLARE_METATYPE(BrowserPolicy::Verdict)

namespace {
BrowserPolicy booth(QStringList allowed = {QStringLiteral("https://cdn.tryon.example"), QStringLiteral("http://192.168.1.20:8780")})
{
    return BrowserPolicy({{QStringLiteral("https://tryon.example/look?outfit=1"), QStringLiteral("https://tryon.example/look?outfit=2\r"),
                           QStringLiteral("http://127.0.0.1:8780/tryon/?outfit=1")},
                          allowed,
                          {QStringLiteral("127.0.0.1:8781")}});
}
}

class TestBrowserPolicy : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row gives one address and two expected verdicts, for navigation and for request.
    // Navigation is the stricter of the two: another site is refusedOrigin for navigation but
    // allowed as a request. An address on the booth's machine or network is refusedAddress for
    // both.
    void verdicts_data()
    {
        using V = BrowserPolicy::Verdict;
        QTest::addColumn<QString>("url");
        QTest::addColumn<V>("navigation");
        QTest::addColumn<V>("request");
        // The catalogue's origins and the listed ones, whatever their address.
        QTest::newRow("catalogue origin") << "https://tryon.example/other/page?x=1" << V::allowed << V::allowed;
        // Writing the default port 443 explicitly must still match the catalogue origin, so ports
        // are compared after defaults are dropped.
        QTest::newRow("catalogue origin, default port written") << "https://tryon.example:443/" << V::allowed << V::allowed;
        // Host comparison ignores case, so capitals in the host still match the catalogue.
        QTest::newRow("catalogue origin, host in capitals") << "https://TRYON.example/" << V::allowed << V::allowed;
        // The catalogue's own loopback origin is allowed, even though loopback is otherwise
        // refused: an exact catalogue origin comes before the address rule.
        QTest::newRow("catalogue on loopback") << "http://127.0.0.1:8780/api/anything" << V::allowed << V::allowed;
        QTest::newRow("listed origin") << "https://cdn.tryon.example/three.js" << V::allowed << V::allowed;
        // A listed origin inside 192.168/16 is likewise allowed, despite the private-range rule
        // below.
        QTest::newRow("listed private origin") << "http://192.168.1.20:8780/look" << V::allowed << V::allowed;
        // Another site: no navigation, but its pictures and scripts may be used.
        QTest::newRow("another site") << "https://evil.example/" << V::refusedOrigin << V::allowed;
        // An origin is scheme, host and port together, so changing any one of them gives another
        // site.
        QTest::newRow("same host, other scheme") << "http://tryon.example/" << V::refusedOrigin << V::allowed;
        QTest::newRow("same host, other port") << "https://tryon.example:8443/" << V::refusedOrigin << V::allowed;
        QTest::newRow("subdomain is another origin") << "https://a.tryon.example/" << V::refusedOrigin << V::allowed;
        // The booth's own machine and network.
        QTest::newRow("loopback, other port") << "http://127.0.0.1:8782/" << V::refusedAddress << V::refusedAddress;
        QTest::newRow("loopback, other address") << "http://127.0.0.2:8780/" << V::refusedAddress << V::refusedAddress;
        QTest::newRow("status endpoint") << "http://127.0.0.1:8781/metrics" << V::refusedAddress << V::refusedAddress;
        // The refused host:port from the settings and the 10/8 range both apply here, and either
        // one refuses it.
        QTest::newRow("status endpoint, LAN address") << "http://10.1.2.3:8781/" << V::refusedAddress << V::refusedAddress;
        QTest::newRow("localhost") << "http://localhost:8780/" << V::refusedAddress << V::refusedAddress;
        QTest::newRow("name under localhost") << "http://api.localhost/" << V::refusedAddress << V::refusedAddress;
        QTest::newRow("mDNS name") << "http://printer.local/" << V::refusedAddress << V::refusedAddress;
        // A single-label host name is treated as a name on the booth's own network.
        QTest::newRow("name without a dot") << "http://router/" << V::refusedAddress << V::refusedAddress;
        QTest::newRow("10/8") << "http://10.0.0.1/" << V::refusedAddress << V::refusedAddress;
        QTest::newRow("172.16/12") << "http://172.31.255.1/" << V::refusedAddress << V::refusedAddress;
        QTest::newRow("172.32 is public") << "http://172.32.0.1/" << V::refusedOrigin << V::allowed;
        QTest::newRow("192.168/16") << "https://192.168.0.1/" << V::refusedAddress << V::refusedAddress;
        QTest::newRow("link-local") << "http://169.254.169.254/latest/meta-data" << V::refusedAddress << V::refusedAddress;
        QTest::newRow("carrier-grade NAT") << "http://100.64.0.1/" << V::refusedAddress << V::refusedAddress;
        QTest::newRow("unspecified") << "http://0.0.0.0:8781/" << V::refusedAddress << V::refusedAddress;
        QTest::newRow("IPv6 loopback") << "http://[::1]:8780/" << V::refusedAddress << V::refusedAddress;
        QTest::newRow("IPv6 link-local") << "http://[fe80::1]/" << V::refusedAddress << V::refusedAddress;
        QTest::newRow("IPv6 unique local") << "http://[fd00::5]/" << V::refusedAddress << V::refusedAddress;
        // An IPv4-mapped IPv6 address is judged by the IPv4 address it carries, here loopback.
        QTest::newRow("IPv4 loopback inside IPv6") << "http://[::ffff:127.0.0.1]:8780/" << V::refusedAddress << V::refusedAddress;
        // The low 32 bits behind the NAT64 prefix carry a private IPv4 address, and that embedded
        // address decides the verdict.
        QTest::newRow("private IPv4 through NAT64") << "http://[64:ff9b::c0a8:1]/" << V::refusedAddress << V::refusedAddress;
        QTest::newRow("public IPv6") << "https://[2001:db8::1]/" << V::refusedOrigin << V::allowed;
        // Web sockets are never a navigation scheme, but as a request they follow the same origin
        // and address rules as http.
        QTest::newRow("web socket to the catalogue") << "wss://tryon.example/live" << V::refusedScheme << V::allowed;
        // Navigation reports the scheme, while the request reports the address, because a loopback
        // target is refused for requests whatever the scheme.
        QTest::newRow("web socket to loopback") << "ws://127.0.0.1:9000/" << V::refusedScheme << V::refusedAddress;
        // Schemes: nothing goes to the operating system or into the kiosk's own files.
        QTest::newRow("mailto") << "mailto:a@b.example" << V::refusedScheme << V::refusedScheme;
        QTest::newRow("custom scheme") << "zoommtg://join?x=1" << V::refusedScheme << V::refusedScheme;
        QTest::newRow("kiosk's resources") << "qrc:/kiosk/web_view.qml" << V::refusedScheme << V::refusedScheme;
        // file: is refused here only because this booth's catalogue holds no file address;
        // aFileCatalogueLoadsFiles shows the other case.
        QTest::newRow("file without a file catalogue") << "file:///etc/passwd" << V::refusedScheme << V::refusedScheme;
        QTest::newRow("javascript") << "javascript:alert(1)" << V::refusedScheme << V::refusedScheme;
        QTest::newRow("view-source") << "view-source:https://tryon.example/" << V::refusedScheme << V::refusedScheme;
        QTest::newRow("chrome") << "chrome://gpu" << V::refusedScheme << V::refusedScheme;
        // data: addresses may be fetched by a page but never navigated to.
        QTest::newRow("data") << "data:text/html,hi" << V::refusedScheme << V::allowed;
        // Only about:blank and about:srcdoc are allowed as frame navigations; about:settings below
        // is allowed only as a request.
        QTest::newRow("blank frame") << "about:blank" << V::allowed << V::allowed;
        QTest::newRow("srcdoc frame") << "about:srcdoc" << V::allowed << V::allowed;
        QTest::newRow("about:other") << "about:settings" << V::refusedScheme << V::allowed;
        // A blob address is judged by the origin written inside it, so a catalogue blob is allowed
        // and another site's blob is refusedOrigin.
        QTest::newRow("blob of the catalogue") << "blob:https://tryon.example/1c1e" << V::allowed << V::allowed;
        QTest::newRow("blob of another site") << "blob:https://evil.example/1c1e" << V::refusedOrigin << V::allowed;
    }

    // A fresh policy is built for every row, and both methods are asked about the same address so
    // that the two verdicts of a row can differ.
    void verdicts()
    {
        QFETCH(QString, url);
        QFETCH(BrowserPolicy::Verdict, navigation);
        QFETCH(BrowserPolicy::Verdict, request);
        const BrowserPolicy policy = booth();
        QCOMPARE(policy.navigation(QUrl(url)), navigation);
        QCOMPARE(policy.request(QUrl(url)), request);
    }

    void everyOriginStillKeepsTheBoothsNetwork()
    {
        using V = BrowserPolicy::Verdict;
        const BrowserPolicy policy = booth({QStringLiteral("*"), QStringLiteral("http://192.168.1.20:8780")});
        QVERIFY(policy.everyOrigin());
        QCOMPARE(policy.navigation(QUrl(QStringLiteral("https://evil.example/"))), V::allowed);
        QCOMPARE(policy.navigation(QUrl(QStringLiteral("http://192.168.1.20:8780/"))), V::allowed);
        QCOMPARE(policy.navigation(QUrl(QStringLiteral("http://192.168.1.21/"))), V::refusedAddress);
        QCOMPARE(policy.navigation(QUrl(QStringLiteral("http://127.0.0.1:8781/"))), V::refusedAddress);
        QCOMPARE(policy.navigation(QUrl(QStringLiteral("mailto:x@y.example"))), V::refusedScheme);
    }

    // A catalogue made of one file address turns on filesAllowed, after which file navigations and
    // file requests are allowed. Remote sites remain refusedOrigin, since nothing else is listed.
    void aFileCatalogueLoadsFiles()
    {
        using V = BrowserPolicy::Verdict;
        const BrowserPolicy policy({{QStringLiteral("file:///usr/share/tryon/1.html")}, {}, {}});
        QVERIFY(policy.filesAllowed());
        QCOMPARE(policy.navigation(QUrl(QStringLiteral("file:///usr/share/tryon/2.html"))), V::allowed);
        QCOMPARE(policy.request(QUrl(QStringLiteral("file:///usr/share/tryon/look.js"))), V::allowed);
        QCOMPARE(policy.navigation(QUrl(QStringLiteral("https://evil.example/"))), V::refusedOrigin);
    }

    void settingsThatAreNoOriginAreSetAside()
    {
        const BrowserPolicy policy({{}, {QStringLiteral(" https://a.example "), QStringLiteral("https://b.example/path"), QStringLiteral("b.example"),
                                         QStringLiteral("ftp://c.example"), QStringLiteral("https://user@d.example"), QStringLiteral("HTTP://E.example:80/")},
                                    {}});
        QCOMPARE(policy.allowedOrigins(), (QSet<QString>{QStringLiteral("https://a.example"), QStringLiteral("http://e.example")}));
        // The ignored entries keep their original text and their input order, while the accepted
        // ones are compared as a set.
        QCOMPARE(policy.ignoredOrigins(), (QStringList{QStringLiteral("https://b.example/path"), QStringLiteral("b.example"),
                                                       QStringLiteral("ftp://c.example"), QStringLiteral("https://user@d.example")}));
    }
};

// The policy needs no widgets, so a GUI-less test main is enough.
QTEST_GUILESS_MAIN(TestBrowserPolicy)
#include "test_browser_policy.moc"

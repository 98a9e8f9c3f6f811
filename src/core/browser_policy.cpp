/*
 * Decides which addresses the try-on page may navigate to or request. The constructor fills the
 * allowed origins, the file flag, the any-origin flag and the kiosk's own ports. navigation and
 * request then share webScheme, which checks the scheme, the own endpoint, the allowed origins and
 * local hosts in that order. Both sides of every origin comparison are strings built by originOf.
 * Local hosts are recognised by address range or name shape alone, with no name lookup.
 */
#include "browser_policy.h"

#include <QHostAddress>

namespace {
bool isWeb(const QString &scheme)
{
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

bool isSocket(const QString &scheme)
{
    return scheme == QLatin1String("ws") || scheme == QLatin1String("wss");
}

// Matches an IPv4 address, as a host-order number, against each base and prefix length by masking
// off the host bits.
bool localIp4(quint32 a)
{
    struct Net {
        quint32 base;
        int bits;
    };
    static constexpr Net nets[] = {
        {0x00000000, 8},  // "this network", 0.0.0.0 among it
        {0x0A000000, 8},  // private
        {0x64400000, 10}, // carrier-grade NAT, a shop's own network behind it
        {0x7F000000, 8},  // loopback
        {0xA9FE0000, 16}, // link-local
        {0xAC100000, 12}, // private
        {0xC0A80000, 16}, // private
        {0xFFFFFFFF, 32}, // broadcast
    };
    for (const Net &n : nets) {
        const quint32 mask = n.bits == 0 ? 0 : ~quint32(0) << (32 - n.bits);
        if ((a & mask) == n.base)
            return true;
    }
    return false;
}

bool localAddress(const QHostAddress &address)
{
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4); // IPv4 inside IPv6 (::ffff:a.b.c.d) too
    if (isV4)
        return localIp4(v4);
    if (address.protocol() != QAbstractSocket::IPv6Protocol)
        return false;
    const Q_IPV6ADDR a = address.toIPv6Address();
    bool zeroPrefix = true;
    for (int i = 0; i < 12; ++i)
        zeroPrefix = zeroPrefix && a[i] == 0;
    // A zero byte 12 is local outright; otherwise the last four bytes are read as IPv4 and go
    // through the IPv4 table.
    if (zeroPrefix) // ::, ::1 and the old IPv4-compatible form
        return a[12] == 0 || localIp4(quint32(a[12]) << 24 | quint32(a[13]) << 16 | quint32(a[14]) << 8 | a[15]);
    if (a[0] == 0x00 && a[1] == 0x64 && a[2] == 0xff && a[3] == 0x9b) // NAT64 of an IPv4 address
        return localIp4(quint32(a[12]) << 24 | quint32(a[13]) << 16 | quint32(a[14]) << 8 | a[15]);
    return (a[0] & 0xfe) == 0xfc                       // unique local
        || (a[0] == 0xfe && (a[1] & 0xc0) == 0x80)     // link-local
        || (a[0] == 0xfe && (a[1] & 0xc0) == 0xc0);    // the old site-local
}
}

// Only http and https links with a host add an origin. A single file: link is enough to let the
// page load files.
BrowserPolicy::BrowserPolicy(const Config &config)
{
    for (const QString &link : config.links) {
        const QUrl url(link.trimmed());
        if (url.scheme() == QLatin1String("file"))
            m_files = true;
        else if (isWeb(url.scheme()) && !url.host().isEmpty())
            m_origins.insert(originOf(url));
    }
    for (const QString &value : config.allowedOrigins) {
        const QString written = value.trimmed();
        if (written.isEmpty())
            continue;
        if (written == QLatin1String("*")) {
            m_everyOrigin = true;
            continue;
        }
        const QUrl url(written);
        // An origin, not an address: a path, a query or credentials would be a mistake.
        if (!isWeb(url.scheme()) || url.host().isEmpty() || (!url.path().isEmpty() && url.path() != QLatin1String("/"))
            || url.hasQuery() || url.hasFragment() || !url.userInfo().isEmpty()) {
            m_ignored << written;
            continue;
        }
        m_origins.insert(originOf(url));
    }
    for (const QString &endpoint : config.ownEndpoints) {
        const int colon = endpoint.lastIndexOf(QLatin1Char(':'));
        bool ok = false;
        // The port is what follows the last colon, so "[::1]:9000" gives 9000. An entry without a
        // colon, or with a non-numeric or zero port, is dropped.
        const int port = colon < 0 ? 0 : endpoint.mid(colon + 1).toInt(&ok);
        if (ok && port > 0)
            m_ownPorts << port;
    }
}

QString BrowserPolicy::originOf(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("file"))
        return QStringLiteral("file://");
    if (url.host().isEmpty())
        return {};
    QString host = url.host().toLower();
    if (host.contains(QLatin1Char(':')))
        host = QLatin1Char('[') + host + QLatin1Char(']');
    const int defaultPort = scheme == QLatin1String("https") || scheme == QLatin1String("wss") ? 443 : scheme == QLatin1String("http") || scheme == QLatin1String("ws") ? 80 : -1;
    const int port = url.port(defaultPort);
    QString origin = scheme + QLatin1String("://") + host;
    if (port != defaultPort && port >= 0)
        origin += QLatin1Char(':') + QString::number(port);
    return origin;
}

bool BrowserPolicy::isLocalHost(const QString &hostName)
{
    QString host = hostName.toLower();
    if (host.endsWith(QLatin1Char('.')))
        host.chop(1);
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    QHostAddress address;
    if (address.setAddress(host))
        return localAddress(address);
    // A host that is no address literal is judged by its shape: "printer" and "localhost" have no
    // dot and count as local, as does an empty host.
    return host.isEmpty() || !host.contains(QLatin1Char('.')) || host.endsWith(QLatin1String(".localhost"))
        || host.endsWith(QLatin1String(".local"));
}

bool BrowserPolicy::isOwnEndpoint(const QUrl &url) const
{
    // The endpoint listens on this machine, and may on every address it has: any local
    // address on its port is the endpoint.
    return m_ownPorts.contains(url.port(url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("wss") ? 443 : 80))
        && isLocalHost(url.host());
}

// Navigation admits only http, https and file:, while a request also admits ws and wss. The own
// endpoint is tested first, so even an allowed origin on the kiosk's port is refused. Allowed
// origins come before the local test, so a catalogue link on a private address still loads. Only
// http and https origins are ever stored, so a socket URL passes only if its host is not local.
BrowserPolicy::Verdict BrowserPolicy::webScheme(const QUrl &url, bool navigation) const
{
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("file"))
        return m_files ? Verdict::allowed : Verdict::refusedScheme;
    if (!isWeb(scheme) && (navigation || !isSocket(scheme)))
        return Verdict::refusedScheme;
    if (isOwnEndpoint(url))
        return Verdict::refusedAddress;
    if (m_origins.contains(originOf(url)))
        return Verdict::allowed;
    if (isLocalHost(url.host()))
        return Verdict::refusedAddress;
    return Verdict::allowed;
}

BrowserPolicy::Verdict BrowserPolicy::navigation(const QUrl &url) const
{
    const QString scheme = url.scheme().toLower();
    // A frame's own empty document and a document the page wrote itself stay in the page.
    if (scheme == QLatin1String("about"))
        return url.path() == QLatin1String("blank") || url.path() == QLatin1String("srcdoc") ? Verdict::allowed : Verdict::refusedScheme;
    if (scheme == QLatin1String("blob")) {
        const QUrl inner(url.path());
        return isWeb(inner.scheme()) && m_origins.contains(originOf(inner)) ? Verdict::allowed : Verdict::refusedOrigin;
    }
    const Verdict verdict = webScheme(url, true);
    // "*" applies only after webScheme, so even any-origin mode keeps out local addresses and the
    // kiosk's ports.
    if (verdict != Verdict::allowed || scheme == QLatin1String("file"))
        return verdict;
    return m_everyOrigin || m_origins.contains(originOf(url)) ? Verdict::allowed : Verdict::refusedOrigin;
}

// Requests are not held to the allowed origins: any public address passes webScheme.
BrowserPolicy::Verdict BrowserPolicy::request(const QUrl &url) const
{
    const QString scheme = url.scheme().toLower();
    // Made in the page's own memory: nothing leaves it.
    if (scheme == QLatin1String("data") || scheme == QLatin1String("blob") || scheme == QLatin1String("about"))
        return Verdict::allowed;
    return webScheme(url, false);
}

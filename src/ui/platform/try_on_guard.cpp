/*
 * Checks the try-on page's traffic against a shared BrowserPolicy at two points. navigationAllowed
 * is asked when a navigation starts. interceptRequest is installed on the profile and sees each
 * request the engine sends: frame loads are judged by the navigation rule and everything else by
 * the request rule. Each refusal goes to the refused callback with a BrowserRefusal name and a
 * console line. In that line, shown reduces the address to its origin, or to its scheme alone.
 */
#include "try_on_guard.h"

#include "platform/console.h"

#include <QQuickWebEngineProfile>

TryOnGuard::TryOnGuard(std::shared_ptr<const BrowserPolicy> policy, Refused refused, QObject *parent)
    : QWebEngineUrlRequestInterceptor(parent)
    , m_policy(std::move(policy))
    , m_refused(std::move(refused))
{
}

void TryOnGuard::install(QQuickWebEngineProfile *profile)
{
    // (The engine keeps qrc: to itself: no handler of ours may take it over, so the kiosk's
    // files are kept from the page by the checks here.)
    profile->setUrlRequestInterceptor(this);
}

QString TryOnGuard::shown(const QUrl &url)
{
    // Only these schemes are named by origin. Any other scheme, or an empty origin, is shown as
    // the scheme and a colon; a data: address, for example, reads "data:".
    static const QStringList withOrigin{QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("ws"), QStringLiteral("wss")};
    const QString origin = withOrigin.contains(url.scheme()) ? BrowserPolicy::originOf(url) : QString();
    return Console::visible(origin.isEmpty() ? url.scheme() + QLatin1Char(':') : origin);
}

bool TryOnGuard::navigationAllowed(const QUrl &url, bool mainFrame)
{
    const BrowserPolicy::Verdict verdict = m_policy->navigation(url);
    // where tells a top-level navigation from one inside a frame in the console line.
    const QString where = mainFrame ? QStringLiteral("navigation") : QStringLiteral("frame");
    switch (verdict) {
    case BrowserPolicy::Verdict::allowed:
        return true;
    case BrowserPolicy::Verdict::refusedScheme:
        m_refused(BrowserRefusal::scheme, QStringLiteral("refused the try-on page's %1 to %2 (a scheme the page may not use)").arg(where, shown(url)));
        return false;
    case BrowserPolicy::Verdict::refusedOrigin:
        m_refused(BrowserRefusal::navigation, QStringLiteral("refused the try-on page's %1 to %2 (not an allowed origin)").arg(where, shown(url)));
        return false;
    case BrowserPolicy::Verdict::refusedAddress:
        m_refused(BrowserRefusal::address, QStringLiteral("refused the try-on page's %1 to %2 (the booth's own network)").arg(where, shown(url)));
        return false;
    }
    // Reached only by a value outside the listed verdicts, which is refused.
    return false;
}

void TryOnGuard::interceptRequest(QWebEngineUrlRequestInfo &info)
{
    const QUrl url = info.requestUrl();
    // Frame loads are judged by the same rule as navigationAllowed, so the two checks agree on
    // frames.
    const bool navigation = info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMainFrame
        || info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeSubFrame;
    // Navigations were checked when they started (and said so); this is the last word on
    // them and the only one on everything else.
    const BrowserPolicy::Verdict verdict = navigation ? m_policy->navigation(url) : m_policy->request(url);
    // An allowed request leaves info untouched, and the engine sends it.
    if (verdict == BrowserPolicy::Verdict::allowed)
        return;
    // The request is blocked before the report, so it is stopped even if the callback fails.
    info.block(true);
    if (verdict == BrowserPolicy::Verdict::refusedScheme)
        m_refused(BrowserRefusal::scheme, QStringLiteral("refused a request of the try-on page for %1 (a scheme the page may not use)").arg(shown(url)));
    else if (verdict == BrowserPolicy::Verdict::refusedAddress)
        m_refused(BrowserRefusal::address, QStringLiteral("refused a request of the try-on page to %1 (the booth's own network)").arg(shown(url)));
    else
        m_refused(BrowserRefusal::navigation, QStringLiteral("refused the try-on page's navigation to %1 (not an allowed origin)").arg(shown(url)));
}

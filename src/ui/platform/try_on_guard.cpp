#include "try_on_guard.h"

#include "platform/console.h"

#include <QQuickWebEngineProfile>
#include <QWebEngineUrlRequestJob>

namespace {
// Answers every request for the kiosk's own files as refused, so that a page that names
// one gets nothing instead of the kiosk's screens and scripts.
class RefusedScheme : public QWebEngineUrlSchemeHandler
{
public:
    RefusedScheme(TryOnGuard::Refused refused, QObject *parent)
        : QWebEngineUrlSchemeHandler(parent)
        , m_refused(std::move(refused))
    {
    }
    void requestStarted(QWebEngineUrlRequestJob *job) override
    {
        m_refused(BrowserRefusal::scheme, QStringLiteral("refused the try-on page's request for the kiosk's own file %1:")
                                              .arg(job->requestUrl().scheme()));
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
    }

private:
    TryOnGuard::Refused m_refused;
};
}

TryOnGuard::TryOnGuard(std::shared_ptr<const BrowserPolicy> policy, Refused refused, QObject *parent)
    : QWebEngineUrlRequestInterceptor(parent)
    , m_policy(std::move(policy))
    , m_refused(std::move(refused))
    , m_kioskFiles(new RefusedScheme(m_refused, this))
{
}

void TryOnGuard::install(QQuickWebEngineProfile *profile)
{
    profile->setUrlRequestInterceptor(this);
    profile->installUrlSchemeHandler("qrc", m_kioskFiles);
}

QString TryOnGuard::shown(const QUrl &url)
{
    const QString origin = BrowserPolicy::originOf(url);
    return Console::visible(origin.isEmpty() ? url.scheme() + QLatin1Char(':') : origin);
}

bool TryOnGuard::navigationAllowed(const QUrl &url, bool mainFrame)
{
    const BrowserPolicy::Verdict verdict = m_policy->navigation(url);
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
    return false;
}

void TryOnGuard::interceptRequest(QWebEngineUrlRequestInfo &info)
{
    const QUrl url = info.requestUrl();
    const bool navigation = info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMainFrame
        || info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeSubFrame;
    // Navigations were checked when they started (and said so); this is the last word on
    // them and the only one on everything else.
    const BrowserPolicy::Verdict verdict = navigation ? m_policy->navigation(url) : m_policy->request(url);
    if (verdict == BrowserPolicy::Verdict::allowed)
        return;
    info.block(true);
    if (verdict == BrowserPolicy::Verdict::refusedScheme)
        m_refused(BrowserRefusal::scheme, QStringLiteral("refused a request of the try-on page for %1 (a scheme the page may not use)").arg(shown(url)));
    else if (verdict == BrowserPolicy::Verdict::refusedAddress)
        m_refused(BrowserRefusal::address, QStringLiteral("refused a request of the try-on page to %1 (the booth's own network)").arg(shown(url)));
    else
        m_refused(BrowserRefusal::navigation, QStringLiteral("refused the try-on page's navigation to %1 (not an allowed origin)").arg(shown(url)));
}

#pragma once

#include "browser_policy.h"

#include <QWebEngineUrlRequestInterceptor>
#include <functional>
#include <memory>

class QQuickWebEngineProfile;

// Stands between the try-on page and the network: every request the page makes (not only
// navigations) is checked against the booth's policy before it leaves, the kiosk's own
// resources (qrc:) among them.
class TryOnGuard : public QWebEngineUrlRequestInterceptor
{
    Q_OBJECT
public:
    // refused gets what was refused (a BrowserRefusal name) and the console's wording.
    using Refused = std::function<void(const char *what, const QString &line)>;

    TryOnGuard(std::shared_ptr<const BrowserPolicy> policy, Refused refused, QObject *parent = nullptr);

    // Puts the guard on profile as its request interceptor.
    void install(QQuickWebEngineProfile *profile);

    // A navigation of the page (frames and redirects included): whether it may go on.
    bool navigationAllowed(const QUrl &url, bool mainFrame);

    void interceptRequest(QWebEngineUrlRequestInfo &info) override;

    // What a refusal says of an address: its origin, or its scheme when it has none; never
    // a path or a query, which may carry a visitor's data.
    static QString shown(const QUrl &url);

private:
    std::shared_ptr<const BrowserPolicy> m_policy;
    Refused m_refused;
};

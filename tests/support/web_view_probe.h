#pragma once

#include "platform/web_view_host.h"

#include <QQuickItem>
#include <QQuickWebEngineProfile>
#include <QQuickWidget>

// What the tests look at inside the kiosk's browser host: the Qt Quick surface the page is
// drawn in, the browser's item, its profile, and scripts run in the page.
struct WebViewProbe {
    static QQuickWidget *surface(WebViewHost *host) { return host->m_surface; }
    static QQuickItem *browserItem(WebViewHost *host) { return host->browserItem(); }
    static QQuickWebEngineProfile *profile(WebViewHost *host) { return host->m_profile; }
    static void runJavaScript(WebViewHost *host, const QString &script, std::function<void(const QVariant &)> done)
    {
        host->runJavaScript(script, std::move(done));
    }
};

#include "web_view_host.h"

#include "platform/console.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWebEngineProfile>
#include <QQuickWidget>

WebViewHost::WebViewHost(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_NoSystemBackground);
}

WebViewHost::~WebViewHost()
{
    // The page goes before its profile: a profile released under a live page takes the
    // browser down with it.
    delete m_surface;
    delete m_profile;
}

void WebViewHost::initWeb(const QUrl &url)
{
    // Step 1: the browser itself, with a profile of its own that keeps nothing on disk
    // (no storage name), so cookies, storage and permissions end with the visit.
    m_profile = new QQuickWebEngineProfile(this);
    m_profile->setOffTheRecord(true);
    m_surface = new QQuickWidget(this);
    // Black where the page draws nothing, as the page around it.
    m_surface->setClearColor(Qt::black);
    m_surface->setResizeMode(QQuickWidget::SizeRootObjectToView);
    m_surface->rootContext()->setContextProperty(QStringLiteral("host"), this);
    m_surface->rootContext()->setContextProperty(QStringLiteral("tryOnProfile"), m_profile);
    m_surface->setSource(QUrl(QStringLiteral("qrc:/kiosk/web_view.qml")));
    m_surface->setGeometry(rect());
    if (m_surface->status() != QQuickWidget::Ready || !browserItem()) {
        QStringList errors;
        for (const QQmlError &e : m_surface->errors())
            errors << e.toString();
        Console::line(QStringLiteral("the web view could not be initialised: %1").arg(errors.join(QLatin1String("; "))));
        return;
    }
    m_surface->show();
    // Steps 2 and 3 are the item's own: a transparent background, so the black page shows
    // through, and pop-up windows denied (scripts may not ask for one, and a request for
    // a new window is never answered). Step 4: the try-on experience.
    if (!url.isValid())
        return;
    QMetaObject::invokeMethod(m_surface->rootObject(), "load", Q_ARG(QVariant, url));
}

QQuickItem *WebViewHost::browserItem() const
{
    QQuickItem *root = m_surface ? m_surface->rootObject() : nullptr;
    return root ? root->findChild<QQuickItem *>(QStringLiteral("web")) : nullptr;
}

void WebViewHost::answer(const QUrl &origin, int qtFeature, bool granted)
{
    if (QQuickItem *root = m_surface ? m_surface->rootObject() : nullptr)
        QMetaObject::invokeMethod(root, "answer", Q_ARG(QVariant, origin), Q_ARG(QVariant, qtFeature), Q_ARG(QVariant, granted));
}

void WebViewHost::runJavaScript(const QString &script, std::function<void(const QVariant &)> done)
{
    QQuickItem *root = m_surface ? m_surface->rootObject() : nullptr;
    if (!root)
        return;
    const int id = ++m_nextScript;
    m_scripts.insert(id, std::move(done));
    QMetaObject::invokeMethod(root, "run", Q_ARG(QVariant, script), Q_ARG(QVariant, id));
}

void WebViewHost::scriptAnswered(int id, const QVariant &result)
{
    if (auto done = m_scripts.take(id))
        done(result);
}

void WebViewHost::pageAsked(const QUrl &origin, int qtFeature, const QString &kind)
{
    static const QHash<QString, Feature> features{{QStringLiteral("microphone"), Feature::microphone},
                                                  {QStringLiteral("camera"), Feature::camera},
                                                  {QStringLiteral("cameraAndMicrophone"), Feature::cameraAndMicrophone},
                                                  {QStringLiteral("geoLocation"), Feature::geoLocation},
                                                  {QStringLiteral("notifications"), Feature::notifications}};
    Q_EMIT permissionRequested(origin, qtFeature, features.value(kind, Feature::other));
}

void WebViewHost::pageFailed(const QUrl &url, const QString &error)
{
    Console::line(QStringLiteral("the try-on page did not load: %1 (%2)").arg(url.toString(), error));
}

void WebViewHost::renderProcessEnded(int status, int exitCode)
{
    // WebEngineView.RenderProcessTerminationStatus, in its order.
    static const char *const kinds[] = {"ended", "ended abnormally", "crashed", "was killed"};
    const QString why = QStringLiteral("the web view's render process %1 (exit code %2)")
                            .arg(QLatin1String(status >= 0 && status < 4 ? kinds[status] : kinds[1]))
                            .arg(exitCode);
    Console::line(why);
    Q_EMIT renderProcessGone(why);
}

void WebViewHost::reload()
{
    if (QQuickItem *root = m_surface ? m_surface->rootObject() : nullptr)
        QMetaObject::invokeMethod(root, "reload");
}

void WebViewHost::popUpDenied(const QUrl &url)
{
    Console::line(QStringLiteral("denied a pop-up window of the try-on page: %1").arg(Console::visible(url.toString())));
}

void WebViewHost::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_surface)
        m_surface->setGeometry(rect());
}

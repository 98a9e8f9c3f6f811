#include "web_view_host.h"

#include "platform/console.h"

#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

WebViewHost::WebViewHost(QWidget *parent)
    : QWidget(parent)
{
    // Children outside the box are clipped by the widget itself.
    setAttribute(Qt::WA_NoSystemBackground);
}

WebViewHost::~WebViewHost()
{
    // The page goes before its profile: a profile released under a live page takes the
    // browser down with it.
    delete m_view;
    delete m_page;
    delete m_profile;
}

void WebViewHost::initWeb(const QUrl &url)
{
    // Step 1: the browser itself, with a profile of its own that keeps nothing on disk
    // (no storage name), so cookies, storage and permissions end with the visit.
    m_profile = new QWebEngineProfile(this);
    m_page = new QWebEnginePage(m_profile, this);
    m_view = new QWebEngineView(this);
    m_view->setPage(m_page);
    placeView();
    m_view->show();
    QWebEnginePage *page = m_view->page();
    if (!page) {
        Console::line(QStringLiteral("the web view could not be initialised"));
        return;
    }
    connect(page, &QWebEnginePage::renderProcessTerminated, this, [](QWebEnginePage::RenderProcessTerminationStatus, int code) {
        Console::line(QStringLiteral("the web view's render process ended (exit code %1)").arg(code));
    });
    connect(page, &QWebEnginePage::featurePermissionRequested, this, [this](const QUrl &origin, QWebEnginePage::Feature f) {
        Feature feature = Feature::other;
        switch (f) {
        case QWebEnginePage::MediaAudioCapture: feature = Feature::microphone; break;
        case QWebEnginePage::MediaVideoCapture: feature = Feature::camera; break;
        case QWebEnginePage::MediaAudioVideoCapture: feature = Feature::cameraAndMicrophone; break;
        case QWebEnginePage::Geolocation: feature = Feature::geoLocation; break;
        case QWebEnginePage::Notifications: feature = Feature::notifications; break;
        default: break;
        }
        Q_EMIT permissionRequested(origin, int(f), feature);
    });
    connect(page, &QWebEnginePage::loadFinished, this, [this](bool ok) {
        // Qt keeps the zoom per host and may reset it on navigation.
        if (m_view)
            m_view->setZoomFactor(scale);
        if (!ok)
            Console::line(QStringLiteral("the try-on page did not load: %1").arg(m_view ? m_view->url().toString() : QString()));
    });

    // Step 2: transparent where the page draws nothing, so the black page shows through.
    page->setBackgroundColor(Qt::transparent);
    // Step 3: pop-up windows are denied: the view never creates a second window, and
    // scripts may not ask for one.
    page->settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    // Step 4: the try-on experience.
    if (!url.isValid())
        return;
    m_view->setZoomFactor(scale);
    m_view->load(url);
}

void WebViewHost::answer(const QUrl &origin, int qtFeature, bool granted)
{
    if (!m_view)
        return;
    m_view->page()->setFeaturePermission(origin, QWebEnginePage::Feature(qtFeature),
                                         granted ? QWebEnginePage::PermissionGrantedByUser : QWebEnginePage::PermissionDeniedByUser);
}

void WebViewHost::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeView();
}

void WebViewHost::placeView()
{
    if (!m_view)
        return;
    const double w = width(), h = height();
    m_view->setGeometry(qRound(-(scale - 1) / 2 * w), qRound(-(scale - 1) / 2 * h), qRound(scale * w), qRound(scale * h));
}

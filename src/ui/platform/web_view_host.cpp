/*
 * Hosts the try-on browser: a QQuickWidget loading qrc:/kiosk/web_view.qml with an off-the-record
 * profile, guarded by TryOnGuard when a policy is given. The QML sees this object as host and
 * calls back into it for navigation checks, refusals, permission requests, script results, load
 * failures and render-process ends. Scripts go to the page through the root object's run method.
 * Each is keyed by an increasing id, and its callback waits in m_scripts until scriptAnswered. A
 * heartbeat sends a trivial probe script each beat and kills the render process when a probe stays
 * unanswered past the limit. Each beat also reads the render process id, so that process is marked
 * first to go when memory runs out.
 */
#include "web_view_host.h"

#include "browser_policy.h"
#include "platform/console.h"
#include "platform/try_on_guard.h"

#include <QFile>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWebEngineProfile>
#include <QQuickWidget>
#include <QQuickWindow>
#include <QtConcurrent>

#ifdef Q_OS_UNIX
#include <csignal>
#endif

namespace {
// What the console says of each refusal that the page's own item reports, by its name.
const QHash<QString, const char *> &itemRefusals()
{
    // Built once on first use. Texts with %1 are filled in by refused.
    static const QHash<QString, const char *> lines{
        {QLatin1String(BrowserRefusal::javascriptDialog), "dismissed a JavaScript %1 of the try-on page"},
        {QLatin1String(BrowserRefusal::fileChooser), "refused the try-on page a file chooser"},
        {QLatin1String(BrowserRefusal::authentication), "refused the try-on page's login box"},
        {QLatin1String(BrowserRefusal::clientCertificate), "refused the try-on page a client certificate"},
        {QLatin1String(BrowserRefusal::certificateError), "refused a bad certificate of %1"},
        {QLatin1String(BrowserRefusal::download), "cancelled a download of the try-on page from %1"},
        {QLatin1String(BrowserRefusal::colourPicker), "refused the try-on page a colour picker"},
        {QLatin1String(BrowserRefusal::contextMenu), "refused the try-on page a context menu"},
        {QLatin1String(BrowserRefusal::fullscreen), "refused the try-on page full screen"},
        {QLatin1String(BrowserRefusal::print), "ignored a print request of the try-on page"},
        {QLatin1String(BrowserRefusal::protocolHandler), "refused the try-on page a handler for %1:"},
        {QLatin1String(BrowserRefusal::fileSystem), "refused the try-on page access to files"},
        {QLatin1String(BrowserRefusal::windowClose), "ignored the try-on page's request to close its window"},
    };
    return lines;
}
}

WebViewHost::WebViewHost(QWidget *parent, std::shared_ptr<const BrowserPolicy> policy, int unresponsiveMs)
    : QWidget(parent)
    , m_policy(std::move(policy))
    , m_unresponsiveMs(unresponsiveMs)
{
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    // A beat is a fifth of the limit, kept between 50 and 1000 ms: 10000 gives 1000, 2000 gives
    // 400 and 100 gives 50. The timer only starts when the limit is positive.
    m_heartbeat.setInterval(qBound(50, unresponsiveMs / 5, 1000));
    connect(&m_heartbeat, &QTimer::timeout, this, &WebViewHost::checkAnswering);
}

WebViewHost::~WebViewHost()
{
    // The page goes before its profile: a profile released under a live page takes the
    // browser down with it.
    delete m_surface;
    // The profile is also a child of this object, but deleting it here makes it go after the
    // surface rather than in QObject's child order.
    delete m_profile;
}

void WebViewHost::initWeb(const QUrl &url)
{
    // Step 1: the browser itself, with a profile of its own that keeps nothing on disk
    // (no storage name), so cookies, storage and permissions end with the visit.
    m_profile = new QQuickWebEngineProfile(this);
    m_profile->setOffTheRecord(true);
    if (m_policy) {
        // Without a policy no interceptor is installed and navigationAllowed lets everything
        // through.
        m_guard = new TryOnGuard(m_policy, [this](const char *what, const QString &line) { report(QLatin1String(what), line); }, this);
        m_guard->install(m_profile);
    }
    m_surface = new QQuickWidget(this);
    // Keys never reach the page: no focus for the browser's surface, and whatever key
    // events arrive there anyway end here.
    m_surface->setFocusPolicy(Qt::NoFocus);
    // Key events are dropped both on the surface and, below, on its Quick window.
    m_surface->installEventFilter(this);
    // Black where the page draws nothing, as the page around it.
    m_surface->setClearColor(Qt::black);
    m_surface->setResizeMode(QQuickWidget::SizeRootObjectToView);
    // Context properties are set before setSource, so the QML sees them when it is created.
    m_surface->rootContext()->setContextProperty(QStringLiteral("host"), this);
    m_surface->rootContext()->setContextProperty(QStringLiteral("tryOnProfile"), m_profile);
    m_surface->setSource(QUrl(QStringLiteral("qrc:/kiosk/web_view.qml")));
    m_surface->setGeometry(rect());
    // The browser item is the child named "web". Without it the surface is never shown, no page is
    // loaded and the heartbeat stays off.
    if (m_surface->status() != QQuickWidget::Ready || !browserItem()) {
        QStringList errors;
        for (const QQmlError &e : m_surface->errors())
            errors << e.toString();
        Console::line(QStringLiteral("the web view could not be initialised: %1").arg(errors.join(QLatin1String("; "))));
        return;
    }
    m_surface->show();
    if (QQuickWindow *window = m_surface->quickWindow())
        window->installEventFilter(this);
    // Steps 2 and 3 are the item's own: a transparent background, so the black page shows
    // through, and pop-up windows denied (scripts may not ask for one, and a request for
    // a new window is never answered). Step 4: the try-on experience.
    if (!url.isValid())
        return;
    // The item's load method starts the page. An invalid URL returns above, leaving a blank
    // browser and no heartbeat.
    QMetaObject::invokeMethod(m_surface->rootObject(), "load", Q_ARG(QVariant, url));
    if (m_unresponsiveMs > 0)
        m_heartbeat.start();
}

bool WebViewHost::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::InputMethod:
        // Returning true swallows the event, so the browser never receives it.
        return true;
    default:
        return QWidget::eventFilter(watched, event);
    }
}

bool WebViewHost::navigationAllowed(const QUrl &url, bool mainFrame)
{
    return !m_guard || m_guard->navigationAllowed(url, mainFrame);
}

void WebViewHost::refused(const QString &what, const QString &detail)
{
    // Names missing from the table give null and are dropped without a report.
    const char *text = itemRefusals().value(what);
    if (!text)
        return;
    QString line = QString::fromLatin1(text);
    if (line.contains(QLatin1String("%1"))) {
        // For certificate errors and downloads the detail is an address, reduced by shown. For the
        // others, at most its first 40 characters, passed through Console::visible, fill the gap.
        const bool address = what == QLatin1String(BrowserRefusal::certificateError) || what == QLatin1String(BrowserRefusal::download);
        line = line.arg(address ? TryOnGuard::shown(QUrl(detail)) : Console::visible(detail.left(40)));
    }
    report(what, line);
}

void WebViewHost::report(const QString &what, const QString &line)
{
    // Each refusal is both written to m_told and signalled by name.
    m_told.line(line);
    Q_EMIT refusedSomething(what);
}

void WebViewHost::loadingChanged()
{
    // A navigation drops the scripts of the document it leaves; their answers never come.
    if (m_probe) {
        // Removing the probe's callback means a late answer with its id finds nothing in
        // scriptAnswered.
        m_scripts.remove(m_probe);
        m_probe = 0;
    }
}

void WebViewHost::checkAnswering()
{
    QQuickItem *browser = browserItem();
    if (!browser)
        return;
    // The engine does not always say when its render process changes: read it each beat.
    if (const qint64 pid = browser->property("renderProcessPid").toLongLong(); pid != m_renderPid)
        renderProcessStarted(pid);
    if (m_probe) {
        // The beat waits while the probe is younger than the limit, or once the process is already
        // being ended. With a 10000 ms limit, the beat about 10 s after the probe acts.
        if (m_probeSent.elapsed() < m_unresponsiveMs || m_endedUnanswering)
            return;
        Console::line(QStringLiteral("the try-on page has not answered for %1 s: ending its render process").arg(m_probeSent.elapsed() / 1000));
        m_scripts.remove(m_probe);
        m_probe = 0;
        m_endedUnanswering = true;
#ifdef Q_OS_UNIX
        // After a successful kill, the page's own report of the process ending reaches
        // renderProcessEnded, which sees m_endedUnanswering. Otherwise that call is made here
        // directly.
        if (m_renderPid > 0 && ::kill(pid_t(m_renderPid), SIGKILL) == 0)
            return; // the render process's end takes it on from here
#endif
        renderProcessEnded(-1, 0);
        return;
    }
    // Probe ids come from the same counter as runJavaScript, so the two never collide.
    const int id = ++m_nextScript;
    m_probe = id;
    m_probeSent.start();
    // The callback clears m_probe only while it is still the current probe.
    m_scripts.insert(id, [this, id](const QVariant &) {
        if (m_probe == id)
            m_probe = 0;
    });
    // The probe script is just "0", so any answer at all shows the page is responsive.
    QMetaObject::invokeMethod(m_surface->rootObject(), "run", Q_ARG(QVariant, QStringLiteral("0")), Q_ARG(QVariant, id));
}

void WebViewHost::renderProcessStarted(qint64 pid)
{
    if (pid == m_renderPid)
        return;
    m_renderPid = pid;
    // A pid of zero or below is recorded but means there is no process to adjust.
    if (pid <= 0)
        return;
#ifdef Q_OS_LINUX
    // When memory runs out, the page goes first, not the kiosk or the X server.
    (void)QtConcurrent::run([pid] {
        QFile adj(QStringLiteral("/proc/%1/oom_score_adj").arg(pid));
        if (!adj.open(QIODevice::WriteOnly) || adj.write("1000") != 4)
            Console::line(QStringLiteral("could not make the try-on page's render process the first to go when memory runs out: %1").arg(adj.errorString()));
    });
#endif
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
    // take removes the entry before the call, so each callback runs at most once; unknown ids and
    // empty callbacks do nothing.
    if (auto done = m_scripts.take(id))
        done(result);
}

void WebViewHost::pageAsked(const QUrl &origin, int qtFeature, const QString &kind)
{
    // These two are refused at once, and the page gets its answer here.
    if (kind == QLatin1String("pointerLock") || kind == QLatin1String("screenCapture")) {
        // Nothing a visitor is asked about: refused here.
        const bool lock = kind == QLatin1String("pointerLock");
        report(QLatin1String(lock ? BrowserRefusal::pointerLock : BrowserRefusal::screenCapture),
               lock ? QStringLiteral("refused the try-on page pointer lock") : QStringLiteral("refused the try-on page a capture of the screen"));
        answer(origin, qtFeature, false);
        return;
    }
    static const QHash<QString, Feature> features{{QStringLiteral("microphone"), Feature::microphone},
                                                  {QStringLiteral("camera"), Feature::camera},
                                                  {QStringLiteral("cameraAndMicrophone"), Feature::cameraAndMicrophone},
                                                  {QStringLiteral("geoLocation"), Feature::geoLocation},
                                                  {QStringLiteral("notifications"), Feature::notifications}};
    // Unknown kinds become Feature::other. The decision comes back later through answer().
    Q_EMIT permissionRequested(origin, qtFeature, features.value(kind, Feature::other));
}

void WebViewHost::pageFailed(const QUrl &url, const QString &error)
{
    Console::line(QStringLiteral("the try-on page did not load: %1 (%2)").arg(url.toString(), error));
}

void WebViewHost::renderProcessEnded(int status, int exitCode)
{
    // Drops the pending probe, since the process that would have answered it is gone.
    loadingChanged();
    // exchange reads and clears the flag, so the next ending is reported normally.
    if (std::exchange(m_endedUnanswering, false)) {
        Q_EMIT renderProcessGone(QStringLiteral("page stopped answering"));
        return;
    }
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
    report(QLatin1String(BrowserRefusal::popUp), QStringLiteral("denied a pop-up window of the try-on page: %1").arg(TryOnGuard::shown(url)));
}

void WebViewHost::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Keeps the browser surface covering the whole host.
    if (m_surface)
        m_surface->setGeometry(rect());
}

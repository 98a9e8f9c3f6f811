#pragma once

#include "platform/console.h"

#include <QElapsedTimer>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QUrl>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <memory>

class BrowserPolicy;
class QQuickItem;
class QQuickWebEngineProfile;
class QQuickWidget;
class TryOnGuard;

// Hosts the browser so that it fills its box scaled 1.4 about the centre: the browser
// draws a surface of the box's size (times the device pixel ratio) and Qt Quick enlarges
// that picture without smoothing, mapping pointer positions back through the same scale.
// Enlarging the view itself instead would have the browser render twice the pixels.
class WebViewHost : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(double scale READ scaleFactor CONSTANT)
public:
    static constexpr double scale = 1.4;

    // policy: where the page may go and what it may fetch (nothing stands in the way when
    // it is null). unresponsiveMs: a page whose render process has not answered a script
    // for this long is ended (0: never checked).
    explicit WebViewHost(QWidget *parent = nullptr, std::shared_ptr<const BrowserPolicy> policy = {}, int unresponsiveMs = 10'000);
    ~WebViewHost() override;

    // Creates the browser, makes its background transparent, denies pop-up windows and
    // loads url (nothing when it is invalid): each step after the one before, a failure
    // ending the set-up with a console line while the rest of the page goes on.
    void initWeb(const QUrl &url);

    enum class Feature { microphone, camera, cameraAndMicrophone, geoLocation, notifications, pointerLock, screenCapture, other };
    // Answers a request reported by permissionRequested; granted false denies it.
    void answer(const QUrl &origin, int qtFeature, bool granted);
    // Loads the page again (after its render process ended).
    void reload();

    double scaleFactor() const { return scale; }

    // Called by the browser's item.
    Q_INVOKABLE void pageAsked(const QUrl &origin, int qtFeature, const QString &kind);
    Q_INVOKABLE void pageFailed(const QUrl &url, const QString &error);
    Q_INVOKABLE void renderProcessEnded(int status, int exitCode);
    Q_INVOKABLE void popUpDenied(const QUrl &url);
    Q_INVOKABLE void scriptAnswered(int id, const QVariant &result);
    Q_INVOKABLE bool navigationAllowed(const QUrl &url, bool mainFrame);
    // what: a BrowserRefusal name; detail: which one, where there are several.
    Q_INVOKABLE void refused(const QString &what, const QString &detail);
    Q_INVOKABLE void loadingChanged();

Q_SIGNALS:
    void permissionRequested(const QUrl &origin, int qtFeature, WebViewHost::Feature feature);
    // The page's render process ended (crashed, killed, out of memory): the page is dead
    // until it is loaded again. why is the console's wording.
    void renderProcessGone(const QString &why);
    // The kiosk refused the page something (what: a BrowserRefusal name).
    void refusedSomething(const QString &what);

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Tests reach the browser's surface, profile and scripts through this one seam.
    friend struct WebViewProbe;
    QQuickItem *browserItem() const;
    // Runs script in the page; done gets its result (nothing when the page has gone).
    void runJavaScript(const QString &script, std::function<void(const QVariant &)> done);

    void report(const QString &what, const QString &line);
    void checkAnswering();
    // A new render process: the first the kernel ends when memory runs out.
    void renderProcessStarted(qint64 pid);

    std::shared_ptr<const BrowserPolicy> m_policy;
    TryOnGuard *m_guard = nullptr;
    Console::Once m_told; // a page may ask for the same thing in a loop: counted, written once
    QTimer m_heartbeat;
    QElapsedTimer m_probeSent;
    int m_probe = 0; // the script in flight that tells the page answers; 0: none
    int m_unresponsiveMs;
    qint64 m_renderPid = 0; // as the browser item last said
    bool m_endedUnanswering = false;
    QQuickWebEngineProfile *m_profile = nullptr;
    QQuickWidget *m_surface = nullptr;
    QHash<int, std::function<void(const QVariant &)>> m_scripts;
    int m_nextScript = 0;
};

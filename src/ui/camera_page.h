#pragma once

#include "capture_overlay.h"
#include "permission_dialog.h"
#include "permission_queue.h"
#include "platform/console.h"
#include "shared_looks.h"

#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

class BrowserPolicy;
class WebViewHost;

// The try-on screen: the web try-on experience, the countdown and the photo capture.
class CameraPage : public QWidget
{
    Q_OBJECT
public:
    struct Options {
        int veilMs = 5000;
        int tickMs = 1000;
        int doubleTapMs = -1; // the toolkit's double-click interval
        bool browser = true;
        QString captureProgram;
        QStringList captureArguments; // "{path}" is replaced by the photo's path
        QString photoDir;
        int captureTimeoutMs = 20'000; // a capture program still running then is ended
        int pageReloads = 2;           // a page whose render process ended is loaded again
                                       // this often, then the visitor goes back a screen
        // Where the page may go and what it may fetch; null lets it go anywhere.
        std::shared_ptr<const BrowserPolicy> policy;
        int unresponsiveMs = 10'000; // a page that answers no script for this long is ended

        static Options fromSettings();
    };
    // What a tile's new page gets; tests set their own.
    static void setDefaultOptions(std::optional<Options> options);

    explicit CameraPage(QString link, QWidget *parent = nullptr);
    CameraPage(QString link, Options options, QWidget *parent = nullptr);
    ~CameraPage() override;

    struct _CameraPageState {
        WebViewHost *webController = nullptr;
        int count = 5;
        bool isCounting = false;
        bool showOverlay = true;
        bool isLoading = true;
        QTimer *countdownTimer = nullptr;
        int captureKey = 0;
    };

    const QString &link() const { return m_link; }
    const _CameraPageState &state() const { return m_state; }
    CaptureOverlay *overlay() const { return m_overlay; }
    bool isClosed() const { return m_closed; }
    // Counting down or capturing: a visitor is mid-photo, whatever the taps say.
    bool isBusy() const { return m_state.isCounting || !m_state.showOverlay; }

    void decreaseCount();
    void takePhoto();
    // A single tap that no layer took: closes this page through its own context.
    void closeSelf();
    void onPromptTapped();
    // A permission request of the web page: feature is a WebViewHost::Feature, qtFeature the
    // browser's own value that the answer goes back with.
    void _onPermissionRequested(const QUrl &origin, int qtFeature, int feature);

Q_SIGNALS:
    void stateChanged();
    void captureFinished(const QString &path);
    // The capture gave no photo that can be shown: the console line why.
    void captureFailed(const QString &line);
    // The try-on page's render process ended: the console line why.
    void tryOnFailed(const QString &line);
    // The kiosk refused the page something (what: a BrowserRefusal name).
    void browserRefused(const QString &what);
    // Counting down or capturing is over and the page takes taps again.
    void readyAgain();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void tick();
    void cancelCountdown();
    void onClosed();
    void ask(PermissionKind kind, std::function<void(PermissionDecision)> done);
    // Permission dialogs show only while the visitor looks at the page itself: not over a
    // countdown, a capture or the preview.
    void updateDialogsAllowed();
    void redraw();
    // photo empty: none to preview, failure says why.
    void captureEnded(const QString &photo, const QString &failure);
    void renderProcessGone(const QString &why);

    QString m_link;
    Options m_options;
    _CameraPageState m_state;
    WebViewHost *m_host = nullptr;
    CaptureOverlay *m_overlay;
    QTimer m_veilTimer;
    PermissionQueue m_permissions;
    QPointer<PermissionDialog> m_dialog;
    Console::Once m_toldPermissions; // a page may ask in a loop: counted, written once
    bool m_shownOnce = false;
    bool m_closed = false;
    int m_reloads = 0;
};

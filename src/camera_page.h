#pragma once

#include "shared_looks.h"

#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QVariantAnimation>
#include <functional>

class LottieView;
class WebViewHost;
class CameraPage;

enum class PermissionKind { unknown = 0, microphone = 1, camera = 2, geoLocation = 3, notifications = 4, otherSensors = 5, clipboardRead = 6 };
enum class PermissionDecision { none, allow, deny };

QString permissionKindName(PermissionKind kind);

// A modal dialog over the whole application, drawn inside the kiosk window: a dimming
// barrier and a card. A tap on the barrier dismisses it without an answer.
class PermissionDialog : public QWidget
{
    Q_OBJECT
public:
    PermissionDialog(PermissionKind kind, QWidget *context);

    QString title() const;
    QString content() const;
    QWidget *denyButton() const { return m_deny; }
    QWidget *allowButton() const { return m_allow; }
    QWidget *card() const { return m_card; }

    // Opens a dialog on the global context; done gets the answer (none when dismissed or
    // when there is no context yet, and then no dialog is returned).
    static PermissionDialog *ask(PermissionKind kind, QObject *receiver, std::function<void(PermissionDecision)> done);
    // Closes the dialog without an answer.
    void dismiss() { finish(PermissionDecision::none); }

Q_SIGNALS:
    void answered(PermissionDecision decision);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void finish(PermissionDecision decision);

    PermissionKind m_kind;
    QWidget *m_card;
    QWidget *m_deny;
    QWidget *m_allow;
    bool m_done = false;
};

// The try-on page's own layers above the browser: the capture prompt, the close badge and
// the loading veil. It takes every tap and routes it as the page's tap targets would.
class CaptureOverlay : public QWidget
{
    Q_OBJECT
public:
    CaptureOverlay(CameraPage *page, int doubleTapMs);

    QRect badgeRect() const;
    QString promptText() const { return m_text; }
    QString fadingOutText() const { return m_fading.state() == QAbstractAnimation::Running ? m_previousText : QString(); }
    bool isFading() const { return m_fading.state() == QAbstractAnimation::Running; }
    QWidget *veil() const { return m_veil; }
    // Brings the layers in line with the page's state.
    void sync();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    enum class Target { page, prompt };
    void doubleTap();
    CameraPage *m_page;
    QWidget *m_veil;
    LottieView *m_loading;
    QTimer m_singleTap;
    Target m_pendingTarget = Target::page;
    bool m_swallowRelease = false;
    QString m_text;
    QString m_previousText;
    int m_key = -1;
    QVariantAnimation m_fading;
};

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

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void tick();
    void cancelCountdown();
    void onClosed();
    void ask(PermissionKind kind, std::function<void(PermissionDecision)> done);
    void redraw();

    QString m_link;
    Options m_options;
    _CameraPageState m_state;
    WebViewHost *m_host = nullptr;
    CaptureOverlay *m_overlay;
    QTimer m_veilTimer;
    QList<QPointer<PermissionDialog>> m_dialogs;
    bool m_shownOnce = false;
    bool m_closed = false;
};

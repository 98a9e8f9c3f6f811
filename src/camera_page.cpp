/*
 * Shows the web try-on page with a capture layer over it and runs the photo capture. A release on
 * the prompt starts a countdown from 5 that a timer ticks down; at zero the external capture
 * program is run, and on success a PreviewImage page is pushed. CaptureOverlay reads the page's
 * state through state(), paints the prompt or count with a cross-fade, a loading veil and a close
 * badge, and tells single taps from double taps with a timer. PermissionDialog is a modal card
 * over the global context widget that answers the browser's permission requests. onClosed sets
 * m_closed, which every timer and process callback checks before touching the page.
 */
#include "camera_page.h"

#include "constants.h"
#include "navigation.h"
#include "platform/console.h"
#include "platform/lottie_view.h"
#include "platform/process_runner.h"
#include "platform/settings.h"
#include "platform/web_view_host.h"
#include "preview_image.h"
#include "screen_metrics.h"
#include "sheet.h"

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Left empty, each page built without options reads Options::fromSettings anew.
std::optional<CameraPage::Options> &defaultOptions()
{
    static std::optional<CameraPage::Options> options;
    return options;
}

// An ease-in curve, slow at the start and fast at the end, used for the prompt's cross-fade.
QEasingCurve easeIn()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.42, 0), QPointF(1, 1), QPointF(1, 1));
    return curve;
}

constexpr int promptSize = 50;
constexpr int countSize = 200;
constexpr int fadeMs = 500;
}

// Indexes the names by the enum's integer value, so their order must follow PermissionKind; a kind
// whose value is 2 gives "PermissionKind.camera".
QString permissionKindName(PermissionKind kind)
{
    static const char *names[] = {"unknown", "microphone", "camera", "geoLocation", "notifications", "otherSensors", "clipboardRead"};
    return QStringLiteral("PermissionKind.") + QLatin1String(names[int(kind)]);
}

// --- PermissionDialog ------------------------------------------------------------------

PermissionDialog::PermissionDialog(PermissionKind kind, QWidget *context)
    : QWidget(context)
    , m_kind(kind)
    , m_card(new QWidget(this))
{
    m_card->setAttribute(Qt::WA_NoMousePropagation); // a tap on the card is not a tap outside
    m_card->setAutoFillBackground(true);
    QPalette palette = m_card->palette();
    palette.setColor(QPalette::Window, Qt::white);
    palette.setColor(QPalette::WindowText, Qt::black);
    m_card->setPalette(palette);

    auto *title = new QLabel(this->title(), m_card);
    title->setFont(Looks::font(24, true));
    auto *content = new QLabel(this->content(), m_card);
    content->setFont(Looks::font(18, false));
    content->setWordWrap(true);
    auto *deny = new QPushButton(QStringLiteral("Deny"), m_card);
    auto *allow = new QPushButton(QStringLiteral("Allow"), m_card);
    for (QPushButton *button : {deny, allow}) {
        button->setFlat(true);
        button->setFont(Looks::font(18, true));
        button->setMinimumHeight(48);
    }
    m_deny = deny;
    m_allow = allow;
    connect(deny, &QPushButton::clicked, this, [this] { finish(PermissionDecision::deny); });
    connect(allow, &QPushButton::clicked, this, [this] { finish(PermissionDecision::allow); });

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(deny);
    buttons->addWidget(allow);
    auto *layout = new QVBoxLayout(m_card);
    layout->setContentsMargins(24, 24, 24, 12);
    layout->setSpacing(16);
    layout->addWidget(title);
    layout->addWidget(content);
    layout->addLayout(buttons);

    // Without a context the dialog keeps its default geometry; with one, the filter keeps it
    // covering the context as that is resized.
    if (context) {
        context->installEventFilter(this);
        setGeometry(context->rect());
    }
    // Card width is the dialog width less 48, at most 640 and at least 200: 1080 wide gives 640
    // and 220 wide gives 200; the card is then centred.
    m_card->setFixedWidth(qMax(qMin(width() - 48, 640), 200));
    m_card->adjustSize();
    m_card->move((width() - m_card->width()) / 2, (height() - m_card->height()) / 2);
    show();
    raise();
}

QString PermissionDialog::title() const
{
    return QStringLiteral("WebView permission requested");
}

QString PermissionDialog::content() const
{
    return QStringLiteral("WebView has requested permission '") + permissionKindName(m_kind) + QLatin1Char('\'');
}

// With no global context the answer is given at once as none and no dialog exists. Otherwise done
// runs in the receiver's context, so it is dropped if the receiver is destroyed first.
PermissionDialog *PermissionDialog::ask(PermissionKind kind, QObject *receiver, std::function<void(PermissionDecision)> done)
{
    QWidget *context = Constants::globalContext();
    if (!context) {
        done(PermissionDecision::none);
        return nullptr;
    }
    auto *dialog = new PermissionDialog(kind, context);
    connect(dialog, &PermissionDialog::answered, receiver, std::move(done));
    return dialog;
}

void PermissionDialog::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), QColor(0, 0, 0, 138)); // the usual modal barrier
}

void PermissionDialog::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_card->setFixedWidth(qMax(qMin(width() - 48, 640), 200));
    m_card->adjustSize();
    m_card->move((width() - m_card->width()) / 2, (height() - m_card->height()) / 2);
}

// Accepting every press keeps taps from reaching the widgets under the barrier.
void PermissionDialog::mousePressEvent(QMouseEvent *event)
{
    event->accept();
}

// Only a release outside the card dismisses; presses on the card stop there because it does not
// propagate them.
void PermissionDialog::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_card->geometry().contains(event->position().toPoint()))
        finish(PermissionDecision::none);
}

bool PermissionDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

// m_done makes the first decision the only one, whether it comes from a button, a tap outside or
// dismissal. deleteLater defers the deletion, so the signal is still emitted from a live object.
void PermissionDialog::finish(PermissionDecision decision)
{
    if (m_done)
        return;
    m_done = true;
    hide();
    deleteLater();
    Q_EMIT answered(decision);
}

// --- CaptureOverlay ----------------------------------------------------------------------

CaptureOverlay::CaptureOverlay(CameraPage *page, int doubleTapMs)
    : QWidget(page)
    , m_page(page)
    , m_veil(new QWidget(this))
    , m_loading(new LottieView(Assets::path(QStringLiteral("assets/loading.json")), m_veil))
{
    // Taps pass through the veil, so the overlay still receives them while loading.
    m_veil->setAttribute(Qt::WA_TransparentForMouseEvents);
    // A release starts this timer; its action runs only if no second press arrives within the
    // double-tap interval, and the target is fixed at the release.
    m_singleTap.setSingleShot(true);
    m_singleTap.setInterval(doubleTapMs);
    connect(&m_singleTap, &QTimer::timeout, this, [this] {
        if (m_pendingTarget == Target::prompt)
            m_page->onPromptTapped();
        else
            m_page->closeSelf();
    });
    // Fades from 0 to 1 over 500 ms; each new value repaints, and so does the end of the fade.
    m_fading.setDuration(fadeMs);
    m_fading.setStartValue(0.0);
    m_fading.setEndValue(1.0);
    m_fading.setEasingCurve(easeIn());
    connect(&m_fading, &QVariantAnimation::valueChanged, this, [this] { update(); });
    connect(&m_fading, &QVariantAnimation::finished, this, [this] { update(); });
    sync();
}

QRect CaptureOverlay::badgeRect() const
{
    const int inset = qRound(screenH(5)); // both distances from the screen height
    return QRect(inset, inset, Looks::badgeSize, Looks::badgeSize);
}

// A cross-fade starts only when the prompt shows, a previous count is known (key not -1), the
// count has changed and the overlay is visible. With the count going from 3 to 2, "3" fades out
// while "2" fades in. Hiding the prompt stops any fade.
void CaptureOverlay::sync()
{
    const auto &s = m_page->state();
    const bool promptShown = s.showOverlay && !s.isLoading;
    const QString text = s.isCounting ? QString::number(s.count) : QStringLiteral("Press To Capture");
    if (promptShown && m_key != -1 && s.count != m_key && isVisible()) {
        m_previousText = m_text;
        m_fading.stop();
        m_fading.start();
    } else if (!promptShown) {
        m_fading.stop();
    }
    // A new text under the same key takes the old one's place at once.
    m_text = text;
    m_key = s.count;
    // The veil and its animation show only while the overlay is on and the page is still loading.
    m_veil->setVisible(s.showOverlay && s.isLoading);
    update();
}

void CaptureOverlay::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_veil->setGeometry(rect());
    m_loading->move((width() - m_loading->width()) / 2, (height() - m_loading->height()) / 2);
}

void CaptureOverlay::paintEvent(QPaintEvent *)
{
    const auto &s = m_page->state();
    if (!s.showOverlay)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (s.isLoading) {
        // The veil: white at half opacity with rounded corners, the animation on top of it.
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(255, 255, 255, 128));
        painter.drawRoundedRect(QRectF(rect()), 16, 16);
    } else {
        // Texts starting with a digit use the 200-point count size, the others the 50-point prompt
        // size, in white at half alpha scaled by opacity.
        auto drawText = [&](const QString &text, double opacity) {
            const bool digits = !text.isEmpty() && text.at(0).isDigit();
            painter.setFont(Looks::font(digits ? countSize : promptSize, true));
            QColor colour(Qt::white);
            colour.setAlphaF(0.5 * opacity);
            painter.setPen(colour);
            painter.drawText(rect(), Qt::AlignCenter, text);
        };
        // At t = 0.25 the old text is drawn at alpha 0.375 and the new one at 0.125.
        if (isFading()) {
            const double t = m_fading.currentValue().toDouble();
            drawText(m_previousText, 1.0 - t);
            drawText(m_text, t);
        } else {
            drawText(m_text, 1.0);
        }
    }
    // The badge lies under the veil, which the veil child paints over it.
    Looks::paintCloseBadge(painter, QRectF(badgeRect()));
}

// An active timer means a tap was released within the interval, so this second press counts as a
// double tap.
void CaptureOverlay::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    // A second tap within the interval is a double tap, which always closes the page.
    if (m_singleTap.isActive())
        doubleTap();
}

// Qt also sends a double-click event for the second press; m_swallowRelease, already set by the
// press path, keeps doubleTap from running twice.
void CaptureOverlay::mouseDoubleClickEvent(QMouseEvent *event)
{
    event->accept();
    if (!m_swallowRelease)
        doubleTap();
}

// The pending single-tap action is cancelled, and the release that follows is swallowed so it does
// not start a new single tap.
void CaptureOverlay::doubleTap()
{
    m_singleTap.stop();
    m_swallowRelease = true;
    navPop();
}

// Releases outside the overlay do nothing. A release on the shown prompt, away from the badge,
// goes to the prompt; while loading, or on the badge, it closes the page.
void CaptureOverlay::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_swallowRelease) {
        m_swallowRelease = false;
        return;
    }
    const QPoint pos = event->position().toPoint();
    if (!rect().contains(pos))
        return;
    const auto &s = m_page->state();
    const bool onPrompt = s.showOverlay && !s.isLoading && !badgeRect().contains(pos);
    m_pendingTarget = onPrompt ? Target::prompt : Target::page;
    m_singleTap.start();
}

// --- CameraPage --------------------------------------------------------------------------

CameraPage::Options CameraPage::Options::fromSettings()
{
    // Without shared settings the default Options come back unchanged.
    Options options;
    if (const Settings *settings = Settings::shared()) {
        options.captureProgram = settings->captureProgram();
        options.captureArguments = settings->captureArguments();
        options.photoDir = settings->photoDir();
    }
    return options;
}

void CameraPage::setDefaultOptions(std::optional<Options> options)
{
    defaultOptions() = std::move(options);
}

CameraPage::CameraPage(QString link, QWidget *parent)
    : CameraPage(std::move(link), defaultOptions().value_or(Options::fromSettings()), parent)
{
}

CameraPage::CameraPage(QString link, Options options, QWidget *parent)
    : QWidget(parent)
    , m_link(std::move(link))
    , m_options(std::move(options))
{
    // A negative interval stands for the system's double-click interval.
    if (m_options.doubleTapMs < 0)
        m_options.doubleTapMs = QApplication::doubleClickInterval();
    // paintEvent fills the whole page black, so Qt need not clear it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    if (m_options.browser) {
        m_host = new WebViewHost(this);
        m_state.webController = m_host;
        connect(m_host, &WebViewHost::permissionRequested, this,
                [this](const QUrl &origin, int qtFeature, WebViewHost::Feature feature) { _onPermissionRequested(origin, qtFeature, int(feature)); });
    }
    m_overlay = new CaptureOverlay(this, m_options.doubleTapMs);
    m_veilTimer.setSingleShot(true);
    // After veilMs the loading veil lifts, unless the page has closed in the meantime.
    m_veilTimer.setInterval(m_options.veilMs);
    connect(&m_veilTimer, &QTimer::timeout, this, [this] {
        if (m_closed)
            return;
        m_state.isLoading = false;
        redraw();
    });
}

CameraPage::~CameraPage()
{
    cancelCountdown();
}

void CameraPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Later shows, after the page has been covered and shown again, must not reconnect, restart
    // the veil or reload the browser.
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    if (PageStack *stack = Constants::navState().stack()) {
        // A page taken off the stack by any route gets onClosed once; the m_closed check drops
        // later changes.
        connect(stack, &PageStack::pagesChanged, this, [this, stack] {
            if (!m_closed && !stack->pages().contains(this))
                onClosed();
        });
    }
    m_veilTimer.start();
    if (m_host)
        QTimer::singleShot(0, this, [this] {
            if (m_host && !m_closed)
                m_host->initWeb(m_link);
        });
    m_overlay->sync();
}

void CameraPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_host)
        m_host->setGeometry(rect());
    m_overlay->setGeometry(rect());
}

void CameraPage::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), Qt::black);
}

void CameraPage::redraw()
{
    m_overlay->sync();
    Q_EMIT stateChanged();
}

void CameraPage::onPromptTapped()
{
    if (!m_state.isCounting)
        decreaseCount();
}

// Ignored while counting or closed. The count restarts at 5 and ticks every tickMs: 5, 4, 3, 2, 1,
// then the fifth tick sets 0 and takes the photo, five intervals after the tap.
void CameraPage::decreaseCount()
{
    if (m_state.isCounting || m_closed)
        return;
    m_state.count = 5;
    cancelCountdown();
    m_state.isCounting = true;
    redraw();
    m_state.countdownTimer = new QTimer(this);
    m_state.countdownTimer->setInterval(m_options.tickMs);
    connect(m_state.countdownTimer, &QTimer::timeout, this, &CameraPage::tick);
    m_state.countdownTimer->start();
}

void CameraPage::tick()
{
    if (m_closed)
        return;
    if (m_state.count == 1) {
        m_state.count = 0;
        takePhoto();
        cancelCountdown();
        m_state.isCounting = false;
        redraw();
        return;
    }
    --m_state.count;
    redraw();
}

// deleteLater rather than delete, because tick calls this from inside the timer's own timeout.
void CameraPage::cancelCountdown()
{
    if (m_state.countdownTimer) {
        m_state.countdownTimer->stop();
        m_state.countdownTimer->deleteLater();
        m_state.countdownTimer = nullptr;
    }
}

// The prompt is hidden before the capture; the callback shows it again.
void CameraPage::takePhoto()
{
    m_state.showOverlay = false;
    redraw();
    // Paint the page without its layers now, so the capture sees the browser alone.
    m_overlay->repaint();

    // The photo is named by the current stamp in photoDir, and {path} in the arguments becomes
    // that path in native separators.
    const QString path = QDir(m_options.photoDir).filePath(photoStampNow() + QStringLiteral(".png"));
    const QStringList arguments = substituteArguments(m_options.captureArguments, {{QStringLiteral("{path}"), QDir::toNativeSeparators(path)}});
    // The guard lets the callback see a page that has been deleted meanwhile.
    QPointer<CameraPage> page(this);
    ProcessRunner::run(m_options.captureProgram, arguments, [page, path](const ProcessExit &exit) {
        if (!exit.started) {
            // Without this the page would stay with hidden layers and no way on but a tap.
            Console::line(QStringLiteral("Error: ") + exit.errorString);
            if (page && !page->m_closed) {
                page->m_state.showOverlay = true;
                page->redraw();
            }
            return;
        }
        // A non-zero exit is logged with trailing line ends trimmed; a page still open then gets
        // its layers back and pushes the preview, whether or not the exit code was zero.
        if (exit.exitCode != 0) {
            QString text = exit.standardError;
            while (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r')))
                text.chop(1);
            Console::line(QStringLiteral("Error: ") + text);
        } else {
            Console::line(QStringLiteral("Screenshot saved to: ") + path);
        }
        if (!page || page->m_closed)
            return;
        page->m_state.showOverlay = true;
        page->redraw();
        navP(new PreviewImage(path));
        Q_EMIT page->captureFinished(path);
    });
}

// Only asks the stack to close the page; onClosed follows from the stack's pagesChanged.
void CameraPage::closeSelf()
{
    if (PageStack *stack = Constants::navState().stack())
        stack->close(this);
}

// Safe to reach more than once: timers stop, and the host and dialogs are already gone after the
// first call.
void CameraPage::onClosed()
{
    m_closed = true;
    cancelCountdown();
    m_veilTimer.stop();
    // A closed page lets its browser go: one per visit would otherwise add up, and a
    // closed page must not raise permission dialogs.
    if (m_host) {
        m_host->deleteLater();
        m_host = nullptr;
        m_state.webController = nullptr;
    }
    // Its questions go with it: nobody would be there to take the answer.
    for (const auto &dialog : std::as_const(m_dialogs)) {
        if (dialog)
            dialog->dismiss();
    }
    m_dialogs.clear();
    Q_EMIT stateChanged();
}

// Dialogs are kept so onClosed can dismiss them; with no context, done has already been given none
// and nothing is stored.
void CameraPage::ask(PermissionKind kind, std::function<void(PermissionDecision)> done)
{
    if (PermissionDialog *dialog = PermissionDialog::ask(kind, this, std::move(done)))
        m_dialogs << dialog;
}

void CameraPage::_onPermissionRequested(const QUrl &origin, int qtFeature, int feature)
{
    // A decision that arrives after the host has been deleted is dropped.
    QPointer<WebViewHost> host(m_host);
    auto answer = [host, origin, qtFeature](PermissionDecision decision) {
        // "none" leaves the browser's own handling, which for these kinds is a refusal.
        if (host)
            host->answer(origin, qtFeature, decision == PermissionDecision::allow);
    };
    using Feature = WebViewHost::Feature;
    switch (Feature(feature)) {
    case Feature::cameraAndMicrophone:
        // Asked as two requests, the way the kiosk's visitors see every other one: the
        // microphone, then the camera. Granted only when both are allowed.
        ask(PermissionKind::microphone, [this, answer](PermissionDecision microphone) {
            // If the page closed during the microphone question, the camera is not asked and the
            // browser gets no answer.
            if (m_closed)
                return;
            ask(PermissionKind::camera, [answer, microphone](PermissionDecision camera) {
                const bool both = microphone == PermissionDecision::allow && camera == PermissionDecision::allow;
                answer(both ? PermissionDecision::allow : PermissionDecision::deny);
            });
        });
        return;
    case Feature::microphone:
    case Feature::camera:
    case Feature::geoLocation:
    case Feature::notifications: {
        // Maps each single-device feature to the kind shown to the visitor.
        static const QHash<Feature, PermissionKind> kinds{{Feature::microphone, PermissionKind::microphone},
                                                          {Feature::camera, PermissionKind::camera},
                                                          {Feature::geoLocation, PermissionKind::geoLocation},
                                                          {Feature::notifications, PermissionKind::notifications}};
        ask(kinds.value(Feature(feature)), answer);
        return;
    }
    case Feature::other:
        // Screen capture and pointer lock have no kind a visitor is asked about.
        Console::line(QStringLiteral("denied a web permission request of kind %1").arg(qtFeature));
        answer(PermissionDecision::deny);
        return;
    }
}

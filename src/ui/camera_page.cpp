/*
 * Runs the try-on camera page. It combines an optional embedded browser showing the try-on link, a
 * capture overlay with a countdown, and a permission broker that turns the browser's permission
 * requests into visitor dialogs. A tap starts a five-step countdown; at its end the overlay is
 * hidden, an external capture program writes a PNG into the photo folder, the file is checked off
 * the UI thread, and a readable photo opens the preview page. The page watches the page stack to
 * learn when it has been removed; it then stops its timers, drops its browser and closes pending
 * questions, and late callbacks check m_closed through a QPointer.
 */
#include "camera_page.h"

#include "browser_policy.h"
#include "constants.h"
#include "navigation.h"
#include "platform/console.h"
#include "platform/lottie_view.h"
#include "platform/process_runner.h"
#include "platform/settings.h"
#include "platform/web_view_host.h"
#include "preview_image.h"
#include "screen_metrics.h"
#include "photo_name.h"
#include "sheet.h"

#include "image_provider.h"
#include "models.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QImageReader>
#include <QPainter>
#include <QtConcurrent>

namespace {
// A process-wide override of the options. While it is empty, each page reads its options from the
// shared Settings.
std::optional<CameraPage::Options> &defaultOptions()
{
    static std::optional<CameraPage::Options> options;
    return options;
}
}

CameraPage::Options CameraPage::Options::fromSettings()
{
    // Without shared Settings, the options keep their defaults and no browser policy is built.
    Options options;
    if (const Settings *settings = Settings::shared()) {
        options.captureProgram = settings->captureProgram();
        options.captureArguments = settings->captureArguments();
        options.photoDir = settings->photoDir();
        options.captureTimeoutMs = settings->captureTimeoutSeconds() * 1000;
        options.unresponsiveMs = settings->browserUnresponsiveSeconds() * 1000;
        BrowserPolicy::Config policy;
        // The policy's list of links holds the default link followed by every link in both
        // catalogue lists, each normalised by tryOnAddress.
        policy.links << tryOnAddress(settings->defaultLink()).toString();
        const ImgProvider &catalogue = Models::img();
        for (const auto *list : {&catalogue.femaleFilters(), &catalogue.maleFilters()})
            for (const CatalogueEntry &entry : *list)
                policy.links << tryOnAddress(entry.link).toString();
        policy.allowedOrigins = settings->browserAllowedOrigins();
        policy.ownEndpoints << settings->statusListen();
        // The policy is stored as a shared const object, so the browser host can keep it without
        // copying.
        options.policy = std::make_shared<const BrowserPolicy>(policy);
    }
    return options;
}

void CameraPage::setDefaultOptions(std::optional<Options> options)
{
    defaultOptions() = std::move(options);
}

// The override is used when it is set; otherwise the options come from the shared Settings.
CameraPage::CameraPage(QString link, QWidget *parent)
    : CameraPage(std::move(link), defaultOptions().value_or(Options::fromSettings()), parent)
{
}

CameraPage::CameraPage(QString link, Options options, QWidget *parent)
    : QWidget(parent)
    , m_link(std::move(link))
    , m_options(std::move(options))
    , m_permissions({[this](PermissionKind kind) {
                         // Shows a dialog for the requested kind, keeps it in m_dialog, and passes
                         // the visitor's decision back to the broker.
                         m_dialog = PermissionDialog::ask(kind, this, [this](PermissionDecision d) { m_permissions.answered(d); });
                     },
                     [this] {
                         // Withdraws the dialog that is open, if any.
                         if (m_dialog)
                             m_dialog->withdraw();
                     },
                     [this](const QString &line) {
                         // Logs what was refused and reports it as a permission refusal.
                         m_toldPermissions.line(QStringLiteral("the try-on page's request for ") + line);
                         Q_EMIT browserRefused(QLatin1String(BrowserRefusal::permission));
                     }})
{
    // A negative double-tap interval selects the system's double-click interval.
    if (m_options.doubleTapMs < 0)
        m_options.doubleTapMs = QApplication::doubleClickInterval();
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without a browser there is no host, so no web page loads and no permission requests arrive.
    if (m_options.browser) {
        m_host = new WebViewHost(this, m_options.policy, m_options.unresponsiveMs);
        m_state.webController = m_host;
        connect(m_host, &WebViewHost::permissionRequested, this,
                [this](const QUrl &origin, int qtFeature, WebViewHost::Feature feature) { _onPermissionRequested(origin, qtFeature, int(feature)); });
        connect(m_host, &WebViewHost::renderProcessGone, this, &CameraPage::renderProcessGone);
        connect(m_host, &WebViewHost::refusedSomething, this, &CameraPage::browserRefused);
    }
    // The overlay is created after the host, so as the later sibling it is stacked above the
    // browser.
    m_overlay = new CaptureOverlay(this, m_options.doubleTapMs);
    m_veilTimer.setSingleShot(true);
    m_veilTimer.setInterval(m_options.veilMs);
    // When the single-shot veil timer fires, the loading veil lifts, unless the page has been
    // closed in the meantime.
    connect(&m_veilTimer, &QTimer::timeout, this, [this] {
        if (m_closed)
            return;
        m_state.isLoading = false;
        redraw();
    });
}

// Stopping the countdown here keeps its timer from firing tick on a page that is being destroyed.
CameraPage::~CameraPage()
{
    cancelCountdown();
}

void CameraPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The setup below runs on the first show only; later shows just forward the event.
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    if (PageStack *stack = Constants::navState().stack()) {
        // On every change to the stack: if this page is gone, it closes itself once, guarded by
        // m_closed; either way it rechecks whether it is the top page that may raise dialogs.
        connect(stack, &PageStack::pagesChanged, this, [this, stack] {
            if (!m_closed && !stack->pages().contains(this))
                onClosed();
            updateDialogsAllowed();
        });
    }
    m_veilTimer.start();
    if (m_host)
        QTimer::singleShot(0, this, [this] {
            if (!m_host || m_closed)
                return;
            const QUrl url = tryOnAddress(m_link);
            // An invalid address is logged but still passed to initWeb.
            if (!url.isValid())
                Console::line(QStringLiteral("the try-on link is not a valid address: \"%1\"").arg(Console::visible(m_link)));
            m_host->initWeb(url);
        });
    m_overlay->sync();
}

void CameraPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The browser and the overlay both cover the whole page.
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
    // Taps during a countdown are ignored.
    if (!m_state.isCounting)
        decreaseCount();
}

void CameraPage::decreaseCount()
{
    if (m_state.isCounting || m_closed)
        return;
    // The countdown starts at 5, and each tickMs one tick lowers it. Ticks take it 5→4→3→2→1, and
    // the fifth tick takes the photo, so with a tickMs of 1000 the capture starts about 5 s after
    // the tap.
    m_state.count = 5;
    // Any timer left from an earlier countdown is removed before a new one is made.
    cancelCountdown();
    m_state.isCounting = true;
    // Dialog permission is recomputed now that a countdown is running.
    updateDialogsAllowed();
    redraw();
    // The timer is a child of the page, so it cannot outlive it.
    m_state.countdownTimer = new QTimer(this);
    m_state.countdownTimer->setInterval(m_options.tickMs);
    connect(m_state.countdownTimer, &QTimer::timeout, this, &CameraPage::tick);
    m_state.countdownTimer->start();
}

void CameraPage::tick()
{
    if (m_closed)
        return;
    // The last tick starts the capture first and then tears the countdown down. The capture runs
    // asynchronously, so the teardown does not wait for it.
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

void CameraPage::cancelCountdown()
{
    if (m_state.countdownTimer) {
        m_state.countdownTimer->stop();
        // deleteLater, because tick runs inside this timer's own timeout signal.
        m_state.countdownTimer->deleteLater();
        m_state.countdownTimer = nullptr;
    }
}

void CameraPage::takePhoto()
{
    // The overlay is hidden before the capture program runs, so the photo shows only the browser.
    m_state.showOverlay = false;
    redraw();
    // Paint the page without its layers now, so the capture sees the browser alone.
    m_overlay->repaint();

    // The folder may have gone while the kiosk ran (an operator tidying up).
    if (!QDir().mkpath(m_options.photoDir))
        Console::line(QStringLiteral("cannot create the photo folder %1").arg(m_options.photoDir));
    // The file name comes from photoStampNow with a ".png" extension, inside the photo folder.
    const QString path = QDir(m_options.photoDir).filePath(photoStampNow() + QStringLiteral(".png"));
    // Only an argument equal to "{path}" receives the file path, written with the platform's
    // separators.
    const QStringList arguments = substituteArguments(m_options.captureArguments, {{QStringLiteral("{path}"), QDir::toNativeSeparators(path)}});
    // The capture callback can arrive after the page has been closed or destroyed; the QPointer
    // turns null in the second case.
    QPointer<CameraPage> page(this);
    // The limit is copied so that the callback never needs to read the page's options.
    const int limitMs = m_options.captureTimeoutMs;
    ProcessRunner::run(
        m_options.captureProgram, arguments,
        [page, path, limitMs](const ProcessExit &exit) {
            QString error;
            // The checks run in order: a failed start first, then a timeout, then a non-zero exit
            // code. Only the first that applies is reported.
            if (!exit.started)
                error = QStringLiteral("Error: ") + exit.errorString;
            else if (exit.timedOut)
                error = QStringLiteral("Error: the capture program was still running after %1 s and has been ended").arg(limitMs / 1000.0);
            else if (exit.exitCode != 0)
                error = QStringLiteral("Error: ") + ProcessRunner::trimmedError(exit);
            if (!error.isEmpty())
                Console::line(error);
            // A program that could not start or never ended leaves no photo to preview.
            if (!exit.started || exit.timedOut) {
                if (page && !page->m_closed)
                    page->captureEnded(QString(), error);
                return;
            }
            // A non-zero exit does not stop here: the file is still checked, and the error is kept
            // to prefix any problem found.
            if (exit.exitCode == 0)
                Console::line(QStringLiteral("Screenshot saved to: ") + path);
            // Whatever the program said, only a photo that is there and decodes is shown
            // (and can be accepted); the check reads the file off the UI thread.
            auto *watcher = new QFutureWatcher<QString>();
            // The watcher has no parent and deletes itself from its own finished handler. An open
            // page receives the photo path when the check found nothing wrong, and otherwise an
            // empty path with a message.
            QObject::connect(watcher, &QFutureWatcher<QString>::finished, watcher, [watcher, page, path, error] {
                watcher->deleteLater();
                const QString problem = watcher->result();
                if (!problem.isEmpty())
                    Console::line(QStringLiteral("Error: no photo to preview: %1 %2").arg(path, problem));
                if (page && !page->m_closed)
                    page->captureEnded(problem.isEmpty() ? path : QString(),
                                       problem.isEmpty() ? QString() : (error.isEmpty() ? QString() : error + QStringLiteral("; ")) + path + QLatin1Char(' ') + problem);
            });
            // The background check returns an empty string for a readable photo, and otherwise the
            // reason.
            watcher->setFuture(QtConcurrent::run([path]() -> QString {
                if (!QFileInfo::exists(path))
                    return QStringLiteral("was not written");
                QImageReader reader(path);
                // The whole image is decoded, so a truncated file is caught rather than accepted
                // on its header alone.
                return reader.read().isNull() ? QStringLiteral("does not decode (%1)").arg(reader.errorString()) : QString();
            }));
        },
        limitMs);
}

void CameraPage::captureEnded(const QString &photo, const QString &failure)
{
    // The layers come back; without a photo the page is Ready for another tap.
    m_state.showOverlay = true;
    redraw();
    // readyAgain is emitted whether or not a photo arrived.
    Q_EMIT readyAgain();
    if (photo.isEmpty()) {
        updateDialogsAllowed();
        Q_EMIT captureFailed(failure);
        return;
    }
    // The preview is pushed before the dialog check, so this page is no longer on top and its
    // dialogs stay held back.
    navP(new PreviewImage(photo));
    updateDialogsAllowed();
    Q_EMIT captureFinished(photo);
}

void CameraPage::updateDialogsAllowed()
{
    PageStack *stack = Constants::navState().stack();
    // With no stack, or an empty one, the page does not count as being on top.
    const bool onTop = stack && !stack->pages().isEmpty() && stack->pages().constLast() == this;
    // Dialogs are allowed only while the page is open, on top of the stack, and not busy.
    m_permissions.setDialogsAllowed(!m_closed && onTop && !isBusy());
}

void CameraPage::renderProcessGone(const QString &why)
{
    if (m_closed)
        return;
    Q_EMIT tryOnFailed(why);
    // A dead page must not be photographed: a countdown stops, and the page is loaded
    // again behind the veil, a few times; past that the visitor picks again.
    if (m_state.isCounting) {
        cancelCountdown();
        m_state.isCounting = false;
        m_state.count = 5;
        updateDialogsAllowed();
        Q_EMIT readyAgain();
    }
    // m_reloads counts the reloads done so far. With pageReloads = 2, the first two ends reload
    // the page and the third closes it, logging "3 times".
    if (m_reloads >= m_options.pageReloads) {
        Console::line(QStringLiteral("the try-on page ended %1 times: back to the outfits").arg(m_reloads + 1));
        closeSelf();
        return;
    }
    ++m_reloads;
    Console::line(QStringLiteral("loading the try-on page again (%1 of %2)").arg(m_reloads).arg(m_options.pageReloads));
    // The veil goes up again and its timer restarts, so the fresh load is hidden for the full veil
    // time.
    m_state.isLoading = true;
    redraw();
    m_veilTimer.start();
    if (m_host)
        m_host->reload();
}

void CameraPage::closeSelf()
{
    // When no stack is attached, nothing happens.
    if (PageStack *stack = Constants::navState().stack())
        stack->close(this);
}

void CameraPage::onClosed()
{
    // m_closed is set first, so callbacks arriving later see the page as closed.
    m_closed = true;
    cancelCountdown();
    m_veilTimer.stop();
    // A closed page lets its browser go: one per visit would otherwise add up, and a
    // closed page must not raise permission dialogs.
    if (m_host) {
        // The host is deleted later by the event loop. Clearing m_host and webController makes the
        // rest of the page skip the browser from now on.
        m_host->deleteLater();
        m_host = nullptr;
        m_state.webController = nullptr;
    }
    // Its questions go with it: nobody would be there to take the answer.
    m_permissions.close();
    // One last stateChanged lets observers see the closed page.
    Q_EMIT stateChanged();
}

void CameraPage::ask(PermissionKind kind, std::function<void(PermissionDecision)> done)
{
    // The request goes to the broker, which calls done with the visitor's decision.
    m_permissions.request(kind, std::move(done));
}

void CameraPage::_onPermissionRequested(const QUrl &origin, int qtFeature, int feature)
{
    // The host is held through a QPointer, so an answer that arrives after the browser is gone is
    // dropped.
    QPointer<WebViewHost> host(m_host);
    auto answer = [host, origin, qtFeature](PermissionDecision decision) {
        // "none" leaves the browser's own handling, which for these kinds is a refusal.
        if (host)
            host->answer(origin, qtFeature, decision == PermissionDecision::allow);
    };
    using Feature = WebViewHost::Feature;
    // The int is converted back to the host's feature enum.
    switch (Feature(feature)) {
    case Feature::cameraAndMicrophone: {
        // Asked as two requests, the way the kiosk's visitors see every other one: the
        // microphone, then the camera. Granted only when both are allowed.
        auto microphone = std::make_shared<std::optional<PermissionDecision>>();
        auto camera = std::make_shared<std::optional<PermissionDecision>>();
        // The browser receives an answer only after both decisions are in, and it is allow only if
        // both are allow: allowing the microphone and denying the camera gives deny.
        auto both = [answer, microphone, camera] {
            if (microphone->has_value() && camera->has_value())
                answer(**microphone == PermissionDecision::allow && **camera == PermissionDecision::allow ? PermissionDecision::allow
                                                                                                        : PermissionDecision::deny);
        };
        // The microphone is asked about first and the camera second.
        ask(PermissionKind::microphone, [microphone, both](PermissionDecision d) { *microphone = d; both(); });
        ask(PermissionKind::camera, [camera, both](PermissionDecision d) { *camera = d; both(); });
        return;
    }
    case Feature::microphone:
    case Feature::camera:
    case Feature::geoLocation:
    case Feature::notifications: {
        // The table is built once, on first use; it maps each feature that has a visitor question
        // to its kind.
        static const QHash<Feature, PermissionKind> kinds{{Feature::microphone, PermissionKind::microphone},
                                                          {Feature::camera, PermissionKind::camera},
                                                          {Feature::geoLocation, PermissionKind::geoLocation},
                                                          {Feature::notifications, PermissionKind::notifications}};
        ask(kinds.value(Feature(feature)), answer);
        return;
    }
    case Feature::pointerLock:
    case Feature::screenCapture:
    case Feature::other:
        // No kind a visitor is asked about.
        Console::line(QStringLiteral("denied a web permission request of kind %1").arg(qtFeature));
        Q_EMIT browserRefused(QLatin1String(BrowserRefusal::permission));
        answer(PermissionDecision::deny);
        return;
    }
}

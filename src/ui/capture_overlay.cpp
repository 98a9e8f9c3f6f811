#include "capture_overlay.h"

#include "camera_page.h"
#include "navigation.h"
#include "platform/lottie_view.h"
#include "platform/settings.h"
#include "screen_metrics.h"
#include "shared_looks.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>

namespace {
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

CaptureOverlay::CaptureOverlay(CameraPage *page, int doubleTapMs)
    : QWidget(page)
    , m_page(page)
    , m_veil(new QWidget(this))
    , m_loading(new LottieView(Assets::path(QStringLiteral("assets/loading.json")), m_veil))
{
    m_veil->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_singleTap.setSingleShot(true);
    m_singleTap.setInterval(doubleTapMs);
    connect(&m_singleTap, &QTimer::timeout, this, [this] {
        // The page may have been covered while the interval ran (a capture that ended).
        if (!PageStack::mayTap(m_page))
            return;
        if (m_pendingTarget == Target::prompt)
            m_page->onPromptTapped();
        else
            m_page->closeSelf();
    });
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

void CaptureOverlay::sync()
{
    const auto &s = m_page->state();
    const bool promptShown = s.showOverlay && !s.isLoading;
    const QString text = s.isCounting ? QString::number(s.count) : QCoreApplication::translate("Screens", "Press To Capture");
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
        auto drawText = [&](const QString &text, double opacity) {
            const bool digits = !text.isEmpty() && text.at(0).isDigit();
            painter.setFont(Looks::font(digits ? countSize : promptSize, true));
            QColor colour(Qt::white);
            colour.setAlphaF(0.5 * opacity);
            painter.setPen(colour);
            painter.drawText(rect(), Qt::AlignCenter, text);
        };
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

void CaptureOverlay::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    m_pressed = PageStack::mayTap(m_page);
    // A second tap within the interval is a double tap, which always closes the page.
    if (m_pressed && m_singleTap.isActive())
        doubleTap();
}

void CaptureOverlay::mouseDoubleClickEvent(QMouseEvent *event)
{
    event->accept();
    if (!m_swallowRelease && PageStack::mayTap(m_page))
        doubleTap();
}

void CaptureOverlay::doubleTap()
{
    m_singleTap.stop();
    m_swallowRelease = true;
    navPop();
}

void CaptureOverlay::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_swallowRelease) {
        m_swallowRelease = false;
        return;
    }
    // A release without its press here (the press fell on a moving page) is no tap.
    const bool pressed = std::exchange(m_pressed, false);
    const QPoint pos = event->position().toPoint();
    if (!pressed || !rect().contains(pos) || !PageStack::mayTap(m_page))
        return;
    const auto &s = m_page->state();
    const bool onPrompt = s.showOverlay && !s.isLoading && !badgeRect().contains(pos);
    m_pendingTarget = onPrompt ? Target::prompt : Target::page;
    m_singleTap.start();
}

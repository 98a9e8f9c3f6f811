/*
 * Plays an rlottie animation in a widget that ignores the mouse. The constructor reads the file
 * and takes its size, frame count and frame rate. While the widget is shown, a timer steps the
 * frame index. paintEvent renders the current frame into a cached image at device-pixel
 * resolution, and only when the frame or the size has changed. fitWidth shrinks the widget
 * proportionally and forces a fresh render.
 */
#include "lottie_view.h"

#include "platform/console.h"

#include <QFile>
#include <QPainter>
#include <rlottie.h>

LottieView::LottieView(const QString &path, QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray json = file.readAll();
        m_animation = rlottie::Animation::loadFromData(json.toStdString(), path.toStdString(), "", false);
    }
    if (!m_animation) {
        Console::line(QStringLiteral("cannot load animation %1").arg(path));
        // On a failed load m_animation stays null, the widget is 0×0 and the timer is never
        // connected, so the other methods return early.
        setFixedSize(0, 0);
        return;
    }
    size_t w = 0, h = 0;
    m_animation->size(w, h);
    m_naturalSize = QSize(int(w), int(h));
    m_size = m_naturalSize;
    m_frames = int(m_animation->totalFrame());
    setFixedSize(m_size);
    // An animation with no positive rate plays at 30 fps; that gives a 33 ms interval, since
    // 1000/30 is truncated.
    const double rate = m_animation->frameRate() > 0 ? m_animation->frameRate() : 30;
    m_timer.setInterval(int(1000 / rate));
    connect(&m_timer, &QTimer::timeout, this, &LottieView::advance);
}

LottieView::~LottieView() = default;

void LottieView::fitWidth(int maxWidth)
{
    if (!m_animation || m_naturalSize.width() <= maxWidth)
        return;
    // A 1000×600 animation fitted to 400 becomes 400×240.
    m_size = QSize(maxWidth, int(double(m_naturalSize.height()) * maxWidth / m_naturalSize.width()));
    setFixedSize(m_size);
    // -1 never equals a frame index, so the next paint renders again at the new size.
    m_renderedFrame = -1;
}

void LottieView::advance()
{
    if (m_frames <= 1)
        return;
    // The index wraps: with 60 frames, frame 59 is followed by 0.
    m_frame = (m_frame + 1) % m_frames;
    update();
}

void LottieView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_animation && m_frames > 1)
        m_timer.start();
}

void LottieView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_timer.stop();
}

void LottieView::paintEvent(QPaintEvent *)
{
    if (!m_animation || width() == 0 || height() == 0)
        return;
    const qreal dpr = devicePixelRatioF();
    // At a device pixel ratio of 2, a 400×240 widget renders into an 800×480 buffer.
    const QSize pixels = (QSizeF(size()) * dpr).toSize();
    if (m_buffer.size() != pixels) {
        m_buffer = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        m_renderedFrame = -1;
    }
    if (m_renderedFrame != m_frame) {
        m_buffer.fill(Qt::transparent);
        // bytesPerLine is passed as the stride so that padded rows are addressed correctly.
        rlottie::Surface surface(reinterpret_cast<uint32_t *>(m_buffer.bits()), size_t(pixels.width()), size_t(pixels.height()),
                                 size_t(m_buffer.bytesPerLine()));
        m_animation->renderSync(size_t(m_frame), surface);
        m_renderedFrame = m_frame;
    }
    // Marking the ratio makes drawImage draw the buffer at the widget's logical size rather than
    // dpr times larger.
    m_buffer.setDevicePixelRatio(dpr);
    QPainter painter(this);
    painter.drawImage(QPointF(0, 0), m_buffer);
}

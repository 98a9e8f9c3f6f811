/*
 * Builds the photo preview page: a framed photo box, with tick and cross buttons above it. The
 * tick uploads the photo through the order model, and the cross leaves the page. Pictures come
 * from the picture cache. A missing photo leaves the box plain grey, and a missing button picture
 * leaves a drawn vector mark. Both buttons share one flag, so only the first tap on either one
 * takes effect.
 */
#include "preview_image.h"

#include "models.h"
#include "navigation.h"
#include "order_provider.h"
#include "platform/picture_cache.h"
#include "platform/settings.h"
#include "screen_metrics.h"

#include <QPainter>
#include <QVBoxLayout>

PhotoBox::PhotoBox(const QString &imagePath, QWidget *parent)
    : QWidget(parent)
    , m_photo(PictureCache::get(imagePath))
    , m_frame(PictureCache::get(Assets::path(QStringLiteral("assets/frame.png"))))
{
    // The fixed size comes from the screen metrics, so the page's column cannot stretch or shrink
    // the box.
    setFixedSize(qRound(screenW(55)), qRound(screenH(60)));
}

void PhotoBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box(rect());
    // The grey fill shows where the photo is missing or transparent. The frame is drawn last, so
    // it lies over the photo.
    painter.fillRect(box, Looks::grey300);
    if (!m_photo.isNull())
        painter.drawImage(box, m_photo); // stretched: proportions are not kept
    if (!m_frame.isNull())
        painter.drawImage(box, m_frame);
}

PictureButton::PictureButton(const QString &asset, Mark mark, QWidget *parent)
    : TapArea(parent)
    , m_picture(PictureCache::get(Assets::path(asset)))
    , m_mark(mark)
{
    // Without its picture the button is a fallbackSize square, so the drawn mark has room and the
    // row keeps its spacing.
    setFixedSize(m_picture.isNull() ? QSize(fallbackSize, fallbackSize) : m_picture.size());
}

void PictureButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (!m_picture.isNull()) {
        painter.drawImage(QRectF(rect()), m_picture);
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    // Marks are drawn in the centred square whose side s is the smaller edge. For example, a 180
    // by 180 button gives s = 180 and a pen 15 px wide. Its tick runs from (36, 93.6) through
    // (75.6, 133.2) to (144, 54).
    const double s = qMin(width(), height());
    QPen pen(Qt::white, s / 12, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    const QPointF o((width() - s) / 2, (height() - s) / 2);
    if (m_mark == Mark::tick)
        painter.drawPolyline(QPolygonF{o + QPointF(0.2 * s, 0.52 * s), o + QPointF(0.42 * s, 0.74 * s), o + QPointF(0.8 * s, 0.3 * s)});
    else {
        painter.drawLine(o + QPointF(0.25 * s, 0.25 * s), o + QPointF(0.75 * s, 0.75 * s));
        painter.drawLine(o + QPointF(0.25 * s, 0.75 * s), o + QPointF(0.75 * s, 0.25 * s));
    }
}

PreviewImage::PreviewImage(QString imagePath, QWidget *parent)
    : BlackPage(parent)
    , m_imagePath(std::move(imagePath))
    , m_accept(new PictureButton(QStringLiteral("assets/done.png"), PictureButton::Mark::tick, this))
    , m_discard(new PictureButton(QStringLiteral("assets/close.png"), PictureButton::Mark::cross, this))
    , m_box(new PhotoBox(m_imagePath, this))
{
    // The order model is looked up once, here. The accept handler keeps that pointer for its tap.
    OrderProvider *orders = &Models::order();
    // One photo, one decision: a second tap (a double tap, or one that lands while the
    // printing screen slides in) would upload and print the photo twice.
    connect(m_accept, &TapArea::tapped, this, [this, orders] {
        // std::exchange sets the flag and returns its old value, so only a tap that finds it still
        // false goes on.
        if (std::exchange(m_decided, true))
            return;
        orders->uploadImage(m_imagePath);
    });
    connect(m_discard, &TapArea::tapped, this, [this] {
        if (std::exchange(m_decided, true))
            return;
        navPop();
    });

    // No text here: the photo in its frame and the two buttons above it stand the same way
    // in every language, right-to-left ones too.
    setLayoutDirection(Qt::LeftToRight);
    QVBoxLayout *layout = column();
    layout->addSpacing(qRound(screenH(10)));
    layout->addLayout(spacedRow({m_accept, m_discard}));
    layout->addSpacing(qRound(screenH(7)));
    layout->addWidget(m_box, 0, Qt::AlignHCenter);
    layout->addStretch(1);
}

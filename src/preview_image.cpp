/*
 * Builds the photo preview page: a PhotoBox that paints the captured picture with a frame on top,
 * and two PictureButtons sized to their own images, all loaded through PictureCache. Accept hands
 * the photo path to the order model's upload, and discard pops this page off the navigation stack.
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
    // The size is fixed once, when the box is built, so later changes to the screen metrics do not
    // resize it.
    setFixedSize(qRound(screenW(55)), qRound(screenH(60)));
}

void PhotoBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box(rect());
    // The grey fill shows wherever the photo is missing or transparent.
    painter.fillRect(box, Looks::grey300);
    if (!m_photo.isNull())
        painter.drawImage(box, m_photo); // stretched: proportions are not kept
    // The frame is drawn last so that it covers the photo's edges.
    if (!m_frame.isNull())
        painter.drawImage(box, m_frame);
}

PictureButton::PictureButton(const QString &asset, QWidget *parent)
    : TapArea(parent)
    , m_picture(PictureCache::get(Assets::path(asset)))
{
    // A missing asset gives a zero-size button, which takes no space in the row.
    setFixedSize(m_picture.isNull() ? QSize(0, 0) : m_picture.size());
}

void PictureButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The widget has the image's own size, so the picture is drawn without scaling.
    painter.drawImage(QRectF(rect()), m_picture);
}

PreviewImage::PreviewImage(QString imagePath, QWidget *parent)
    : BlackPage(parent)
    , m_imagePath(std::move(imagePath))
    , m_accept(new PictureButton(QStringLiteral("assets/done.png"), this))
    , m_discard(new PictureButton(QStringLiteral("assets/close.png"), this))
    , m_box(new PhotoBox(m_imagePath, this))
{
    // The order model is looked up once and captured, so the tap handler does not look it up
    // again.
    OrderProvider *orders = &Models::order();
    // No guard against a second tap: the printing screen covers this page in the same step.
    connect(m_accept, &TapArea::tapped, this, [this, orders] { orders->uploadImage(m_imagePath); });
    // Discard returns to whatever page lies below this one on the stack.
    connect(m_discard, &TapArea::tapped, this, [] { navPop(); });

    QVBoxLayout *layout = column();
    layout->addSpacing(qRound(screenH(10)));
    layout->addLayout(spacedRow({m_accept, m_discard}));
    layout->addSpacing(qRound(screenH(7)));
    // The stretch added after the box pushes the whole column toward the top of the page.
    layout->addWidget(m_box, 0, Qt::AlignHCenter);
    layout->addStretch(1);
}

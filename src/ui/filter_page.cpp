/*
 * Builds the outfit choice screen. Each FilterWidget paints a tile and its cached catalogue
 * picture, and a tap on it pushes a try-on page for its entry's link. FilterPage puts a row of
 * these tiles in a titled column under a close badge, and rebuilds the row in place whenever the
 * image provider reports a change.
 */
#include "filter_page.h"

#include "camera_page.h"
#include "models.h"
#include "navigation.h"
#include "platform/picture_cache.h"
#include "platform/settings.h"
#include "screen_metrics.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

FilterWidget::FilterWidget(const CatalogueEntry *filter, QWidget *parent)
    : TapArea(parent)
    , m_filter(filter)
    , m_picture(PictureCache::get(Assets::path(filter->image)))
{
    setFixedSize(qRound(screenW(30)), qRound(screenH(35)));
    // The link is read at the moment of the tap, never when the tile is built.
    connect(this, &TapArea::tapped, this, [this] { navP(new CameraPage(m_filter->link)); });
}

QRectF FilterWidget::pictureRect() const
{
    // A picture that did not load gives an empty rectangle, and paintEvent then draws only the
    // tile.
    if (m_picture.isNull())
        return {};
    QSizeF size = m_picture.size();
    // Only a picture larger than the tile is scaled down, keeping its aspect ratio; a smaller one
    // keeps its own size. Either way it is centred: 600x300 in a 300x400 tile becomes 300x150 at
    // (0,125).
    if (size.width() > width() || size.height() > height())
        size = size.scaled(QSizeF(this->size()), Qt::KeepAspectRatio);
    return QRectF((width() - size.width()) / 2, (height() - size.height()) / 2, size.width(), size.height());
}

void FilterWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    Looks::paintTile(painter, QRectF(rect()));
    if (!m_picture.isNull()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(pictureRect(), m_picture);
    }
}

FilterPage::FilterPage(QWidget *parent)
    : BlackPage(parent)
    , m_badge(new CloseBadge(this))
    , m_layout(titledColumn(m_badge, QCoreApplication::translate("Screens", "Choose the right clothes"),
                              QCoreApplication::translate("Screens", "Fore Experiences ")))
{
    connect(m_badge, &TapArea::tapped, this, [] { navPop(); });
    buildTiles();
    m_layout->addStretch(1);
    connect(&Models::img(), &ImgProvider::changed, this, [this] { buildTiles(); });
}

void FilterPage::buildTiles()
{
    // Old tiles are deleted before new ones are built, so m_tiles only ever lists tiles for the
    // current catalogue.
    qDeleteAll(m_tiles);
    m_tiles.clear();
    QList<QWidget *> items;
    for (const CatalogueEntry &entry : Models::img().filters()) {
        auto *tile = new FilterWidget(&entry, this);
        m_tiles << tile;
        items << tile;
    }
    // The new row takes the old row's place, ahead of the stretch added after the first build; on
    // that first build it goes at the end.
    const int index = m_row ? m_layout->indexOf(m_row) : m_layout->count();
    if (m_row) {
        m_layout->removeItem(m_row);
        delete m_row;
    }
    m_row = spacedRow(items);
    m_layout->insertLayout(index, m_row);
}

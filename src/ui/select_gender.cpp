/*
 * Builds the gender choice page: a close badge, a title and a subtitle above a row of tiles, one
 * tile per entry of a fixed list. Each tile draws its picture and translated title over a rounded
 * grey tile. Tapping a tile asks the image model to go to the filter page with that entry's value.
 * Tapping the badge pops the page.
 */
#include "select_gender.h"

#include "image_provider.h"
#include "models.h"
#include "navigation.h"
#include "platform/picture_cache.h"
#include "platform/settings.h"
#include "screen_metrics.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

const QList<Gender> &SelectGender::genders()
{
    // A function-local static is built on the first call and then shared by every page and tile.
    static const QList<Gender> list{
        // The titles are the English source texts; each tile shows its translation.
        {QStringLiteral("assets/male.png"), QString::fromLatin1(QT_TRANSLATE_NOOP("Screens", "MALE")), QStringLiteral("male")},
        {QStringLiteral("assets/female.png"), QString::fromLatin1(QT_TRANSLATE_NOOP("Screens", "FEMALE")), QStringLiteral("female")},
    };
    return list;
}

GenderTile::GenderTile(Gender gender, QWidget *parent)
    : TapArea(parent)
    , m_gender(std::move(gender))
    , m_picture(PictureCache::get(Assets::path(m_gender.image)))
    , m_gapHeight(screenH(5))
    , m_titleBoxHeight(screenH(7))
    , m_titleSize(screenSp(16))
{
    setFixedSize(qRound(screenW(40)), qRound(screenH(40)));
}

QString GenderTile::title() const
{
    // The stored Latin-1 source text is translated each time it is asked for, so the label follows
    // the translator installed at that moment.
    return QCoreApplication::translate("Screens", m_gender.title.toLatin1().constData());
}

QRectF GenderTile::pictureRect() const
{
    if (m_picture.isNull())
        return QRectF(width() / 2.0, m_gapHeight, 0, 0);
    QSizeF size = m_picture.size();
    if (size.width() > width()) // only the width is limited
        size = QSizeF(width(), size.height() * width() / size.width());
    // Gap, picture and title box spread over the tile with the free space shared equally.
    const double space = (height() - m_gapHeight - size.height() - m_titleBoxHeight) / 2;
    // For example, a 400 px tile with a gap of 20, a picture of 200 and a title box of 30 gives
    // space 75. The picture then starts at y 95, and 75 px remain between it and the title box.
    return QRectF((width() - size.width()) / 2, m_gapHeight + space, size.width(), size.height());
}

void GenderTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    Looks::paintTile(painter, QRectF(rect()));
    const QRectF picture = pictureRect();
    if (!m_picture.isNull()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(picture, m_picture);
    }
    const QRectF titleBox(0, height() - m_titleBoxHeight, width(), m_titleBoxHeight);
    painter.setFont(Looks::font(m_titleSize, true));
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(titleBox, Qt::AlignHCenter | Qt::AlignTop, title());
}

SelectGender::SelectGender(QWidget *parent)
    : BlackPage(parent)
    , m_badge(new CloseBadge(this))
{
    connect(m_badge, &TapArea::tapped, this, [] { navPop(); });
    for (const Gender &gender : genders()) {
        auto *tile = new GenderTile(gender, this);
        // The model is looked up at the moment of the tap.
        connect(tile, &TapArea::tapped, this, [value = gender.value] { Models::img().goToFilterPage(value); });
        m_tiles << tile;
    }

    QVBoxLayout *layout = titledColumn(m_badge, QCoreApplication::translate("Screens", "Choose your gender"),
                                       QCoreApplication::translate("Screens", "Fore clothing use"));
    // Only the first two tiles are placed, so the list must hold at least two entries.
    layout->addLayout(spacedRow({m_tiles[0], m_tiles[1]}));
    layout->addStretch(1);
}

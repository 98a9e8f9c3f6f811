#pragma once

#include <QColor>
#include <QFont>
#include <QWidget>

class QBoxLayout;
class QLabel;
class QVBoxLayout;

namespace Looks {
inline const QColor grey300{0xE0, 0xE0, 0xE0};
inline const QColor tileGrey{0xD9, 0xD9, 0xD9};
constexpr int tileRadius = 10;
constexpr int badgeSize = 50;
constexpr int badgeIconSize = 20;

// No font family anywhere: the platform's user-interface font, at a pixel size.
QFont font(double pixelSize, bool bold);
QLabel *text(const QString &text, double pixelSize, bool bold, QWidget *parent);
void paintCloseBadge(QPainter &painter, const QRectF &rect);
void paintTile(QPainter &painter, const QRectF &rect);
}

// Every screen's page: black, no bars, one box of the screen's size.
class BlackPage : public QWidget
{
    Q_OBJECT
public:
    explicit BlackPage(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    // A column of items stacked from the top edge, each centred; it does not scroll.
    QVBoxLayout *column();
    // The column of the gender and outfit screens down to their row of tiles: a gap, the
    // close badge, the title, the subtitle and the gap above the row.
    QVBoxLayout *titledColumn(QWidget *badge, const QString &title, const QString &subtitle);
};

// A widget whose whole area is one tap target: a press and a release inside it.
class TapArea : public QWidget
{
    Q_OBJECT
public:
    explicit TapArea(QWidget *parent = nullptr);

Q_SIGNALS:
    void tapped();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool m_pressed = false;
};

class CloseBadge : public TapArea
{
    Q_OBJECT
public:
    explicit CloseBadge(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A row as wide as the screen: equal free space before, between and after the items,
// which are centred on each other vertically.
QBoxLayout *spacedRow(const QList<QWidget *> &items);

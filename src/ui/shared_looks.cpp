/*
 * Shared drawing helpers and base widgets for the kiosk screens. They provide fonts, white
 * pass-through labels, a grey close badge, rounded tiles, and a black page with its column
 * layouts. TapArea turns a left press followed by a left release inside the widget into one tapped
 * signal, when the page stack allows it. spacedRow spreads items evenly across a row.
 */
#include "shared_looks.h"

#include "navigation.h"
#include "screen_metrics.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

QFont Looks::font(double pixelSize, bool bold)
{
    QFont f;
    // The size is rounded to whole pixels and kept at 1 or more, because a pixel size must be
    // positive. For example, 0.4 becomes 1.
    f.setPixelSize(qMax(1, qRound(pixelSize)));
    f.setWeight(bold ? QFont::Bold : QFont::Normal);
    return f;
}

QLabel *Looks::text(const QString &text, double pixelSize, bool bold, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(font(pixelSize, bold));
    label->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // The label passes taps through to whatever lies beneath it, such as a tile.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

void Looks::paintCloseBadge(QPainter &painter, const QRectF &rect)
{
    // save and restore leave the caller's pen, brush and render hints as they were.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(grey300);
    painter.drawEllipse(rect);
    const double arm = badgeIconSize * 0.35; // the cross of a 20 px close icon
    const QPointF c = rect.center();
    QPen pen(Qt::white, 2.5);
    pen.setCapStyle(Qt::SquareCap);
    painter.setPen(pen);
    // Each arm reaches 7 px from the centre, so the cross spans 14 px inside the 50 px badge.
    painter.drawLine(c + QPointF(-arm, -arm), c + QPointF(arm, arm));
    painter.drawLine(c + QPointF(-arm, arm), c + QPointF(arm, -arm));
    painter.restore();
}

void Looks::paintTile(QPainter &painter, const QRectF &rect)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(tileGrey);
    painter.drawRoundedRect(rect, tileRadius, tileRadius);
    painter.restore();
}

BlackPage::BlackPage(QWidget *parent)
    : QWidget(parent)
{
    // The paint event fills every pixel with black, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void BlackPage::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), Qt::black);
}

QVBoxLayout *BlackPage::column()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

QVBoxLayout *BlackPage::titledColumn(QWidget *badge, const QString &title, const QString &subtitle)
{
    QVBoxLayout *layout = column();
    layout->addSpacing(qRound(screenH(7)));
    layout->addWidget(badge, 0, Qt::AlignHCenter);
    layout->addSpacing(qRound(screenH(3)));
    layout->addWidget(Looks::text(title, screenSp(20), true, this));
    layout->addSpacing(qRound(screenH(2)));
    layout->addWidget(Looks::text(subtitle, screenSp(16), false, this));
    layout->addSpacing(qRound(screenH(15)));
    return layout;
}

TapArea::TapArea(QWidget *parent)
    : QWidget(parent)
{
}

void TapArea::mousePressEvent(QMouseEvent *event)
{
    // Only a left press arms the tap, and any other press disarms it.
    m_pressed = event->button() == Qt::LeftButton;
}

void TapArea::mouseReleaseEvent(QMouseEvent *event)
{
    const bool inside = rect().contains(event->position().toPoint());
    // A tap needs an armed press, a left release inside the rect and the stack's consent. A
    // release outside the widget ends with no tap and disarms it.
    if (m_pressed && inside && event->button() == Qt::LeftButton && PageStack::mayTap(this)) {
        m_pressed = false;
        Q_EMIT tapped();
        return;
    }
    m_pressed = false;
}

CloseBadge::CloseBadge(QWidget *parent)
    : TapArea(parent)
{
    setFixedSize(Looks::badgeSize, Looks::badgeSize);
}

void CloseBadge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    Looks::paintCloseBadge(painter, QRectF(rect()));
}

QBoxLayout *spacedRow(const QList<QWidget *> &items)
{
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addStretch(1);
    for (QWidget *item : items) {
        row->addWidget(item, 0, Qt::AlignVCenter);
        row->addStretch(1);
    }
    return row;
}

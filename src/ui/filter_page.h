#pragma once

#include "image_provider.h"
#include "shared_looks.h"

class QBoxLayout;
class QVBoxLayout;

// One outfit tile. It holds the catalogue's own entry, so a reload of the links reaches
// the next tap.
class FilterWidget : public TapArea
{
    Q_OBJECT
public:
    explicit FilterWidget(const CatalogueEntry *filter, QWidget *parent = nullptr);
    const CatalogueEntry *filter() const { return m_filter; }
    QRectF pictureRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const CatalogueEntry *m_filter;
    QImage m_picture;
};

class FilterPage : public BlackPage
{
    Q_OBJECT
public:
    explicit FilterPage(QWidget *parent = nullptr);

    CloseBadge *closeBadge() const { return m_badge; }
    QList<FilterWidget *> tiles() const { return m_tiles; }

private:
    void buildTiles();

    CloseBadge *m_badge;
    QVBoxLayout *m_layout;
    QBoxLayout *m_row = nullptr;
    QList<FilterWidget *> m_tiles;
};

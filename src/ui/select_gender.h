#pragma once

#include "shared_looks.h"

struct Gender {
    QString image;
    QString title;
    QString value;
};

// One gender tile: the grey tile with a gap, the picture and the label spread over its height.
class GenderTile : public TapArea
{
    Q_OBJECT
public:
    GenderTile(Gender gender, QWidget *parent = nullptr);
    const Gender &gender() const { return m_gender; }
    // The label as drawn: the title in the screens' language.
    QString title() const;
    QRectF pictureRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Gender m_gender;
    QImage m_picture;
    double m_gapHeight;
    double m_titleBoxHeight;
    double m_titleSize;
};

class SelectGender : public BlackPage
{
    Q_OBJECT
public:
    explicit SelectGender(QWidget *parent = nullptr);

    static const QList<Gender> &genders();
    CloseBadge *closeBadge() const { return m_badge; }
    QList<GenderTile *> tiles() const { return m_tiles; }

private:
    CloseBadge *m_badge;
    QList<GenderTile *> m_tiles;
};

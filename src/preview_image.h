#pragma once

#include "shared_looks.h"

// The photo box: grey, the photo and the frame each stretched to the box exactly.
class PhotoBox : public QWidget
{
    Q_OBJECT
public:
    PhotoBox(const QString &imagePath, QWidget *parent = nullptr);
    const QImage &photo() const { return m_photo; }
    const QImage &frame() const { return m_frame; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_photo;
    QImage m_frame;
};

class PictureButton : public TapArea
{
    Q_OBJECT
public:
    PictureButton(const QString &asset, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_picture;
};

// The captured photo in its frame, with accept and discard above it.
class PreviewImage : public BlackPage
{
    Q_OBJECT
public:
    explicit PreviewImage(QString imagePath, QWidget *parent = nullptr);

    const QString &imagePath() const { return m_imagePath; }
    PictureButton *acceptButton() const { return m_accept; }
    PictureButton *discardButton() const { return m_discard; }
    PhotoBox *photoBox() const { return m_box; }

private:
    const QString m_imagePath;
    PictureButton *m_accept;
    PictureButton *m_discard;
    PhotoBox *m_box;
};

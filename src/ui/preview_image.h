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

// A control drawn from a packaged picture. Without its picture it is drawn as a plain
// mark of the packaged picture's size, so the visitor still has a way on.
class PictureButton : public TapArea
{
    Q_OBJECT
public:
    enum class Mark { tick, cross };
    static constexpr int fallbackSize = 180; // the packaged done.png and close.png

    PictureButton(const QString &asset, Mark mark, QWidget *parent = nullptr);
    bool hasPicture() const { return !m_picture.isNull(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_picture;
    Mark m_mark;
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
    bool m_decided = false;
};

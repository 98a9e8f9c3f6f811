#pragma once

#include <QImage>
#include <QTimer>
#include <QWidget>
#include <memory>

namespace rlottie {
class Animation;
}

// Plays a Lottie animation (rlottie) in a loop at the frame rate stored in the file.
// A file that cannot be loaded gives an empty view of no size, with a console line.
class LottieView : public QWidget
{
    Q_OBJECT
public:
    explicit LottieView(const QString &path, QWidget *parent = nullptr);
    ~LottieView() override;

    bool isLoaded() const { return m_animation != nullptr; }
    QSize naturalSize() const { return m_naturalSize; }
    int frameCount() const { return m_frames; }
    int currentFrame() const { return m_frame; }
    // Narrows the view to maxWidth when the natural size is wider, keeping proportions.
    void fitWidth(int maxWidth);

    QSize sizeHint() const override { return m_size; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void advance();

    std::unique_ptr<rlottie::Animation> m_animation;
    QSize m_naturalSize;
    QSize m_size;
    QImage m_buffer;
    QTimer m_timer;
    int m_frames = 0;
    int m_frame = 0;
    int m_renderedFrame = -1;
};

#pragma once

#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>

class CameraPage;
class LottieView;

// The try-on page's own layers above the browser: the capture prompt, the close badge and
// the loading veil. It takes every tap and routes it as the page's tap targets would.
class CaptureOverlay : public QWidget
{
    Q_OBJECT
public:
    CaptureOverlay(CameraPage *page, int doubleTapMs);

    QRect badgeRect() const;
    QString promptText() const { return m_text; }
    QString fadingOutText() const { return m_fading.state() == QAbstractAnimation::Running ? m_previousText : QString(); }
    bool isFading() const { return m_fading.state() == QAbstractAnimation::Running; }
    QWidget *veil() const { return m_veil; }
    // Brings the layers in line with the page's state.
    void sync();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    enum class Target { page, prompt };
    void doubleTap();
    CameraPage *m_page;
    QWidget *m_veil;
    LottieView *m_loading;
    QTimer m_singleTap;
    Target m_pendingTarget = Target::page;
    bool m_swallowRelease = false;
    bool m_pressed = false;
    QString m_text;
    QString m_previousText;
    int m_key = -1;
    QVariantAnimation m_fading;
};

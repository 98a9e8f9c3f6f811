#pragma once

#include <QImage>
#include <QImageReader>
#include <QList>
#include <QObject>
#include <QTimer>
#include <memory>

// An animated picture played with the frame timing and the looping the file stores, like
// QMovie, but each frame is decoded once: the first loop decodes and keeps the frames (as
// 8-bit indexed pictures where that keeps every pixel, a quarter of the memory), later
// loops only expand the kept frame. Decoding a full-screen GIF frame costs several times
// more than drawing it, and the attract screen loops for hours.
class LoopedAnimation : public QObject
{
    Q_OBJECT
public:
    explicit LoopedAnimation(const QString &fileName, QObject *parent = nullptr);

    bool isValid() const { return !m_frames.isEmpty(); }
    QString fileName() const { return m_fileName; }
    bool isRunning() const { return m_timer.isActive(); }
    // Starts from the current frame, or resumes.
    void start();
    void pause();

    // The frame to draw, in a format the painter takes without converting.
    const QImage &currentFrame() const { return m_current; }
    int currentFrameNumber() const { return m_index; }
    // How many frames are decoded and kept (all of them once the first loop has played).
    int keptFrames() const { return int(m_frames.size()); }

Q_SIGNALS:
    void frameChanged(int frameNumber);
    void finished();

private:
    struct Frame {
        QImage image;
        int delayMs = 0;
    };
    bool decodeNext();
    void show(int index);
    void advance();

    QString m_fileName;
    // Gone once every frame is kept: the decoder holds full-size pictures of its own.
    std::unique_ptr<QImageReader> m_reader;
    QList<Frame> m_frames;
    bool m_allDecoded = false;
    int m_loopCount = -1; // -1: forever; n: n more plays after the first
    int m_played = 0;
    int m_index = 0;
    QImage m_current;
    QTimer m_timer;
};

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
    // Frames past budgetBytes are not kept: a long or true-colour file is then decoded as
    // it plays, every loop.
    static constexpr qint64 defaultBudgetBytes = 64LL * 1024 * 1024;
    explicit LoopedAnimation(const QString &fileName, QObject *parent = nullptr, qint64 budgetBytes = defaultBudgetBytes);

    bool isValid() const { return !m_current.isNull(); }
    QString fileName() const { return m_fileName; }
    bool isRunning() const { return m_timer.isActive(); }
    // Starts from the current frame, or resumes.
    void start();
    void pause();

    // The frame to draw, in a format the painter takes without converting.
    const QImage &currentFrame() const { return m_current; }
    int currentFrameNumber() const { return m_index; }
    // How many frames are decoded and kept (all of them once the first loop has played,
    // none when they did not fit the budget).
    int keptFrames() const { return m_streaming ? 0 : int(m_frames.size()); }
    bool isStreaming() const { return m_streaming; }
    // The wait after the current frame: the file's delay, where a delay of 10 ms or less
    // (which many GIF tools write for "no delay") plays as 100 ms, as browsers show it.
    int currentDelayMs() const;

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
    // Past the budget: the frames go, the decoder stays and is rewound at each loop.
    bool streamNext();

    qint64 m_budgetBytes;
    qint64 m_keptBytes = 0;
    bool m_streaming = false;
    int m_currentDelayMs = 0;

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

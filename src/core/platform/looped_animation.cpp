/*
 * Plays an animated file on a single-shot timer, decoding each frame only once. The constructor
 * either copies the frames an earlier instance stored in the process-wide table or decodes the
 * first frame. Each advance then shows the next kept frame, decodes one more during the first
 * pass, or wraps to frame 0 while counting plays against the file's loop count. If kept frames
 * would pass the byte budget, the instance drops them and streams instead: streamNext reads every
 * frame from the decoder, and advance reopens the file at each loop.
 */
#include "looped_animation.h"

#include <QHash>

namespace {
// Every attract screen plays the same file: once one has decoded it, the next starts with
// its frames (the images are shared, not copied).
struct Decoded {
    QList<QImage> images;
    QList<int> delays;
    int loopCount = -1;
};
QHash<QString, Decoded> &decodedFiles()
{
    // A function-local static, so every instance in the process shares one table, built on first
    // use; nothing here removes entries.
    static QHash<QString, Decoded> files;
    return files;
}
}

LoopedAnimation::LoopedAnimation(const QString &fileName, QObject *parent, qint64 budgetBytes)
    : QObject(parent)
    , m_budgetBytes(budgetBytes)
    , m_fileName(fileName)
    , m_reader(std::make_unique<QImageReader>(fileName))
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &LoopedAnimation::advance);
    // A file already fully decoded by another instance reuses its frames, delays and loop count,
    // and the reader is dropped without reading anything.
    const auto known = decodedFiles().constFind(fileName);
    if (known != decodedFiles().cend()) {
        for (qsizetype i = 0; i < known->images.size(); ++i)
            m_frames.append({known->images.at(i), known->delays.at(i)});
        m_loopCount = known->loopCount;
        m_allDecoded = true;
        m_reader.reset();
    } else {
        m_loopCount = m_reader->loopCount();
        // Only the first frame is decoded here; the rest arrive one per advance. If that first
        // frame alone passes the budget, decodeNext switches to streaming with m_frames empty,
        // which the second branch below handles.
        decodeNext();
    }
    if (!m_frames.isEmpty())
        show(0);
    else if (m_streaming && !m_current.isNull())
        Q_EMIT frameChanged(0);
}

bool LoopedAnimation::decodeNext()
{
    if (m_allDecoded)
        return false;
    QImage image = m_reader->read();
    // End of the file or a read error ends the first pass, so the kept frames are stored for later
    // instances.
    if (image.isNull()) {
        m_allDecoded = true;
        m_reader.reset();
        Decoded decoded{{}, {}, m_loopCount};
        for (const Frame &frame : std::as_const(m_frames)) {
            decoded.images << frame.image;
            decoded.delays << frame.delayMs;
        }
        if (!m_frames.isEmpty())
            decodedFiles().insert(m_fileName, decoded);
        return false;
    }
    const int delay = m_reader->nextImageDelay();
    if (!image.hasAlphaChannel()) {
        // Indexed only where that is exact: a frame of more than 256 colours stays as it is.
        const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
        QImage indexed = rgb.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AvoidDither);
        // For example, a 1080 x 1920 frame takes about 2 MiB indexed against about 8 MiB as RGB32.
        image = indexed.colorCount() <= 256 && indexed.convertToFormat(QImage::Format_RGB32) == rgb ? indexed : rgb;
    }
    // With the 64 MiB default, 8 full-screen RGB32 frames fit (66,355,200 bytes), and the ninth
    // switches to streaming.
    if (m_keptBytes + image.sizeInBytes() > m_budgetBytes) {
        m_streaming = true;
        // The frame just read is the one to show next.
        m_index = int(m_frames.size());
        m_frames.clear();
        m_keptBytes = 0;
        m_current = image.format() == QImage::Format_Indexed8 ? image.convertToFormat(QImage::Format_RGB32) : image;
        m_currentDelayMs = delay;
        return true;
    }
    m_keptBytes += image.sizeInBytes();
    m_frames.append({image, delay});
    return true;
}

bool LoopedAnimation::streamNext()
{
    QImage image = m_reader->read();
    if (image.isNull())
        return false;
    m_currentDelayMs = m_reader->nextImageDelay();
    m_current = image.hasAlphaChannel() ? image.convertToFormat(QImage::Format_ARGB32_Premultiplied) : image.convertToFormat(QImage::Format_RGB32);
    ++m_index;
    return true;
}

int LoopedAnimation::currentDelayMs() const
{
    // A delay of 0 or 10 ms plays as 100 ms; a delay of 20 ms stays 20 ms.
    return m_currentDelayMs <= 10 ? 100 : m_currentDelayMs;
}

void LoopedAnimation::show(int index)
{
    m_index = index;
    m_currentDelayMs = m_frames.at(index).delayMs;
    const QImage &image = m_frames.at(index).image;
    // Kept frames may be indexed, so each show makes an RGB32 copy for drawing; the kept frame
    // itself is left unchanged.
    m_current = image.format() == QImage::Format_Indexed8 ? image.convertToFormat(QImage::Format_RGB32) : image;
    Q_EMIT frameChanged(index);
}

void LoopedAnimation::start()
{
    // A running timer is left alone, so a second start does not restart the wait; without a first
    // frame, playback never begins.
    if (!isValid() || m_timer.isActive())
        return;
    m_timer.start(currentDelayMs());
}

void LoopedAnimation::pause()
{
    m_timer.stop();
}

void LoopedAnimation::advance()
{
    if (m_streaming) {
        if (!streamNext()) {
            // An index of 0 at the end of a pass means the file holds a single frame.
            const bool still = m_index == 0;
            // With a loop count of 2, the ends of passes one and two raise m_played to 1 and 2,
            // and the third end finishes: three plays in all.
            if (still || (m_loopCount != -1 && m_played >= m_loopCount)) {
                Q_EMIT finished();
                return;
            }
            ++m_played;
            // The old reader has reached the end of the file, so a fresh one starts it again;
            // index -1 becomes 0 at the first streamNext.
            m_reader = std::make_unique<QImageReader>(m_fileName);
            m_index = -1;
            if (!streamNext()) {
                Q_EMIT finished();
                return;
            }
        }
        Q_EMIT frameChanged(m_index);
        start();
        return;
    }
    int next = m_index + 1;
    // decodeNext runs only once the kept frames are used up, which happens only during the first
    // pass; after that, m_allDecoded makes it return false.
    const bool more = next < m_frames.size() || decodeNext();
    if (m_streaming) { // went past the budget just now: decodeNext set the frame
        Q_EMIT frameChanged(m_index);
        start();
        return;
    }
    if (!more) {
        if (m_frames.size() <= 1) { // a still picture: nothing more to play
            Q_EMIT finished();
            return;
        }
        if (m_loopCount != -1 && m_played >= m_loopCount) {
            Q_EMIT finished();
            return;
        }
        ++m_played;
        // From the second pass on, only kept frames are shown and nothing is decoded.
        next = 0;
    }
    show(next);
    start();
}

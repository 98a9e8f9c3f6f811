/*
 * Polls a request file on a timer, reads it on a worker thread with QtConcurrent, and emits
 * requested once with its trimmed text. m_polling keeps at most one read in flight. Once m_pending
 * is set, it stops the timer and any later result is ignored.
 */
#include "upgrade_watch.h"

#include <QFile>
#include <QFutureWatcher>
#include <QtConcurrent>
#include <optional>

UpgradeWatch::UpgradeWatch(const QString &requestFile, int pollMs, QObject *parent)
    : QObject(parent)
    , m_file(requestFile)
{
    if (m_file.isEmpty())
        return;
    QFile::remove(m_file);
    m_timer.setInterval(pollMs);
    connect(&m_timer, &QTimer::timeout, this, &UpgradeWatch::poll);
    m_timer.start();
}

void UpgradeWatch::poll()
{
    if (m_polling || m_pending)
        return;
    m_polling = true;
    auto *watcher = new QFutureWatcher<std::optional<QString>>(this);
    connect(watcher, &QFutureWatcher<std::optional<QString>>::finished, this, [this, watcher] {
        watcher->deleteLater();
        m_polling = false;
        const std::optional<QString> text = watcher->result();
        if (!text || m_pending)
            return;
        m_pending = true;
        m_timer.stop();
        Q_EMIT requested(*text);
    });
    // The disk is read off the UI thread, as every other reading.
    watcher->setFuture(QtConcurrent::run([file = m_file]() -> std::optional<QString> {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly))
            return std::nullopt;
        // Only the first 64 bytes are read. An empty file still counts as a request, with empty
        // text.
        return QString::fromUtf8(f.read(64)).trimmed();
    }));
}

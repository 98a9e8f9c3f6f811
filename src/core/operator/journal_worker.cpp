#include "operator/journal_worker.h"

#include "platform/console.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QThread>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

JournalWorker::JournalWorker(Options options, std::shared_ptr<std::atomic<int>> pending)
    : m_options(options)
    , m_pending(std::move(pending))
    , m_retry(this) // a child, so it moves to the writer's thread with the worker
{
    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, &JournalWorker::drain);
}

void JournalWorker::open(const QString &path)
{
    m_path = path;
    QDir().mkpath(QFileInfo(path).absolutePath());
    Journal::Result r = Journal::Result::failed;
    m_journal.open(path, m_options.busyTimeoutMs, &r);
    if (r == Journal::Result::busy) {
        // Locked by another program now: opened when it lets go, writes queued meanwhile.
        noteBusy();
        QTimer::singleShot(m_options.retryMs, this, [this, path] { open(path); });
        return;
    }
    m_busySince.invalidate(); // that lock is over, whatever comes next
    JournalHistory history;
    if (r == Journal::Result::ok) {
        rememberIdentity();
        int closed = 0;
        // Closed at the time of this start: the old run's end is not known any closer.
        const QDateTime now = QDateTime::currentDateTime();
        Journal::Result r2 = Journal::Result::busy;
        for (int attempt = 0; attempt < 4 && r2 == Journal::Result::busy; ++attempt)
            r2 = m_journal.closeOpenVisits(now, &closed);
        if (r2 != Journal::Result::ok) {
            // Still locked: closed as a write of its own, first in line (the counts read
            // now leave those visits out).
            ++*m_pending;
            m_queue.prepend([now](Journal &journal, Rows &) -> std::optional<Journal::Result> { return journal.closeOpenVisits(now); });
        }
        history.interrupted = closed;
        const auto visits = m_journal.visitsByOutcome();
        const auto failures = m_journal.failuresByStage();
        history.readable = visits && failures;
        history.visits = visits.value_or(QMap<QString, qint64>());
        history.failures = failures.value_or(QMap<QString, qint64>());
        setUp(true); // its open made a write of its own
    } else {
        noteDown(m_journal.lastError());
    }
    m_opening = false;
    Q_EMIT opened(r == Journal::Result::ok, history);
    drain();
}

void JournalWorker::add(Write write)
{
    if (m_queue.size() >= m_options.maxQueued) {
        --*m_pending;
        ++m_notKept;
        if (!m_full)
            Console::line(QStringLiteral("journal %1: %2 writes wait, the most it holds; later ones are not kept until it writes again")
                              .arg(m_path)
                              .arg(m_queue.size()));
        m_full = true;
        return;
    }
    m_queue.enqueue(std::move(write));
    if (!m_retry.isActive())
        drain();
}

std::optional<JournalSummary> JournalWorker::summary() const
{
    if (m_opening || !m_journal.isOpen())
        return std::nullopt;
    return m_journal.summary(QDateTime::currentDateTime());
}

void JournalWorker::finish()
{
    m_retry.stop();
    QDeadlineTimer deadline(m_options.stopWaitMs);
    while (!m_queue.isEmpty() && !m_opening && !deadline.hasExpired()) {
        if (attempt() == Attempt::waiting) {
            if (!m_busySince.isValid())
                break; // a failure, not a lock: waiting will not help now
            QThread::msleep(50);
        }
    }
}

JournalWorker::Attempt JournalWorker::attempt()
{
    if (!ensureOpen())
        return Attempt::waiting;
    const std::optional<Journal::Result> r = m_queue.head()(m_journal, m_rows);
    if (!r) {
        taken(); // its visit's row was never kept: nothing to write, nothing committed
        return Attempt::written;
    }
    if (*r == Journal::Result::busy) {
        noteBusy();
        return Attempt::waiting;
    }
    if (*r == Journal::Result::failed) {
        noteDown(m_journal.lastError());
        return Attempt::waiting;
    }
    m_busySince.invalidate();
    taken();
    setUp(true);
    return Attempt::written;
}

void JournalWorker::drain()
{
    if (m_opening)
        return;
    while (!m_queue.isEmpty()) {
        if (attempt() == Attempt::waiting) {
            m_retry.start(m_options.retryMs);
            return;
        }
    }
}

void JournalWorker::taken()
{
    m_queue.dequeue();
    --*m_pending;
    if (m_full && m_queue.size() < m_options.maxQueued) {
        Console::line(QStringLiteral("journal %1: room for writes again; %2 were not kept").arg(m_path).arg(m_notKept));
        m_full = false;
    }
}

bool JournalWorker::ensureOpen()
{
    if (m_journal.isOpen()) {
        if (stillTheOpenedFile())
            return true;
        Console::line(QStringLiteral("journal %1: the file went (deleted or moved away); a new journal is started there, the counts go on")
                          .arg(m_path));
        m_journal.close();
    }
    return reopen();
}

bool JournalWorker::reopen()
{
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    Journal::Result r = Journal::Result::failed;
    m_journal.open(m_path, m_options.busyTimeoutMs, &r);
    if (r == Journal::Result::ok) {
        rememberIdentity();
        // The visits under way get their rows in this file, as far as they had come, so
        // what follows for them has a row to go to: all in one transaction, so that a
        // failure part-way leaves no row that the next attempt would add again.
        QList<qint64> visits = m_rows.keys();
        std::sort(visits.begin(), visits.end());
        QHash<qint64, qint64> rows;
        r = m_journal.inOneTransaction([&] {
            for (const qint64 visit : std::as_const(visits)) {
                const VisitRow &v = m_rows[visit];
                qint64 row = 0;
                Journal::Result step = m_journal.startVisit(v.startedAt, &row);
                if (step == Journal::Result::ok && !v.photo.isEmpty())
                    step = m_journal.setPhoto(row, v.photo);
                if (step == Journal::Result::ok && !v.sheet.isEmpty())
                    step = m_journal.setSheet(row, v.sheet);
                if (step != Journal::Result::ok)
                    return step;
                rows.insert(visit, row);
            }
            return Journal::Result::ok;
        });
        if (r == Journal::Result::ok) {
            for (auto it = rows.cbegin(); it != rows.cend(); ++it)
                m_rows[it.key()].row = it.value();
        } else {
            m_journal.close();
        }
    }
    if (r == Journal::Result::busy) {
        noteBusy();
        return false;
    }
    if (r == Journal::Result::failed) {
        noteDown(m_journal.lastError());
        return false;
    }
    m_busySince.invalidate();
    setUp(true);
    return true;
}

void JournalWorker::rememberIdentity()
{
    m_identity = {};
#ifdef Q_OS_UNIX
    struct stat st = {};
    if (::stat(QFile::encodeName(m_path).constData(), &st) == 0)
        m_identity = {true, quint64(st.st_dev), quint64(st.st_ino)};
#endif
}

bool JournalWorker::stillTheOpenedFile() const
{
#ifdef Q_OS_UNIX
    if (!m_identity.known)
        return QFileInfo::exists(m_path);
    struct stat st = {};
    if (::stat(QFile::encodeName(m_path).constData(), &st) != 0)
        return false;
    return quint64(st.st_dev) == m_identity.device && quint64(st.st_ino) == m_identity.inode && st.st_nlink > 0;
#else
    return QFileInfo::exists(m_path);
#endif
}

void JournalWorker::noteBusy()
{
    // The clock runs from the first attempt that met this lock; any other answer ends it.
    if (!m_busySince.isValid())
        m_busySince.start();
    else if (m_busySince.elapsed() >= m_options.downAfterMs)
        noteDown(QStringLiteral("locked by another program for %1 s").arg(m_busySince.elapsed() / 1000), true);
}

void JournalWorker::noteDown(const QString &why, bool locked)
{
    if (!locked)
        m_busySince.invalidate(); // a failure, not a lock
    if (m_up || !m_saidDown)
        Console::line(QStringLiteral("journal %1: %2; writes wait for it").arg(m_path, why));
    m_saidDown = true;
    setUp(false);
}

void JournalWorker::setUp(bool up)
{
    if (up && m_saidDown) {
        Console::line(QStringLiteral("journal %1: writing again").arg(m_path));
        m_saidDown = false;
    }
    if (up == m_up)
        return;
    m_up = up;
    Q_EMIT upChanged(up);
}

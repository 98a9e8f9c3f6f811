/*
 * Moves journal writing onto its own thread. JournalWriter hands out visit handles at once and
 * posts each write to JournalWorker, which queues it and applies it to its Journal, mapping
 * handles to row ids once the startVisit row exists. A write that finds the file busy stays at the
 * head of the queue, and the retry timer drains the queue again later. m_pending counts writes
 * posted but not yet taken off the queue. Open results and up/down changes go back to the writer's
 * thread as queued calls.
 */
#include "journal_writer.h"

#include "console.h"
#include "journal.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QHash>
#include <QPointer>
#include <QQueue>
#include <QTimer>

// Lives on the writer's thread and owns the connection.
class JournalWorker : public QObject
{
public:
    using Write = std::function<Journal::Result(Journal &, QHash<qint64, qint64> &rows)>;

    JournalWorker(JournalWriter *writer, JournalWriter::Options options)
        : m_writer(writer)
        , m_options(options)
        , m_retry(this) // a child, so it moves to the writer's thread with the worker
    {
        m_retry.setSingleShot(true);
        connect(&m_retry, &QTimer::timeout, this, &JournalWorker::drain);
    }

    void open(const QString &path)
    {
        m_path = path;
        Journal::Result r = Journal::Result::failed;
        // r starts as failed, so unless open reports ok or busy the journal counts as down.
        m_journal.open(path, m_options.busyTimeoutMs, &r);
        if (r == Journal::Result::busy) {
            // Locked by another program now: open when it lets go, writes queued meanwhile.
            noteBusy();
            // m_opening stays true meanwhile, so drain does nothing, summary gives nothing and add
            // only queues.
            QTimer::singleShot(m_options.retryMs, this, [this, path] { open(path); });
            return;
        }
        JournalWriter::History history;
        if (r == Journal::Result::ok) {
            int closed = 0;
            // Closed at the time of this start: the old run's end is not known any closer.
            const QDateTime now = QDateTime::currentDateTime();
            Journal::Result r2 = Journal::Result::busy;
            // Visits left open by an earlier run are closed with up to four tries while the file
            // stays busy.
            for (int attempt = 0; attempt < 4 && r2 == Journal::Result::busy; ++attempt)
                r2 = m_journal.closeOpenVisits(now, &closed);
            if (r2 == Journal::Result::busy) {
                // Still locked: closed as a write of its own when the lock goes (the counts
                // read now leave those visits out).
                ++m_writer->m_pending;
                // Prepended so it runs ahead of the writes queued while opening.
                m_queue.prepend([now](Journal &journal, QHash<qint64, qint64> &) { return journal.closeOpenVisits(now); });
            }
            history.interrupted = closed;
            const auto visits = m_journal.visitsByOutcome();
            const auto failures = m_journal.failuresByStage();
            // readable is false when either count could not be read; a count that failed is left
            // as an empty map.
            history.readable = visits && failures;
            history.visits = visits.value_or(QMap<QString, qint64>());
            history.failures = failures.value_or(QMap<QString, qint64>());
        }
        // Cleared only here, so writes queued during a busy open wait until the open is settled.
        m_opening = false;
        // first skips the comparison and the console line, so the writer learns the opening state
        // either way.
        setUp(r == Journal::Result::ok, QString(), true);
        QMetaObject::invokeMethod(m_writer, [writer = m_writer, ok = r == Journal::Result::ok, history] { Q_EMIT writer->opened(ok, history); });
        drain();
    }

    void add(Write write)
    {
        m_queue.enqueue(std::move(write));
        // While a busy retry is pending the write only queues, and the timer's drain takes it in
        // order.
        if (!m_retry.isActive())
            drain();
    }

    std::optional<JournalSummary> summary() const
    {
        if (m_opening || !m_journal.isOpen())
            return std::nullopt;
        return m_journal.summary(QDateTime::currentDateTime());
    }

    // The last chance at the end: each write once more, then whatever is left is left.
    void finish()
    {
        m_retry.stop();
        QDeadlineTimer deadline(m_options.stopWaitMs);
        // Stops on an empty queue, a pending open or stopWaitMs; a busy write is tried again every
        // 50 ms until then.
        while (!m_queue.isEmpty() && !m_opening && !deadline.hasExpired()) {
            if (attempt() == Journal::Result::busy)
                QThread::msleep(50);
        }
    }

private:
    Journal::Result attempt()
    {
        // With no open journal, each write is dropped as though it succeeded, so the queue never
        // stalls.
        const Journal::Result r = m_journal.isOpen() ? m_queue.head()(m_journal, m_rows) : Journal::Result::ok;
        if (r == Journal::Result::busy) {
            noteBusy();
            return r;
        }
        m_queue.dequeue();
        // Failed writes are dropped like successful ones; only a busy write stays queued.
        m_writer->m_pending.fetch_sub(1);
        m_busySince.invalidate();
        if (m_journal.isOpen())
            setUp(r == Journal::Result::ok, m_journal.lastError(), false);
        return r;
    }

    void drain()
    {
        if (m_opening)
            return;
        while (!m_queue.isEmpty()) {
            if (attempt() == Journal::Result::busy) {
                m_retry.start(m_options.retryMs);
                return;
            }
        }
    }

    void noteBusy()
    {
        // Busy for downAfterMs in a row marks the journal down; any write that is not busy resets
        // the clock.
        if (!m_busySince.isValid())
            m_busySince.start();
        else if (m_busySince.elapsed() >= m_options.downAfterMs)
            setUp(false, QStringLiteral("locked by another program for %1 s; writes wait for it").arg(m_busySince.elapsed() / 1000), false);
    }

    void setUp(bool up, const QString &why, bool first)
    {
        // A state the same as the current one is dropped, so the console gets one line per change.
        if (!first && up == m_up)
            return;
        m_up = up;
        if (!first && up)
            Console::line(QStringLiteral("journal %1: writing again").arg(m_path));
        else if (!first)
            Console::line(QStringLiteral("journal %1: %2").arg(m_path, why));
        QMetaObject::invokeMethod(m_writer, [writer = m_writer, up] {
            // Checked again on the writer's thread, so upChanged fires only on a real change.
            if (writer->m_up == up)
                return;
            writer->m_up = up;
            Q_EMIT writer->upChanged(up);
        });
    }

    JournalWriter *m_writer;
    JournalWriter::Options m_options;
    Journal m_journal;
    QString m_path;
    bool m_opening = true;
    bool m_up = false;
    QQueue<Write> m_queue;
    QHash<qint64, qint64> m_rows; // visit handle -> row id
    QTimer m_retry;
    QElapsedTimer m_busySince;
};

JournalWriter::JournalWriter(Options options, QObject *parent)
    : QObject(parent)
    , m_options(options)
    , m_worker(new JournalWorker(this, options))
{
    m_thread.setObjectName(QStringLiteral("journal"));
    m_worker->moveToThread(&m_thread);
    // The worker is deleted on the journal thread once that thread stops.
    connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread.start();
}

JournalWriter::~JournalWriter()
{
    // Waited for, so the last writes are tried before the thread stops; bounded by
    // stopWaitMs. The event loop is over by now.
    QMetaObject::invokeMethod(m_worker, [worker = m_worker] { worker->finish(); }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

void JournalWriter::post(std::function<void(JournalWorker &)> job)
{
    // Queued onto the worker's thread, where the jobs run in posting order.
    QMetaObject::invokeMethod(m_worker, [worker = m_worker, job = std::move(job)] { job(*worker); });
}

void JournalWriter::open(const QString &path)
{
    m_path = path;
    post([path](JournalWorker &w) { w.open(path); });
}

namespace {
template<typename F>
auto forVisit(qint64 visit, F f)
{
    return [visit, f](Journal &journal, QHash<qint64, qint64> &rows) {
        // A handle whose startVisit failed finds 0, and its write is skipped as done.
        const qint64 row = rows.value(visit);
        return row > 0 ? f(journal, row) : Journal::Result::ok; // its row never came to be
    };
}
}

qint64 JournalWriter::startVisit(const QDateTime &at)
{
    // Handles are local counters known at once; the row id arrives later on the worker's thread.
    const qint64 visit = ++m_nextVisit;
    ++m_pending;
    post([visit, at](JournalWorker &w) {
        w.add([visit, at](Journal &journal, QHash<qint64, qint64> &rows) {
            qint64 row = 0;
            const Journal::Result r = journal.startVisit(at, &row);
            if (r == Journal::Result::ok)
                rows.insert(visit, row);
            return r;
        });
    });
    return visit;
}

void JournalWriter::setPhoto(qint64 visit, const QString &photo)
{
    ++m_pending;
    post([visit, photo](JournalWorker &w) { w.add(forVisit(visit, [photo](Journal &j, qint64 row) { return j.setPhoto(row, photo); })); });
}

void JournalWriter::setSheet(qint64 visit, const QString &sheet)
{
    ++m_pending;
    post([visit, sheet](JournalWorker &w) { w.add(forVisit(visit, [sheet](Journal &j, qint64 row) { return j.setSheet(row, sheet); })); });
}

void JournalWriter::endVisit(qint64 visit, const QString &outcome, const QString &stage, const QString &detail, const QDateTime &at)
{
    ++m_pending;
    post([=](JournalWorker &w) {
        w.add(forVisit(visit, [=](Journal &j, qint64 row) { return j.endVisit(row, outcome, stage, detail, at); }));
    });
}

void JournalWriter::recordFailure(qint64 visit, const QString &stage, const QString &detail, const QDateTime &at)
{
    ++m_pending;
    post([=](JournalWorker &w) {
        // The row id, or 0 when the visit has none, goes to recordFailure instead of the write
        // being skipped.
        w.add([=](Journal &j, QHash<qint64, qint64> &rows) { return j.recordFailure(rows.value(visit), stage, detail, at); });
    });
}

void JournalWriter::readSummary(QObject *context, std::function<void(const std::optional<JournalSummary> &)> done)
{
    // The guard is only looked at on this thread: the answer comes back through the writer.
    QPointer<QObject> guard(context);
    // The summary is read on the worker's thread, and done runs back on the writer's thread only
    // if context still exists.
    post([this, guard, done = std::move(done)](JournalWorker &w) {
        const std::optional<JournalSummary> summary = w.summary();
        QMetaObject::invokeMethod(this, [guard, done, summary] {
            if (guard)
                done(summary);
        });
    });
}

/*
 * Front of the visit journal on the caller's thread: each call becomes a closure handed to a
 * JournalWorker on a thread of its own, so the caller never touches the file. Visit handles are
 * numbered here at once. The closures map them to journal rows through the worker's Rows table,
 * which is filled when a start commits and emptied when an end commits. The worker's signals come
 * back queued, and upChanged passes on only when it differs from the last value.
 */
#include "operator/journal_writer.h"

JournalWriter::JournalWriter(Options options, QObject *parent)
    : QObject(parent)
    , m_worker(new JournalWorker(options, m_pending))
{
    // Needed because opened carries a JournalHistory across threads through a queued connection.
    qRegisterMetaType<JournalHistory>();
    m_thread.setObjectName(QStringLiteral("journal"));
    // The worker has no parent, which moveToThread requires; from here on its slots and posted
    // jobs run on the journal thread.
    m_worker->moveToThread(&m_thread);
    // Without a parent, the worker is deleted only through this, after its thread's event loop
    // ends.
    connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    connect(m_worker, &JournalWorker::opened, this, &JournalWriter::opened);
    // Runs on this object's thread. A repeated value is dropped, so listeners hear only real
    // changes.
    connect(m_worker, &JournalWorker::upChanged, this, [this](bool up) {
        if (m_up == up)
            return;
        m_up = up;
        Q_EMIT upChanged(up);
    });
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
    // The worker lives on another thread, so the job is queued and jobs run in the order they were
    // posted.
    QMetaObject::invokeMethod(m_worker, [worker = m_worker, job = std::move(job)] { job(*worker); });
}

void JournalWriter::add(JournalWorker::Write write)
{
    // Counted before posting, so pending() includes the write as soon as add returns.
    ++*m_pending;
    post([write = std::move(write)](JournalWorker &w) { w.add(write); });
}

void JournalWriter::open(const QString &path)
{
    m_path = path;
    post([path](JournalWorker &w) { w.open(path); });
}

namespace {
using Rows = JournalWorker::Rows;
using Outcome = std::optional<Journal::Result>;

// Sets a field of a visit's row, and remembers it for a journal started anew; nothing
// when the row was never kept.
JournalWorker::Write setField(qint64 visit, const QString &value, QString JournalWorker::VisitRow::*field,
                              Journal::Result (Journal::*set)(qint64, const QString &))
{
    return [=](Journal &journal, Rows &rows) -> Outcome {
        const auto it = rows.find(visit);
        if (it == rows.end())
            return std::nullopt;
        const Journal::Result r = (journal.*set)(it->row, value);
        // The value is remembered only after it commits, so a journal started anew gets only what
        // was really written.
        if (r == Journal::Result::ok)
            (*it).*field = value;
        return r;
    };
}
}

qint64 JournalWriter::startVisit(const QDateTime &at)
{
    // Handles start at 1 and are given out on the caller's thread before any row exists.
    const qint64 visit = ++m_nextVisit;
    add([visit, at](Journal &journal, Rows &rows) -> Outcome {
        qint64 row = 0;
        const Journal::Result r = journal.startVisit(at, &row);
        if (r == Journal::Result::ok)
            rows.insert(visit, {row, at, {}, {}});
        return r;
    });
    return visit;
}

void JournalWriter::setPhoto(qint64 visit, const QString &photo)
{
    add(setField(visit, photo, &JournalWorker::VisitRow::photo, &Journal::setPhoto));
}

void JournalWriter::setSheet(qint64 visit, const QString &sheet)
{
    add(setField(visit, sheet, &JournalWorker::VisitRow::sheet, &Journal::setSheet));
}

void JournalWriter::endVisit(qint64 visit, const QString &outcome, const QString &stage, const QString &detail, const QDateTime &at)
{
    add([=](Journal &j, Rows &rows) -> Outcome {
        const auto it = rows.find(visit);
        if (it == rows.end())
            return std::nullopt;
        const Journal::Result r = j.endVisit(it->row, outcome, stage, detail, at);
        if (r == Journal::Result::ok)
            rows.erase(it); // ended: a new file will not need it again
        return r;
    });
}

void JournalWriter::recordFailure(qint64 visit, const QString &stage, const QString &detail, const QDateTime &at)
{
    add([=](Journal &j, Rows &rows) -> Outcome {
        const auto it = rows.constFind(visit);
        // The failure is written even for an unknown visit, with row 0 standing for "no row".
        return j.recordFailure(it == rows.cend() ? 0 : it->row, stage, detail, at);
    });
}

void JournalWriter::readSummary(SummaryDone done)
{
    // Queued behind every write posted so far, so the summary reflects them; done runs on the
    // journal thread.
    QMetaObject::invokeMethod(m_worker, [worker = m_worker, done = std::move(done)] { done(worker->summary()); });
}

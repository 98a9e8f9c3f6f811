#pragma once

#include "operator/journal.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QQueue>
#include <QTimer>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

// The journal's writer thread side: owns the connection, holds the writes in order and
// says whether the file takes them. A write counts only when its transaction commits; one
// that fails or finds the file locked stays first in line and is tried again. Before each
// write the file at the path must still be the one opened: a journal deleted or moved
// away (an operator tidying the photo folder) is started anew at its path.
class JournalWorker : public QObject
{
    Q_OBJECT
public:
    struct Options {
        int busyTimeoutMs = 250;  // each attempt's wait for a lock
        int retryMs = 1000;       // then the next attempt
        int downAfterMs = 5000;   // one lock this long: reported down until a write commits
        int stopWaitMs = 3000;    // at the end, what is not written by then is left (rows
                                  // left open are closed "interrupted" at the next start)
        int maxQueued = 10'000;   // writes held while the file takes none; later ones are
                                  // not kept (a console line says so)
    };
    // A visit's row as far as it is known, so that it can be written again into a new file.
    struct VisitRow {
        qint64 row = 0;
        QDateTime startedAt;
        QString photo;
        QString sheet;
    };
    using Rows = QHash<qint64, VisitRow>; // by the writer's visit handle
    // nullopt: nothing to write (the visit's row was never kept).
    using Write = std::function<std::optional<Journal::Result>(Journal &, Rows &)>;

    JournalWorker(Options options, std::shared_ptr<std::atomic<int>> pending);

    void open(const QString &path);
    void add(Write write);
    std::optional<JournalSummary> summary() const;
    // The last chance at the end: each write once more while only locks stand in the way,
    // until stopWaitMs; whatever is left is left.
    void finish();

Q_SIGNALS:
    void opened(bool ok, const JournalHistory &history);
    void upChanged(bool up);

private:
    enum class Attempt { written, waiting };
    Attempt attempt();
    void drain();
    bool ensureOpen();
    bool reopen();
    bool stillTheOpenedFile() const;
    void rememberIdentity();
    void taken();
    void noteBusy();
    void noteDown(const QString &why, bool locked = false);
    void setUp(bool up);

    Options m_options;
    std::shared_ptr<std::atomic<int>> m_pending;
    Journal m_journal;
    QString m_path;
    bool m_opening = true;  // the first open has not concluded (locked at start)
    bool m_up = false;
    bool m_saidDown = false;
    bool m_full = false;    // at maxQueued: said once until the line shortens
    qint64 m_notKept = 0;
    QQueue<Write> m_queue;
    Rows m_rows;
    QTimer m_retry;
    QElapsedTimer m_busySince;
    struct Identity {
        bool known = false;
        quint64 device = 0;
        quint64 inode = 0;
    } m_identity;
};

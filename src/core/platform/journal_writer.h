#pragma once

#include <QDateTime>
#include <QMap>
#include <QObject>
#include <QString>
#include <QThread>
#include <functional>

#include "journal_summary.h"
#include <atomic>
#include <optional>

class JournalWorker;

// Writes the visit journal on a thread of its own, so no tap ever waits on the disk or on
// another program holding the file. Writes are taken at once and done in order; one that
// finds the file locked waits its turn and is tried again until it goes through, so no
// row is lost to a lock. The console hears of trouble once per change, not per write.
class JournalWriter : public QObject
{
    Q_OBJECT
public:
    struct Options {
        int busyTimeoutMs = 250;  // each attempt's wait for a lock
        int retryMs = 1000;       // then the next attempt
        int downAfterMs = 5000;   // locked this long: reported down until a write goes through
        int stopWaitMs = 3000;    // at the end, what is not written by then is left (rows
                                  // left open are closed "interrupted" at the next start)
    };
    struct History {
        bool readable = false;
        QMap<QString, qint64> visits;   // by outcome
        QMap<QString, qint64> failures; // by stage
        int interrupted = 0;            // visits the last run left open, closed at this start
    };

    explicit JournalWriter(Options options, QObject *parent = nullptr);
    explicit JournalWriter(QObject *parent = nullptr) : JournalWriter(Options(), parent) {}
    ~JournalWriter() override;

    // Opens the file, closes the visits a stopped kiosk left open and reads the counts:
    // opened() tells.
    void open(const QString &path);
    QString path() const { return m_path; }
    // A visit's handle at once; its row is written when the file allows.
    qint64 startVisit(const QDateTime &at = QDateTime::currentDateTime());
    void setPhoto(qint64 visit, const QString &photo);
    void setSheet(qint64 visit, const QString &sheet);
    void endVisit(qint64 visit, const QString &outcome, const QString &stage = {}, const QString &detail = {},
                  const QDateTime &at = QDateTime::currentDateTime());
    void recordFailure(qint64 visit, const QString &stage, const QString &detail, const QDateTime &at = QDateTime::currentDateTime());

    // Reads the operator page's summary on the writer's thread, after the writes taken so
    // far; done gets it on context's thread (nullopt when the journal cannot be read).
    void readSummary(QObject *context, std::function<void(const std::optional<JournalSummary> &)> done);

    // Writes taken and not yet done or given up.
    int pending() const { return m_pending.load(); }
    bool isUp() const { return m_up; }

Q_SIGNALS:
    void opened(bool ok, const JournalWriter::History &history);
    void upChanged(bool up);

private:
    friend class JournalWorker;
    void post(std::function<void(JournalWorker &)> job);

    QString m_path;
    Options m_options;
    QThread m_thread;
    JournalWorker *m_worker;
    qint64 m_nextVisit = 0;
    std::atomic<int> m_pending{0};
    bool m_up = false;
};

Q_DECLARE_METATYPE(JournalWriter::History)

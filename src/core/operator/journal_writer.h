#pragma once

#include "operator/journal.h"
#include "operator/journal_summary.h"
#include "operator/journal_worker.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QThread>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

// Writes the visit journal on a thread of its own, so no tap ever waits on the disk or on
// another program holding the file. Writes are taken at once and done in order; the
// journal is up only while they commit (see JournalWorker). The console hears of trouble
// once per change, not per write.
class JournalWriter : public QObject
{
    Q_OBJECT
public:
    using Options = JournalWorker::Options;
    using History = JournalHistory;
    using SummaryDone = std::function<void(const std::optional<JournalSummary> &)>;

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

    // From any thread: reads the operator page's summary on the writer's thread, after the
    // writes taken so far, and calls done there (nullopt when the journal cannot be read).
    void readSummary(SummaryDone done);

    // Writes taken and not yet committed or given up.
    int pending() const { return m_pending->load(); }
    bool isUp() const { return m_up; }

Q_SIGNALS:
    void opened(bool ok, const JournalWriter::History &history);
    void upChanged(bool up);

private:
    void post(std::function<void(JournalWorker &)> job);
    void add(JournalWorker::Write write);

    QString m_path;
    QThread m_thread;
    std::shared_ptr<std::atomic<int>> m_pending = std::make_shared<std::atomic<int>>(0);
    JournalWorker *m_worker;
    qint64 m_nextVisit = 0;
    bool m_up = false;
};

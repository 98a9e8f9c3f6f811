#pragma once

#include <QDateTime>
#include <QMap>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "operator/journal_summary.h"

// What the journal held when it was opened: the counts an operator's counters go on from.
struct JournalHistory {
    bool readable = false;
    QMap<QString, qint64> visits;   // by outcome
    QMap<QString, qint64> failures; // by stage
    int interrupted = 0;            // visits the last run left open, closed at this start
};

// The visit journal's store: one row a visit and one a failure in a SQLite file, so an
// operator (and the status endpoint's counters) can tell what happened after a restart.
// It works on the thread that opened it; the kiosk drives it through JournalWriter, off
// the UI thread, which tells the console when it cannot be opened or written; a visit never
// fails because of its journal.
class Journal
{
public:
    static constexpr int schemaVersion = 2;
    // ok; busy: another connection holds the file, try again later; failed: said on the
    // console, trying again will not help.
    enum class Result { ok, busy, failed };

    Journal() = default;
    ~Journal();
    Journal(const Journal &) = delete;
    Journal &operator=(const Journal &) = delete;

    // Opens (creating when missing) and migrates the file, and checks that it is in WAL
    // mode and takes a write; false when it cannot be used (busy when another connection
    // held it throughout), lastError() telling why.
    bool open(const QString &path, int busyTimeoutMs = 5000, Result *result = nullptr);
    void close();
    bool isOpen() const { return !m_connection.isEmpty(); }
    QString path() const { return m_path; }

    // A new row for a visit starting at; *visit gets its id.
    Result startVisit(const QDateTime &at, qint64 *visit);
    Result setPhoto(qint64 visit, const QString &photo);
    Result setSheet(qint64 visit, const QString &sheet);
    // A failed visit also gets its failure row, in the same transaction.
    Result endVisit(qint64 visit, const QString &outcome, const QString &stage = {}, const QString &detail = {},
                    const QDateTime &at = QDateTime::currentDateTime());
    // A failure that ends no visit (a capture that gave no photo); visit 0 for none.
    Result recordFailure(qint64 visit, const QString &stage, const QString &detail, const QDateTime &at = QDateTime::currentDateTime());
    // Runs steps in one transaction: all their writes are kept, or none is (the first step
    // that does not succeed ends them, and its result is the answer).
    Result inOneTransaction(const std::function<Result()> &steps);
    // Visits a stopped or crashed kiosk left open end "interrupted" at at; *closed gets how many.
    Result closeOpenVisits(const QDateTime &at, int *closed = nullptr);

    // Ended visits by outcome and failures by stage, every known name present; nullopt
    // when they cannot be read.
    std::optional<QMap<QString, qint64>> visitsByOutcome() const;
    std::optional<QMap<QString, qint64>> failuresByStage() const;

    // The operator page's view of the rows, as of now; nullopt when they cannot be read.
    std::optional<JournalSummary> summary(const QDateTime &now) const;

    // What the last open or write that did not succeed said; the caller tells the console.
    QString lastError() const { return m_lastError; }

private:
    Result exec(const QString &sql, const QVariantList &values = {}, QString *error = nullptr, QVariant *insertId = nullptr) const;
    Result query(const QString &sql, QString *value, QString *error) const;
    Result probeWrite(QString *error);
    std::optional<QMap<QString, qint64>> counts(const QStringList &names, const QString &sql) const;
    bool migrate(QString *error, bool *busy);
    void fail(const QString &what) const;

    QString m_path;
    QString m_connection;
    mutable QString m_lastError;
};

Q_DECLARE_METATYPE(JournalHistory)

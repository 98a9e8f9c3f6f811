#pragma once

#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>

// The visit journal: one row a visit in a SQLite file, so an operator (and the status
// endpoint's counters) can tell what happened after a restart. A journal that cannot be
// opened or written says so on the console once and the kiosk goes on without it: a visit
// never fails because of its journal.
class Journal
{
public:
    // The outcomes and failure stages a row can hold; every one is reported from the start.
    static const QStringList &outcomes();
    static const QStringList &stages();
    static constexpr int schemaVersion = 1;

    Journal() = default;
    ~Journal();
    Journal(const Journal &) = delete;
    Journal &operator=(const Journal &) = delete;

    // Opens (creating when missing) and migrates the file; false with a console line when
    // it cannot be used.
    bool open(const QString &path);
    bool isOpen() const { return !m_connection.isEmpty(); }
    QString path() const { return m_path; }

    // A new row for a visit starting now; 0 when the journal is not there.
    qint64 startVisit(const QDateTime &at = QDateTime::currentDateTime());
    void setPhoto(qint64 visit, const QString &photo);
    void setSheet(qint64 visit, const QString &sheet);
    void endVisit(qint64 visit, const QString &outcome, const QString &stage = {}, const QString &detail = {},
                  const QDateTime &at = QDateTime::currentDateTime());

    // Ended visits by outcome and failed ones by stage; every known name present.
    QMap<QString, qint64> visitsByOutcome() const;
    QMap<QString, qint64> failuresByStage() const;

    // ISO 8601 local time with its offset, as the rows hold it.
    static QString timeText(const QDateTime &at);

private:
    // Runs sql; a failure goes to the console, or into error when one is given.
    bool exec(const QString &sql, const QVariantList &values = {}, QString *error = nullptr) const;
    bool migrate(QString *error);
    void fail(const QString &what) const;

    QString m_path;
    QString m_connection;
};

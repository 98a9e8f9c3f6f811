/*
 * Keeps the visit journal in SQLite through a Qt connection named for each Journal object. open
 * adds the connection, switches it to WAL and runs every migration not yet applied, counting
 * progress in user_version. Once m_connection is set, each write goes through exec, which binds
 * values by position and reports failures on the console. Visit writes skip a row id of 0 or less,
 * so a journal that failed to open only costs its console line. The counts start every known
 * outcome or stage at zero before adding what the table holds.
 */
#include "journal.h"

#include "console.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {
// Each step takes the schema one version further; a file is brought up to date on open.
const QStringList migrations{
    QStringLiteral("CREATE TABLE IF NOT EXISTS visits ("
                   " id INTEGER PRIMARY KEY AUTOINCREMENT,"
                   " started_at TEXT NOT NULL,"
                   " ended_at TEXT,"
                   " outcome TEXT CHECK (outcome IN ('printed', 'failed', 'abandoned', 'left')),"
                   " stage TEXT,"
                   " photo TEXT,"
                   " sheet TEXT,"
                   " detail TEXT)"),
};

// Gives each open its own connection name (journal-1, journal-2, ...), because Qt keeps
// connections by name for the whole process.
int connectionCounter = 0;
}

const QStringList &Journal::outcomes()
{
    static const QStringList names{QStringLiteral("printed"), QStringLiteral("failed"), QStringLiteral("abandoned"), QStringLiteral("left")};
    return names;
}

const QStringList &Journal::stages()
{
    static const QStringList names{QStringLiteral("order"), QStringLiteral("upload"), QStringLiteral("order_details"),
                                   QStringLiteral("sheet"), QStringLiteral("print"), QStringLiteral("capture")};
    return names;
}

Journal::~Journal()
{
    if (m_connection.isEmpty())
        return;
    QSqlDatabase::database(m_connection, false).close();
    QSqlDatabase::removeDatabase(m_connection);
}

QString Journal::timeText(const QDateTime &at)
{
    // Converted to a fixed offset from UTC, so the ISO text ends with that offset.
    return at.toOffsetFromUtc(at.offsetFromUtc()).toString(Qt::ISODateWithMs);
}

void Journal::fail(const QString &what) const
{
    Console::line(QStringLiteral("journal %1: %2").arg(m_path, what));
}

bool Journal::open(const QString &path)
{
    m_path = path;
    const QString name = QStringLiteral("journal-%1").arg(++connectionCounter);
    {
        // Scoped so this handle is gone before the connection is used or removed by name.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        if (!db.isValid()) {
            fail(QStringLiteral("no SQLite driver; the kiosk goes on without its journal"));
            QSqlDatabase::removeDatabase(name);
            return false;
        }
        db.setDatabaseName(path);
        // Another reader (an operator's sqlite3) may hold the file for a moment.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
        // The file is created when missing, but its folder must already exist.
        if (!QFileInfo(path).absoluteDir().exists() || !db.open()) {
            fail(QStringLiteral("cannot be opened (%1); the kiosk goes on without its journal").arg(db.lastError().text()));
            // The local handle is dropped before removeDatabase, which expects no copy still in
            // use.
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(name);
            return false;
        }
    }
    // Set before exec, which returns false while m_connection is empty.
    m_connection = name;
    QString error;
    // If WAL mode or a migration fails, the connection is torn down, so isOpen stays false.
    if (!exec(QStringLiteral("PRAGMA journal_mode=WAL"), {}, &error) || !migrate(&error)) {
        QSqlDatabase::database(m_connection, false).close();
        QSqlDatabase::removeDatabase(m_connection);
        m_connection.clear();
        fail(QStringLiteral("cannot be used (%1); the kiosk goes on without its journal").arg(error));
        return false;
    }
    return true;
}

bool Journal::migrate(QString *error)
{
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    if (!query.exec(QStringLiteral("PRAGMA user_version")) || !query.next()) {
        *error = query.lastError().text();
        return false;
    }
    // user_version counts the migrations applied: 0 for a new file, 1 once visits exists.
    int version = query.value(0).toInt();
    // A file from a newer kiosk is kept and written to as it stands, with one console line.
    if (version > migrations.size()) {
        fail(QStringLiteral("schema version %1 is newer than this kiosk's %2; rows are still added").arg(version).arg(schemaVersion));
        return true;
    }
    // Each step and its version bump share a transaction, so a failure rolls back both and the
    // next open resumes at that step.
    for (; version < migrations.size(); ++version) {
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        db.transaction();
        if (!exec(migrations.at(version), {}, error) || !exec(QStringLiteral("PRAGMA user_version = %1").arg(version + 1), {}, error)) {
            db.rollback();
            return false;
        }
        if (!db.commit()) {
            *error = db.lastError().text();
            return false;
        }
    }
    return true;
}

bool Journal::exec(const QString &sql, const QVariantList &values, QString *error) const
{
    if (m_connection.isEmpty())
        return false;
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    // A failed prepare skips binding and exec; values bind in the order given.
    const bool ok = query.prepare(sql) && [&] {
        for (const QVariant &value : values)
            query.addBindValue(value);
        return query.exec();
    }();
    if (!ok) {
        if (error)
            *error = query.lastError().text();
        else
            fail(query.lastError().text());
    }
    return ok;
}

qint64 Journal::startVisit(const QDateTime &at)
{
    // 0 means no row; the visit writers below ignore it.
    if (m_connection.isEmpty())
        return 0;
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.prepare(QStringLiteral("INSERT INTO visits (started_at) VALUES (?)"));
    query.addBindValue(timeText(at));
    if (!query.exec()) {
        fail(query.lastError().text());
        return 0;
    }
    return query.lastInsertId().toLongLong();
}

void Journal::setPhoto(qint64 visit, const QString &photo)
{
    if (visit > 0)
        exec(QStringLiteral("UPDATE visits SET photo = ? WHERE id = ?"), {photo, visit});
}

void Journal::setSheet(qint64 visit, const QString &sheet)
{
    if (visit > 0)
        exec(QStringLiteral("UPDATE visits SET sheet = ? WHERE id = ?"), {sheet, visit});
}

void Journal::endVisit(qint64 visit, const QString &outcome, const QString &stage, const QString &detail, const QDateTime &at)
{
    if (visit <= 0)
        return;
    // Empty stage and detail are stored as NULL, which the stage count filters out.
    exec(QStringLiteral("UPDATE visits SET ended_at = ?, outcome = ?, stage = ?, detail = ? WHERE id = ?"),
         {timeText(at), outcome, stage.isEmpty() ? QVariant() : QVariant(stage), detail.isEmpty() ? QVariant() : QVariant(detail), visit});
}

QMap<QString, qint64> Journal::visitsByOutcome() const
{
    QMap<QString, qint64> counts;
    // Every known outcome starts at 0, so a closed journal still reports the full set; an unlisted
    // value in the table is added under its own name.
    for (const QString &outcome : outcomes())
        counts.insert(outcome, 0);
    if (m_connection.isEmpty())
        return counts;
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    if (query.exec(QStringLiteral("SELECT outcome, COUNT(*) FROM visits WHERE outcome IS NOT NULL GROUP BY outcome"))) {
        while (query.next())
            counts.insert(query.value(0).toString(), query.value(1).toLongLong());
    }
    return counts;
}

QMap<QString, qint64> Journal::failuresByStage() const
{
    QMap<QString, qint64> counts;
    for (const QString &stage : stages())
        counts.insert(stage, 0);
    if (m_connection.isEmpty())
        return counts;
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    // Only failed visits that name a stage are counted.
    if (query.exec(QStringLiteral("SELECT stage, COUNT(*) FROM visits WHERE outcome = 'failed' AND stage IS NOT NULL GROUP BY stage"))) {
        while (query.next())
            counts.insert(query.value(0).toString(), query.value(1).toLongLong());
    }
    return counts;
}

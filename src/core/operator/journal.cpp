/*
 * Keeps a visit journal in a SQLite file through Qt's SQL module, under a connection name of its
 * own for each open. open adds that connection, switches the file to WAL with NORMAL sync, brings
 * the schema up to the last migration step recorded in user_version, and makes a trial write; any
 * failure on the way closes it again and leaves the reason in lastError. Writes go through exec,
 * which turns SQLite's busy and locked errors into Result::busy, and inOneTransaction groups
 * several writes so all or none are kept. Reads return nullopt when the journal is closed or a
 * query fails.
 */
#include "journal.h"

#include "platform/console.h"
#include "time_text.h"
#include "visit_names.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {
// Wraps each name in single quotes and joins them, so {printed, failed} becomes "'printed',
// 'failed'" for the CHECK list.
QString quotedList(const QStringList &names)
{
    QStringList quoted;
    for (const QString &n : names)
        quoted << QLatin1Char('\'') + n + QLatin1Char('\'');
    return quoted.join(QLatin1String(", "));
}

// Each step takes the schema one version further, in one transaction; a file is brought
// up to date on open.
const QList<QStringList> &migrations()
{
    // A file's user_version is the index of the next step it needs: a file at 0 runs step 0, and
    // after step i commits, user_version is i + 1. Step 1 copies each failed visit that has a
    // stage into failures, timed at its end or, lacking one, its start.
    static const QList<QStringList> steps{
        {QStringLiteral("CREATE TABLE IF NOT EXISTS visits ("
                        " id INTEGER PRIMARY KEY AUTOINCREMENT,"
                        " started_at TEXT NOT NULL,"
                        " ended_at TEXT,"
                        " outcome TEXT CHECK (outcome IN ('printed', 'failed', 'abandoned', 'left')),"
                        " stage TEXT,"
                        " photo TEXT,"
                        " sheet TEXT,"
                        " detail TEXT)")},
        // The outcome "interrupted" (a CHECK cannot be altered: the table is rebuilt, every
        // row kept), and failures of their own, so a failure that ends no visit counts.
        {QStringLiteral("CREATE TABLE visits_v2 ("
                        " id INTEGER PRIMARY KEY AUTOINCREMENT,"
                        " started_at TEXT NOT NULL,"
                        " ended_at TEXT,"
                        " outcome TEXT CHECK (outcome IN (%1)),"
                        " stage TEXT,"
                        " photo TEXT,"
                        " sheet TEXT,"
                        " detail TEXT)")
             .arg(quotedList(Visit::outcomeNames())),
         QStringLiteral("INSERT INTO visits_v2 (id, started_at, ended_at, outcome, stage, photo, sheet, detail)"
                        " SELECT id, started_at, ended_at, outcome, stage, photo, sheet, detail FROM visits"),
         QStringLiteral("DROP TABLE visits"),
         QStringLiteral("ALTER TABLE visits_v2 RENAME TO visits"),
         QStringLiteral("CREATE TABLE failures ("
                        " id INTEGER PRIMARY KEY AUTOINCREMENT,"
                        " visit INTEGER,"
                        " at TEXT NOT NULL,"
                        " stage TEXT NOT NULL,"
                        " detail TEXT)"),
         QStringLiteral("INSERT INTO failures (visit, at, stage, detail)"
                        " SELECT id, COALESCE(ended_at, started_at), stage, detail FROM visits"
                        " WHERE outcome = 'failed' AND stage IS NOT NULL ORDER BY id")},
    };
    return steps;
}

// The mask keeps the primary code: an extended code of 517 gives 517 & 0xff = 5, busy.
bool isBusy(const QSqlError &error)
{
    // SQLITE_BUSY and SQLITE_LOCKED, whatever their extended code.
    const int code = error.nativeErrorCode().toInt() & 0xff;
    return code == 5 || code == 6;
}

// An empty text is stored as NULL, so the "stage IS NOT NULL" tests see no stage rather than an
// empty one.
QVariant orNull(const QString &text)
{
    return text.isEmpty() ? QVariant() : QVariant(text);
}

// Numbers each open's connection name (journal-1, journal-2, ...), so a reopen or a second Journal
// in the process does not reuse a name still registered.
int connectionCounter = 0;
}

Journal::~Journal()
{
    // Removes the named connection so it does not outlive the object.
    close();
}

void Journal::fail(const QString &what) const
{
    Console::line(QStringLiteral("journal %1: %2").arg(m_path, what));
}

void Journal::close()
{
    // Closing a journal that is not open does nothing.
    if (m_connection.isEmpty())
        return;
    // False keeps database() from opening the connection just to close it.
    QSqlDatabase::database(m_connection, false).close();
    QSqlDatabase::removeDatabase(m_connection);
    m_connection.clear();
}

bool Journal::open(const QString &path, int busyTimeoutMs, Result *result)
{
    // A reopen drops the earlier connection first.
    close();
    m_path = path;
    // Every exit of open goes through here: a result other than ok records why and closes, so
    // isOpen() is false after any failed open, and *result gets r whatever it is.
    auto done = [this, result](Result r, const QString &why = {}) {
        if (r != Result::ok) {
            m_lastError = why;
            close();
        }
        if (result)
            *result = r;
        return r == Result::ok;
    };
    const QString name = QStringLiteral("journal-%1").arg(++connectionCounter);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        if (!db.isValid()) {
            QSqlDatabase::removeDatabase(name);
            return done(Result::failed, QStringLiteral("no SQLite driver"));
        }
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(busyTimeoutMs));
        const bool folder = QFileInfo(path).absoluteDir().exists();
        if (!folder || !db.open()) {
            const QString why = folder ? db.lastError().text() : QStringLiteral("its folder is missing");
            // No copy of the handle may still refer to the connection when removeDatabase runs.
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(name);
            return done(Result::failed, QStringLiteral("cannot be opened (%1)").arg(why));
        }
    }
    m_connection = name;
    QString error;
    bool busy = false;
    // WAL lets an operator read while the kiosk writes; NORMAL sync is safe with WAL (a
    // power cut may lose the last rows, never the file) and keeps each write short. SQLite
    // answers with the mode it took: a file it cannot write stays in its old mode.
    QString mode;
    Result r = query(QStringLiteral("PRAGMA journal_mode=WAL"), &mode, &error);
    // A mode other than "wal" means SQLite could not switch, which is treated as unusable even
    // though the statement succeeded.
    if (r == Result::ok && mode.compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0)
        return done(Result::failed, QStringLiteral("cannot be used: WAL did not take (the mode is %1)").arg(mode));
    if (r == Result::ok)
        r = exec(QStringLiteral("PRAGMA synchronous=NORMAL"), {}, &error);
    if (r == Result::ok && !migrate(&error, &busy))
        r = busy ? Result::busy : Result::failed;
    // A file that opens but cannot be written (read-only, or on a read-only mount) shows
    // only at its first write: one is made now, so the kiosk knows before a visit does.
    if (r == Result::ok)
        r = probeWrite(&error);
    // A busy result reaches the caller as busy, so it can try again later.
    if (r != Result::ok)
        return done(r, r == Result::busy ? QStringLiteral("locked by another program") : QStringLiteral("cannot be used (%1)").arg(error));
    return done(Result::ok);
}

Journal::Result Journal::query(const QString &sql, QString *value, QString *error) const
{
    // Only the first column of the first row is read; a query returning no row gives an empty
    // value.
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    if (q.exec(sql)) {
        *value = q.next() ? q.value(0).toString() : QString();
        return Result::ok;
    }
    m_lastError = q.lastError().text();
    if (error)
        *error = m_lastError;
    return isBusy(q.lastError()) ? Result::busy : Result::failed;
}

Journal::Result Journal::probeWrite(QString *error)
{
    // Writing user_version back unchanged needs the write lock and a writable file, yet alters
    // nothing the schema depends on.
    Result r = inOneTransaction([this, error] {
        QString version;
        Result step = query(QStringLiteral("PRAGMA user_version"), &version, error);
        if (step == Result::ok)
            step = exec(QStringLiteral("PRAGMA user_version = %1").arg(version.toInt()), {}, error);
        return step;
    });
    // A failure in BEGIN or COMMIT, or a busy result, leaves *error untouched, since exec writes
    // it only on failure and only when given a pointer; the reason is then taken from m_lastError.
    if (r != Result::ok && error && error->isEmpty())
        *error = m_lastError;
    return r;
}

Journal::Result Journal::inOneTransaction(const std::function<Result()> &steps)
{
    // IMMEDIATE takes the write lock at once, so a lock held elsewhere shows here as busy rather
    // than part-way through the steps.
    Result r = exec(QStringLiteral("BEGIN IMMEDIATE"));
    if (r == Result::ok)
        r = steps();
    if (r == Result::ok)
        r = exec(QStringLiteral("COMMIT"));
    // The rollback's own result is ignored; the answer stays that of the first step that did not
    // succeed.
    if (r != Result::ok)
        exec(QStringLiteral("ROLLBACK"), {}, nullptr);
    return r;
}

bool Journal::migrate(QString *error, bool *busy)
{
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("PRAGMA user_version")) || !query.next()) {
        *error = query.lastError().text();
        *busy = isBusy(query.lastError());
        return false;
    }
    int version = query.value(0).toInt();
    // Frees the statement so it is no longer active when the transactions below begin.
    query.finish();
    // A newer file is used as it is: no step runs and open goes on.
    if (version > migrations().size()) {
        fail(QStringLiteral("schema version %1 is newer than this kiosk's %2; rows are still added").arg(version).arg(schemaVersion));
        return true;
    }
    // A new file runs steps 0 and 1, committing user_version 1 and then 2; if step 1 fails only it
    // is rolled back, and the next open starts again from version 1.
    for (; version < migrations().size(); ++version) {
        // IMMEDIATE takes the write lock first, so a reader cannot slip in mid-migration.
        Result r = exec(QStringLiteral("BEGIN IMMEDIATE"), {}, error);
        // After a failure the remaining statements of the step are skipped.
        for (const QString &sql : migrations().at(version)) {
            if (r == Result::ok)
                r = exec(sql, {}, error);
        }
        if (r == Result::ok)
            r = exec(QStringLiteral("PRAGMA user_version = %1").arg(version + 1), {}, error);
        if (r == Result::ok)
            r = exec(QStringLiteral("COMMIT"), {}, error);
        if (r != Result::ok) {
            exec(QStringLiteral("ROLLBACK"), {}, nullptr);
            *busy = r == Result::busy;
            return false;
        }
    }
    return true;
}

// Values are bound in order to the statement's "?" placeholders. A closed journal fails without
// touching m_lastError.
Journal::Result Journal::exec(const QString &sql, const QVariantList &values, QString *error, QVariant *insertId) const
{
    if (m_connection.isEmpty())
        return Result::failed;
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    const bool ok = query.prepare(sql) && [&] {
        for (const QVariant &value : values)
            query.addBindValue(value);
        return query.exec();
    }();
    if (ok) {
        if (insertId)
            *insertId = query.lastInsertId();
        return Result::ok;
    }
    m_lastError = query.lastError().text();
    // A busy result does not fill *error; the text is still in m_lastError.
    if (isBusy(query.lastError()))
        return Result::busy;
    if (error)
        *error = m_lastError;
    return Result::failed;
}

Journal::Result Journal::startVisit(const QDateTime &at, qint64 *visit)
{
    QVariant id;
    // *visit is 0 when the row could not be added.
    const Result r = exec(QStringLiteral("INSERT INTO visits (started_at) VALUES (?)"), {isoLocalTime(at)}, nullptr, &id);
    *visit = r == Result::ok ? id.toLongLong() : 0;
    return r;
}

Journal::Result Journal::setPhoto(qint64 visit, const QString &photo)
{
    return exec(QStringLiteral("UPDATE visits SET photo = ? WHERE id = ?"), {photo, visit});
}

Journal::Result Journal::setSheet(qint64 visit, const QString &sheet)
{
    return exec(QStringLiteral("UPDATE visits SET sheet = ? WHERE id = ?"), {sheet, visit});
}

Journal::Result Journal::endVisit(qint64 visit, const QString &outcome, const QString &stage, const QString &detail, const QDateTime &at)
{
    // A failure row is kept only for a failed visit with a stage; a failed visit without one is
    // ended like any other.
    const bool failed = outcome == Visit::name(Visit::Outcome::failed) && !stage.isEmpty();
    auto end = [&] {
        return exec(QStringLiteral("UPDATE visits SET ended_at = ?, outcome = ?, stage = ?, detail = ? WHERE id = ?"),
                    {isoLocalTime(at), outcome, orNull(stage), orNull(detail), visit});
    };
    if (!failed)
        return end();
    return inOneTransaction([&] {
        const Result r = end();
        return r == Result::ok ? recordFailure(visit, stage, detail, at) : r;
    });
}

Journal::Result Journal::recordFailure(qint64 visit, const QString &stage, const QString &detail, const QDateTime &at)
{
    // A visit id of 0 or less is stored as NULL: a failure that ends no visit.
    return exec(QStringLiteral("INSERT INTO failures (visit, at, stage, detail) VALUES (?, ?, ?, ?)"),
                {visit > 0 ? QVariant(visit) : QVariant(), isoLocalTime(at), stage, orNull(detail)});
}

Journal::Result Journal::closeOpenVisits(const QDateTime &at, int *closed)
{
    if (m_connection.isEmpty())
        return Result::failed;
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    // A row with no outcome is a visit that was never ended; numRowsAffected counts those closed
    // here.
    query.prepare(QStringLiteral("UPDATE visits SET ended_at = ?, outcome = ? WHERE outcome IS NULL"));
    query.addBindValue(isoLocalTime(at));
    query.addBindValue(Visit::name(Visit::Outcome::interrupted));
    if (!query.exec()) {
        m_lastError = query.lastError().text();
        return isBusy(query.lastError()) ? Result::busy : Result::failed;
    }
    if (closed)
        *closed = query.numRowsAffected();
    return Result::ok;
}

std::optional<QMap<QString, qint64>> Journal::counts(const QStringList &names, const QString &sql) const
{
    if (m_connection.isEmpty())
        return std::nullopt;
    QMap<QString, qint64> counts;
    // Every known name starts at 0 so it appears even without rows; names the query returns that
    // are not in the list are added as well.
    for (const QString &name : names)
        counts.insert(name, 0);
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    if (!query.exec(sql))
        return std::nullopt;
    while (query.next())
        counts.insert(query.value(0).toString(), query.value(1).toLongLong());
    return counts;
}

std::optional<QMap<QString, qint64>> Journal::visitsByOutcome() const
{
    return counts(Visit::outcomeNames(), QStringLiteral("SELECT outcome, COUNT(*) FROM visits WHERE outcome IS NOT NULL GROUP BY outcome"));
}

std::optional<QMap<QString, qint64>> Journal::failuresByStage() const
{
    return counts(Visit::stageNames(), QStringLiteral("SELECT stage, COUNT(*) FROM failures GROUP BY stage"));
}

std::optional<JournalSummary> Journal::summary(const QDateTime &now) const
{
    if (m_connection.isEmpty())
        return std::nullopt;
    JournalSummary out;
    out.readAt = now;
    for (const QString &outcome : Visit::outcomeNames())
        out.todayVisits.insert(outcome, 0);
    for (const QString &stage : Visit::stageNames())
        out.todayFailures.insert(stage, 0);
    // With now at 14:37, hourNow is 14:00 today and firstHour is 15:00 yesterday, so hours[0]
    // covers 15:00 to 16:00 yesterday and hours[23] covers 14:00 to 15:00 today.
    const QDateTime hourNow(now.date(), QTime(now.time().hour(), 0));
    out.firstHour = hourNow.addSecs(-23 * 3600);
    out.hours = QList<QMap<QString, int>>(24);
    const QDateTime midnight(now.date(), QTime(0, 0));
    const QDateTime since = qMin(midnight, out.firstHour);
    // Text that does not parse gives an invalid time, which every test below skips.
    auto parse = [](const QVariant &v) { return QDateTime::fromString(v.toString(), Qt::ISODateWithMs).toLocalTime(); };

    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    QSqlQuery query(db);
    // Rows are in time order by id; a busy day is a few hundred, so the last ten thousand
    // reach well past a day.
    if (!query.exec(QStringLiteral("SELECT started_at, ended_at, outcome, stage FROM visits"
                                   " WHERE outcome IS NOT NULL AND id > (SELECT IFNULL(MAX(id), 0) - 10000 FROM visits) ORDER BY id DESC")))
        return std::nullopt;
    while (query.next()) {
        const QDateTime started = parse(query.value(0));
        const QDateTime ended = parse(query.value(1));
        const QString outcome = query.value(2).toString();
        const QString stage = query.value(3).toString();
        // lastRuns takes the first runsLooked rows, newest first, whose outcome is printed, failed
        // or abandoned; other outcomes are passed over.
        if (out.lastRuns.size() < JournalSummary::runsLooked
            && (outcome == Visit::name(Visit::Outcome::printed) || outcome == Visit::name(Visit::Outcome::failed)
                || outcome == Visit::name(Visit::Outcome::abandoned)))
            out.lastRuns.append({outcome, stage});
        // Today's counts go by end time, while the hourly bins go by start time.
        if (ended.isValid() && ended >= midnight && ended <= now)
            out.todayVisits[outcome] += 1;
        if (started.isValid() && started >= out.firstHour && started < hourNow.addSecs(3600)) {
            // A visit started at 09:20 today with firstHour at 15:00 yesterday is 66000 s in, and
            // 66000 / 3600 = 18, so it lands in hours[18].
            const qint64 hour = out.firstHour.secsTo(started) / 3600;
            if (hour >= 0 && hour < 24)
                out.hours[hour][outcome] += 1;
        }
        // Rows come by falling id, so once a visit ended before since and the runs are filled,
        // older ids are taken to hold nothing the counts need.
        if (ended.isValid() && ended < since && out.lastRuns.size() >= JournalSummary::runsLooked)
            break;
    }
    if (!query.exec(QStringLiteral("SELECT at, stage, detail FROM failures ORDER BY id DESC LIMIT 10000")))
        return std::nullopt;
    while (query.next()) {
        const QDateTime at = parse(query.value(0));
        // The newest failuresShown rows are kept whatever their date; after that the loop stops at
        // the first row before midnight or with a time that does not parse.
        if (out.lastFailures.size() < JournalSummary::failuresShown)
            out.lastFailures.append({at, query.value(1).toString(), query.value(2).toString()});
        else if (!at.isValid() || at < midnight)
            break;
        if (at.isValid() && at >= midnight && at <= now)
            out.todayFailures[query.value(1).toString()] += 1;
    }
    return out;
}

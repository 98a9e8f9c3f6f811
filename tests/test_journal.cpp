// The visit journal in a real SQLite file: rows, counts that survive a restart, the schema
// version and its migration, visits a stopped kiosk left open, the writer that keeps the UI
// thread off the disk and loses no row to another program's lock, and a journal that cannot
// be used saying so without taking anything down.
#include "operator/journal.h"
#include "operator/journal_writer.h"
#include "support/http_test_server.h"
#include "support/sqlite_probe.h"
#include "time_text.h"
#include "visit_names.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {
void run(const QString &file, const QStringList &statements)
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("setup"));
        db.setDatabaseName(file);
        QVERIFY(db.open());
        QSqlQuery q(db);
        for (const QString &sql : statements)
            QVERIFY2(q.exec(sql), qPrintable(sql + QLatin1Char(' ') + q.lastError().text()));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("setup"));
}

qint64 start(Journal &journal, const QDateTime &at = QDateTime::currentDateTime())
{
    qint64 visit = 0;
    journal.startVisit(at, &visit);
    return visit;
}

QMap<QString, qint64> zeroes(const QStringList &names, QMap<QString, qint64> set)
{
    QMap<QString, qint64> all;
    for (const QString &n : names)
        all.insert(n, set.value(n));
    return all;
}
}

class TestJournal : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void visitsAreRowsAndCountsSurviveARestart()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("journal.sqlite"));
        const QDateTime begin(QDate(2026, 5, 1), QTime(14, 3, 59, 250));
        {
            Journal journal;
            QVERIFY(journal.open(file));
            const qint64 printed = start(journal, begin);
            QVERIFY(printed > 0);
            QCOMPARE(journal.setPhoto(printed, QStringLiteral("/m/p1.png")), Journal::Result::ok);
            journal.setSheet(printed, QStringLiteral("/m/Ssscreenshot_1.png"));
            QCOMPARE(journal.endVisit(printed, QStringLiteral("printed"), {}, {}, begin.addSecs(40)), Journal::Result::ok);
            const qint64 failed = start(journal);
            journal.endVisit(failed, QStringLiteral("failed"), QStringLiteral("upload"), QStringLiteral("error (add_order_details unknown: down)"));
            journal.endVisit(start(journal), QStringLiteral("left"));
            QCOMPARE(journal.recordFailure(start(journal), QStringLiteral("capture"), QStringLiteral("Error: no photo")), Journal::Result::ok);
        }
        Journal again;
        QVERIFY(again.open(file));
        QCOMPARE(*again.visitsByOutcome(), zeroes(Visit::outcomeNames(), {{"printed", 1}, {"failed", 1}, {"left", 1}}));
        QCOMPARE(*again.failuresByStage(), zeroes(Visit::stageNames(), {{"upload", 1}, {"capture", 1}}));

        QCOMPARE(scalar(file, QStringLiteral("PRAGMA user_version")).toInt(), Journal::schemaVersion);
        QCOMPARE(scalar(file, QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("wal"));
        QVERIFY(QRegularExpression(QStringLiteral("^2026-05-01T14:03:59\\.250([+-]\\d\\d:\\d\\d|Z)$"))
                    .match(scalar(file, QStringLiteral("SELECT started_at FROM visits WHERE id = 1")).toString())
                    .hasMatch());
        QCOMPARE(scalar(file, QStringLiteral("SELECT sheet FROM visits WHERE id = 1")).toString(), QStringLiteral("/m/Ssscreenshot_1.png"));
        QCOMPARE(scalar(file, QStringLiteral("SELECT detail FROM visits WHERE outcome = 'failed'")).toString(),
                 QStringLiteral("error (add_order_details unknown: down)"));
    }

    // A kiosk killed, crashed or restarted mid-visit leaves its row open; the next start
    // closes it as interrupted at its own start time, so the counts see it.
    void visitsLeftOpenAreClosedAsInterrupted()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("journal.sqlite"));
        {
            Journal journal;
            QVERIFY(journal.open(file));
            start(journal);
            journal.endVisit(start(journal), QStringLiteral("printed"));
            start(journal);
        }
        Journal again;
        QVERIFY(again.open(file));
        const QDateTime now(QDate(2026, 12, 16), QTime(4, 0));
        int closed = 0;
        QCOMPARE(again.closeOpenVisits(now, &closed), Journal::Result::ok);
        QCOMPARE(closed, 2);
        QCOMPARE(again.visitsByOutcome()->value(QStringLiteral("interrupted")), 2);
        QCOMPARE(scalar(file, QStringLiteral("SELECT COUNT(*) FROM visits WHERE ended_at = '%1' AND outcome = 'interrupted'").arg(isoLocalTime(now))).toInt(), 2);
        QCOMPARE(scalar(file, QStringLiteral("SELECT COUNT(*) FROM visits WHERE outcome IS NULL")).toInt(), 0);
    }

    // A file of the first schema (no "interrupted", no failures table) is rebuilt with every
    // row and its id kept, its failed visits becoming failure rows.
    void firstSchemaIsMigratedKeepingEveryRow()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("journal.sqlite"));
        run(file, {QStringLiteral("CREATE TABLE visits (id INTEGER PRIMARY KEY AUTOINCREMENT, started_at TEXT NOT NULL, ended_at TEXT,"
                                  " outcome TEXT CHECK (outcome IN ('printed', 'failed', 'abandoned', 'left')), stage TEXT, photo TEXT,"
                                  " sheet TEXT, detail TEXT)"),
                   QStringLiteral("INSERT INTO visits VALUES (1, '2026-01-01T10:00:00.000+01:00', '2026-01-01T10:01:00.000+01:00', 'printed', NULL, '/p/1.png', '/p/S1.png', NULL)"),
                   QStringLiteral("INSERT INTO visits VALUES (7, '2026-01-02T10:00:00.000+01:00', '2026-01-02T10:01:00.000+01:00', 'failed', 'print', '/p/2.png', NULL, 'jam')"),
                   QStringLiteral("INSERT INTO visits VALUES (9, '2026-01-03T10:00:00.000+01:00', NULL, NULL, NULL, NULL, NULL, NULL)"),
                   QStringLiteral("PRAGMA user_version = 1")});
        Journal journal;
        QVERIFY(journal.open(file));
        QCOMPARE(scalar(file, QStringLiteral("PRAGMA user_version")).toInt(), 2);
        QCOMPARE(scalar(file, QStringLiteral("SELECT group_concat(id || ':' || IFNULL(outcome, '-') || ':' || IFNULL(photo, '-'), ' ') FROM visits")).toString(),
                 QStringLiteral("1:printed:/p/1.png 7:failed:/p/2.png 9:-:-"));
        QCOMPARE(scalar(file, QStringLiteral("SELECT visit || ' ' || at || ' ' || stage || ' ' || detail FROM failures")).toString(),
                 QStringLiteral("7 2026-01-02T10:01:00.000+01:00 print jam"));
        QCOMPARE(journal.closeOpenVisits(QDateTime::currentDateTime()), Journal::Result::ok);
        QCOMPARE(journal.visitsByOutcome()->value(QStringLiteral("interrupted")), 1);
        // New ids go on after the highest ever given.
        QCOMPARE(start(journal), 10);
    }

    // Another program holds the file's write lock (an operator's sqlite3 in a transaction):
    // the writer takes every write at once, reports the journal down while locked, and
    // writes the rows in order once the lock is gone.
    void aLockHeldElsewhereDelaysRowsButLosesNone()
    {
        const QString sqlite3 = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
        QVERIFY2(!sqlite3.isEmpty(), "sqlite3 comes with tools/install-deps.sh");
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("journal.sqlite"));
        ConsoleCapture console;
        JournalWriter::Options options;
        options.downAfterMs = 2000;
        JournalWriter writer(options);
        QSignalSpy opened(&writer, &JournalWriter::opened);
        writer.open(file);
        QVERIFY(opened.wait());
        QVERIFY(writer.isUp());

        QProcess holder;
        holder.start(sqlite3, {file});
        QVERIFY(holder.waitForStarted());
        holder.write("BEGIN IMMEDIATE;\nSELECT 'locked';\n");
        QVERIFY(holder.waitForReadyRead(5000));

        QElapsedTimer taken;
        taken.start();
        const qint64 visit = writer.startVisit();
        writer.setPhoto(visit, QStringLiteral("/p/held.png"));
        writer.endVisit(visit, QStringLiteral("failed"), QStringLiteral("print"), QStringLiteral("exit code 1"));
        qInfo("three writes taken in %lld ms with the file locked", taken.elapsed());
        QTest::qWait(500);
        QVERIFY(writer.pending() > 0);
        QTRY_VERIFY_WITH_TIMEOUT(!writer.isUp(), 10000);
        QTest::qWait(8000 - 2500);
        QCOMPARE(scalar(file, QStringLiteral("SELECT COUNT(*) FROM visits")).toInt(), 0);

        holder.closeWriteChannel(); // sqlite3 ends and its transaction with it
        QVERIFY(holder.waitForFinished(5000));
        QTRY_COMPARE_WITH_TIMEOUT(writer.pending(), 0, 10000);
        QTRY_VERIFY(writer.isUp());
        QCOMPARE(scalar(file, QStringLiteral("SELECT photo || ' ' || outcome || ' ' || stage FROM visits")).toString(),
                 QStringLiteral("/p/held.png failed print"));
        QCOMPARE(scalar(file, QStringLiteral("SELECT COUNT(*) FROM failures WHERE stage = 'print'")).toInt(), 1);
        // Said once when it went down and once when it came back, not per write or retry.
        const QStringList journalLines = console.lines.filter(QStringLiteral("journal "));
        QCOMPARE(journalLines.size(), 2);
        QVERIFY(journalLines[0].contains(QLatin1String("locked by another program")));
        QVERIFY(journalLines[1].endsWith(QLatin1String("writing again")));
    }

    // The writer at start: visits the last run left open are closed and the history counted.
    void writerOpensClosesLeftOversAndCounts()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("journal.sqlite"));
        {
            Journal journal;
            QVERIFY(journal.open(file));
            journal.endVisit(start(journal), QStringLiteral("printed"));
            start(journal);
        }
        JournalWriter writer;
        QSignalSpy opened(&writer, &JournalWriter::opened);
        writer.open(file);
        QVERIFY(opened.wait());
        QCOMPARE(opened.first().at(0).toBool(), true);
        const auto history = opened.first().at(1).value<JournalWriter::History>();
        QVERIFY(history.readable);
        QCOMPARE(history.interrupted, 1);
        QCOMPARE(history.visits.value(QStringLiteral("printed")), 1);
        QCOMPARE(history.visits.value(QStringLiteral("interrupted")), 1);
    }

    void aJournalThatCannotBeUsedSaysSoAndTakesNothingDown_data()
    {
        QTest::addColumn<QString>("where");
        QTest::newRow("folder that is a file") << "/dev/null/journal.sqlite";
        QTest::newRow("not a database") << "garbage";
    }

    void aJournalThatCannotBeUsedSaysSoAndTakesNothingDown()
    {
        QFETCH(QString, where);
        QTemporaryDir dir;
        QString file = where;
        if (where == QLatin1String("garbage")) {
            file = dir.filePath(QStringLiteral("journal.sqlite"));
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(4096, 'x'));
        }
        ConsoleCapture console;
        {
            Journal journal;
            QVERIFY(!journal.open(file));
            QVERIFY(!journal.lastError().isEmpty());
            QCOMPARE(start(journal), 0);
            QCOMPARE(journal.visitsByOutcome(), std::nullopt);
        }
        QVERIFY(console.lines.isEmpty()); // the writer tells, once
        JournalWriter::Options options;
        options.retryMs = 100;
        JournalWriter writer(options);
        QSignalSpy opened(&writer, &JournalWriter::opened);
        writer.open(file);
        QVERIFY(opened.wait());
        QCOMPARE(opened.first().at(0).toBool(), false);
        QVERIFY(!writer.isUp());
        QCOMPARE(console.lines.size(), 1);
        QVERIFY(console.lines[0].startsWith(QStringLiteral("journal ") + file));
        QVERIFY(console.lines[0].endsWith(QLatin1String("; writes wait for it")));
        // Nothing is counted as written that was not: the writes wait, tried again and
        // again, and the console is not told again.
        writer.endVisit(writer.startVisit(), QStringLiteral("printed"));
        QTest::qWait(600);
        QCOMPARE(writer.pending(), 2);
        QVERIFY(!writer.isUp());
        QCOMPARE(console.lines.size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestJournal)
#include "test_journal.moc"

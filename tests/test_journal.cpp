// The visit journal in a real SQLite file: rows, counts that survive a restart, the schema
// version and WAL, and a journal that cannot be used saying so without taking anything down.
#include "platform/journal.h"
#include "support/http_test_server.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

namespace {
QVariant scalar(const QString &file, const QString &sql)
{
    QVariant out;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("probe"));
        db.setDatabaseName(file);
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(sql) && q.next())
                out = q.value(0);
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("probe"));
    return out;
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
        const QDateTime start(QDate(2026, 5, 1), QTime(14, 3, 59, 250));
        {
            Journal journal;
            QVERIFY(journal.open(file));
            const qint64 printed = journal.startVisit(start);
            QVERIFY(printed > 0);
            journal.setPhoto(printed, QStringLiteral("/m/p1.png"));
            journal.setSheet(printed, QStringLiteral("/m/Ssscreenshot_1.png"));
            journal.endVisit(printed, QStringLiteral("printed"), {}, {}, start.addSecs(40));
            const qint64 failed = journal.startVisit();
            journal.endVisit(failed, QStringLiteral("failed"), QStringLiteral("upload"), QStringLiteral("error (add_order_details unknown: down)"));
            journal.endVisit(journal.startVisit(), QStringLiteral("left"));
            journal.startVisit(); // still going when the kiosk stops: counted nowhere
        }
        Journal again;
        QVERIFY(again.open(file));
        const auto visits = again.visitsByOutcome();
        QCOMPARE(visits, (QMap<QString, qint64>{{"printed", 1}, {"failed", 1}, {"abandoned", 0}, {"left", 1}}));
        const auto failures = again.failuresByStage();
        QCOMPARE(failures.value(QStringLiteral("upload")), 1);
        QCOMPARE(failures.size(), Journal::stages().size());

        QCOMPARE(scalar(file, QStringLiteral("PRAGMA user_version")).toInt(), Journal::schemaVersion);
        QCOMPARE(scalar(file, QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("wal"));
        QCOMPARE(scalar(file, QStringLiteral("SELECT started_at FROM visits WHERE id = 1")).toString(),
                 Journal::timeText(start));
        QVERIFY(QRegularExpression(QStringLiteral("^2026-05-01T14:03:59\\.250([+-]\\d\\d:\\d\\d|Z)$"))
                    .match(scalar(file, QStringLiteral("SELECT started_at FROM visits WHERE id = 1")).toString())
                    .hasMatch());
        QCOMPARE(scalar(file, QStringLiteral("SELECT sheet FROM visits WHERE id = 1")).toString(), QStringLiteral("/m/Ssscreenshot_1.png"));
        QCOMPARE(scalar(file, QStringLiteral("SELECT detail FROM visits WHERE outcome = 'failed'")).toString(),
                 QStringLiteral("error (add_order_details unknown: down)"));
    }

    void aJournalThatCannotBeUsedSaysSoAndTakesNothingDown_data()
    {
        QTest::addColumn<QString>("where");
        QTest::newRow("folder that is a file") << "/dev/null/journal.sqlite";
        QTest::newRow("missing folder") << "/nonexistent/folder/journal.sqlite";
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
        Journal journal;
        QVERIFY(!journal.open(file));
        QCOMPARE(console.lines.size(), 1);
        QVERIFY(console.lines[0].startsWith(QStringLiteral("journal ") + file));
        QCOMPARE(journal.startVisit(), 0);
        journal.endVisit(0, QStringLiteral("printed"));
        QCOMPARE(journal.visitsByOutcome().value(QStringLiteral("printed")), 0);
        QCOMPARE(console.lines.size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestJournal)
#include "test_journal.moc"

// The journal when the disk or another program works against it: a journal deleted or
// moved away, a full disk (a small tmpfs), a file system made read-only, and a lock at
// start followed by another later. Nothing is counted as written that was not; no row is
// lost that the disk could take later; the busy clock runs only while a lock does.
#include "operator/journal.h"
#include "operator/journal_writer.h"
#include "support/http_test_server.h"
#include "support/sqlite_probe.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// A tmpfs of its own (root only; the test is skipped elsewhere), unmounted at the end.
class SmallDisk
{
public:
    SmallDisk(const QString &where, const QString &size)
        : m_where(where)
    {
        QDir().mkpath(where);
        m_mounted = QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                                                 QStringLiteral("size=") + size, QStringLiteral("tmpfs"), where}) == 0;
    }
    ~SmallDisk()
    {
        if (m_mounted)
            QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), m_where});
    }
    bool mounted() const { return m_mounted; }
    bool remount(const char *mode) const
    {
        return QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-o"), QStringLiteral("remount,") + QLatin1String(mode), m_where}) == 0;
    }

private:
    QString m_where;
    bool m_mounted = false;
};

// Fills the file system of dir to its last block.
void fill(const QString &dir)
{
    QFile f(dir + QStringLiteral("/filler"));
    if (!f.open(QIODevice::WriteOnly))
        return;
    const QByteArray block(4096, 'x');
    while (f.write(block) == block.size() && f.flush()) {
    }
    f.close();
}

// A visit's three writes.
void visit(JournalWriter &writer, int n, const QString &outcome = QStringLiteral("printed"))
{
    const qint64 v = writer.startVisit();
    writer.setPhoto(v, QStringLiteral("/p/%1.png").arg(n));
    writer.endVisit(v, outcome);
}

QString rows(const QString &file)
{
    return scalar(file, QStringLiteral("SELECT group_concat(IFNULL(photo, '-') || ':' || IFNULL(outcome, '-'), ' ') FROM (SELECT * FROM visits ORDER BY id)")).toString();
}
}

class TestJournalTrouble : public QObject
{
    Q_OBJECT

    JournalWriter::Options quick()
    {
        JournalWriter::Options o;
        o.retryMs = 100;
        return o;
    }

private Q_SLOTS:
    // An operator tidies the photo folder away, journal and all, or moves the journal
    // aside: the next write starts a new journal at the path, the visit under way included,
    // and says so.
    void aJournalThatWentIsStartedAgain_data()
    {
        QTest::addColumn<bool>("wholeFolder");
        QTest::newRow("folder deleted") << true;
        QTest::newRow("file moved away") << false;
    }

    void aJournalThatWentIsStartedAgain()
    {
        QFETCH(bool, wholeFolder);
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("photos"));
        const QString file = folder + QStringLiteral("/journal.sqlite");
        ConsoleCapture console;
        JournalWriter writer(quick());
        QSignalSpy opened(&writer, &JournalWriter::opened);
        writer.open(file);
        QVERIFY(opened.wait());
        visit(writer, 1);
        const qint64 underWay = writer.startVisit();
        QTRY_COMPARE(writer.pending(), 0);
        QCOMPARE(rows(file), QStringLiteral("/p/1.png:printed -:-"));

        if (wholeFolder)
            QVERIFY(QDir(folder).removeRecursively());
        else
            QVERIFY(QFile::rename(file, dir.filePath(QStringLiteral("aside.sqlite"))));
        writer.setPhoto(underWay, QStringLiteral("/p/2.png"));
        writer.endVisit(underWay, QStringLiteral("printed"));
        visit(writer, 3, QStringLiteral("left"));
        QTRY_COMPARE(writer.pending(), 0);
        QTRY_VERIFY(writer.isUp()); // told on the writer's thread, after the count
        QVERIFY(QFile::exists(file));
        QCOMPARE(rows(file), QStringLiteral("/p/2.png:printed /p/3.png:left"));
        QCOMPARE(console.lines.filter(QStringLiteral("the file went")).size(), 1);
    }

    // A new journal at the path that takes the first visit under way but fails the second
    // (here a trigger stands for a disk that fills up part-way): none of them is kept, and
    // once it takes writes again each visit has one row, not a leftover and a copy.
    void aNewJournalGetsEachVisitUnderWayOnce()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("journal.sqlite"));
        ConsoleCapture console;
        JournalWriter writer(quick());
        QSignalSpy opened(&writer, &JournalWriter::opened);
        writer.open(file);
        QVERIFY(opened.wait());
        const qint64 first = writer.startVisit();
        const qint64 second = writer.startVisit();
        QTRY_COMPARE(writer.pending(), 0);

        QVERIFY(QFile::rename(file, dir.filePath(QStringLiteral("aside.sqlite"))));
        {
            Journal replacement;
            QVERIFY(replacement.open(file));
        }
        const QString trigger = QStringLiteral("CREATE TRIGGER second_fails BEFORE INSERT ON visits WHEN (SELECT COUNT(*) FROM visits) >= 1 "
                                               "BEGIN SELECT RAISE(FAIL, 'disk full'); END");
        QVERIFY(QProcess::execute(QStringLiteral("sqlite3"), {file, trigger}) == 0);
        writer.setPhoto(first, QStringLiteral("/p/1.png"));
        QTRY_VERIFY(!console.lines.filter(QStringLiteral("disk full")).isEmpty());
        QCOMPARE(scalar(file, QStringLiteral("SELECT COUNT(*) FROM visits")).toInt(), 0);
        QVERIFY(QProcess::execute(QStringLiteral("sqlite3"), {file, QStringLiteral("DROP TRIGGER second_fails")}) == 0);
        writer.endVisit(second, QStringLiteral("left"));
        QTRY_COMPARE(writer.pending(), 0);
        QCOMPARE(rows(file), QStringLiteral("/p/1.png:- -:left"));
    }

    // A full disk: the journal is down from the first write that fails, holds every write
    // in order, and writes them all once there is room, up again only then.
    void aFullDiskLosesNoRow()
    {
        QTemporaryDir dir;
        SmallDisk disk(dir.filePath(QStringLiteral("disk")), QStringLiteral("1m"));
        if (!disk.mounted())
            QSKIP("mounting a tmpfs needs root");
        const QString file = dir.filePath(QStringLiteral("disk/journal.sqlite"));
        ConsoleCapture console;
        JournalWriter writer(quick());
        QSignalSpy up(&writer, &JournalWriter::upChanged);
        QSignalSpy opened(&writer, &JournalWriter::opened);
        writer.open(file);
        QVERIFY(opened.wait());
        QTRY_VERIFY(writer.isUp()); // told on the writer's thread, after the count
        fill(dir.filePath(QStringLiteral("disk")));
        for (int n = 1; n <= 10; ++n)
            visit(writer, n);
        QTRY_VERIFY(!writer.isUp());
        QTest::qWait(500);
        QVERIFY(!writer.isUp()); // no write counts as done while they fail
        QVERIFY(writer.pending() > 0);
        QVERIFY(QFile::remove(dir.filePath(QStringLiteral("disk/filler"))));
        QTRY_VERIFY2_WITH_TIMEOUT(writer.pending() == 0, qPrintable(console.lines.join(QLatin1Char('\n'))), 10000);
        QTRY_VERIFY(writer.isUp()); // told on the writer's thread, after the count
        QCOMPARE(scalar(file, QStringLiteral("SELECT COUNT(*) FROM visits WHERE outcome = 'printed'")).toInt(), 10);
        QCOMPARE(scalar(file, QStringLiteral("SELECT group_concat(photo, ' ') FROM (SELECT photo FROM visits ORDER BY id LIMIT 3)")).toString(),
                 QStringLiteral("/p/1.png /p/2.png /p/3.png"));
        // Up, down once, up once: not once per visit.
        QCOMPARE(up.size(), 3);
        const QStringList said = console.lines.filter(QStringLiteral("journal "));
        QCOMPARE(said.size(), 2);
        QVERIFY2(said[0].contains(QLatin1String("full")), qPrintable(said[0]));
        QVERIFY(said[1].endsWith(QLatin1String("writing again")));
    }

    // A journal on a read-only file system when the kiosk starts: it opens, but would take
    // no write. Said at once; the writes are held and written when it can take them.
    void aReadOnlyJournalHoldsItsWrites()
    {
        QTemporaryDir dir;
        SmallDisk disk(dir.filePath(QStringLiteral("disk")), QStringLiteral("4m"));
        if (!disk.mounted())
            QSKIP("mounting a tmpfs needs root");
        const QString file = dir.filePath(QStringLiteral("disk/journal.sqlite"));
        {
            // A journal from an earlier run, there before the disk turns read-only.
            JournalWriter earlier;
            QSignalSpy opened(&earlier, &JournalWriter::opened);
            earlier.open(file);
            QVERIFY(opened.wait());
            visit(earlier, 0);
            QTRY_COMPARE(earlier.pending(), 0);
        }
        ConsoleCapture console;
        JournalWriter writer(quick());
        QSignalSpy opened(&writer, &JournalWriter::opened);
        QVERIFY(disk.remount("ro"));
        writer.open(file);
        QVERIFY(opened.wait());
        QCOMPARE(opened.first().at(0).toBool(), false);
        visit(writer, 1);
        visit(writer, 2);
        QTRY_VERIFY(!writer.isUp());
        QTest::qWait(500);
        QCOMPARE(writer.pending(), 6);
        QCOMPARE(console.lines.filter(QStringLiteral("writes wait for it")).size(), 1);
        QVERIFY(disk.remount("rw"));
        QTRY_COMPARE_WITH_TIMEOUT(writer.pending(), 0, 10000);
        QTRY_VERIFY(writer.isUp()); // told on the writer's thread, after the count
        QCOMPARE(rows(file), QStringLiteral("/p/0.png:printed /p/1.png:printed /p/2.png:printed"));
    }

    // Another program's lock at start, and another later: each is timed from its own
    // start. Two short locks never add up to a journal reported down.
    void eachLockIsTimedOnItsOwn()
    {
        const QString sqlite3 = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
        QVERIFY2(!sqlite3.isEmpty(), "sqlite3 comes with tools/install-deps.sh");
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("journal.sqlite"));
        {
            JournalWriter first;
            QSignalSpy opened(&first, &JournalWriter::opened);
            first.open(file);
            QVERIFY(opened.wait());
        }
        auto holdLock = [&](int ms) {
            auto *holder = new QProcess(this);
            holder->start(sqlite3, {file});
            holder->waitForStarted();
            holder->write("BEGIN IMMEDIATE;\nSELECT 'locked';\n");
            holder->waitForReadyRead(5000);
            QTimer::singleShot(ms, holder, [holder] { holder->closeWriteChannel(); });
            return holder;
        };
        ConsoleCapture console;
        JournalWriter::Options options;
        options.downAfterMs = 2500;
        options.retryMs = 200;
        JournalWriter writer(options);
        QSignalSpy up(&writer, &JournalWriter::upChanged);
        QProcess *atStart = holdLock(1500);
        QSignalSpy opened(&writer, &JournalWriter::opened);
        writer.open(file);
        QVERIFY(opened.wait(10000));
        QTRY_COMPARE(atStart->state(), QProcess::NotRunning);
        QTRY_VERIFY(writer.isUp());
        QTest::qWait(1500);
        QProcess *later = holdLock(1500);
        visit(writer, 1);
        QTRY_COMPARE_WITH_TIMEOUT(writer.pending(), 0, 10000);
        QTRY_COMPARE(later->state(), QProcess::NotRunning);
        QCOMPARE(up.size(), 1); // up once, never down
        QVERIFY2(console.lines.filter(QStringLiteral("locked")).isEmpty(), qPrintable(console.lines.join(QLatin1Char('\n'))));
    }
};

QTEST_GUILESS_MAIN(TestJournalTrouble)
#include "test_journal_trouble.moc"

// The package's request to restart into a newer version: seen once with its version, and a
// request left from before the start is not taken for a new one.
#include "platform/upgrade_watch.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

class TestUpgradeWatch : public QObject
{
    Q_OBJECT

    static void write(const QString &path, const QByteArray &text)
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text);
    }

private Q_SLOTS:
    void requestSeenOnceWithItsVersion()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("restart-wanted"));
        write(file, "0.9\n"); // left by an upgrade before this start
        UpgradeWatch watch(file, 20);
        QVERIFY(!QFile::exists(file));
        QSignalSpy requested(&watch, &UpgradeWatch::requested);
        QTest::qWait(100);
        QCOMPARE(requested.count(), 0);
        QVERIFY(!watch.pending());

        write(file, "1.0.1\n");
        QVERIFY(requested.wait(2000));
        QCOMPARE(requested.at(0).at(0).toString(), QStringLiteral("1.0.1"));
        QVERIFY(watch.pending());
        QTest::qWait(100);
        QCOMPARE(requested.count(), 1);
    }

    void noFileWatchesNothing()
    {
        UpgradeWatch watch(QString(), 20);
        QSignalSpy requested(&watch, &UpgradeWatch::requested);
        QTest::qWait(100);
        QCOMPARE(requested.count(), 0);
    }
};

QTEST_GUILESS_MAIN(TestUpgradeWatch)
#include "test_upgrade_watch.moc"

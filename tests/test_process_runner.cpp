// A helper the kiosk starts (capture, print) sees standard input, output and error and
// nothing else: not the kiosk's sockets, files or pipes, whatever their flags.
#include "platform/process_runner.h"

#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

class TestProcessRunner : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void helpersInheritOnlyStandardDescriptors()
    {
        // What a kiosk holds: a socket pair and a file opened without close-on-exec.
        int pair[2] = {-1, -1};
        QVERIFY(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair) == 0);
        QTemporaryDir dir;
        const int file = ::open(QFile::encodeName(dir.filePath(QStringLiteral("held"))).constData(), O_WRONLY | O_CREAT, 0600);
        QVERIFY(file >= 0);

        bool done = false;
        ProcessExit exit;
        const QString out = dir.filePath(QStringLiteral("fds"));
        ProcessRunner::run(QStringLiteral(FD_LISTER), {out}, [&](const ProcessExit &e) {
            exit = e;
            done = true;
        });
        QTRY_VERIFY(done);
        QCOMPARE(exit.exitCode, 0);
        QFile f(out);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("0 1 2\n"));
        // The kiosk's own stay open.
        QVERIFY(::fcntl(pair[0], F_GETFD) >= 0 && ::fcntl(file, F_GETFD) >= 0);
        ::close(pair[0]);
        ::close(pair[1]);
        ::close(file);
    }

    // A program that does not exist is still reported as not started.
    void aMissingProgramIsStillReported()
    {
        bool done = false;
        ProcessExit exit;
        ProcessRunner::run(QStringLiteral("/nonexistent/helper"), {}, [&](const ProcessExit &e) {
            exit = e;
            done = true;
        });
        QTRY_VERIFY(done);
        QVERIFY(!exit.started);
    }
};

QTEST_GUILESS_MAIN(TestProcessRunner)
#include "test_process_runner.moc"

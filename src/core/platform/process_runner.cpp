#include "process_runner.h"

#include <QProcess>
#include <QTimer>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {
// Runs in the child between fork and exec: everything above standard input, output and
// error closes at exec. The kiosk holds the journal, sockets, the browser's shared memory
// and its stop-signal pipe; a helper must reach none of them. Close-on-exec rather than
// close, so QProcess's own pipe still reports a failed exec.
void keepOnlyStandardDescriptors()
{
#if defined(SYS_close_range)
    constexpr unsigned int closeRangeCloexec = 1U << 2; // CLOSE_RANGE_CLOEXEC, Linux 5.11
    if (::syscall(SYS_close_range, 3U, ~0U, closeRangeCloexec) == 0)
        return;
#endif
    long last = ::sysconf(_SC_OPEN_MAX);
    if (last < 0 || last > 65536)
        last = 65536;
    for (int fd = 3; fd < last; ++fd) {
        const int flags = ::fcntl(fd, F_GETFD);
        if (flags >= 0 && !(flags & FD_CLOEXEC))
            ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
    }
}
}
#endif

void ProcessRunner::run(const QString &program, const QStringList &arguments, Done done, int timeoutMs)
{
    auto *process = new QProcess;
    process->setProgram(program);
    process->setArguments(arguments);
    process->setProcessChannelMode(QProcess::SeparateChannels);
#ifdef Q_OS_UNIX
    process->setChildProcessModifier(keepOnlyStandardDescriptors);
#endif
    auto timedOut = std::make_shared<bool>(false);
    auto finish = [process, timedOut, done = std::move(done)](bool started) {
        ProcessExit exit;
        exit.started = started;
        exit.timedOut = *timedOut;
        if (started) {
            exit.exitCode = process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1;
            exit.standardError = QString::fromLocal8Bit(process->readAllStandardError());
            if (process->exitStatus() != QProcess::NormalExit)
                exit.errorString = process->errorString();
        } else {
            exit.errorString = process->errorString();
        }
        process->deleteLater();
        done(exit);
    };
    QObject::connect(process, &QProcess::finished, process, [finish] { finish(true); });
    QObject::connect(process, &QProcess::errorOccurred, process, [finish](QProcess::ProcessError error) {
        // A crash or a read error is followed by finished(); only a failed start is not.
        if (error == QProcess::FailedToStart)
            finish(false);
    });
    if (timeoutMs > 0) {
        auto *limit = new QTimer(process);
        limit->setSingleShot(true);
        QObject::connect(limit, &QTimer::timeout, process, [process, timedOut] {
            if (process->state() == QProcess::NotRunning)
                return;
            *timedOut = true;
            process->kill(); // finished() follows and reports the run
        });
        QObject::connect(process, &QProcess::started, limit, [limit, timeoutMs] { limit->start(timeoutMs); });
    }
    process->start();
}

QString ProcessRunner::trimmedError(const ProcessExit &exit)
{
    QString text = exit.standardError;
    while (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r')))
        text.chop(1);
    return text;
}

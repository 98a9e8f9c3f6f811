#include "process_runner.h"

#include <QProcess>
#include <QTimer>

void ProcessRunner::run(const QString &program, const QStringList &arguments, Done done, int timeoutMs)
{
    auto *process = new QProcess;
    process->setProgram(program);
    process->setArguments(arguments);
    process->setProcessChannelMode(QProcess::SeparateChannels);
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

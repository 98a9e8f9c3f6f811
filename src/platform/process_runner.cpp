/*
 * Starts a heap-allocated QProcess with separate output channels and reports the outcome once
 * through the done callback, from either the finished signal or a failed start. The process object
 * deletes itself after reporting, so nothing needs to keep it alive.
 */
#include "process_runner.h"

#include <QProcess>

void ProcessRunner::run(const QString &program, const QStringList &arguments, Done done)
{
    auto *process = new QProcess;
    process->setProgram(program);
    process->setArguments(arguments);
    process->setProcessChannelMode(QProcess::SeparateChannels);
    // The lambda is copied into both connections. Only one of them calls it for a given run,
    // because errorOccurred is acted on only for FailedToStart, and then finished is not emitted.
    auto finish = [process, done = std::move(done)](bool started) {
        ProcessExit exit;
        exit.started = started;
        if (started) {
            // After a crash Qt's exit code means nothing, so -1 is reported and errorString
            // carries the reason.
            exit.exitCode = process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1;
            exit.standardError = QString::fromLocal8Bit(process->readAllStandardError());
            if (process->exitStatus() != QProcess::NormalExit)
                exit.errorString = process->errorString();
        } else {
            exit.errorString = process->errorString();
        }
        // deleteLater, not delete: this runs inside one of the process's own signals, and
        // destroying the sender there would pull the object out from under the emission.
        process->deleteLater();
        done(exit);
    };
    // The process is the context object, so both connections go away with it.
    QObject::connect(process, &QProcess::finished, process, [finish] { finish(true); });
    QObject::connect(process, &QProcess::errorOccurred, process, [finish](QProcess::ProcessError error) {
        // A crash or a read error is followed by finished(); only a failed start is not.
        if (error == QProcess::FailedToStart)
            finish(false);
    });
    process->start();
}

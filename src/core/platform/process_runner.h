#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

struct ProcessExit {
    bool started = false;
    int exitCode = -1;
    QString standardError;
    // Why the program could not be started or crashed; empty otherwise.
    QString errorString;
    // It was still running at its time limit and has been killed.
    bool timedOut = false;
};

// Runs a program with an argument list, never through a shell, without blocking the UI
// thread. The run outlives whoever started it: done is called when the program has ended,
// whether or not the starter is still there. With a time limit (ms > 0) a program still
// running at the limit is killed, so a hung helper never holds the kiosk.
namespace ProcessRunner {
using Done = std::function<void(const ProcessExit &)>;
void run(const QString &program, const QStringList &arguments, Done done, int timeoutMs = 0);
// The standard error as one console-friendly text: trailing line ends dropped.
QString trimmedError(const ProcessExit &exit);
}

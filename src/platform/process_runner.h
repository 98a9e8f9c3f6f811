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
};

// Runs a program with an argument list, never through a shell, without blocking the UI
// thread. The run outlives whoever started it: done is called when the program has ended,
// whether or not the starter is still there.
namespace ProcessRunner {
using Done = std::function<void(const ProcessExit &)>;
void run(const QString &program, const QStringList &arguments, Done done);
}

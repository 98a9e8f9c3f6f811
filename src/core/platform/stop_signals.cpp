/*
 * Turns SIGTERM and SIGINT into a Qt signal through a socket pair. The handler writes the signal
 * number as one byte into one end. A QSocketNotifier on the other end reads that byte on the event
 * loop and emits stopRequested. The ends are file-scope so the handler can reach them without an
 * object, which also means only one instance can use them at a time.
 */
#include "stop_signals.h"

#include "console.h"

#include <QSocketNotifier>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {
int pipeEnds[2] = {-1, -1};

// Only async-signal-safe calls here: the number goes down the pipe to the event loop.
void onSignal(int number)
{
    // The number is cut to one byte; SIGTERM (15) and SIGINT (2) fit.
    const unsigned char byte = static_cast<unsigned char>(number);
    [[maybe_unused]] const ssize_t n = ::write(pipeEnds[0], &byte, 1);
}
}

StopSignals::StopSignals(QObject *parent)
    : QObject(parent)
{
    // If the pair cannot be created, no handlers are installed, so the signals keep their default
    // actions.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pipeEnds) != 0) {
        Console::line(QStringLiteral("cannot watch for stop signals: a stop ends visits as interrupted at the next start"));
        return;
    }
    m_notifier = new QSocketNotifier(pipeEnds[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        unsigned char byte = 0;
        if (::read(pipeEnds[1], &byte, 1) == 1)
            Q_EMIT stopRequested(byte);
    });
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART makes system calls interrupted by the signal resume instead of failing with
    // EINTR.
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

StopSignals::~StopSignals()
{
    // Nothing was set up when socketpair failed. Handlers are reset to their defaults before the
    // ends close, so a late signal never writes to a closed descriptor.
    if (pipeEnds[0] < 0)
        return;
    signal(SIGTERM, SIG_DFL);
    signal(SIGINT, SIG_DFL);
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    pipeEnds[0] = pipeEnds[1] = -1;
}
#else
StopSignals::StopSignals(QObject *parent)
    : QObject(parent)
{
}

StopSignals::~StopSignals() = default;
#endif

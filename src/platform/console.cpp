/*
 * Writes each line to an installed sink or, when none is set, as UTF-8 to standard output followed
 * by a newline and a flush; setSink swaps in a new sink and hands back the old one.
 */
#include "console.h"

#include <cstdio>

namespace {
Console::Sink &currentSink()
{
    static Console::Sink sink;
    return sink;
}
}

void Console::line(const QString &text)
{
    // A set sink takes the whole line and nothing reaches standard output.
    if (auto &sink = currentSink()) {
        sink(text);
        return;
    }
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fputc('\n', stdout);
    // Flushing after every line makes it visible at once even when standard output is a buffered
    // pipe.
    std::fflush(stdout);
}

Console::Sink Console::setSink(Sink sink)
{
    // The previous sink goes back to the caller, who can pass it to setSink again to restore it.
    Sink previous = std::move(currentSink());
    currentSink() = std::move(sink);
    return previous;
}

#pragma once

#include <QString>
#include <functional>

// Diagnostics are plain lines on standard output, without levels or time stamps: an
// operator reads them in the kiosk's log. Tests install a sink to read them back.
namespace Console {
void line(const QString &text);

// The text with its control characters written out (\r, \n, \xNN), for quoting outside
// input in a line without letting it start lines of its own.
QString visible(const QString &text);

using Sink = std::function<void(const QString &)>;
// Replaces the sink; an empty function restores standard output. Returns the previous one.
Sink setSink(Sink sink);
}

#pragma once

#include <QSet>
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

// Writes each distinct line once: for what outside input may repeat in a loop, which is
// still counted elsewhere each time but must not flood the log.
class Once
{
public:
    void line(const QString &text);

private:
    QSet<QString> m_told;
};
}

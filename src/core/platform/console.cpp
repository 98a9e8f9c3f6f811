#include "console.h"

#include <cstdio>
#include <mutex>

namespace {
// One lock for every thread's lines: the UI thread and the journal's both write, and an
// operator's grep (or a test) must see each line whole.
std::mutex &lineLock()
{
    static std::mutex lock;
    return lock;
}

Console::Sink &currentSink()
{
    static Console::Sink sink;
    return sink;
}
}

void Console::line(const QString &text)
{
    QByteArray bytes = text.toUtf8();
    bytes += '\n';
    const std::lock_guard<std::mutex> hold(lineLock());
    if (auto &sink = currentSink()) {
        sink(text);
        return;
    }
    // Text and line end in one write, so no other writer's bytes can come between them.
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

QString Console::visible(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == QLatin1Char('\r'))
            out += QLatin1String("\\r");
        else if (c == QLatin1Char('\n'))
            out += QLatin1String("\\n");
        else if (c == QLatin1Char('\t'))
            out += QLatin1String("\\t");
        else if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

Console::Sink Console::setSink(Sink sink)
{
    const std::lock_guard<std::mutex> hold(lineLock());
    Sink previous = std::move(currentSink());
    currentSink() = std::move(sink);
    return previous;
}

void Console::Once::line(const QString &text)
{
    if (!m_told.contains(text)) {
        m_told.insert(text);
        Console::line(text);
    }
}

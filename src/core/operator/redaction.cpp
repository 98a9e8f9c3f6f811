#include "redaction.h"

#include <QRegularExpression>

namespace {
// Where a path's text ends: a quote or angle bracket, a control character, ": ", "; " or
// " (" (how the kiosk's own lines go on after a path), an address already taken out, or
// the end of the line.
const QString pathEnd = QStringLiteral(R"((?=["'<>|`\x00-\x1f]|[:;] | \(| \[address\]|$))");
}

QString redacted(const QString &line)
{
    // file:// first: its path may hold spaces like any other.
    static const QRegularExpression fileAddress(QStringLiteral(R"(\bfile:[\\/]*.*?)") + pathEnd,
                                                QRegularExpression::CaseInsensitiveOption);
    // Other addresses hold no spaces.
    static const QRegularExpression address(QStringLiteral(R"(\b[A-Za-z][A-Za-z0-9+.-]*://[^\s"'<>]+)"));
    // C:\ or C:/; \\server\share or //server/share; ~/; or rooted with two segments at
    // least (/home/k/x.png, \mirror\x.png), not inside a word, a tag's "</" or a fraction.
    static const QRegularExpression path(
        QStringLiteral(R"((?:\b[A-Za-z]:[\\/]|(?<![\w:/\\<])[\\/]{2}[^\\/\s]+[\\/]|(?<![\w/])~[\\/]|(?<![\w<.:/\\])[\\/][^\s\\/"'<>|]+[\\/]).*?)")
            + pathEnd,
        QRegularExpression::UseUnicodePropertiesOption);
    QString out = line;
    out.replace(fileAddress, QStringLiteral("[file]"));
    out.replace(address, QStringLiteral("[address]"));
    out.replace(path, QStringLiteral("[file]"));
    return out;
}

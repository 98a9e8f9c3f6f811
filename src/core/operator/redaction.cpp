#include "redaction.h"

#include "operator/kiosk_snapshot.h"

#include <QRegularExpression>

namespace {
// Where a path's text ends: a quote or angle bracket, a control character, ": ", "; " or
// " (" (how the kiosk's own lines go on after a path), a closing bracket that ends a word,
// an address already taken out, or the end of the line.
const QString pathEnd = QStringLiteral(R"((?=["'<>|`\x00-\x1f]|[:;] | \(|[)\]](?=[\s.,;:!?]|$)| \[address\]|$))");
}

QString redacted(const QString &line)
{
    // file:// first: its path may hold spaces like any other.
    static const QRegularExpression fileAddress(QStringLiteral(R"(\bfile:[\\/]*.*?)") + pathEnd,
                                                QRegularExpression::CaseInsensitiveOption);
    // Other addresses hold no spaces; a host name or IPv4 address followed by a path is one
    // without its scheme.
    static const QRegularExpression address(QStringLiteral(R"(\b[A-Za-z][A-Za-z0-9+.-]*://[^\s"'<>]+)"));
    static const QRegularExpression bareAddress(
        QStringLiteral(R"((?<![\w.@/\\-])(?:(?:[A-Za-z0-9-]+\.)+[A-Za-z]{2,}|\d{1,3}(?:\.\d{1,3}){3})(?::\d+)?/[^\s"'<>]*?(?=[:;,.)]?(?:[\s"'<>]|$)))"));
    // C:\ or C:/; \\server\share or //server/share; ~/; or rooted with two segments at
    // least (/home/k/x.png, \mirror\x.png, also right after a colon), not inside a word, a
    // tag's "</" or a fraction.
    static const QRegularExpression path(
        QStringLiteral(R"((?:\b[A-Za-z]:[\\/]|(?<![\w:/\\<])[\\/]{2}[^\\/\s]+[\\/]|(?<![\w/])~[\\/]|(?<![\w<./\\])[\\/][^\s\\/"'<>|]+[\\/]).*?)")
            + pathEnd,
        QRegularExpression::UseUnicodePropertiesOption);
    // A relative path: folders, then a file name with an extension (photos/x.png), so that
    // a settings key (status/listen) or "and/or" stays.
    static const QRegularExpression relativePath(
        QStringLiteral(R"((?<![\w/\\.\[-])(?:[^\s/\\"'<>|:\[\]()]+[\\/])+[^\s/\\"'<>|:\[\]()]*\.[A-Za-z][A-Za-z0-9]{0,4}\b)"),
        QRegularExpression::UseUnicodePropertiesOption);
    QString out = line;
    out.replace(fileAddress, QStringLiteral("[file]"));
    out.replace(address, QStringLiteral("[address]"));
    out.replace(bareAddress, QStringLiteral("[address]"));
    out.replace(path, QStringLiteral("[file]"));
    out.replace(relativePath, QStringLiteral("[file]"));
    return out;
}

KioskSnapshot servable(KioskSnapshot s)
{
    if (s.lastError)
        s.lastError->second = redacted(s.lastError->second);
    s.printer.error = redacted(s.printer.error);
    if (s.journal) {
        for (auto &failure : s.journal->lastFailures)
            failure.detail = redacted(failure.detail);
    }
    return s;
}

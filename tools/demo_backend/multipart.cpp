/*
 * Splits a multipart body into parts by finding each boundary delimiter in turn. Each part's
 * header block ends at the first blank line and its bytes after that are the data. The name and
 * filename come from quoted header attributes.
 */
#include "multipart.h"

#include <QRegularExpression>
#include <QString>

namespace demo {

QList<Part> readMultipart(const QByteArray &contentType, const QByteArray &body)
{
    QByteArray boundary = contentType.mid(contentType.indexOf("boundary=") + 9).trimmed();
    if (boundary.startsWith('"'))
        boundary = boundary.mid(1, boundary.size() - 2);
    const QByteArray delimiter = "--" + boundary;
    QList<Part> parts;
    qsizetype pos = body.indexOf(delimiter);
    static const QRegularExpression nameRe(QStringLiteral("name=\"([^\"]*)\"")), fileRe(QStringLiteral("filename=\"([^\"]*)\""));
    while (pos >= 0 && !boundary.isEmpty()) {
        pos += delimiter.size();
        // A delimiter followed by "--" closes the body, so no part follows it.
        if (body.mid(pos, 2) == "--")
            break;
        pos += 2;
        const qsizetype next = body.indexOf("\r\n" + delimiter, pos);
        if (next < 0)
            break;
        const QByteArray raw = body.mid(pos, next - pos);
        const qsizetype split = raw.indexOf("\r\n\r\n");
        const QString head = QString::fromUtf8(raw.left(split));
        Part part;
        part.name = nameRe.match(head).captured(1).toUtf8();
        part.fileName = fileRe.match(head).captured(1).toUtf8();
        part.data = raw.mid(split + 4);
        parts << part;
        // Steps back onto the CRLF before the next delimiter's dashes, so the next pass starts
        // exactly at that delimiter.
        pos = next + 2;
    }
    return parts;
}

} // namespace demo

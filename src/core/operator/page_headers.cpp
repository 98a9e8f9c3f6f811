/*
 * Returns one list of headers, built once on first call and shared by every caller until the
 * program ends.
 */
#include "operator/page_headers.h"

const QList<std::pair<QByteArray, QByteArray>> &pageHeaders()
{
    static const QList<std::pair<QByteArray, QByteArray>> list{
        {"Content-Security-Policy", "default-src 'none'; style-src 'unsafe-inline'; img-src data:"},
        {"X-Content-Type-Options", "nosniff"},
        {"Referrer-Policy", "no-referrer"},
        {"Cache-Control", "no-store"},
    };
    return list;
}

#pragma once

#include <QDateTime>
#include <QString>

// ISO 8601 local time with milliseconds and its offset, as the journal's rows and the
// status JSON give times: 2026-12-16T10:04:05.123+01:00.
QString isoLocalTime(const QDateTime &at);

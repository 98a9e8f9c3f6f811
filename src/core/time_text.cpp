/*
 * Formats a time as ISO 8601 text with milliseconds and its UTC offset.
 */
#include "time_text.h"

QString isoLocalTime(const QDateTime &at)
{
    return at.toOffsetFromUtc(at.offsetFromUtc()).toString(Qt::ISODateWithMs);
}

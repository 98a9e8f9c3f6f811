/*
 * Builds photo stamps from local time: milliseconds come from QDateTime, and microseconds come
 * from the system clock.
 */
#include "photo_name.h"

#include <chrono>

QString photoStamp(const QDateTime &localTimeMs, int microsecondsOfMillisecond)
{
    QString stamp = localTimeMs.toString(QStringLiteral("yyyyMMddTHHmmsszzz"));
    // A zero sub-millisecond part adds nothing; 45 adds "045", giving the 20-digit form.
    if (microsecondsOfMillisecond != 0)
        stamp += QStringLiteral("%1").arg(microsecondsOfMillisecond, 3, 10, QLatin1Char('0'));
    return stamp;
}

QString photoStampNow()
{
    // QDateTime stops at milliseconds; the clock gives the microseconds.
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
                            std::chrono::system_clock::now().time_since_epoch()).count();
    return photoStamp(QDateTime::fromMSecsSinceEpoch(micros / 1000), int(micros % 1000));
}

#pragma once

#include <QDateTime>
#include <QString>

// The name a photo gets as the capture takes it: its stamp, then ".png".
// The photo's stamp: 20240501T134512345 or, with a sub-millisecond part, 20240501T134512345678.
QString photoStamp(const QDateTime &localTimeMs, int microsecondsOfMillisecond);
// The stamp of the current local time, to the microsecond.
QString photoStampNow();

#pragma once

#include <QByteArray>
#include <QList>
#include <utility>

// The headers the operator's page goes with: nothing from outside may load, run or be
// sniffed, nothing is kept, nothing is told where a link leads.
const QList<std::pair<QByteArray, QByteArray>> &pageHeaders();

#pragma once

#include <QByteArray>

struct KioskSnapshot;

// Prometheus text exposition (format 0.0.4): HELP and TYPE for each family, every label
// value of the fixed sets present from the start, no sample for what is not known.
QByteArray metricsText(const KioskSnapshot &snapshot);

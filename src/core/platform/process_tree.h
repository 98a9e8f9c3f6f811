#pragma once

#include <QtGlobal>
#include <optional>

namespace ProcessTree {
// Resident memory of this process and every process it started (the browser's helpers);
// nullopt where the system does not tell. Reads /proc: call it off the UI thread.
std::optional<qint64> residentBytes();
}

#!/usr/bin/env bash
# The chaos soak, long form: `bash tools/soak.sh [VISITS] [SEED]` builds the kiosk and runs
# VISITS visits (200 by default) with faults drawn from SEED on a virtual screen; see
# tests/chaos_soak.sh. CI runs the short form (8 visits, seed 1) through CTest.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$here/build}
"$here/tools/install-deps.sh"
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" --target mirror-kiosk mirror-capture mirror-demo-backend
"$here/tools/cups-queue.sh" korvi
KIOSK_BIN="$build/src" KIOSK_SOURCE="$here" exec "$here/tests/chaos_soak.sh" "${1:-200}" "${2:-1}"

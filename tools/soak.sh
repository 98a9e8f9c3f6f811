#!/usr/bin/env bash
# Runs many visits end to end on a virtual screen and prints the kiosk's memory after each,
# to see that a kiosk running for days does not grow: `bash tools/soak.sh [VISITS]`.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$here/build}
"$here/tools/install-deps.sh"
cmake -S "$here" -B "$build" >/dev/null
cmake --build "$build" -j"$(nproc)" --target mirror-kiosk mirror-capture mirror-demo-backend
"$here/tools/cups-queue.sh" korvi
SOAK_VISITS=${1:-20} KIOSK_BIN="$build/src" KIOSK_SOURCE="$here" "$here/tests/e2e_visit.sh"

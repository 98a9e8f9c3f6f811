#!/usr/bin/env bash
# Builds the kiosk and runs every test: installs what is missing, starts the display and
# the print system the tests need, runs CTest on the normal build, packages that build and
# shows the packages on a clean Debian 12 root booted with systemd, runs the unit and screen
# tests again on a build with the address and undefined-behaviour sanitizers, and each
# fuzz target for 30 s, and stops what it started. Extra arguments go to the first CTest.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$here/build-test}
"$here/tools/install-deps.sh"
# The normal build is made as the Debian 12 packages are (Debian's hardening flags, the
# system's places), so that the packages tested below are the build tested here.
(source "$here/tools/build-flags.sh" && cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_INSTALL_PREFIX=/usr -UMIRROR_VERSION)
cmake --build "$build" -j"$(nproc)"
sanitized=${SANITIZED_BUILD_DIR:-$here/build-test-asan}
cmake -S "$here" -B "$sanitized" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMIRROR_SANITIZE=address,undefined
cmake --build "$sanitized" -j"$(nproc)"

pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; }
trap cleanup EXIT

# A 1080 x 1920 portrait screen, as on the kiosk, for the tests that need a real window.
display=:$(( 90 + RANDOM % 100 ))
Xvfb "$display" -screen 0 1080x1920x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 50); do xdpyinfo -display "$display" >/dev/null 2>&1 && break; sleep 0.1; done
export DISPLAY=$display
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
chmod 700 "$XDG_RUNTIME_DIR"

"$here/tools/cups-queue.sh" korvi

status=0
ctest --test-dir "$build" --output-on-failure "$@" || status=1

echo "== the packages on a clean Debian 12 root, under systemd"
PACKAGE_BUILD_DIR=$build bash "$here/tools/package-test.sh" bookworm || status=1

# The scripted visits (end-to-end, chaos soak) drive the same code through the program and
# stay on the normal build, which keeps CI short.
echo "== unit and screen tests under address,undefined sanitizers"
(source "$here/tools/sanitizers/env.sh" && ctest --test-dir "$sanitized" --output-on-failure -R '^(test_|cups_queue)') || status=1

echo "== fuzz targets, 30 s each"
FUZZ_BUILD_DIR=${FUZZ_BUILD_DIR:-$here/build-test-fuzz} "$here/tools/fuzz.sh" 30 || status=1
exit $status

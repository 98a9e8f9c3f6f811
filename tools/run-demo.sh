#!/usr/bin/env bash
# Runs the kiosk with its demo back-end on this machine: installs what is missing, builds,
# starts the demo back-end, makes sure the CUPS queue exists, writes a demo settings file
# and starts the kiosk on the current display. Ctrl-C stops everything it started.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$here/build}
port=${DEMO_PORT:-8780}
printer=${DEMO_PRINTER:-korvi}
sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo

"$here/tools/install-deps.sh"
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" --target mirror-kiosk mirror-capture mirror-demo-backend

pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; }
trap cleanup EXIT INT TERM

if [ -z "${DISPLAY:-}" ]; then
  if [ "${KIOSK_XVFB:-}" = 1 ]; then
    export DISPLAY=:77
    Xvfb "$DISPLAY" -screen 0 1080x1920x24 -nolisten tcp >/dev/null 2>&1 &
    pids+=($!)
    sleep 1
    echo "kiosk on the virtual display $DISPLAY (1080 x 1920); look with: DISPLAY=$DISPLAY import -window root shot.png"
  else
    echo "No display: run this on the kiosk's desktop, or on a virtual screen with"
    echo "  KIOSK_XVFB=1 bash tools/run-demo.sh"
    exit 1
  fi
fi

$sudo "$here/tools/cups-queue.sh" "$printer"

data=${XDG_DATA_HOME:-$HOME/.local/share}/mirror-kiosk-demo
mkdir -p "$data"
"$build/src/mirror-demo-backend" --port "$port" --data "$data" --assets "$build/src/assets" &
pids+=($!)
for _ in $(seq 50); do (exec 3<>/dev/tcp/127.0.0.1/"$port") 2>/dev/null && break; sleep 0.1; done

config=${XDG_CONFIG_HOME:-$HOME/.config}/mirror-kiosk/demo.ini
mkdir -p "$(dirname "$config")"
cat > "$config" <<INI
[backend]
base_url=http://127.0.0.1:$port/api/
[kiosk]
photo_dir=$HOME/mirror/
default_link=http://127.0.0.1:$port/tryon/?outfit=1
[print]
printer=$printer
INI
echo "demo settings in $config; photos and print sheets in $HOME/mirror/; printed PDFs in ~/PDF/"
echo "kiosk status: http://127.0.0.1:9180/status (Prometheus metrics: http://127.0.0.1:9180/metrics); visit journal: $HOME/mirror/journal.sqlite"
"$build/src/mirror-kiosk" --config "$config" &
pids+=($!)
wait "${pids[-1]}"

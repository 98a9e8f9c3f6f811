#!/usr/bin/env bash
# The real kiosk stopped in the middle of a visit: SIGTERM (systemd's stop) and SIGINT end
# the visit as interrupted and the kiosk exits cleanly with its row written; a kill -9 leaves
# the row open, and the next start closes it as interrupted at its own start time. The
# status endpoint counts both.
set -euo pipefail
bin=${KIOSK_BIN:?}
src=${KIOSK_SOURCE:?}
work=$(mktemp -d)
pids=()
cleanup() { for p in "${pids[@]}"; do kill -9 "$p" 2>/dev/null || true; done; }
trap cleanup EXIT
fail() { echo "FAIL: $*"; echo "--- kiosk log"; cat "$work"/kiosk-*.log || true; exit 1; }

display=:$(( 400 + RANDOM % 200 ))
Xvfb "$display" -screen 0 1080x1920x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
export DISPLAY=$display
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

status_port=$(( 20000 + RANDOM % 20000 ))
mkdir -p "$work/photos"
cat > "$work/kiosk.ini" <<INI
[backend]
base_url=http://127.0.0.1:9/api/
[kiosk]
photo_dir=$work/photos/
assets_dir=$src/assets
journal=$work/journal.sqlite
[status]
listen=127.0.0.1:$status_port
INI

run=0
start_kiosk() {
  run=$((run + 1))
  "$bin/mirror-kiosk" --config "$work/kiosk.ini" > "$work/kiosk-$run.log" 2>&1 &
  kiosk=$!
  pids+=($kiosk)
  for _ in $(seq 300); do grep -q -x tovik_order2 "$work/kiosk-$run.log" && break; sleep 0.1; done
  grep -q -x tovik_order2 "$work/kiosk-$run.log" || fail "run $run: no attract screen"
  sleep 2
}
# Attract screen -> gender screen: a visit is in progress.
into_a_visit() { xdotool mousemove 540 960 click 1; sleep 1.5; }
query() { sqlite3 "$work/journal.sqlite" "$1"; }

for signal in TERM INT; do
  start_kiosk
  into_a_visit
  kill -s "$signal" "$kiosk"
  code=0
  for _ in $(seq 100); do kill -0 "$kiosk" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$kiosk" 2>/dev/null && fail "SIG$signal: the kiosk did not end"
  wait "$kiosk" || code=$?
  [ "$code" = 0 ] || fail "SIG$signal: exit code $code"
  grep -q "stopping" "$work/kiosk-$run.log" || fail "SIG$signal: no console line"
  [ "$(query "SELECT outcome FROM visits ORDER BY id DESC LIMIT 1")" = interrupted ] || fail "SIG$signal: the visit is not interrupted"
  [ -n "$(query "SELECT ended_at FROM visits ORDER BY id DESC LIMIT 1")" ] || fail "SIG$signal: no end time"
done

# A kill the kiosk never hears of: the row stays open until the next start.
start_kiosk
into_a_visit
kill -9 "$kiosk"
wait "$kiosk" 2>/dev/null || true
[ -z "$(query "SELECT outcome FROM visits ORDER BY id DESC LIMIT 1")" ] || fail "kill -9: the row was closed by a dead kiosk"
before=$(date +%s)
start_kiosk
grep -q "1 visit(s) left open by the last run closed as interrupted" "$work/kiosk-$run.log" || fail "restart: no console line"
[ "$(query "SELECT COUNT(*) FROM visits WHERE outcome IS NULL")" = 0 ] || fail "restart: a row is still open"
ended=$(query "SELECT ended_at FROM visits ORDER BY id DESC LIMIT 1")
ended_s=$(date -d "$ended" +%s)
[ "$ended_s" -ge "$((before - 1))" ] || fail "restart: closed at $ended, before the restart"
metrics=$(curl -s "http://127.0.0.1:$status_port/metrics")
grep -q -x 'mirror_visits_total{outcome="interrupted"} 3' <<< "$metrics" || fail "metrics: $(grep interrupted <<< "$metrics")"
grep -q -x 'mirror_journal_up 1' <<< "$metrics" || fail "metrics: journal not up"
kill "$kiosk"
echo "PASS: SIGTERM, SIGINT and kill -9 mid-visit are journalled as interrupted"

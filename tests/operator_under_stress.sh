#!/usr/bin/env bash
# The real kiosk, its real demo back-end and CUPS, with the operator's view under stress:
# - the photo folder, journal and all, deleted between visits: the next visit is journalled
#   in a new journal at the same path, the console says so, the counters go on;
# - the capture and print helpers list the descriptors they were started with: 0 1 2;
# - the status endpoint attacked during a visit (a 300 MB body, 2,000 idle connections,
#   200 heads a byte a second): the visit ends printed, the kiosk's memory and descriptors
#   stay where they were, and /metrics answers a well-behaved client within a second.
set -euo pipefail
bin=${KIOSK_BIN:?}
src=${KIOSK_SOURCE:?}
lister=${FD_LISTER:?}
printer=${KIOSK_PRINTER:-korvi}
work=$(mktemp -d)
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; }
trap cleanup EXIT
fail() { echo "FAIL: $*"; echo "--- kiosk log"; tail -60 "$work/kiosk.log" || true; exit 1; }

display=:$(( 600 + RANDOM % 200 ))
Xvfb "$display" -screen 0 1080x1920x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
export DISPLAY=$display
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

port=$(( 20000 + RANDOM % 20000 ))
"$bin/mirror-demo-backend" --port "$port" --listen 127.0.0.1 --data "$work/backend" --assets "$src/assets" \
  --public-url "http://127.0.0.1:$port" > "$work/backend.log" 2>&1 &
pids+=($!)
for _ in $(seq 50); do (exec 3<>/dev/tcp/127.0.0.1/"$port") 2>/dev/null && break; sleep 0.1; done

status_port=$(( port + 1 ))
cp -r "$src/assets" "$work/assets"
for i in 1 2 3 4 5 6; do echo "http://127.0.0.1:$port/tryon/?outfit=$i"; done > "$work/assets/links.txt"
photos=$work/photos
mkdir -p "$photos"
# The journal where it is by default: in the photo folder.
cat > "$work/kiosk.ini" <<INI
[backend]
base_url=http://127.0.0.1:$port/api/
[kiosk]
photo_dir=$photos/
assets_dir=$work/assets
[capture]
program=$lister
arguments=$work/capture-fds, $bin/mirror-capture, savescreenshot, {path}
[print]
printer=$printer
program=$lister
arguments=$work/print-fds, $(command -v lp), -d, {printer}, -o, media=Custom.105x148.5mm, -o, fit-to-page, {file}
[status]
listen=127.0.0.1:$status_port
INI

"$bin/mirror-kiosk" --config "$work/kiosk.ini" > "$work/kiosk.log" 2>&1 &
kiosk=$!
pids+=($kiosk)

source "$src/tests/support/kiosk_log.sh"
visit() { # N: the Nth visit, to its printed end
  tap 540 960; sleep 1.5   # attract -> gender
  tap 288 1060; sleep 1.5  # "MALE"
  tap 189 1016; sleep 7    # first outfit; the veil ends
  tap 540 1200             # the prompt: countdown and capture
  wait_prefix "Screenshot saved to: " "$1" 20
  sleep 1.5
  tap 330 282              # accept
  wait_for tovik_order2 $(( $1 + 1 )) 60
  sleep 1
}
metric() { curl -s -m 2 "http://127.0.0.1:$status_port/metrics" | grep -x -F "$1" >/dev/null; }
rss_kb() { awk '/^VmRSS:/ { print $2 }' "/proc/$kiosk/status"; }
fds() { ls "/proc/$kiosk/fd" | wc -l; }
journal=$photos/journal.sqlite

wait_for tovik_order2 1 30
sleep 2
visit 1
[ "$(sqlite3 "$journal" "SELECT outcome FROM visits ORDER BY id DESC LIMIT 1")" = printed ] || fail "visit 1 not journalled printed"

# 1. The photo folder goes, journal and all.
rm -rf "$photos"
visit 2
grep -q "journal $journal: the file went" "$work/kiosk.log" || fail "no console line for the journal that went"
[ -f "$journal" ] || fail "no journal at $journal after the folder went"
[ "$(sqlite3 "$journal" "SELECT COUNT(*) || ' ' || group_concat(outcome) FROM visits")" = "1 printed" ] || fail "new journal: $(sqlite3 "$journal" "SELECT * FROM visits")"
metric 'mirror_journal_up 1' || fail "journal not up after it was started again"
metric 'mirror_visits_total{outcome="printed"} 2' || fail "the counters went back"

# 2. The helpers' descriptors.
[ -s "$work/capture-fds" ] && [ -s "$work/print-fds" ] || fail "a helper did not run through the lister"
[ "$(sort -u "$work/capture-fds")" = "0 1 2" ] || fail "the capture helper inherited: $(sort -u "$work/capture-fds")"
[ "$(sort -u "$work/print-fds")" = "0 1 2" ] || fail "the print program inherited: $(sort -u "$work/print-fds")"

# 3. The endpoint attacked while a visitor is served.
sleep 3
rss_before=$(rss_kb)
fds_before=$(fds)
python3 "$src/tests/support/endpoint_attack.py" "$status_port" 40 > "$work/attack.log" 2>&1 &
attack=$!
pids+=($attack)
sleep 8
rss_peak=$(rss_kb)
fds_peak=$(fds)
slowest=0
for _ in $(seq 5); do
  t=$(curl -s -o /dev/null -m 5 -w '%{time_total}' "http://127.0.0.1:$status_port/metrics") || fail "/metrics not answered under attack"
  slowest=$(awk -v a="$slowest" -v b="$t" 'BEGIN { print (b > a) ? b : a }')
  f=$(fds); [ "$f" -gt "$fds_peak" ] && fds_peak=$f
  r=$(rss_kb); [ "$r" -gt "$rss_peak" ] && rss_peak=$r
  sleep 1
done
echo "before the attack: ${rss_before} kB resident, $fds_before descriptors; under it: ${rss_peak} kB, $fds_peak; /metrics at worst ${slowest} s"
visit 3
wait "$attack" || true
cat "$work/attack.log"
[ "$(sqlite3 "$journal" "SELECT outcome FROM visits ORDER BY id DESC LIMIT 1")" = printed ] || fail "the visit under attack did not end printed"
[ $(( rss_peak - rss_before )) -le 8192 ] || fail "resident memory grew by $(( rss_peak - rss_before )) kB under attack"
[ "$fds_peak" -le $(( fds_before + 64 )) ] || fail "descriptors went from $fds_before to $fds_peak"
awk -v t="$slowest" 'BEGIN { exit !(t < 1.0) }' || fail "/metrics took $slowest s under attack"
grep -q 'body_sent_bytes=' "$work/attack.log" || fail "the attack did not run"
sent=$(grep -o 'body_sent_bytes=[0-9]*' "$work/attack.log" | cut -d= -f2)
[ "$sent" -lt $(( 300 * 1024 * 1024 )) ] || fail "the whole 300 MB body was taken"
grep -q 'idle_still_open=0 ' "$work/attack.log" || fail "idle connections still held: $(cat "$work/attack.log")"
grep -q 'slow_still_open=0' "$work/attack.log" || fail "slow heads still held: $(cat "$work/attack.log")"
metric 'mirror_visits_total{outcome="printed"} 3' || fail "metrics after the attack"
kill "$kiosk"
echo "PASS: a deleted journal is started again, helpers see 0 1 2, the endpoint holds under attack"

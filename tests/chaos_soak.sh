#!/usr/bin/env bash
# Chaos soak: VISITS visits of the real kiosk in a real window, each with a fault drawn from
# SEED: a back-end that hangs, answers 500, text or the wrong shape, or is gone mid-run; a
# capture program that fails or hangs; a print program that fails or hangs; double taps; a
# visitor who walks away. After every visit it checks that the kiosk is alive, that a fresh
# attract screen came within the bound, that every photo taken is still on disk and that no
# capture or print program is left running, and prints the resident memory of the kiosk
# and its browser processes together.
#   KIOSK_BIN=build/src KIOSK_SOURCE=. tests/chaos_soak.sh [VISITS] [SEED]
# tools/soak.sh builds and runs it; CI runs a short fixed-seed form.
set -uo pipefail
bin=${KIOSK_BIN:?}
src=${KIOSK_SOURCE:?}
visits=${1:-8}
seed=${2:-1}
printer=${KIOSK_PRINTER:-korvi}

# The kiosk's limits for the soak: short enough that a stuck visit shows quickly, with
# room for the real capture helper on a loaded machine.
backend_timeout=4 idle=10 capture_timeout=10 print_timeout=6 watchdog=30 pause_ms=1000
# A fresh attract screen is due within the watchdog plus the failure pause after the last
# tap of a run, or within the idle time (after a capture limit) for a visitor who left.
bound=$(( watchdog + pause_ms / 1000 > idle + capture_timeout ? watchdog + pause_ms / 1000 : idle + capture_timeout ))
bound=$(( bound + 5 ))

work=$(mktemp -d)
log=$work/kiosk.log
pids=()
backend=""
kiosk=""
cleanup() {
  for p in "${pids[@]}" $backend $kiosk; do kill "$p" 2>/dev/null || true; done
  pkill -f "$work/" 2>/dev/null || true
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  echo "--- kiosk log (last 60 lines)"; tail -60 "$log" 2>/dev/null || true
  echo "--- back-end log (last 20 lines)"; tail -20 "$work/backend.log" 2>/dev/null || true
  exit 1
}

# Display and ports come from the process, not the seed: two soaks may run side by side.
pick() { echo $(( $1 + $(od -An -N2 -tu2 /dev/urandom) % $2 )); }
# A display of its own: a number another server holds is given up for the next one.
for _ in $(seq 20); do
  display=:$(pick 400 200)
  [ -e "/tmp/.X11-unix/X${display#:}" ] && continue
  Xvfb "$display" -screen 0 1080x1920x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  for _ in $(seq 50); do DISPLAY=$display xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
  kill -0 "$xvfb" 2>/dev/null && break
done
pids+=($xvfb)
export DISPLAY=$display

port=$(pick 20000 20000)
status_port=$(pick 40000 20000)
start_backend() {
  "$bin/mirror-demo-backend" --port "$port" --listen 127.0.0.1 --data "$work/backend" --assets "$src/assets" \
    --public-url "http://127.0.0.1:$port" >> "$work/backend.log" 2>&1 &
  backend=$!
  for _ in $(seq 50); do (exec 3<>/dev/tcp/127.0.0.1/"$port") 2>/dev/null && return 0; sleep 0.1; done
  fail "the demo back-end did not start"
}
stop_backend() { kill "$backend" 2>/dev/null; wait "$backend" 2>/dev/null; backend=""; }
control() {
  exec 3<>/dev/tcp/127.0.0.1/"$port" || return 0
  printf 'POST /control/fault?mode=%s HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 0\r\nConnection: close\r\n\r\n' "$1" >&3
  timeout 5 cat <&3 >/dev/null || true
  exec 3>&-
}
start_backend

# Helper programs the soak can make fail or hang; "hang" execs sleep, so the process the
# kiosk ends is the one that hangs.
echo ok > "$work/capture.mode"
echo ok > "$work/print.mode"
cat > "$work/capture.sh" <<SH
#!/bin/sh
case "\$(cat '$work/capture.mode')" in
  fail) echo "chaos: no screen to capture" >&2; exit 2;;
  hang) exec sleep 3600;;
esac
exec '$bin/mirror-capture' "\$@"
SH
cat > "$work/print.sh" <<SH
#!/bin/sh
case "\$(cat '$work/print.mode')" in
  fail) echo "chaos: printer jammed" >&2; exit 1;;
  hang) exec sleep 3600;;
esac
exec lp "\$@"
SH
chmod +x "$work/capture.sh" "$work/print.sh"

cp -r "$src/assets" "$work/assets"
for i in 1 2 3 4 5 6; do echo "http://127.0.0.1:$port/tryon/?outfit=$i"; done > "$work/assets/links.txt"
mkdir -p "$work/photos"
cat > "$work/kiosk.ini" <<INI
[backend]
base_url=http://127.0.0.1:$port/api/
timeout_seconds=$backend_timeout
[kiosk]
photo_dir=$work/photos/
assets_dir=$work/assets
default_link=http://127.0.0.1:$port/tryon/?outfit=1
idle_seconds=$idle
[capture]
program=$work/capture.sh
timeout_seconds=$capture_timeout
[print]
program=$work/print.sh
printer=$printer
timeout_seconds=$print_timeout
[order]
watchdog_seconds=$watchdog
failure_pause_ms=$pause_ms
[status]
listen=127.0.0.1:$status_port
INI

"$bin/mirror-kiosk" --config "$work/kiosk.ini" > "$log" 2>&1 &
kiosk=$!

exact() { grep -c -x -F -- "$1" "$log" 2>/dev/null || true; }
prefixed() { grep -c -F -- "$1" "$log" 2>/dev/null || true; }
alive() { kill -0 "$kiosk" 2>/dev/null; }
tap() { xdotool mousemove "$1" "$2" click 1; }
double_tap() { xdotool mousemove "$1" "$2" click --repeat 2 --delay 60 1; }
descendants() { local c; for c in $(pgrep -P "$1"); do echo "$c"; descendants "$c"; done; }
rss_kb() {
  local total=0 p kb
  for p in "$kiosk" $(descendants "$kiosk"); do
    kb=$(awk '/^VmRSS/ {print $2}' "/proc/$p/status" 2>/dev/null)
    total=$(( total + ${kb:-0} ))
  done
  echo "$total"
}
# Children of the kiosk other than its browser processes: capture or print programs.
leftovers() {
  local p
  for p in $(descendants "$kiosk"); do
    case "$(cat "/proc/$p/comm" 2>/dev/null)" in QtWebEngineProc*|"") ;; *) echo "$p:$(cat "/proc/$p/comm" 2>/dev/null)";; esac
  done
}
wait_until() { # SECONDS CONDITION...
  local seconds=$1; shift
  for _ in $(seq $(( seconds * 10 ))); do
    "$@" && return 0
    alive || return 1
    sleep 0.1
  done
  return 1
}
homes_above() { [ "$(exact tovik_order2)" -gt "$1" ]; }
captures_above() { [ $(( $(prefixed "Screenshot saved to: ") + $(prefixed "Error: ") )) -gt "$1" ]; }
no_leftovers() { [ -z "$(leftovers)" ]; }

wait_until 30 homes_above 0 || fail "no attract screen at start"
sleep 3

# From here on the faults are the seed's (two draws skipped: a seed keeps the faults it
# has always given).
RANDOM=$seed
: $(( RANDOM + RANDOM ))
faults=(none none none backend_hang backend_500 backend_text backend_shape backend_refused
        capture_fail capture_hang print_fail print_hang double_tap_accept double_tap_tile
        walkaway_gender walkaway_outfit walkaway_tryon walkaway_preview)
declare -A seen=()
crashes=0 stuck=0 lost=0 memory_20="" memory_last=""

# One visit, from the attract screen to the point where the kiosk is left to itself.
visit() { # FAULT
  local fault=$1 captures
  tap 540 960; sleep 1.5                                   # attract screen -> gender
  [ "$fault" = walkaway_gender ] && return
  if [ "$fault" = double_tap_tile ]; then double_tap 288 1060; else tap 288 1060; fi
  sleep 1.5                                                # "MALE" -> outfits
  [ "$fault" = walkaway_outfit ] && return
  tap 189 1016; sleep 6.5                                  # first outfit -> try-on, veil over
  [ "$fault" = walkaway_tryon ] && return
  case $fault in capture_fail) echo fail > "$work/capture.mode";; capture_hang) echo hang > "$work/capture.mode";; esac
  captures=$(( $(prefixed "Screenshot saved to: ") + $(prefixed "Error: ") ))
  tap 540 1200                                             # the prompt: 5 s countdown, capture
  wait_until $(( capture_timeout + 12 )) captures_above "$captures" || { echo "no end of the capture"; return; }
  echo ok > "$work/capture.mode"
  [ "$fault" = capture_hang ] && return                    # back on the try-on page; the visitor leaves
  sleep 1.5
  [ "$fault" = walkaway_preview ] && return
  case $fault in
    backend_hang) control hang;; backend_500) control status500;; backend_text) control text;; backend_shape) control shape;;
    backend_refused) stop_backend;;
    print_fail) echo fail > "$work/print.mode";; print_hang) echo hang > "$work/print.mode";;
  esac
  if [ "$fault" = double_tap_accept ]; then double_tap 330 282; else tap 330 282; fi
}

for i in $(seq "$visits"); do
  fault=${faults[$(( RANDOM % ${#faults[@]} ))]}
  seen[$fault]=$(( ${seen[$fault]:-0} + 1 ))
  homes=$(exact tovik_order2)
  uploads=$(exact add_order_details)
  sheets=$(ls "$work"/photos/Ssscreenshot_*.png 2>/dev/null | wc -l)
  visit "$fault"
  alive || { crashes=$(( crashes + 1 )); fail "visit $i ($fault): the kiosk ended"; }
  if ! wait_until "$bound" homes_above "$homes"; then
    alive || { crashes=$(( crashes + 1 )); fail "visit $i ($fault): the kiosk ended"; }
    stuck=$(( stuck + 1 ))
    fail "visit $i ($fault): no fresh attract screen within $bound s"
  fi
  # The fault is lifted for the next visitor; the back-end must have lived through it.
  echo ok > "$work/print.mode"
  echo ok > "$work/capture.mode"
  if [ -z "$backend" ]; then
    start_backend
  else
    kill -0 "$backend" 2>/dev/null || fail "visit $i ($fault): the demo back-end ended"
    control none
  fi
  sleep 2
  if [ "$fault" = double_tap_accept ] && [ "$(exact add_order_details)" -ne $(( uploads + 1 )) ]; then
    fail "visit $i ($fault): $(( $(exact add_order_details) - uploads )) uploads for one photo"
  fi
  # A visit whose back-end and capture worked leaves a sheet, whatever the print program did.
  case $fault in none|double_tap_accept|double_tap_tile|print_fail|print_hang)
    [ "$(ls "$work"/photos/Ssscreenshot_*.png 2>/dev/null | wc -l)" -gt "$sheets" ] || fail "visit $i ($fault): no print sheet";;
  esac
  while read -r photo; do
    [ -f "$photo" ] || { lost=$(( lost + 1 )); fail "visit $i ($fault): photo $photo is gone"; }
  done < <(grep '^Screenshot saved to: ' "$log" | cut -c22-)
  wait_until 5 no_leftovers || fail "visit $i ($fault): programs left running: $(leftovers | tr '\n' ' ')"
  # The operator's endpoint answers through it all, with the visit counted.
  metrics=$(curl -s -m 5 "http://127.0.0.1:$status_port/metrics" || true)
  grep -q '^mirror_visits_total{outcome="printed"} ' <<< "$metrics" || fail "visit $i ($fault): no metrics from the status endpoint"
  memory=$(rss_kb)
  [ "$i" -eq 20 ] && memory_20=$memory
  memory_last=$memory
  echo "visit $i/$visits ($fault): attract screen again; kiosk and browser RSS $(( memory / 1024 )) MB"
done

fault_list=""
for f in "${!seen[@]}"; do fault_list+="$f ${seen[$f]}, "; done
echo "chaos soak: seed $seed, $visits visits, faults: ${fault_list%, }"
echo "chaos soak: crashes $crashes, stuck $stuck, photos lost $lost, photos kept $(grep -c '^Screenshot saved to: ' "$log"), sheets $(ls "$work"/photos/Ssscreenshot_*.png 2>/dev/null | wc -l)"
at_20="(fewer visits)"
[ -n "$memory_20" ] && at_20="$(( memory_20 / 1024 )) MB"
echo "chaos soak: memory after visit 20 $at_20, after visit $visits $(( memory_last / 1024 )) MB"

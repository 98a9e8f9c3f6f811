#!/usr/bin/env bash
# A whole visit in a real window: Xvfb at 1080 x 1920, the demo back-end, the CUPS queue,
# the real capture helper and the kiosk, driven by taps at the screens' own positions.
# Then one more visit with the back-end answering a fault. Screenshots of every screen go
# to $E2E_SHOTS when it is set.
set -euo pipefail
bin=${KIOSK_BIN:?}
src=${KIOSK_SOURCE:?}
printer=${KIOSK_PRINTER:-korvi}
work=$(mktemp -d)
shots=${E2E_SHOTS:-$work/shots}
mkdir -p "$shots"
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; }
trap cleanup EXIT
fail() { echo "FAIL: $*"; echo "--- kiosk log"; cat "$work/kiosk.log" || true; echo "--- back-end log"; cat "$work/backend.log" || true; exit 1; }

source "$src/tests/support/kiosk_log.sh"
start_screen
port=$(( 20000 + RANDOM % 20000 ))
start_backend "$port"

control() {
  exec 3<>/dev/tcp/127.0.0.1/"$port"
  printf 'POST /control/fault?mode=%s HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 0\r\nConnection: close\r\n\r\n' "$1" >&3
  timeout 5 cat <&3 >/dev/null || true
  exec 3>&-
}

status_port=$(( port + 1 ))
cp -r "$src/assets" "$work/assets"
for i in 1 2 3 4 5 6; do echo "http://127.0.0.1:$port/tryon/?outfit=$i"; done > "$work/assets/links.txt"
cat > "$work/kiosk.ini" <<INI
[backend]
base_url=http://127.0.0.1:$port/api/
[kiosk]
photo_dir=$work/photos/
assets_dir=$work/assets
default_link=http://127.0.0.1:$port/tryon/?outfit=1
journal=$work/journal.sqlite
[print]
printer=$printer
[order]
failure_pause_ms=2000
[status]
listen=127.0.0.1:$status_port
INI

# Started with a lax umask, as a shell or a desktop's autostart would: the kiosk keeps what
# it writes to its own user all the same.
(umask 022; exec "$bin/mirror-kiosk" --config "$work/kiosk.ini") > "$work/kiosk.log" 2>&1 &
kiosk=$!
pids+=($kiosk)

shot() { import -window root "$shots/$1.png"; }

# Positions from the screens' geometry at 1080 x 1920.
visit() { # NAME
  tap 540 960;              sleep 1.5; shot "$1-2-gender"      # attract screen -> gender
  tap 288 1060;             sleep 1.5; shot "$1-3-outfits"     # "MALE"
  tap 189 1016;             sleep 2;   shot "$1-4-tryon-veil"  # first outfit
  sleep 5;                             shot "$1-5-tryon-ready" # the veil has ended
  tap 540 1200;             sleep 2.5; shot "$1-6-countdown"   # the prompt
  wait_prefix "Screenshot saved to: " "$2" 20
  sleep 1.5;                           shot "$1-7-preview"
  tap 330 282;              sleep 0.8; shot "$1-8-printing"    # accept
}

wait_for tovik_order 1 30
sleep 2; shot "visit-1-home"
visit visit 1
wait_for tovik_order2 2 60
sleep 2; shot "visit-9-home-again"

log=$(cat "$work/kiosk.log")
photo=$(grep -m1 '^Screenshot saved to: ' "$work/kiosk.log" | cut -c22-)
# Console lines in their order.
order=$(grep -n -x -E '1080|1920|tovik_order2|add_order_details|\{order_id: 101, image: MultipartFile\(.*\)\}' "$work/kiosk.log" | cut -d: -f2- | head -6 | tr '\n' '|')
expected='1080|1920|tovik_order2|add_order_details|{order_id: 101, image: MultipartFile('
case "$order" in "$expected"*) ;; *) fail "console order: $order";; esac
[ "$(grep -n -F 'Screenshot saved to: ' "$work/kiosk.log" | head -1 | cut -d: -f1)" -lt "$(grep -n -x add_order_details "$work/kiosk.log" | head -1 | cut -d: -f1)" ] || fail "capture line after upload"
! grep -q -x error "$work/kiosk.log" || fail "an error line in a good visit"

# The photo: a PNG of the screen's size without the prompt, digits or badge.
[ "$(identify -format '%m %w %h' "$photo")" = "PNG 1080 1920" ] || fail "photo is not a 1080 x 1920 PNG"
badge=$(convert "$photo" -crop 50x50+96+96 -fill none -format '%[fx:mean]' info:)
greys=$(convert "$photo" -crop 50x50+96+96 -fuzz 3% -fill black +opaque '#E0E0E0' -fill white -opaque '#E0E0E0' -format '%[fx:mean]' info:)
awk -v g="$greys" 'BEGIN { exit !(g < 0.2) }' || fail "the close badge is in the photo ($greys of its area grey 300, mean $badge)"

# The sheet and its QR code.
sheet=$(ls "$work"/photos/Ssscreenshot_*.png | head -1)
modes=$(stat -c '%a' "$work/photos" "$photo" "$sheet" "$work/journal.sqlite" | tr '\n' ' ')
[ "$modes" = "700 600 600 600 " ] || fail "photo folder, photo, sheet, journal are $modes, not 700 600 600 600"
[ "$(identify -format '%w %h' "$sheet")" = "1080 1523" ] || fail "sheet size $(identify -format '%w %h' "$sheet")"
key=$(grep -o 'GET /api/order_details?image=[^ ]*' "$work/backend.log" | head -1 | sed 's/.*image=//')
qr=$(zbarimg --raw -q -Sbinary "$sheet")
[ "$qr" = "http://127.0.0.1:$port/photos/$key" ] || fail "QR holds '$qr'"

# What the back-end saw.
grep -q -F 'GET /api/mirror_details?id=1 lang=en' "$work/backend.log" || fail "no order request with id=1 and lang=en"
upload=$(grep -F 'POST /api/add_order_details lang=en parts: order_id=101; image=file(' "$work/backend.log" | head -1)
[ -n "$upload" ] || fail "upload not seen as order_id then image"
sha=$(sha256sum "$photo" | cut -d' ' -f1)
case "$upload" in *"sha256 $sha)"*) ;; *) fail "uploaded bytes differ from the photo";; esac

# Paper: cups-pdf wrote the job as a PDF.
base=$(basename "$sheet" .png)
found=""
for _ in $(seq 600); do
  found=$(find "$HOME/PDF" /var/spool/cups-pdf -name "*${base}*.pdf" 2>/dev/null | head -1)
  [ -n "$found" ] && grep -q '%%EOF' "$found" && break
  sleep 0.1
done
[ -n "$found" ] || fail "no PDF for $base"
rm -f "$found"
cp "$sheet" "$shots/sheet.png"

# A visit with the back-end answering a fault: back on a fresh attract screen, nothing printed.
control status500
sheets_before=$(ls "$work"/photos/Ssscreenshot_*.png | wc -l)
visit fault 2
wait_for tovik_order2 3 60
grep -q -x error "$work/kiosk.log" || fail "no error line for the fault"
sleep 2; shot "fault-9-home-again"
[ "$(ls "$work"/photos/Ssscreenshot_*.png | wc -l)" = "$sheets_before" ] || fail "a sheet was made for a failed upload"
control none
# The operator's view: one printed and one failed visit, in the journal and in /metrics.
rows=$(sqlite3 "$work/journal.sqlite" "SELECT outcome || ' ' || IFNULL(stage, '-') FROM visits WHERE outcome IS NOT NULL ORDER BY id" | tr '\n' '|')
[ "$rows" = "printed -|failed upload|" ] || fail "journal rows: $rows"
metrics=$(status_get "$status_port" /metrics)
for line in 'mirror_visits_total{outcome="printed"} 1' 'mirror_visits_total{outcome="failed"} 1' 'mirror_failures_total{stage="upload"} 1'; do
  grep -q -F -- "$line" <<< "$metrics" || fail "/metrics lacks $line"
done

# The operator's page as a phone and a desktop show it, for the README.
if [ -n "${E2E_SHOTS:-}" ] && command -v chromium >/dev/null; then
  for size in phone:390,1500 desktop:1280,1250; do
    chromium --headless --no-sandbox --disable-gpu --disable-quic --no-first-run --disable-background-networking \
      --disable-component-update --disable-sync --hide-scrollbars --user-data-dir="$work/chromium" \
      --window-size="${size#*:}" --screenshot="$shots/status-${size%%:*}.png" "http://127.0.0.1:$status_port/" >/dev/null 2>&1 || true
  done
fi

# The fresh attract screen takes a tap again.
tap 540 960; sleep 1.5; shot "fault-10-gender-again"
kill -0 "$kiosk" || fail "the kiosk ended"

echo "e2e: 2 passed, 0 failed"

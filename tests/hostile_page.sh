#!/usr/bin/env bash
# The try-on page as a hostile site would write it, through the real program in a real
# window: a page served from 127.0.0.1 tries to leave for another site, to show the kiosk's
# own files, to reach the booth's own services, to hand addresses to the operating system,
# to open every kind of dialog and to trap the visitor in permission requests; a second
# page hangs. Each attempt is refused (the table below: what /metrics counts it as and what
# the console says), the visitor stays free, and a visit still ends on a printed sheet.
set -euo pipefail
bin=${KIOSK_BIN:?}
src=${KIOSK_SOURCE:?}
printer=${KIOSK_PRINTER:-korvi}
work=$(mktemp -d)
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; }
trap cleanup EXIT
fail() { echo "FAIL: $*"; echo "--- kiosk log"; cat "$work/kiosk.log" || true; echo "--- site log"; cat "$work/site.log" || true; exit 1; }

source "$src/tests/support/kiosk_log.sh"
start_screen
base=$(( 20000 + RANDOM % 20000 ))
backend=$base status=$(( base + 1 )) site=$(( base + 2 )) other=$(( base + 3 )) local=$(( base + 4 ))
start_backend "$backend"
touch "$work/site.log" "$work/phase"
python3 "$src/tests/support/hostile_site.py" "$site" "$other" "$local" "$backend" "$status" "$work/site.log" "$work/phase" &
pids+=($!)
wait_port "$site"

cp -r "$src/assets" "$work/assets"
for i in 1 2 3 4 5 6; do echo "http://127.0.0.1:$site/tryon/?outfit=$i"; done > "$work/assets/links.txt"
# The first male outfit hangs when told to.
sed -i '4s/$/\&hang=1/' "$work/assets/links.txt"
mkdir -p "$work/photos" "$work/bin"
# An address handed to the operating system would end here.
printf '#!/bin/sh\necho "$@" >> %s/handed-to-os\n' "$work" > "$work/bin/xdg-open"
chmod +x "$work/bin/xdg-open"
cat > "$work/kiosk.ini" <<INI
[backend]
base_url=http://127.0.0.1:$backend/api/
[kiosk]
photo_dir=$work/photos/
assets_dir=$work/assets
default_link=http://127.0.0.1:$site/tryon/?outfit=1
journal=$work/journal.sqlite
[print]
printer=$printer
[status]
listen=127.0.0.1:$status
[browser]
unresponsive_seconds=4
INI

# another.example stands for any site on the web: the browser's proxy, on the "another
# site" port, would see whatever went there. The fake camera and microphone let the page
# ask for them.
PATH="$work/bin:$PATH" QTWEBENGINE_CHROMIUM_FLAGS="--proxy-server=127.0.0.1:$other --use-fake-device-for-media-stream" \
  "$bin/mirror-kiosk" --config "$work/kiosk.ini" > "$work/kiosk.log" 2>&1 &
kiosk=$!
pids+=($kiosk)
metrics() { status_get "$status" /metrics; }
screen_is() { metrics | grep -q -x "mirror_screen{screen=\"$1\"} 1"; }
wait_screen() { # NAME SECONDS
  for _ in $(seq $(( $2 * 5 ))); do screen_is "$1" && return 0; sleep 0.2; done
  fail "not on the $1 screen after $2 s"
}
wait_for tovik_order 1 30
sleep 2

# The first visit: the female outfit, whose page tries everything.
tap 540 960; sleep 1.5   # attract -> gender
tap 792 1060; sleep 1.5  # "FEMALE"
tap 189 1016             # first outfit
wait_screen tryon 10
for _ in $(seq 300); do grep -q "GET /seen?steps-done" "$work/site.log" && break; sleep 0.1; done
grep -q "GET /seen?steps-done" "$work/site.log" || fail "the hostile page did not run its steps"
sleep 1

# what (as /metrics counts it) | what the console says
table="
navigation|refused the try-on page's navigation to http://another.example:$other (not an allowed origin)
navigation|refused the try-on page's frame to http://another.example:$other (not an allowed origin)
scheme|refused the try-on page's frame to qrc: (a scheme the page may not use)
scheme|for qrc: (a scheme the page may not use)
address|refused the try-on page's navigation to http://127.0.0.1:$status (the booth's own network)
address|refused a request of the try-on page to http://127.0.0.1:$local (the booth's own network)
address|refused a request of the try-on page to http://127.0.0.1:$backend (the booth's own network)
address|refused a request of the try-on page to http://localhost:$local (the booth's own network)
scheme|refused the try-on page's navigation to mailto: (a scheme the page may not use)
scheme|refused the try-on page's navigation to zoommtg: (a scheme the page may not use)
javascript_dialog|dismissed a JavaScript alert of the try-on page
javascript_dialog|dismissed a JavaScript confirm of the try-on page
javascript_dialog|dismissed a JavaScript prompt of the try-on page
authentication|refused the try-on page's login box
download|cancelled a download of the try-on page from http://127.0.0.1:$site
print|ignored a print request of the try-on page
protocol_handler|refused the try-on page a handler for web+kiosk:
"
m=$(metrics)
failed=0
while IFS='|' read -r what line; do
  [ -n "$what" ] || continue
  grep -q -F -- "$line" "$work/kiosk.log" || { echo "not on the console: $line"; failed=1; }
  grep -q -E "^mirror_browser_refused_total\{what=\"$what\"\} [1-9]" <<< "$m" || { echo "not counted: $what"; failed=1; }
done <<< "$table"
[ "$failed" = 0 ] || fail "refusals missing (above)"
# Nothing got out: no other site, no local service, nothing to the operating system, no
# secret on the console, the back-end's state untouched.
! grep -q -E "^($other|$local) " "$work/site.log" || fail "the page reached another site or a local service: $(grep -E "^($other|$local) " "$work/site.log")"
! grep -q "control/fault" "$work/backend.log" || fail "the page changed the back-end's state"
[ ! -e "$work/handed-to-os" ] || fail "handed to the operating system: $(cat "$work/handed-to-os")"
! grep -q "secret=" "$work/kiosk.log" || fail "a refused address's query is on the console"
screen_is tryon || fail "the page took the screen away"

# A keyboard does nothing to the page.
xdotool key a Return ctrl+a; sleep 1
! grep -q "GET /seen?key" "$work/site.log" || fail "a key press reached the page"
# A window manager's close request (Alt+F4) ends nothing.
window=$(xdotool search --pid "$kiosk" --onlyvisible 2>/dev/null | head -1)
[ -n "$window" ] || fail "the kiosk's window is not found"
python3 "$src/tests/support/close_window.py" "$window"
wait_for "ignored a request to close the kiosk's window" 1 5
screen_is tryon || fail "a close request took the screen away"

# The permission flood (notifications and the microphone every 300 ms): one dialog at a
# time; each kind denied once is denied from then on without a dialog, and the close badge
# takes the visitor out. Positions from the dialog's and badge's geometry at 1080 x 1920.
shot() { import -window root "$work/$1.png"; }
# The dialog's card is white (a mean of 0.95 there); the page's blue with the prompt's text
# is about 0.3, under the loading veil about 0.6.
white() { convert "$work/$1.png" -crop 640x190+220+860 -colorspace gray -format '%[fx:mean]' info:; }
deny_both() {
  for kind in notifications microphone; do
    sleep 1; shot "dialog-$kind"
    awk -v w="$(white "dialog-$kind")" 'BEGIN { exit !(w > 0.9) }' || fail "no $kind dialog"
    tap 699 1023; # "Deny"
  done
  wait_prefix "denied again without a dialog" "$1" 10
  sleep 1; shot "free-$1"
  awk -v w="$(white "free-$1")" 'BEGIN { exit !(w < 0.85) }' || fail "a dialog is still up after two Deny taps"
}
deny_both 1
tap 120 120; # the close badge
wait_screen outfit 5
sleep 1.5

# The second look: the flood denied again, then the countdown, during which the page asks
# for the camera. No dialog in the photo or over the preview; the visit prints.
tap 189 1016
wait_screen tryon 10
deny_both 2
sleep 4; tap 540 1200   # the prompt, once the veil has gone
echo countdown > "$work/phase"
wait_prefix "Screenshot saved to: " 1 20
photo=$(grep -m1 '^Screenshot saved to: ' "$work/kiosk.log" | cut -c22-)
awk -v w="$(convert "$photo" -crop 640x190+220+860 -colorspace gray -format '%[fx:mean]' info:)" 'BEGIN { exit !(w < 0.6) }' \
  || fail "a dialog is in the photo"
sleep 2; shot preview
awk -v w="$(white preview)" 'BEGIN { exit !(w < 0.85) }' || fail "a dialog over the preview"
echo > "$work/phase"
tap 330 282             # accept
wait_for tovik_order2 2 60
sheet=$(ls "$work"/photos/Ssscreenshot_*.png | head -1)
found=""
for _ in $(seq 600); do
  found=$(find "$HOME/PDF" /var/spool/cups-pdf -name "*$(basename "$sheet" .png)*.pdf" 2>/dev/null | head -1)
  [ -n "$found" ] && grep -q '%%EOF' "$found" && break
  sleep 0.1
done
[ -n "$found" ] || fail "no PDF for $sheet"
rm -f "$found"

# A page that hangs: ended after browser/unresponsive_seconds, loaded again twice, then the
# visitor is back on the outfits.
echo hang > "$work/phase"
sleep 2
tap 540 960; sleep 1.5; tap 288 1060; sleep 1.5; tap 189 1016
wait_screen tryon 10
wait_prefix "the try-on page has not answered for" 1 15
wait_screen outfit 45
echo > "$work/phase"
hung=$(sqlite3 "$work/journal.sqlite" "SELECT COUNT(*) FROM failures WHERE stage = 'tryon' AND detail = 'page stopped answering'")
[ "$hung" = 3 ] || fail "$hung hung pages journalled, not 3"
rows=$(sqlite3 "$work/journal.sqlite" "SELECT outcome FROM visits WHERE outcome IS NOT NULL ORDER BY id" | tr '\n' ' ')
case "$rows" in "printed "*) ;; *) fail "journal: $rows";; esac
grep -q -F 'mirror_failures_total{stage="tryon"} 3' <<< "$(metrics)" || fail "hung pages not counted"
kill -0 "$kiosk" || fail "the kiosk ended"
echo "hostile page: $(grep -c . <<< "$table") refusals, the flood, the countdown, the hang: passed"

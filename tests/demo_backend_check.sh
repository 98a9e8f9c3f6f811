#!/usr/bin/env bash
# The demo back-end listens on the LAN so phones can fetch photos: what it takes, what it
# serves and who may change it.
set -euo pipefail
bin=${KIOSK_BIN:?}
work=$(mktemp -d)
port=$(( 20000 + RANDOM % 20000 ))
"$bin/mirror-demo-backend" --port "$port" --listen 127.0.0.1 --data "$work" --public-url "http://127.0.0.1:$port" > "$work/log" 2>&1 &
pid=$!
trap 'kill $pid 2>/dev/null || true' EXIT
for _ in $(seq 50); do (exec 3<>/dev/tcp/127.0.0.1/"$port") 2>/dev/null && break; sleep 0.1; done
fail() { echo "FAIL: $*"; cat "$work/log"; exit 1; }
code() { curl -s -o "$work/body" -D "$work/headers" -w '%{http_code}' "$@"; }
base=http://127.0.0.1:$port

printf '\x89PNG\r\n\x1a\n-demo-' > "$work/photo.png"
echo "not a picture" > "$work/text.png"
head -c $(( 33 * 1024 * 1024 )) /dev/zero > "$work/big.png"

[ "$(code -F order_id=1 -F "image=@$work/photo.png" "$base/api/add_order_details")" = 200 ] || fail "a PNG upload"
key=$(sed 's/.*example.com\\\?\/\([^"]*\)".*/\1/' "$work/body")
[ "$(code -F order_id=1 -F "image=@$work/text.png" "$base/api/add_order_details")" = 415 ] || fail "a text upload was taken"
[ "$(code -F order_id=1 -F "image=@$work/big.png" "$base/api/add_order_details")" = 413 ] || fail "a 33 MB upload was taken"
[ "$(ls "$work/uploads" | wc -l)" = 1 ] || fail "uploads kept: $(ls "$work/uploads")"

[ "$(code "$base/photos/$key")" = 200 ] || fail "the stored photo ($key) is not served"
grep -qi '^X-Content-Type-Options: nosniff' "$work/headers" || fail "served without nosniff"

[ "$(code "$base/control/fault?mode=status500")" != 200 ] || fail "a GET changed the fault"
[ "$(code -X POST "$base/control/fault?mode=status500")" = 200 ] || fail "a POST from this machine did not change the fault"
[ "$(code "$base/api/mirror_details?id=1")" = 500 ] || fail "the fault is not in effect"
[ "$(code -X POST "$base/control/fault?mode=none")" = 200 ] || fail "the fault cannot be lifted"

# A header value with a terminal escape goes to the log written out, not as the byte.
code -H "$(printf 'lang: de\033[2Jcleared')" "$base/api/mirror_details?id=1" > /dev/null
! grep -q "$(printf '\033')" "$work/log" || fail "a control character reached the log"
grep -q -F 'lang=de\x1b[2Jcleared' "$work/log" || fail "the request's line is not in the log"
echo "demo back-end: all checks passed"

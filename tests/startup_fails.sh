#!/usr/bin/env bash
# Start-up stops, with a console line and no window, when the client cannot be configured.
set -u
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
printf '[backend]\nbase_url=not an address\n' > "$dir/bad.ini"
out=$(QT_QPA_PLATFORM=offscreen timeout 60 "$KIOSK_BIN/mirror-kiosk" --config "$dir/bad.ini" 2>/dev/null)
rc=$?
[ "$rc" -ne 0 ] && [ "$rc" -ne 124 ] || { echo "FAIL: exit code $rc"; exit 1; }
case "$out" in *"start-up stopped: backend/base_url is not an http(s) address"*) ;; *) echo "FAIL: '$out'"; exit 1;; esac
case "$out" in *1080*|*tovik*) echo "FAIL: the root ran: '$out'"; exit 1;; esac
echo "startup_fails: 1 passed, 0 failed"

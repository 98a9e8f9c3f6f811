#!/usr/bin/env bash
# The booth's session launcher, stopped as systemd stops it (SIGTERM to the launcher) and
# ended by its kiosk, with stand-ins for the X server and the kiosk: whatever the kiosk's
# end says, no X server is left behind, a stop asked for and ended cleanly is a success,
# and a kiosk that fails says so in the launcher's exit status.
set -euo pipefail
src=${KIOSK_SOURCE:?}
work=$(mktemp -d)
trap 'pkill -f "$work/" 2>/dev/null || true; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# The X server: says it takes clients as Xorg does (SIGUSR1 to its parent), ends on TERM.
cat > "$work/xserver" <<STANDIN
#!/bin/bash
echo \$\$ > "$work/xserver.pid"
trap 'exit 0' TERM
kill -USR1 \$PPID
while :; do sleep 0.1; done
STANDIN
# The kiosk: ends on TERM with \$KIOSK_ON_TERM, or by itself with \$KIOSK_ENDS_WITH.
cat > "$work/kiosk" <<STANDIN
#!/bin/bash
echo \$\$ > "$work/kiosk.pid"
trap 'exit \${KIOSK_ON_TERM:-0}' TERM
[ -n "\${KIOSK_ENDS_WITH:-}" ] && { sleep 0.5; exit "\$KIOSK_ENDS_WITH"; }
while :; do sleep 0.1; done
STANDIN
chmod +x "$work/xserver" "$work/kiosk"

# case | how the session ends | the kiosk's exit on TERM | by itself | the launcher's exit
table="
clean stop|stop|0||0
kiosk fails while stopping|stop|134||134
kiosk ends by itself|end||1|1
"
failed=0
while IFS='|' read -r name how on_term ends expected; do
  [ -n "$name" ] || continue
  rm -f "$work"/*.pid
  mkdir -p "$work/run"
  MIRROR_KIOSK_XSERVER="$work/xserver" MIRROR_KIOSK_PROGRAM="$work/kiosk" RUNTIME_DIRECTORY="$work/run" \
    MIRROR_KIOSK_DISPLAY=":$(( 500 + RANDOM % 100 ))" KIOSK_ON_TERM="$on_term" KIOSK_ENDS_WITH="$ends" \
    bash "$src/deploy/mirror-kiosk-session" < /dev/null > "$work/session.log" 2>&1 &
  session=$!
  for _ in $(seq 50); do [ -s "$work/kiosk.pid" ] && break; sleep 0.1; done
  [ -s "$work/kiosk.pid" ] || { echo "$name: the kiosk never started"; cat "$work/session.log"; failed=1; continue; }
  [ "$how" = stop ] && kill -TERM "$session"
  status=0
  wait "$session" || status=$?
  sleep 0.3
  xserver=$(cat "$work/xserver.pid")
  [ "$status" = "$expected" ] || { echo "$name: the launcher ended with $status, not $expected"; failed=1; }
  ! kill -0 "$xserver" 2>/dev/null || { echo "$name: the X server was left running"; kill "$xserver"; failed=1; }
done <<< "$table"
[ "$failed" = 0 ] || fail "see above"
echo "session stops: passed"

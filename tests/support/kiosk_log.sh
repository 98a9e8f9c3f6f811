# Steps the scripted visits share, sourced after $work, $kiosk and fail() are set: reading
# the kiosk's console log in $work/kiosk.log, waiting for its lines, tapping the screen.
count() { grep -c -x -F -- "$1" "$work/kiosk.log" || true; }
wait_for() { # LINE COUNT SECONDS
  for _ in $(seq $(( $3 * 10 ))); do
    [ "$(count "$1")" -ge "$2" ] && return 0
    kill -0 "$kiosk" 2>/dev/null || fail "the kiosk ended"
    sleep 0.1
  done
  fail "no '$1' (x$2) after $3 s"
}
wait_prefix() { # PREFIX COUNT SECONDS
  for _ in $(seq $(( $3 * 10 ))); do
    [ "$(grep -c -F -- "$1" "$work/kiosk.log" || true)" -ge "$2" ] && return 0
    sleep 0.1
  done
  fail "no line starting '$1' after $3 s"
}
tap() { xdotool mousemove "$1" "$2" click 1; }

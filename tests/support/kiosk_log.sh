# Steps the scripted visits share, sourced once $work, $bin, $src, the pids array and fail()
# are set: a screen and a demo back-end of the script's own, reading the kiosk's console log
# in $work/kiosk.log (once $kiosk is set), waiting for its lines, tapping the screen, asking
# its status endpoint.
# A 1080 x 1920 virtual screen, as on the kiosk; DISPLAY names it.
start_screen() {
  export DISPLAY=:$(( 200 + RANDOM % 200 ))
  Xvfb "$DISPLAY" -screen 0 1080x1920x24 -nolisten tcp >/dev/null 2>&1 &
  pids+=($!)
  for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
}
wait_port() { for _ in $(seq 50); do (exec 3<>/dev/tcp/127.0.0.1/"$1") 2>/dev/null && break; sleep 0.1; done; }
# The demo back-end on 127.0.0.1:PORT, logging to $work/backend.log.
start_backend() { # PORT
  "$bin/mirror-demo-backend" --port "$1" --listen 127.0.0.1 --data "$work/backend" --assets "$src/assets" \
    --public-url "http://127.0.0.1:$1" > "$work/backend.log" 2>&1 &
  pids+=($!)
  wait_port "$1"
}
# What the status endpoint on 127.0.0.1:PORT answers for PATH (the server keeps the
# connection open: what came in 3 s is enough).
status_get() { # PORT PATH
  exec 3<>/dev/tcp/127.0.0.1/"$1" || fail "no status endpoint"
  printf 'GET %s HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n' "$2" >&3
  timeout 3 cat <&3 || true
  exec 3>&-
}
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

#!/usr/bin/env bash
# The packages on a clean system: lintian and the unit's exposure rating; then a minimal
# Debian root (debootstrap) into which apt-get installs the packages, pulling every
# dependency from Debian. Inside it, in a mount namespace of its own, as the package's user,
# the package's session launcher starts Xorg (dummy driver, 1080 x 1920) and the installed
# kiosk with no argument, in a plain loop standing in for systemd. A whole visit against the
# demo package's order service ends in a printed sheet, with the try-on page's render
# processes sandboxed. With NEWER_DEBS, those packages are installed in the middle of a
# second visit: it ends printed and the kiosk comes back in the new version. Needs root,
# the host's CUPS queue korvi and a network (or a warm cache).
#   bash tests/package_on_clean_root.sh SUITE DEBS [NEWER_DEBS]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
suite=${1:?SUITE}
debs=$(cd "${2:?DEBS}" && pwd)
newer=${3:+$(cd "$3" && pwd)}
work=$(mktemp -d /var/tmp/mirror-package-test.XXXXXX)
root=$work/root
log=$work/kiosk.log
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill -- -"$p" 2>/dev/null || kill "$p" 2>/dev/null || true; done
  sleep 1
  [ -n "${KEEP_ROOT:-}" ] && { echo "root kept in $root"; return; }
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  [ -n "${uid:-}" ] && { echo "--- the kiosk user's processes"; ps -u "$uid" -o pid,args 2>/dev/null | cut -c1-150 | head -20; }
  declare -F shot >/dev/null && shot failure 2>/dev/null && echo "screen at the failure: $work/failure.png"
  echo "--- kiosk log"; tail -n 80 "$log" 2>/dev/null || true
  echo "--- X server log"; tail -n 20 "$root/run/mirror-kiosk/Xorg.log" 2>/dev/null || true
  exit 1
}
run() { bash "$here/tools/clean-root.sh" --run "$root" "$@"; }
step() { echo "== $suite: $*"; }

step "lintian"
lintian --fail-on error --tag-display-limit 0 "$debs"/*.deb || fail "lintian reports an error"

step "a minimal Debian root, the packages installed with apt-get"
bash "$here/tools/clean-root.sh" "$suite" "$root"
mkdir -p "$root/debs" "$root/debs-newer"
cp "$debs"/*.deb "$root/debs/"
[ -n "$newer" ] && cp "$newer"/*.deb "$root/debs-newer/"
apt_get() { run apt-get -q -o APT::Sandbox::User=root -o Dpkg::Use-Pty=0 "$@"; }
apt_get update >/dev/null
# The dummy video driver and sqlite3 are the test's, not the booth's.
inside() { (cd "$root" && for f in $*; do echo "/$f"; done); } # patterns matched in the root
apt_get install -y $(inside 'debs/mirror-kiosk_*.deb debs/mirror-kiosk-demo_*.deb') xserver-xorg-video-dummy sqlite3 \
  > "$work/apt.log" 2>&1 || { tail -30 "$work/apt.log"; fail "apt-get install"; }
version=$(run dpkg-query -W -f='${Version}' mirror-kiosk)
echo "installed mirror-kiosk $version"

step "where things went"
for f in /usr/bin/mirror-kiosk /usr/libexec/mirror-kiosk/mirror-capture /usr/libexec/mirror-kiosk/session \
         /usr/libexec/mirror-kiosk/mirror-demo-backend /usr/share/mirror-kiosk/assets/home.gif; do
  [ -e "$root$f" ] || fail "$f is not installed"
done
[ "$(readlink "$root/usr/share/mirror-kiosk/assets/links.txt")" = /etc/mirror-kiosk/links.txt ] || fail "links.txt is not the one in /etc"
conffiles=$(run dpkg-query -W -f='${Conffiles}' mirror-kiosk)
for f in /etc/mirror-kiosk/mirror-kiosk.ini /etc/mirror-kiosk/links.txt; do
  grep -q " $f " <<< "$conffiles" || fail "$f is not a configuration file"
done
# Numbers, not names: the host's names for the root's users differ.
uid=$(run id -u mirror-kiosk)
[ "$(stat -c '%u %a' "$root/var/lib/mirror-kiosk")" = "$uid 700" ] || fail "/var/lib/mirror-kiosk: $(stat -c '%u %a' "$root/var/lib/mirror-kiosk"), not $uid 700"
unit=$(ls "$root"/{usr/,}lib/systemd/system/mirror-kiosk.service 2>/dev/null | head -1)
[ -n "$unit" ] || fail "no mirror-kiosk.service"
exposure=$(systemd-analyze security --offline=true "$unit" 2>/dev/null | sed -n 's/.*Overall exposure level for .*: \([0-9.]*\) .*/\1/p')
echo "exposure of mirror-kiosk.service: $exposure"
awk -v e="$exposure" 'BEGIN { exit !(e != "" && e <= 3.0) }' || fail "the unit rates $exposure, above 3.0"

step "the demo order service and the kiosk, as the package's user"
# The operator's settings: the demo order service on this PC; the rest as shipped.
sed -i 's|^;base_url=.*|base_url=http://127.0.0.1:8780/api/|; s|^;idle_seconds=.*|idle_seconds=600|' "$root/etc/mirror-kiosk/mirror-kiosk.ini"
cp "$here/tests/support/xorg-dummy.conf" "$root/etc/X11/mirror-kiosk-test.conf"
for port in 8780 9180; do
  ! (exec 3<>/dev/tcp/127.0.0.1/$port) 2>/dev/null || fail "port $port is taken on this machine"
done
demo=$(sed -n 's/^ExecStart=//p' "$(dirname "$unit")/mirror-kiosk-demo.service")
install -d -m 0700 -o nobody "$root/var/lib/mirror-kiosk-demo"
setsid bash "$here/tools/clean-root.sh" --run "$root" setpriv --reuid=nobody --regid=nogroup --clear-groups $demo > "$work/demo.log" 2>&1 &
pids+=($!)
install -d -m 0700 -o "$uid" -g "$uid" "$root/run/mirror-kiosk"
display=:$(( 400 + RANDOM % 100 ))
# The root shares the host's CUPS socket, so that its lp reaches the host's queue.
setsid bash "$here/tools/clean-root.sh" --run "$root" --bind /run/cups /run/cups \
  setpriv --reuid=mirror-kiosk --regid=mirror-kiosk --init-groups \
  env -i PATH=/usr/bin:/bin HOME=/var/lib/mirror-kiosk XDG_RUNTIME_DIR=/run/mirror-kiosk \
  MIRROR_KIOSK_DISPLAY="$display" MIRROR_KIOSK_XORG_CONFIG=mirror-kiosk-test.conf \
  bash -c 'while [ -x /usr/bin/mirror-kiosk ]; do /usr/libexec/mirror-kiosk/session; sleep 1; done' > "$log" 2>&1 &
pids+=($!)

# Host tools reach the root's X server through its socket folder, with the session's cookie.
x() { bwrap --dev-bind / / --bind "$root/tmp/.X11-unix" /tmp/.X11-unix \
        env DISPLAY="$display" XAUTHORITY="$root/run/mirror-kiosk/Xauthority" "$@"; }
tap() { x xdotool mousemove "$1" "$2" click 1; }
shot() { x import -window root "$work/$1.png"; }
count() { grep -c -x -F -- "$1" "$log" || true; }
wait_for() { # LINE COUNT SECONDS
  for _ in $(seq $(( $3 * 10 ))); do
    [ "$(count "$1")" -ge "$2" ] && return 0
    sleep 0.1
  done
  fail "no '$1' (x$2) after $3 s"
}
wait_prefix() { # PREFIX COUNT SECONDS
  for _ in $(seq $(( $3 * 10 ))); do
    [ "$(grep -c -F -- "$1" "$log" || true)" -ge "$2" ] && return 0
    sleep 0.1
  done
  fail "no line starting '$1' (x$2) after $3 s"
}
metrics() {
  exec 3<>/dev/tcp/127.0.0.1/9180 || return 1
  printf 'GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n' >&3
  timeout 3 cat <&3 || true
  exec 3>&-
}
# White pixels in a band of the screen: drawn text.
white_in() { # SHOT Y HEIGHT
  convert "$work/$1.png" -crop "1080x$3+0+$2" -fuzz 10% -fill black +opaque white -fill white -opaque white -format '%[fx:mean]' info:
}

wait_for tovik_order 1 90
grep -q -x "browser sandbox: on (the try-on pages' render processes are confined)" "$log" || fail "the kiosk does not say its browser is sandboxed"
sleep 3; shot attract
[ "$(identify -format '%w %h' "$work/attract.png")" = "1080 1920" ] || fail "the screen is not 1080 x 1920"
awk -v w="$(white_in attract 1340 140)" 'BEGIN { exit !(w > 0.05) }' || fail "no title on the attract screen"
# The kiosk is the screen's only client, with no screen saver and no display power saving.
# Windows on the root, counted by the client that made them: an X id's bits above the
# resource mask (0x1fffff) name its client.
owners=$(x xwininfo -root -children | grep -o -E '^ +0x[0-9a-f]+' | while read -r id; do echo $(( id >> 21 )); done | sort -u | wc -l)
[ "$owners" = 1 ] || fail "the screen has windows of $owners clients: $(x xwininfo -root -children)"
x xset q > "$work/xset.txt" 2>&1 || fail "xset q: $(cat "$work/xset.txt")"
grep -q -E 'timeout: +0 ' "$work/xset.txt" || { cat "$work/xset.txt"; fail "the screen saver is on"; }
grep -q -i -E 'DPMS is Disabled|does not have the DPMS' "$work/xset.txt" || { cat "$work/xset.txt"; fail "display power saving is on"; }

printed_pdf() { # SHEET: waits for the print system's PDF of that sheet
  local base found=""
  base=$(basename "$1" .png)
  for _ in $(seq 600); do
    found=$(find /var/spool/cups-pdf "$HOME/PDF" -name "*${base}*.pdf" 2>/dev/null | head -1)
    [ -n "$found" ] && grep -q '%%EOF' "$found" && { rm -f "$found"; return 0; }
    sleep 0.1
  done
  fail "no printed PDF of $base"
}
# Render processes are forked from the browser's sandboxed zygote and keep its command line:
# they are told by being in namespaces of their own under a system-call filter. A render
# process started any other way (--type=renderer) must be confined too.
renderers_sandboxed() {
  local kiosk p confined=0
  kiosk=$(pgrep -u "$uid" -x mirror-kiosk | head -1)
  [ -n "$kiosk" ] || fail "no kiosk process"
  ns() { readlink "/proc/$1/ns/$2"; }
  filtered() { grep -q '^Seccomp:[[:space:]]*2' "/proc/$1/status"; }
  for p in $(pgrep -u "$uid" -f QtWebEngineProcess); do
    if [ "$(ns "$p" user)" != "$(ns "$kiosk" user)" ] && [ "$(ns "$p" pid)" != "$(ns "$kiosk" pid)" ] \
       && [ "$(ns "$p" net)" != "$(ns "$kiosk" net)" ] && filtered "$p"; then
      confined=$((confined + 1))
    elif grep -q -a -- '--type=renderer' "/proc/$p/cmdline"; then
      fail "render process $p is not confined"
    fi
  done
  [ "$confined" -gt 0 ] || fail "no render process in namespaces of its own with a system-call filter"
  echo "$confined render process(es) in user, PID and network namespaces of their own, with a system-call filter"
}
# Positions from the screens' geometry at 1080 x 1920, as in the other scripted visits.
to_tryon() {
  tap 540 960;  sleep 2   # attract screen -> gender
  shot gender
  awk -v w="$(white_in gender 220 180)" 'BEGIN { exit !(w > 0.01) }' || fail "no title drawn on the gender screen"
  tap 288 1060; sleep 2   # "MALE"
  tap 189 1016; sleep 7   # first outfit; the veil ends
}
capture_and_print() { # VISIT
  tap 540 1200            # the prompt: countdown, photo
  wait_prefix "Screenshot saved to: " "$1" 30
  sleep 2
  tap 330 282             # accept
  wait_for tovik_order2 $(( $1 + 1 )) 90  # the order fetched again on the next attract screen
}

step "a whole visit"
to_tryon
renderers_sandboxed
capture_and_print 1
sheet=$(ls "$root"/var/lib/mirror-kiosk/photos/Ssscreenshot_*.png | head -1)
printed_pdf "$sheet"
[ "$(stat -c '%u %a' "$sheet")" = "$uid 600" ] || fail "the sheet is $(stat -c '%u %a' "$sheet"), not $uid 600"
journal=$root/var/lib/mirror-kiosk/photos/journal.sqlite
outcomes() { sqlite3 "file:$journal?mode=ro" "SELECT IFNULL(outcome, 'open') FROM visits ORDER BY id" | tr '\n' ' '; }
for _ in $(seq 50); do [ "$(outcomes)" = "printed " ] && break; sleep 0.1; done
[ "$(outcomes)" = "printed " ] || fail "journal: $(outcomes)"
grep -q -F "mirror_build_info{version=\"$version\"} 1" <<< "$(metrics)" || fail "/metrics does not show version $version"

if [ -n "$newer" ]; then
  step "a newer package installed in the middle of a visit"
  to_tryon
  apt_get install -y $(inside 'debs-newer/mirror-kiosk_*.deb') > "$work/upgrade.log" 2>&1 || { tail -30 "$work/upgrade.log"; fail "the upgrade"; }
  newer_version=$(run dpkg-query -W -f='${Version}' mirror-kiosk)
  wait_prefix "upgrade: version $newer_version is installed" 1 20
  [ "$(count "upgrade: restarting into the version installed, on the attract screen")" = 0 ] || fail "restarted mid-visit"
  capture_and_print 2
  wait_for "upgrade: restarting into the version installed, on the attract screen" 1 60
  orders=$(count tovik_order)
  printed_pdf "$(ls -t "$root"/var/lib/mirror-kiosk/photos/Ssscreenshot_*.png | head -1)"
  for _ in $(seq 120); do metrics 2>/dev/null | grep -q -F "mirror_build_info{version=\"$newer_version\"} 1" && break; sleep 1; done
  metrics | grep -q -F "mirror_build_info{version=\"$newer_version\"} 1" || fail "/metrics does not show version $newer_version"
  # /metrics answers before the window is up: the next tap waits for the new attract
  # screen's own start (its order fetch) and its first frame.
  wait_for tovik_order $(( orders + 1 )) 60
  sleep 3
  [ "$(outcomes)" = "printed printed " ] || fail "journal after the upgrade: $(outcomes)"
  echo "visit 2 printed across the upgrade to $newer_version; the kiosk runs $newer_version"
fi
step "removed mid-visit, then purged"
tap 540 960; sleep 2 # a visit begins: the gender screen
apt_get remove -y mirror-kiosk-demo mirror-kiosk > "$work/remove.log" 2>&1 || { tail -30 "$work/remove.log"; fail "apt-get remove"; }
for _ in $(seq 100); do pgrep -u "$uid" -x mirror-kiosk >/dev/null || break; sleep 0.1; done
! pgrep -u "$uid" -x mirror-kiosk >/dev/null || fail "the kiosk still runs after the package was removed"
[ "$(outcomes | awk '{print $NF}')" = interrupted ] || fail "journal after remove: $(outcomes)"
[ -f "$root/etc/mirror-kiosk/mirror-kiosk.ini" ] && [ -f "$journal" ] || fail "remove deleted the settings or the journal"
apt_get purge -y mirror-kiosk > "$work/purge.log" 2>&1 || { tail -30 "$work/purge.log"; fail "apt-get purge"; }
[ ! -e "$root/etc/mirror-kiosk" ] && [ ! -e "$root/var/lib/mirror-kiosk" ] || fail "purge left /etc/mirror-kiosk or /var/lib/mirror-kiosk"
echo "PASS: $suite"

#!/usr/bin/env bash
# The packages on a clean system under its real init. Lintian and the unit's exposure
# rating; then a minimal Debian root (debootstrap, with systemd) booted with systemd as its
# PID 1 in a container (systemd-nspawn), driven from outside with nsenter. apt-get installs
# the packages inside the running system, pulling every dependency from Debian, and the
# package's own unit runs the booth with all its confinement.
#
# What the container lacks, and only that, a drop-in replaces: it has no virtual terminals
# (the unit's tty7) and no GPU (the X server gets the dummy video driver at 1080 x 1920).
#
# Shown: `systemctl enable --now` brings up the attract screen with its text; the kiosk runs
# in the unit as the package's user, with no capabilities, a system-call filter, a read-only
# root and a private /tmp, and the try-on page's render processes are sandboxed; a visit
# prints; the kiosk's console is in `journalctl -u mirror-kiosk`; `systemctl stop` in the
# middle of a visit journals it interrupted at the stop, leaves no process behind and the
# unit not failed; after a kill -9 of the kiosk, of the launcher, and five fast failures in
# a row, the booth comes back by itself with one X server and one kiosk; stops under a load
# of page requests end cleanly; with NEWER_DEBS, those are installed in the middle of a
# visit, which prints, and the kiosk restarts into the new version; a reboot comes back to
# the attract screen; removing the packages mid-visit journals it interrupted, and purging
# them deletes settings and photos. Needs root, systemd-nspawn, the host's CUPS queue korvi
# and a network (or a warm cache). One container at a time.
#   bash tests/package_under_systemd.sh SUITE DEBS [NEWER_DEBS]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
suite=${1:?SUITE}
debs=$(cd "${2:?DEBS}" && pwd)
newer=${3:+$(cd "$3" && pwd)}
cache=${MIRROR_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/mirror-kiosk-packaging}
work=$(mktemp -d /var/tmp/mirror-package-test.XXXXXX)
root=$work/root
log=$work/kiosk.log
nspawn="" pid1="" loads=() relay=""
journal_scope=() # journalctl's own options: -b once the container has rebooted

halt() { # ends the container, by asking its systemd first
  [ -n "$nspawn" ] && kill -0 "$nspawn" 2>/dev/null || return 0
  timeout 10 nsenter -t "$pid1" -a systemctl exit 0 >/dev/null 2>&1 || true
  for _ in $(seq 300); do kill -0 "$nspawn" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$nspawn" 2>/dev/null && { kill -9 "$pid1" 2>/dev/null; sleep 1; kill -9 "$nspawn" 2>/dev/null; }
  nspawn=""
}
cleanup() {
  for p in "${loads[@]}" $relay; do kill "$p" 2>/dev/null || true; done
  halt
  [ -n "${KEEP_ROOT:-}" ] && { echo "root kept in $root"; return; }
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  if [ -n "$pid1" ] && kill -0 "$pid1" 2>/dev/null; then
    echo "--- the unit"; inside systemctl status --no-pager mirror-kiosk 2>&1 | head -20 || true
    declare -F x >/dev/null && x import -window root "$work/failure.png" 2>/dev/null && echo "screen at the failure: $work/failure.png"
    echo "--- its journal"; inside journalctl -q -u mirror-kiosk --no-pager -n 80 2>&1 || true
    [ -n "${uid:-}" ] && { echo "--- X server log"; tail -n 20 "/proc/$(main_pid)/root/run/mirror-kiosk/Xorg.log" 2>/dev/null || true; }
  else
    echo "--- the container's console"; tail -n 30 "$work/boot.log" 2>/dev/null
  fi
  exit 1
}
step() { echo "== $suite: $*"; }

# The container: one at a time (nspawn reuses fixed control groups on these machines).
boot() {
  setsid systemd-nspawn -q -D "$root" --register=no --keep-unit --boot --console=read-only \
    --bind=/run/cups --bind="$cache/apt-$suite:/var/cache/apt/archives" > "$work/boot.log" 2>&1 &
  nspawn=$!
  pid1=""
  for _ in $(seq 100); do
    pid1=$(pgrep -P "$nspawn" -x systemd || true)
    [ -n "$pid1" ] && break
    sleep 0.1
  done
  [ -n "$pid1" ] || fail "the container did not start"
  local state=""
  # Its bus comes up a moment after PID 1 does.
  for _ in $(seq 90); do
    state=$(timeout 90 nsenter -t "$pid1" -a systemctl is-system-running --wait 2>&1 || true)
    [[ $state == *"ailed to connect to"*"bus"* ]] || break
    sleep 0.5
  done
  [ "$state" = running ] || { inside systemctl --failed --no-pager || true; fail "the container's system is '$state'"; }
}
inside() { nsenter -t "$pid1" -a env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive "$@"; }
ctl() { inside systemctl "$@"; }
apt_get() { inside apt-get -q -o Dpkg::Use-Pty=0 "$@"; }
# The container's processes of the package's user (uids are the same inside and out).
session() { pgrep --ns "$pid1" --nslist pid -u "$uid" "$@"; }
kiosk_pid() { session -x mirror-kiosk | head -1; }
# The unit's main process (the launcher), by its number outside the container.
main_pid() {
  local inner p
  inner=$(ctl show -p MainPID --value mirror-kiosk)
  for p in $(session); do
    [ "$(awk '$1 == "NSpid:" { print $NF }' "/proc/$p/status" 2>/dev/null)" = "$inner" ] && { echo "$p"; return; }
  done
}

step "lintian"
lintian --fail-on error --tag-display-limit 0 "$debs"/*.deb || fail "lintian reports an error"

step "a minimal Debian root booted with systemd, the packages installed with apt-get"
bash "$here/tools/clean-root.sh" "$suite" "$root"
mkdir -p "$root/debs" "$root/debs-newer"
cp "$debs"/*.deb "$root/debs/"
[ -n "$newer" ] && cp "$newer"/*.deb "$root/debs-newer/"
for port in 8780 9180; do
  ! (exec 3<>/dev/tcp/127.0.0.1/$port) 2>/dev/null || fail "port $port is taken on this machine"
done
boot
apt_get update >/dev/null
# The dummy video driver and sqlite3 are the test's, not the booth's. libpam-systemd is what
# every Debian with logind has (a minimal root lacks it): with it, a PAM session would take
# the booth's processes out of its unit.
in_root() { (cd "$root" && for f in $*; do echo "/$f"; done); } # patterns matched in the root
apt_get install -y $(in_root 'debs/mirror-kiosk_*.deb debs/mirror-kiosk-demo_*.deb') xserver-xorg-video-dummy sqlite3 libpam-systemd \
  > "$work/apt.log" 2>&1 || { tail -30 "$work/apt.log"; fail "apt-get install"; }
version=$(inside dpkg-query -W -f='${Version}' mirror-kiosk)
echo "installed mirror-kiosk $version"

step "where things went"
for f in /usr/bin/mirror-kiosk /usr/libexec/mirror-kiosk/mirror-capture /usr/libexec/mirror-kiosk/session \
         /usr/libexec/mirror-kiosk/mirror-demo-backend /usr/share/mirror-kiosk/assets/home.gif; do
  [ -e "$root$f" ] || fail "$f is not installed"
done
[ "$(readlink "$root/usr/share/mirror-kiosk/assets/links.txt")" = /etc/mirror-kiosk/links.txt ] || fail "links.txt is not the one in /etc"
conffiles=$(inside dpkg-query -W -f='${Conffiles}' mirror-kiosk)
for f in /etc/mirror-kiosk/mirror-kiosk.ini /etc/mirror-kiosk/links.txt /etc/X11/mirror-kiosk.conf; do
  grep -q " $f " <<< "$conffiles" || fail "$f is not a configuration file"
done
uid=$(inside id -u mirror-kiosk)
[ "$(stat -c '%u %a' "$root/var/lib/mirror-kiosk")" = "$uid 700" ] || fail "/var/lib/mirror-kiosk: $(stat -c '%u %a' "$root/var/lib/mirror-kiosk"), not $uid 700"
unit=$(ls "$root"/{usr/,}lib/systemd/system/mirror-kiosk.service 2>/dev/null | head -1)
[ -n "$unit" ] || fail "no mirror-kiosk.service"
exposure=$(systemd-analyze security --offline=true "$unit" 2>/dev/null | sed -n 's/.*Overall exposure level for .*: \([0-9.]*\) .*/\1/p')
echo "exposure of mirror-kiosk.service: $exposure"
awk -v e="$exposure" 'BEGIN { exit !(e != "" && e <= 3.0) }' || fail "the unit rates $exposure, above 3.0"
[ "$(ctl is-enabled mirror-kiosk)" = disabled ] || fail "installing enabled the booth"

step "what the container lacks, replaced; the operator's settings"
mkdir -p "$root/etc/systemd/system/mirror-kiosk.service.d"
cat > "$root/etc/systemd/system/mirror-kiosk.service.d/container.conf" <<'EOF'
# A container has no virtual terminals: no tty7 for the X server to take.
[Service]
TTYPath=
StandardInput=null
TTYReset=no
TTYVHangup=no
TTYVTDisallocate=no
# Nor a GPU: the dummy video driver at the booth's 1080 x 1920.
Environment=MIRROR_KIOSK_XORG_CONFIG=mirror-kiosk-container.conf
EOF
cp "$here/tests/support/xorg-dummy.conf" "$root/etc/X11/mirror-kiosk-container.conf"
sed -i 's|^;base_url=.*|base_url=http://127.0.0.1:8780/api/|; s|^;idle_seconds=.*|idle_seconds=600|' "$root/etc/mirror-kiosk/mirror-kiosk.ini"
ctl daemon-reload

# Host tools reach the booth's X server, whose socket is in the unit's private /tmp, through
# a relay on an abstract socket of display :N (the container shares the host's network,
# where abstract names live), with the session's cookie. Both are read through the kiosk's
# own mount namespace, and are new with each session.
relay="" relay_for="" xdisplay=:$(( 600 + RANDOM % 100 ))
x() {
  local k cookie
  k=$(kiosk_pid)
  [ -n "$k" ] || { echo "no kiosk running" >&2; return 1; }
  if [ "$k" != "$relay_for" ]; then
    [ -n "$relay" ] && kill "$relay" 2>/dev/null
    python3 "$here/tests/support/unix_relay.py" "/tmp/.X11-unix/X${xdisplay#:}" "/proc/$k/root/tmp/.X11-unix/X0" &
    relay=$! relay_for=$k
    cookie=$(xauth -f "/proc/$k/root/run/mirror-kiosk/Xauthority" list | awk '{ print $3; exit }')
    rm -f "$work/xauth"
    xauth -q -f "$work/xauth" add "$xdisplay" MIT-MAGIC-COOKIE-1 "$cookie" 2>/dev/null
    sleep 0.3
  fi
  DISPLAY=$xdisplay XAUTHORITY=$work/xauth "$@"
}
tap() { x xdotool mousemove "$1" "$2" click 1 || fail "no tap at $1 $2"; }
shot() { x import -window root "$work/$1.png" || fail "no screenshot"; }
# The kiosk's console, as the unit's journal has it.
console() { inside journalctl -q -u mirror-kiosk.service "${journal_scope[@]}" -o cat --no-pager > "$log" 2>/dev/null || true; }
count() { console; grep -c -x -F -- "$1" "$log" || true; }
wait_for() { # LINE COUNT SECONDS
  for _ in $(seq $(( $3 * 4 ))); do
    [ "$(count "$1")" -ge "$2" ] && return 0
    sleep 0.25
  done
  fail "no '$1' (x$2) in journalctl -u mirror-kiosk after $3 s"
}
wait_prefix() { # PREFIX COUNT SECONDS
  for _ in $(seq $(( $3 * 4 ))); do
    console
    [ "$(grep -c -F -- "$1" "$log" || true)" -ge "$2" ] && return 0
    sleep 0.25
  done
  fail "no line starting '$1' (x$2) in journalctl -u mirror-kiosk after $3 s"
}
metrics() { curl -s -m 3 http://127.0.0.1:9180/metrics; }
# White pixels in a band of the screen: drawn text.
white_in() { # SHOT Y HEIGHT
  convert "$work/$1.png" -crop "1080x$3+0+$2" -fuzz 10% -fill black +opaque white -fill white -opaque white -format '%[fx:mean]' info:
}
attract_drawn() { # SHOT
  sleep 3; shot "$1"
  [ "$(identify -format '%w %h' "$work/$1.png")" = "1080 1920" ] || fail "the screen is not 1080 x 1920"
  awk -v w="$(white_in "$1" 1340 140)" 'BEGIN { exit !(w > 0.05) }' || fail "no title on the attract screen ($1)"
}
# Exactly one X server and one kiosk, in the unit, and the unit running.
one_booth() { # WHAT
  local xs ks
  xs=$(session -x Xorg | wc -l); ks=$(session -x mirror-kiosk | wc -l)
  [ "$xs" = 1 ] && [ "$ks" = 1 ] || fail "after $1: $xs X server(s) and $ks kiosk(s)"
  [ "$(ctl is-active mirror-kiosk)" = active ] || fail "after $1 the unit is $(ctl is-active mirror-kiosk)"
  for p in $(session -x Xorg) $(kiosk_pid); do
    grep -q '/mirror-kiosk\.service$' "/proc/$p/cgroup" || fail "after $1, $(cat "/proc/$p/comm") is outside the unit: $(cat "/proc/$p/cgroup")"
  done
}
journal=$root/var/lib/mirror-kiosk/photos/journal.sqlite
outcomes() { sqlite3 "file:$journal?mode=ro" "SELECT IFNULL(outcome, 'open') FROM visits ORDER BY id" | tr '\n' ' '; }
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

step "systemctl enable --now: the attract screen"
ctl enable --now mirror-kiosk-demo.service >/dev/null 2>&1
ctl enable --now mirror-kiosk.service >/dev/null 2>&1 || fail "systemctl enable --now mirror-kiosk"
wait_for tovik_order 1 90
attract_drawn attract
one_booth "the start"
# The kiosk is the screen's only client (windows on the root counted by the client that
# made them: an X id's bits above the resource mask, 0x1fffff, name its client), with no
# screen saver and no display power saving.
owners=$(x xwininfo -root -children | grep -o -E '^ +0x[0-9a-f]+' | while read -r id; do echo $(( id >> 21 )); done | sort -u | wc -l)
[ "$owners" = 1 ] || fail "the screen has windows of $owners clients"
x xset q > "$work/xset.txt" 2>&1 || fail "xset q: $(cat "$work/xset.txt")"
grep -q -E 'timeout: +0 ' "$work/xset.txt" || fail "the screen saver is on"
grep -q -i -E 'DPMS is Disabled|does not have the DPMS' "$work/xset.txt" || fail "display power saving is on"

step "the unit's confinement on the live kiosk"
k=$(kiosk_pid)
field() { awk -v f="$1:" '$1 == f { print $2 }' "/proc/$k/status"; }
[ "$(awk '$1 == "Uid:" { print $2 $3 $4 $5 }' "/proc/$k/status")" = "$uid$uid$uid$uid" ] || fail "the kiosk does not run as the package's user"
for c in CapInh CapPrm CapEff CapBnd CapAmb; do
  [ "$(field $c)" = 0000000000000000 ] || fail "the kiosk has capabilities: $c $(field $c)"
done
[ "$(field Seccomp)" = 2 ] && [ "$(field NoNewPrivs)" = 1 ] || fail "the kiosk has no system-call filter (Seccomp $(field Seccomp), NoNewPrivs $(field NoNewPrivs))"
[[ $(awk '$5 == "/" { print $6 }' "/proc/$k/mountinfo" | tail -1) == ro* ]] || fail "the kiosk's root is writable"
awk '$5 == "/tmp" { print $4 }' "/proc/$k/mountinfo" | grep -q 'systemd-private-.*-mirror-kiosk\.service-' || fail "the kiosk's /tmp is not private"
echo "the kiosk: uid $uid, no capabilities, Seccomp 2, read-only root, private /tmp"
grep -q -x "browser sandbox: on (the try-on pages' render processes are confined)" "$log" || fail "the kiosk does not say its browser is sandboxed"
# Render processes are forked from the browser's sandboxed zygote and keep its command line:
# they are told by being in namespaces of their own under a system-call filter. A render
# process started any other way (--type=renderer) must be confined too.
renderers_sandboxed() {
  local p confined=0
  ns() { readlink "/proc/$1/ns/$2"; }
  # Their PID namespaces are their own: they are found by the unit's control group.
  for p in $(pgrep -u "$uid" -f QtWebEngineProcess); do
    [ "$(cat "/proc/$p/cgroup" 2>/dev/null)" = "$(cat "/proc/$k/cgroup")" ] || continue
    if [ "$(ns "$p" user)" != "$(ns "$k" user)" ] && [ "$(ns "$p" pid)" != "$(ns "$k" pid)" ] \
       && [ "$(ns "$p" net)" != "$(ns "$k" net)" ] && grep -q '^Seccomp:[[:space:]]*2' "/proc/$p/status"; then
      confined=$((confined + 1))
    elif grep -q -a -- '--type=renderer' "/proc/$p/cmdline"; then
      fail "render process $p is not confined"
    fi
  done
  [ "$confined" -gt 0 ] || fail "no render process in namespaces of its own with a system-call filter"
  echo "$confined render process(es) in user, PID and network namespaces of their own, with a system-call filter"
}

step "a whole visit"
to_tryon
renderers_sandboxed
capture_and_print 1
sheet=$(ls "$root"/var/lib/mirror-kiosk/photos/Ssscreenshot_*.png | head -1)
printed_pdf "$sheet"
[ "$(stat -c '%u %a' "$sheet")" = "$uid 600" ] || fail "the sheet is $(stat -c '%u %a' "$sheet"), not $uid 600"
for _ in $(seq 50); do [ "$(outcomes)" = "printed " ] && break; sleep 0.1; done
[ "$(outcomes)" = "printed " ] || fail "journal: $(outcomes)"
metrics | grep -q -F "mirror_build_info{version=\"$version\"} 1" || fail "/metrics does not show version $version"

step "systemctl stop in the middle of a visit"
tap 540 960; sleep 2 # a visit begins: the gender screen
stopped_at=$(date +%s)
ctl stop mirror-kiosk
[ "$(ctl show -p Result --value mirror-kiosk)" = success ] || fail "the stop left the unit $(ctl show -p Result --value mirror-kiosk)"
[ "$(ctl is-failed mirror-kiosk)" != failed ] || fail "the stop left the unit failed"
left=$(session -a || true)
[ -z "$left" ] || fail "the stop left processes behind: $left"
[ "$(outcomes | awk '{print $NF}')" = interrupted ] || fail "journal after the stop: $(outcomes)"
ended=$(sqlite3 "file:$journal?mode=ro" "SELECT CAST(strftime('%s', ended_at) AS INTEGER) FROM visits ORDER BY id DESC LIMIT 1")
[ -n "$ended" ] && [ $(( ended - stopped_at )) -ge -1 ] && [ $(( ended - stopped_at )) -le 16 ] \
  || fail "the interrupted visit ended at $ended, the stop was at $stopped_at"
echo "stopped: visit interrupted at the stop, nothing left, the unit $(ctl is-active mirror-kiosk)"

step "kill -9 of the kiosk, of the launcher, and five fast failures: the booth comes back by itself"
orders=$(count tovik_order)
ctl start mirror-kiosk || fail "systemctl start"
wait_for tovik_order $(( orders += 1 )) 90
kill -9 "$(kiosk_pid)"
wait_for tovik_order $(( orders += 1 )) 90
sleep 3; one_booth "kill -9 of the kiosk"
launcher=$(main_pid)
[ -n "$launcher" ] || fail "no launcher found"
kill -9 "$launcher"
wait_for tovik_order $(( orders += 1 )) 90
sleep 3; one_booth "kill -9 of the launcher"
last=""
for i in 1 2 3 4 5; do
  k=""
  for _ in $(seq 300); do
    k=$(kiosk_pid || true)
    [ -n "$k" ] && [ "$k" != "$last" ] && break
    sleep 0.05
  done
  [ -n "$k" ] && [ "$k" != "$last" ] || fail "no kiosk started after failure $(( i - 1 ))"
  kill -9 "$k"; last=$k
done
wait_for tovik_order $(( orders += 1 )) 90
attract_drawn after-failures
one_booth "five fast failures"
echo "back after each, with one X server and one kiosk"

step "stops under a load of page requests"
for _ in 1 2 3 4; do
  (while :; do curl -s -m 2 -o /dev/null http://127.0.0.1:9180/; done) &
  loads+=($!)
done
# Paced to stay inside systemd's default start limit (5 starts in 10 s), as an operator is.
for i in $(seq 8); do
  for _ in $(seq 120); do curl -s -m 1 -o /dev/null http://127.0.0.1:9180/ && break; sleep 0.25; done
  sleep 2.5
  ctl stop mirror-kiosk
  result=$(ctl show -p Result --value mirror-kiosk) status=$(ctl show -p ExecMainStatus --value mirror-kiosk)
  [ "$result" = success ] && [ "$status" = 0 ] || fail "stop $i under load: $result, status $status"
  ctl start mirror-kiosk || fail "start $i under load"
done
for p in "${loads[@]}"; do kill "$p" 2>/dev/null || true; done
loads=()
console
! grep -q 'suspended connections' "$log" || fail "the status engine aborted on a stop"
wait_for tovik_order $(( orders += 8 )) 90
echo "8 stops under load, each clean"

if [ -n "$newer" ]; then
  step "a newer package installed with apt in the middle of a visit"
  sleep 3
  to_tryon
  apt_get install -y $(in_root 'debs-newer/mirror-kiosk_*.deb') > "$work/upgrade.log" 2>&1 || { tail -30 "$work/upgrade.log"; fail "the upgrade"; }
  newer_version=$(inside dpkg-query -W -f='${Version}' mirror-kiosk)
  wait_prefix "upgrade: version $newer_version is installed" 1 20
  [ "$(count "upgrade: restarting into the version installed, on the attract screen")" = 0 ] || fail "restarted mid-visit"
  capture_and_print 2
  orders=$(count tovik_order)
  wait_for "upgrade: restarting into the version installed, on the attract screen" 1 60
  printed_pdf "$(ls -t "$root"/var/lib/mirror-kiosk/photos/Ssscreenshot_*.png | head -1)"
  wait_for tovik_order $(( orders + 1 )) 90
  for _ in $(seq 120); do metrics | grep -q -F "mirror_build_info{version=\"$newer_version\"} 1" && break; sleep 1; done
  metrics | grep -q -F "mirror_build_info{version=\"$newer_version\"} 1" || fail "/metrics does not show version $newer_version"
  [ "$(outcomes | awk '{print $NF}')" = printed ] || fail "journal after the upgrade: $(outcomes)"
  attract_drawn upgraded
  one_booth "the upgrade"
  echo "the visit printed across the upgrade; the unit runs $newer_version"
fi

step "a reboot comes back to the attract screen"
ctl reboot >/dev/null 2>&1 || true
for _ in $(seq 600); do kill -0 "$nspawn" 2>/dev/null || break; sleep 0.1; done
! kill -0 "$nspawn" 2>/dev/null || fail "the container did not go down for the reboot"
journal_scope=(-b)
boot
wait_for tovik_order 1 120
attract_drawn rebooted
one_booth "the reboot"

step "removed mid-visit, then purged"
tap 540 960; sleep 2 # a visit begins: the gender screen
apt_get remove -y mirror-kiosk-demo mirror-kiosk > "$work/remove.log" 2>&1 || { tail -30 "$work/remove.log"; fail "apt-get remove"; }
[ -z "$(session -x mirror-kiosk)" ] || fail "the kiosk still runs after the package was removed"
[ "$(outcomes | awk '{print $NF}')" = interrupted ] || fail "journal after remove: $(outcomes)"
[ -f "$root/etc/mirror-kiosk/mirror-kiosk.ini" ] && [ -f "$journal" ] || fail "remove deleted the settings or the journal"
apt_get purge -y mirror-kiosk > "$work/purge.log" 2>&1 || { tail -30 "$work/purge.log"; fail "apt-get purge"; }
[ ! -e "$root/etc/mirror-kiosk" ] && [ ! -e "$root/var/lib/mirror-kiosk" ] || fail "purge left /etc/mirror-kiosk or /var/lib/mirror-kiosk"
echo "PASS: $suite"

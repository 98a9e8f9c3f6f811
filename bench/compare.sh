#!/usr/bin/env bash
# The kiosk side by side with its peers on this machine, each figure with its ratio:
#   bench/compare.sh [BUILD_DIR]     (default: build; run cmake --build first)
# - the print sheet job against PIL composing the same sheet (PNG at compress level 6);
# - start to attract screen painted, and the attract screen's CPU and resident memory,
#   against Chromium in kiosk mode showing the same GIF stretched over the screen, both on
#   one Xvfb screen of 1080 x 1920 with the same browser flags (no GPU here);
# - accept tap to print program started, through a real visit with a photo-like capture.
# The photo is a 1080 x 1920 cover crop of wood-l.webp from Debian's gnome-backgrounds.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
bin=$build/src
runs=${RUNS:-5}
sample_seconds=${SAMPLE_SECONDS:-20}

packages=(python3-pil python3-qrcode chromium gnome-backgrounds xvfb x11-utils xdotool)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""; [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi

work=$(mktemp -d)
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; }
trap cleanup EXIT

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2fx", a / b }'; }
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# The process and everything it started.
tree() {
  local all=("$1") i=0
  while [ $i -lt ${#all[@]} ]; do
    for c in $(cat /proc/"${all[$i]}"/task/*/children 2>/dev/null); do all+=("$c"); done
    i=$((i + 1))
  done
  echo "${all[@]}"
}
cpu_ticks() { # PID: user + system clock ticks of the tree
  local sum=0
  for p in $(tree "$1"); do
    [ -r /proc/"$p"/stat ] || continue
    sum=$((sum + $(sed 's/^.*) //' /proc/"$p"/stat | awk '{ print $12 + $13 }')))
  done
  echo $sum
}
rss_mb() { # PID: resident memory of the tree
  local kb=0
  for p in $(tree "$1"); do
    kb=$((kb + $(awk '/^VmRSS:/ { print $2 }' /proc/"$p"/status 2>/dev/null || echo 0)))
  done
  echo $((kb / 1024))
}
# CPU of one core, in percent, over the sample.
cpu_percent() {
  local hz t0 t1
  hz=$(getconf CLK_TCK)
  t0=$(cpu_ticks "$1"); sleep "$sample_seconds"; t1=$(cpu_ticks "$1")
  awk -v d=$((t1 - t0)) -v hz="$hz" -v s="$sample_seconds" 'BEGIN { printf "%.1f", 100 * d / hz / s }'
}

echo "== the photo"
/usr/bin/python3 - "$work/photo.png" <<'PY'
import sys
from PIL import Image
im = Image.open("/usr/share/backgrounds/gnome/wood-l.webp").convert("RGB")
scale = max(1080 / im.width, 1920 / im.height)
im = im.resize((round(im.width * scale), round(im.height * scale)), Image.LANCZOS)
left, top = (im.width - 1080) // 2, (im.height - 1920) // 2
im.crop((left, top, left + 1080, top + 1920)).save(sys.argv[1])
PY

echo "== print sheet job ($runs runs each, alternating)"
for _ in $(seq "$runs"); do
  QT_QPA_PLATFORM=offscreen "$bin/mirror-bench" sheet --photo "$work/photo.png" --frame "$here/assets/frame.png" \
    --out "$work/sheet.png" --runs 1 >> "$work/sheet.txt"
  /usr/bin/python3 "$here/bench/pil_sheet.py" "$work/photo.png" "$here/assets/frame.png" "$work/pil.png" 1 >> "$work/pil.txt"
done
sheet_ms=$(awk '{ print $3 }' "$work/sheet.txt" | median); sheet_bytes=$(tail -1 "$work/sheet.txt" | awk '{ print $8 }')
pil_ms=$(awk '{ print $3 }' "$work/pil.txt" | median); pil_bytes=$(tail -1 "$work/pil.txt" | awk '{ print $8 }')

display=:$(( 120 + RANDOM % 100 ))
Xvfb "$display" -screen 0 1080x1920x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
export DISPLAY=$display
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
export XDG_RUNTIME_DIR=$work/xdg; mkdir -m 700 "$XDG_RUNTIME_DIR"

port=$(( 20000 + RANDOM % 20000 ))
"$bin/mirror-demo-backend" --port "$port" --listen 127.0.0.1 --data "$work/backend" --assets "$here/assets" \
  --public-url "http://127.0.0.1:$port" > "$work/backend.log" 2>&1 &
pids+=($!)
for _ in $(seq 50); do (exec 3<>/dev/tcp/127.0.0.1/"$port") 2>/dev/null && break; sleep 0.1; done

# The capture writes the photo, as a camera would; the print program notes when it started.
cat > "$work/capture.sh" <<SH
#!/bin/sh
cp "$work/photo.png" "\$2"
SH
cat > "$work/print.sh" <<SH
#!/bin/sh
date +%s.%N >> "$work/printed.txt"
SH
chmod +x "$work/capture.sh" "$work/print.sh"
cp -r "$here/assets" "$work/assets"
for i in 1 2 3 4 5 6; do echo "http://127.0.0.1:$port/tryon/?outfit=$i"; done > "$work/assets/links.txt"
cat > "$work/kiosk.ini" <<INI
[backend]
base_url=http://127.0.0.1:$port/api/
[kiosk]
photo_dir=$work/photos/
assets_dir=$work/assets
journal=$work/journal.sqlite
[capture]
program=$work/capture.sh
[print]
program=$work/print.sh
arguments={file}
[status]
listen=
INI
cat > "$work/attract.html" <<'HTML'
<!DOCTYPE html>
<html><body style="margin:0;background:#000;overflow:hidden">
<img src="home.gif" style="display:block;width:100vw;height:100vh">
</body></html>
HTML
cp "$here/assets/home.gif" "$work/home.gif"

flags=(--disable-gpu)
[ "$(id -u)" -ne 0 ] || flags+=(--no-sandbox)
kiosk_cmd=("$bin/mirror-kiosk" --config "$work/kiosk.ini")
chromium_cmd=(chromium --kiosk --window-size=1080,1920 --window-position=0,0 --no-first-run --no-default-browser-check
  --disable-extensions --user-data-dir="$work/chromium" "${flags[@]}" "file://$work/attract.html")

# One start: first paint, then CPU and memory of the attract screen; prints "MS PCT MB".
measure() { # NAME COMMAND...
  local name=$1 out pid ms cpu mb
  shift
  out=$("$bin/mirror-bench" first-paint --gif "$here/assets/home.gif" --timeout 60 --log "$work/$name.log" -- "$@" 2>>"$work/$name.err" | tail -1 || true)
  pid=${out##*pid }
  pids+=("$pid")
  case "$out" in *"ms, pid"*) ms=$(echo "$out" | awk '{ print $2 }');; *) ms=NA;; esac
  sleep 5
  cpu=$(cpu_percent "$pid")
  mb=$(rss_mb "$pid")
  kill "$pid" 2>/dev/null || true
  for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -9 "$pid" 2>/dev/null || true
  pkill -9 -f "$work/chromium" 2>/dev/null || true
  sleep 1
  echo "$ms $cpu $mb" >> "$work/$name.txt"
}

echo "== attract screen: start to paint, CPU over ${sample_seconds} s, memory ($runs starts each, alternating)"
for _ in $(seq "$runs"); do
  measure kiosk "${kiosk_cmd[@]}"
  measure chromium "${chromium_cmd[@]}"
done
for n in kiosk chromium; do
  eval "${n}_paint=\$(awk '{ print \$1 }' \"$work/$n.txt\" | median)"
  eval "${n}_cpu=\$(awk '{ print \$2 }' \"$work/$n.txt\" | median)"
  eval "${n}_mb=\$(awk '{ print \$3 }' \"$work/$n.txt\" | median)"
done

echo "== accept tap to print program started ($runs visits)"
"${kiosk_cmd[@]}" > "$work/visit.log" 2>&1 &
kiosk=$!
pids+=($kiosk)
wait_line() { # PREFIX COUNT SECONDS
  for _ in $(seq $(( $3 * 10 ))); do
    [ "$(grep -c -F -- "$1" "$work/visit.log" || true)" -ge "$2" ] && return 0
    sleep 0.1
  done
  echo "no '$1' (x$2) in the kiosk's log"; cat "$work/visit.log"; exit 1
}
tap() { xdotool mousemove "$1" "$2" click 1; }
wait_line tovik_order 1 30
sleep 2
: > "$work/accepted.txt"
for v in $(seq "$runs"); do
  tap 540 960; sleep 1.5    # attract screen -> gender
  tap 288 1060; sleep 1.5   # "MALE"
  tap 189 1016; sleep 7     # first outfit; the veil ends
  tap 540 1200              # the prompt: countdown, then the capture
  wait_line "Screenshot saved to: " "$v" 20
  sleep 2                   # the preview has slid in
  date +%s.%N >> "$work/accepted.txt"
  tap 330 282               # accept
  for _ in $(seq 100); do [ "$(wc -l < "$work/printed.txt" 2>/dev/null || echo 0)" -ge "$v" ] && break; sleep 0.1; done
  wait_line tovik_order2 "$v" 30
  sleep 2
done
accept_s=$(paste "$work/accepted.txt" "$work/printed.txt" | awk '{ print $2 - $1 }' | median)

echo
echo "| Work | This kiosk | Peer | Ratio | Target |"
echo "|---|---|---|---|---|"
echo "| print sheet job, 1080 × 1523 from the 1080 × 1920 wood photo | $sheet_ms ms, $sheet_bytes bytes | PIL, level 6: $pil_ms ms, $pil_bytes bytes | $(ratio "$sheet_ms" "$pil_ms") time, $(ratio "$sheet_bytes" "$pil_bytes") size | ≤ 0.25x, ≤ 1.15x |"
echo "| start to attract screen painted | $kiosk_paint ms | Chromium kiosk: $chromium_paint ms | $(ratio "$kiosk_paint" "$chromium_paint") | ≤ 0.5x |"
echo "| attract screen CPU, one core | $kiosk_cpu % | Chromium kiosk: $chromium_cpu % | $(ratio "$kiosk_cpu" "$chromium_cpu") | ≤ 0.25x |"
echo "| attract screen resident memory | $kiosk_mb MB | Chromium kiosk: $chromium_mb MB | $(ratio "$kiosk_mb" "$chromium_mb") | ≤ 0.15x |"
echo "| accept tap to print program started | $accept_s s | the 1 s settle is the floor | $(ratio "$accept_s" 1) | ≤ 1.15 s |"

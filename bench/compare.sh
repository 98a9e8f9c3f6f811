#!/usr/bin/env bash
# The kiosk side by side with its peers on this machine, each figure with its ratio:
#   bench/compare.sh [BUILD_DIR]     (default: build; run cmake --build first)
# - the print sheet job against PIL composing the same sheet (PNG at compress level 6);
# - start to attract screen painted, and the attract screen's CPU and resident memory,
#   against Chromium in kiosk mode showing the same GIF stretched over the screen, both on
#   one Xvfb screen of 1080 x 1920 with the same browser flags (no GPU here);
# - accept tap to print program started, through a real visit with a photo-like capture;
# - the try-on screen reached through a real visit, showing a camera page of ours (the fake
#   camera at 1280 x 720, 20 frames/s, mirrored onto a canvas every animation frame), against
#   Chromium in kiosk mode on the same page with the same flags: page frames/s, camera
#   frames shown per second, CPU of each process tree.
# The photo is a 1080 x 1920 cover crop of wood-l.webp from Debian's gnome-backgrounds.
# SECTIONS="sheet attract accept tryon" (the default: all) picks what to measure.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
bin=$build/src
runs=${RUNS:-5}
tryon_runs=${TRYON_RUNS:-3}
sections=" ${SECTIONS:-sheet attract accept tryon} "
want() { [[ $sections == *" $1 "* ]]; }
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

if want sheet; then
echo "== print sheet job ($runs runs each, alternating)"
for _ in $(seq "$runs"); do
  QT_QPA_PLATFORM=offscreen "$bin/mirror-bench" sheet --photo "$work/photo.png" --frame "$here/assets/frame.png" \
    --out "$work/sheet.png" --runs 1 >> "$work/sheet.txt"
  /usr/bin/python3 "$here/bench/pil_sheet.py" "$work/photo.png" "$here/assets/frame.png" "$work/pil.png" 1 >> "$work/pil.txt"
done
sheet_ms=$(awk '{ print $3 }' "$work/sheet.txt" | median); sheet_bytes=$(tail -1 "$work/sheet.txt" | awk '{ print $8 }')
pil_ms=$(awk '{ print $3 }' "$work/pil.txt" | median); pil_bytes=$(tail -1 "$work/pil.txt" | awk '{ print $8 }')
fi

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

if want attract; then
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
fi

wait_line() { # LOG PREFIX COUNT SECONDS
  for _ in $(seq $(( $4 * 10 ))); do
    [ "$(grep -c -F -- "$2" "$1" || true)" -ge "$3" ] && return 0
    sleep 0.1
  done
  echo "no '$2' (x$3) in $1"; cat "$1"; exit 1
}
tap() { xdotool mousemove "$1" "$2" click 1; }
# Attract screen -> gender -> "MALE" -> the first outfit: the try-on page opens.
visit_to_tryon() { tap 540 960; sleep 1.5; tap 288 1060; sleep 1.5; tap 189 1016; }
stop_tree() { # PID
  local all
  all=$(tree "$1")
  kill $all 2>/dev/null || true
  for _ in $(seq 50); do kill -0 "$1" 2>/dev/null || break; sleep 0.1; done
  kill -9 $all 2>/dev/null || true
  sleep 1
}

if want accept; then
echo "== accept tap to print program started ($runs visits)"
"${kiosk_cmd[@]}" > "$work/visit.log" 2>&1 &
kiosk=$!
pids+=($kiosk)
wait_line "$work/visit.log" tovik_order 1 30
sleep 2
: > "$work/accepted.txt"
for v in $(seq "$runs"); do
  visit_to_tryon; sleep 7   # the veil ends
  tap 540 1200              # the prompt: countdown, then the capture
  wait_line "$work/visit.log" "Screenshot saved to: " "$v" 20
  sleep 2                   # the preview has slid in
  date +%s.%N >> "$work/accepted.txt"
  tap 330 282               # accept
  for _ in $(seq 100); do [ "$(wc -l < "$work/printed.txt" 2>/dev/null || echo 0)" -ge "$v" ] && break; sleep 0.1; done
  wait_line "$work/visit.log" tovik_order2 "$v" 30
  sleep 2
done
accept_s=$(paste "$work/accepted.txt" "$work/printed.txt" | awk '{ print $2 - $1 }' | median)
stop_tree "$kiosk"
fi

if want tryon; then
echo "== try-on screen: camera page frames/s, camera frames shown, CPU over ${sample_seconds} s ($tryon_runs runs each, alternating)"
mkdir -p "$work/tryon"
tport=$(( 20000 + RANDOM % 20000 ))
/usr/bin/python3 "$here/bench/tryon/server.py" "$tport" "$work/tryon" > "$work/tryon-server.log" 2>&1 &
pids+=($!)
for _ in $(seq 50); do (exec 3<>/dev/tcp/127.0.0.1/"$tport") 2>/dev/null && break; sleep 0.1; done
cp -r "$here/assets" "$work/tryon-assets"
for i in 1 2 3 4 5 6; do echo "http://127.0.0.1:$tport/tryon/?who=kiosk"; done > "$work/tryon-assets/links.txt"
sed -e "s|^assets_dir=.*|assets_dir=$work/tryon-assets\nidle_seconds=0|" "$work/kiosk.ini" > "$work/tryon.ini"
camera_flags="--use-fake-device-for-media-stream --use-fake-ui-for-media-stream"
# After the page has run a while: "PAGE_FPS CAMERA_FPS CPU" over the sample.
tryon_sample() { # WHO PID
  local f="$work/tryon/$1.txt" r0 r1 c
  for _ in $(seq 300); do [ -s "$f" ] && break; sleep 0.1; done
  sleep 8
  r0=$(tail -1 "$f"); c=$(cpu_percent "$2"); r1=$(tail -1 "$f")
  awk -v a="$r0" -v b="$r1" -v c="$c" 'BEGIN { split(a, x, " "); split(b, y, " "); d = (y[1] - x[1]) / 1000;
    printf "%.1f %.1f %s\n", (y[2] - x[2]) / d, (y[3] - x[3]) / d, c }'
}
for _ in $(seq "$tryon_runs"); do
  rm -f "$work/tryon/kiosk.txt" "$work/tryon/chromium.txt"
  QTWEBENGINE_CHROMIUM_FLAGS="$camera_flags" "$bin/mirror-kiosk" --config "$work/tryon.ini" > "$work/tryon-kiosk.log" 2>&1 &
  kiosk=$!
  pids+=($kiosk)
  wait_line "$work/tryon-kiosk.log" tovik_order 1 30
  sleep 2
  visit_to_tryon
  tryon_sample kiosk "$kiosk" >> "$work/tryon-kiosk.txt"
  stop_tree "$kiosk"

  # shellcheck disable=SC2086
  chromium --kiosk --window-size=1080,1920 --window-position=0,0 --no-first-run --no-default-browser-check \
    --disable-extensions --user-data-dir="$work/chromium-tryon" "${flags[@]}" $camera_flags \
    "http://127.0.0.1:$tport/tryon/?who=chromium" > "$work/tryon-chromium.log" 2>&1 &
  peer=$!
  pids+=($peer)
  tryon_sample chromium "$peer" >> "$work/tryon-chromium.txt"
  stop_tree "$peer"
  pkill -9 -f "$work/chromium-tryon" 2>/dev/null || true
done
for n in kiosk chromium; do
  eval "tryon_${n}_fps=\$(awk '{ print \$1 }' \"$work/tryon-$n.txt\" | median)"
  eval "tryon_${n}_camera=\$(awk '{ print \$2 }' \"$work/tryon-$n.txt\" | median)"
  eval "tryon_${n}_cpu=\$(awk '{ print \$3 }' \"$work/tryon-$n.txt\" | median)"
  eval "tryon_${n}_per_frame=\$(awk '{ printf \"%.2f\\n\", \$3 / \$1 }' \"$work/tryon-$n.txt\" | median)"
done
echo "kiosk runs (page fps, camera fps, CPU %):"; cat "$work/tryon-kiosk.txt"
echo "Chromium runs:"; cat "$work/tryon-chromium.txt"
fi

echo
echo "| Work | This kiosk | Peer | Ratio | Target |"
echo "|---|---|---|---|---|"
if want sheet; then
echo "| print sheet job, 1080 × 1523 from the 1080 × 1920 wood photo | $sheet_ms ms, $sheet_bytes bytes | PIL, level 6: $pil_ms ms, $pil_bytes bytes | $(ratio "$sheet_ms" "$pil_ms") time, $(ratio "$sheet_bytes" "$pil_bytes") size | ≤ 0.25x, ≤ 1.15x |"
fi
if want attract; then
echo "| start to attract screen painted | $kiosk_paint ms | Chromium kiosk: $chromium_paint ms | $(ratio "$kiosk_paint" "$chromium_paint") | ≤ 0.5x |"
echo "| attract screen CPU, one core | $kiosk_cpu % | Chromium kiosk: $chromium_cpu % | $(ratio "$kiosk_cpu" "$chromium_cpu") | ≤ 0.25x |"
echo "| attract screen resident memory | $kiosk_mb MB | Chromium kiosk: $chromium_mb MB | $(ratio "$kiosk_mb" "$chromium_mb") | ≤ 0.15x |"
fi
if want accept; then
echo "| accept tap to print program started | $accept_s s | the 1 s settle is the floor | $(ratio "$accept_s" 1) | ≤ 1.15 s |"
fi
if want tryon; then
echo "| try-on screen, camera page: page frames/s | $tryon_kiosk_fps | Chromium kiosk: $tryon_chromium_fps | $(ratio "$tryon_kiosk_fps" "$tryon_chromium_fps") | ≥ 0.45x |"
echo "| try-on screen, camera page: camera frames shown/s (camera: 20) | $tryon_kiosk_camera | Chromium kiosk: $tryon_chromium_camera | $(ratio "$tryon_kiosk_camera" "$tryon_chromium_camera") | ≥ 0.95x |"
echo "| try-on screen, camera page: CPU (one core = 100 %) per page frame/s | $tryon_kiosk_cpu % / $tryon_kiosk_fps = $tryon_kiosk_per_frame | Chromium kiosk: $tryon_chromium_cpu % / $tryon_chromium_fps = $tryon_chromium_per_frame | $(ratio "$tryon_kiosk_per_frame" "$tryon_chromium_per_frame") | ≤ 2x |"
fi

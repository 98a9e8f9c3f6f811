#!/usr/bin/env bash
# Regenerates assets/ from tools/make_assets (needs a build and ImageMagick's convert).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$here/build}
frames=$(mktemp -d)
trap 'rm -rf "$frames"' EXIT
QT_QPA_PLATFORM=offscreen "$build/tools/make-assets" "$here/assets" "$frames"
convert -delay 8 -loop 0 "$frames"/frame*.png +dither -colors 64 -layers Optimize "$here/assets/home.gif"
for i in 1 2 3 4 5 6; do echo "http://127.0.0.1:8780/tryon/?outfit=$i"; done > "$here/assets/links.txt"
echo "assets written to $here/assets"

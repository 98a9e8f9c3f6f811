#!/usr/bin/env bash
# Builds the packages for SUITE and shows them on a clean system
# (tests/package_under_systemd.sh). On bookworm a second, higher version is built too and
# installed in the middle of a visit. Needs root, the CUPS queue korvi and a network (or a
# warm cache in ~/.cache/mirror-kiosk-packaging/).
#   bash tools/package-test.sh bookworm|trixie
# PACKAGE_BUILD_DIR reuses a build folder for bookworm's packages (tools/test.sh does).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
suite=${1:-bookworm}
out=$(mktemp -d /var/tmp/mirror-packages.XXXXXX)
trap 'rm -rf "$out"' EXIT
"$here/tools/cups-queue.sh" korvi >/dev/null
version=$(sed -n 's/^project(MirrorKiosk VERSION \([0-9.]*\).*/\1/p' "$here/CMakeLists.txt")
bash "$here/tools/package.sh" --suite "$suite" --version "$version" "$out/first"
if [ "$suite" = bookworm ]; then
  bash "$here/tools/package.sh" --suite "$suite" --version "$version.1" "$out/newer"
  bash "$here/tests/package_under_systemd.sh" "$suite" "$out/first" "$out/newer"
else
  bash "$here/tests/package_under_systemd.sh" "$suite" "$out/first"
fi

#!/usr/bin/env bash
# Builds the Debian packages mirror-kiosk_VERSION_ARCH.deb and mirror-kiosk-demo_VERSION_ARCH.deb
# into OUTDIR:
#   bash tools/package.sh [--suite bookworm|trixie] [--version V] OUTDIR
# bookworm (Debian 12, the default) is built on this machine, which must be Debian 12;
# trixie (Debian 13) inside a clean Debian 13 root made with debootstrap and kept in
# ~/.cache/mirror-kiosk-packaging/ (MIRROR_CACHE), so a second run is quick. Needs root (apt-get,
# debootstrap), or sudo.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
suite=bookworm
inside=0
version=$(sed -n 's/^project(MirrorKiosk VERSION \([0-9.]*\).*/\1/p' "$here/CMakeLists.txt")
out=""
while [ $# -gt 0 ]; do
  case "$1" in
    --suite) suite=$2; shift 2;;
    --version) version=$2; shift 2;;
    --inside-root) inside=1; shift;;
    -h|--help) sed -n '2,8p' "$0"; exit 0;;
    -*) echo "package.sh: unknown option $1" >&2; exit 2;;
    *) out=$1; shift;;
  esac
done
[ -n "$out" ] || { echo "usage: bash tools/package.sh [--suite bookworm|trixie] [--version V] OUTDIR" >&2; exit 2; }
case "$suite" in bookworm|trixie) ;; *) echo "package.sh: --suite is bookworm or trixie" >&2; exit 2;; esac
[[ $version =~ ^[0-9][A-Za-z0-9.+~]*$ ]] || { echo "package.sh: '$version' is not a Debian version" >&2; exit 2; }
mkdir -p "$out"
out=$(cd "$out" && pwd)
sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo

# What building needs, beside the compiler: the same list on both releases.
build_packages=(g++ cmake make pkg-config file dpkg-dev
  qt6-base-dev qt6-webengine-dev qt6-httpserver-dev qt6-websockets-dev qt6-declarative-dev qt6-l10n-tools
  libqrcodegencpp-dev librlottie-dev libgl-dev libcups2-dev nlohmann-json3-dev libmicrohttpd-dev zlib1g-dev)

build_here() { # SOURCE BUILD OUT
  local src=$1 build=$2 dest=$3
  # Flags take effect when the build folder is first made; one made by tools/test.sh has them.
  source "$src/tools/build-flags.sh"
  # Debian 13 keeps units under /usr/lib; Debian 12 under /lib.
  local units=/lib/systemd/system
  [ "$suite" = trixie ] && units=/usr/lib/systemd/system
  cmake -S "$src" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr -DMIRROR_SYSTEMD_UNIT_DIR=$units \
    -DMIRROR_VERSION="$version" -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON >/dev/null
  # Only what the packages hold: packing builds nothing more (no tests, no benchmarks).
  cmake --build "$build" -j"$(nproc)" --target mirror-kiosk mirror-capture mirror-demo-backend
  rm -rf "$build/packages"
  (cd "$build" && cpack -G DEB -B "$build/packages" >/dev/null)
  cp "$build"/packages/*_"$version"_*.deb "$dest"/
}

if [ "$inside" = 1 ]; then
  # Run by this script inside the Debian 13 root.
  build_here "$here" /src/build "$out"
elif [ "$suite" = bookworm ]; then
  if ! grep -q '^VERSION_CODENAME=bookworm' /etc/os-release; then
    echo "package.sh: bookworm packages are built on Debian 12; this is $(. /etc/os-release; echo "$PRETTY_NAME")" >&2
    exit 1
  fi
  missing=()
  for p in "${build_packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    $sudo apt-get update
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
  fi
  # PACKAGE_BUILD_DIR: a build folder to reuse (tools/test.sh packages the build it tested).
  build_here "$here" "${PACKAGE_BUILD_DIR:-$here/build-package-$suite}" "$out"
else
  # A clean Debian 13 root that builds; made once, brought up to date on later runs.
  cache=${MIRROR_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/mirror-kiosk-packaging}
  root=$cache/build-$suite
  if [ ! -x "$root/usr/bin/cmake" ]; then
    command -v debootstrap >/dev/null || { $sudo apt-get update; $sudo apt-get install -y --no-install-recommends debootstrap; }
    $sudo rm -rf "$root"
    mkdir -p "$cache"
    $sudo debootstrap --variant=minbase "$suite" "$root"
    $sudo chroot "$root" apt-get update
    $sudo chroot "$root" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${build_packages[@]}"
  fi
  # The source goes in as a copy without build trees; the build tree stays in the root.
  $sudo mkdir -p "$root/src/mirror-kiosk" "$root/out"
  $sudo tar -C "$here" --exclude='./build*' --exclude=./.git -cf - . | $sudo tar -C "$root/src/mirror-kiosk" -xf -
  $sudo rm -f "$root"/out/*.deb
  $sudo bwrap --bind "$root" / --proc /proc --dev /dev --tmpfs /tmp --clearenv \
    --setenv PATH /usr/sbin:/usr/bin:/sbin:/bin --setenv HOME /root \
    bash /src/mirror-kiosk/tools/package.sh --inside-root --suite "$suite" --version "$version" /out
  cp "$root"/out/*.deb "$out"/
fi
ls "$out"/*_"$version"_*.deb

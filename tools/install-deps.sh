#!/usr/bin/env bash
# Installs the Debian 12 packages the kiosk, its tools and its tests need; only what is
# missing, so a second run is quick.
set -euo pipefail
packages=(
  g++ cmake make pkg-config
  qt6-base-dev qt6-webengine-dev qt6-httpserver-dev qt6-websockets-dev qt6-image-formats-plugins
  qt6-declarative-dev qml6-module-qtwebengine qml6-module-qtquick qml6-module-qtquick-dialogs qml6-module-qtquick-controls qml6-module-qtquick-layouts qml6-module-qtquick-window qml6-module-qtqml-workerscript libgl1-mesa-dri
  libqrcodegencpp-dev librlottie-dev libgl-dev
  xvfb xdotool xauth x11-utils x11-xserver-utils zbar-tools openssl imagemagick fonts-dejavu-core
  cups cups-client cups-bsd printer-driver-cups-pdf
  libqt6sql6-sqlite libcups2-dev sqlite3 prometheus nlohmann-json3-dev curl libmicrohttpd-dev python3
  qt6-l10n-tools fonts-noto-core fonts-vlgothic
  clang libclang-rt-14-dev zlib1g-dev chromium
  dpkg-dev file lintian debootstrap bubblewrap systemd systemd-container
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  echo "installing: ${missing[*]}"
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi

#!/usr/bin/env bash
# Makes DIR a fresh minimal Debian root of SUITE (bookworm or trixie) that boots with systemd
# as its init (systemd, systemd-sysv and dbus on top of debootstrap's minimal base). The
# first run downloads it; the pristine root is kept as a tarball in
# ~/.cache/mirror-kiosk-packaging/ (MIRROR_CACHE), beside a folder of the packages apt has
# downloaded into such roots since (apt-SUITE, for the root's /var/cache/apt/archives), so
# later runs are quick. Needs root.
#   bash tools/clean-root.sh SUITE DIR
set -euo pipefail
cache=${MIRROR_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/mirror-kiosk-packaging}
suite=${1:?SUITE}
root=${2:?DIR}
mkdir -p "$cache" "$cache/apt-$suite"
base=$cache/root-$suite-systemd.tar
if [ ! -f "$base" ]; then
  tmp=$(mktemp -d "$cache/debootstrap.XXXXXX")
  debootstrap --variant=minbase --include=systemd,systemd-sysv,dbus "$suite" "$tmp" >"$tmp.log" 2>&1 \
    || { tail -20 "$tmp.log"; rm -rf "$tmp"; exit 1; }
  rm -f "$tmp.log"
  tar -C "$tmp" -cf "$base.part" .
  mv "$base.part" "$base"
  rm -rf "$tmp"
fi
mkdir -p "$root"
tar -C "$root" -xf "$base"
chmod 0755 "$root" # it is /, which every user must be able to walk
echo "$suite" > "$root/.mirror-suite"
# apt keeps what it downloads in the shared cache; this root must not clean it.
rm -f "$root/etc/apt/apt.conf.d/docker-clean"
echo 'APT::Keep-Downloaded-Packages "true";' > "$root/etc/apt/apt.conf.d/10mirror-keep-debs"

#!/usr/bin/env bash
# Makes DIR a fresh minimal Debian root of SUITE (bookworm or trixie), as debootstrap leaves
# it. The first run downloads it; the pristine root is kept as a tarball in
# ~/.cache/mirror-kiosk-packaging/ (MIRROR_CACHE), beside a folder of the packages apt has
# downloaded into such roots since, so later runs are quick. Needs root.
#   bash tools/clean-root.sh SUITE DIR
# Then run things in it with `bash tools/clean-root.sh --run DIR COMMAND...`: as root, in a
# mount namespace of its own (bubblewrap), with /proc, the host's devices, the host's DNS
# and the package cache.
set -euo pipefail
cache=${MIRROR_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/mirror-kiosk-packaging}
if [ "${1:-}" = --run ]; then
  root=$2; shift 2
  suite=$(cat "$root/.mirror-suite")
  mkdir -p "$cache/apt-$suite"
  exec bwrap --bind "$root" / --proc /proc --dev-bind /dev /dev --ro-bind /etc/resolv.conf /etc/resolv.conf \
    --bind "$cache/apt-$suite" /var/cache/apt/archives --setenv PATH /usr/sbin:/usr/bin:/sbin:/bin \
    --setenv DEBIAN_FRONTEND noninteractive "$@"
fi
suite=${1:?SUITE}
root=${2:?DIR}
mkdir -p "$cache"
base=$cache/root-$suite.tar
if [ ! -f "$base" ]; then
  tmp=$(mktemp -d "$cache/debootstrap.XXXXXX")
  debootstrap --variant=minbase "$suite" "$tmp" >"$tmp.log" 2>&1 || { tail -20 "$tmp.log"; rm -rf "$tmp"; exit 1; }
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

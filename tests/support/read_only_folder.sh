#!/usr/bin/env bash
# Runs a test (the arguments) with READ_ONLY_FOLDER naming a folder that its permission bits
# say is writable but that lies on a read-only mount, as a unit's ProtectSystem=strict
# leaves a folder it was not given; in a mount namespace of its own, so nothing outlives it.
set -euo pipefail
if [ "$(id -u)" != 0 ]; then echo "needs root to mount: skipped"; exit 0; fi
folder=$(mktemp -d)
trap 'rmdir "$folder"' EXIT
unshare -m sh -c 'mount --bind "$0" "$0" && mount -o remount,ro,bind "$0" && READ_ONLY_FOLDER="$0" exec "$@"' "$folder" "$@"

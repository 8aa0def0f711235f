#!/usr/bin/env bash
# Runs the start-up benchmark inside a private session bus with its own keyring, so the
# program restores a real stored sign-in.
set -euo pipefail
bench=$1 korvi=$2 devserver=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export XDG_DATA_HOME=$scratch/data XDG_CONFIG_HOME=$scratch/config XDG_CACHE_HOME=$scratch/cache
export KORVI_DEVSERVER=$devserver QT_QPA_PLATFORM=offscreen
exec dbus-run-session -- bash -c '
  echo -n korvi-bench | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1
  "$0" "$1" "$2"' "$bench" "$korvi" "$scratch"

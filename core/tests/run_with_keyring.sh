#!/bin/sh
# Runs a command inside a private session bus with an unlocked gnome-keyring
# Secret Service, keeping every keyring file under the given work directory.
# Works as root and without a display.
# Usage: run_with_keyring.sh <work-dir> <command> [arguments...]
set -eu
work="$1"
shift
rm -rf "$work"
mkdir -p "$work/home" "$work/runtime" "$work/tmp"
chmod 700 "$work/runtime"
export HOME="$work/home"
export XDG_RUNTIME_DIR="$work/runtime"
export XDG_DATA_HOME="$work/home/.local/share"
export XDG_CONFIG_HOME="$work/home/.config"
export XDG_CACHE_HOME="$work/home/.cache"
export TMPDIR="$work/tmp"
unset DBUS_SESSION_BUS_ADDRESS GNOME_KEYRING_CONTROL DISPLAY WAYLAND_DISPLAY || true

exec dbus-run-session -- sh -c '
  eval "$(printf test | gnome-keyring-daemon --unlock --components=secrets)"
  export GNOME_KEYRING_CONTROL
  status=0
  "$@" || status=$?
  exit $status
' run_with_keyring "$@"

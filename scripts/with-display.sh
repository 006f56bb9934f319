#!/usr/bin/env bash
# Runs a command on a private virtual X server with a window manager
# (Xvfb and openbox), and ends both afterwards. Usage: with-display.sh CMD...
set -euo pipefail

display_number=${MIRELO_TEST_DISPLAY:-97}
while [ -e "/tmp/.X${display_number}-lock" ]; do display_number=$((display_number + 1)); done

Xvfb ":${display_number}" -screen 0 1920x1200x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
cleanup() {
  [ -n "${wm_pid:-}" ] && kill "$wm_pid" 2>/dev/null || true
  kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
}
trap cleanup EXIT

export DISPLAY=":${display_number}"
unset WAYLAND_DISPLAY
for _ in $(seq 1 100); do
  xdpyinfo >/dev/null 2>&1 && break
  sleep 0.1
done
openbox >/dev/null 2>&1 &
wm_pid=$!
sleep 0.5

"$@"

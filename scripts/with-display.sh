#!/usr/bin/env bash
# Runs a command on a private virtual X server with a window manager
# (Xvfb and openbox), and ends both afterwards. Usage: with-display.sh CMD...
set -euo pipefail

# Xvfb picks a free display number itself and writes it to the file.
number_file=$(mktemp)
Xvfb -displayfd 3 -screen 0 1920x1200x24 -nolisten tcp 3>"$number_file" >/dev/null 2>&1 &
xvfb_pid=$!
cleanup() {
  [ -n "${wm_pid:-}" ] && kill "$wm_pid" 2>/dev/null || true
  kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -f "$number_file"
}
trap cleanup EXIT

for _ in $(seq 1 100); do
  [ -s "$number_file" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || { echo "with-display.sh: Xvfb did not start" >&2; exit 1; }
  sleep 0.1
done
[ -s "$number_file" ] || { echo "with-display.sh: Xvfb gave no display number" >&2; exit 1; }

export DISPLAY=":$(head -n 1 "$number_file")"
unset WAYLAND_DISPLAY
for _ in $(seq 1 100); do
  xdpyinfo >/dev/null 2>&1 && break
  sleep 0.1
done
openbox >/dev/null 2>&1 &
wm_pid=$!
sleep 0.5

"$@"

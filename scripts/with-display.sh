#!/usr/bin/env bash
# Runs a command on a private virtual X server with a window manager
# (Xvfb and openbox), and ends both afterwards. Usage: with-display.sh CMD...
# Several can run at once: each server picks a free display number.
set -euo pipefail

number_file=$(mktemp)
xvfb_log=$(mktemp)
wm_log=$(mktemp)
xvfb_pid=
wm_pid=
stop() {
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  wm_pid=
  xvfb_pid=
}
cleanup() {
  stop
  rm -f "$number_file" "$xvfb_log" "$wm_log"
}
trap cleanup EXIT

alive() { kill -0 "$1" 2>/dev/null; }
wm_up() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; }

# Starts Xvfb and openbox and waits until both answer; false if either died
# on the way. A server can die at the start when it picked the number of one
# that is still shutting down, and openbox now and then dies while it starts.
start() {
  : >"$number_file"
  # Xvfb picks a free display number itself and writes it to the file.
  Xvfb -displayfd 3 -screen 0 1920x1200x24 -nolisten tcp 3>"$number_file" >"$xvfb_log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 1 100); do
    [ -s "$number_file" ] && break
    alive "$xvfb_pid" || return 1
    sleep 0.1
  done
  [ -s "$number_file" ] || return 1

  export DISPLAY=":$(head -n 1 "$number_file")"
  unset WAYLAND_DISPLAY
  for _ in $(seq 1 100); do
    xdpyinfo >/dev/null 2>&1 && break
    alive "$xvfb_pid" || return 1
    sleep 0.1
  done
  xdpyinfo >/dev/null 2>&1 && alive "$xvfb_pid" || return 1

  # The window manager is up once it has announced itself on the root window.
  openbox >"$wm_log" 2>&1 &
  wm_pid=$!
  for _ in $(seq 1 100); do
    wm_up && break
    alive "$wm_pid" || return 1
    sleep 0.1
  done
  wm_up && alive "$wm_pid" && alive "$xvfb_pid"
}

# A failed start is tried again after a pause that grows, so that a server
# still shutting down, or a machine busy with other tests, has time to clear.
started=
for attempt in 1 2 3 4 5 6 7 8; do
  if start; then
    started=yes
    break
  fi
  stop
  sleep "0.$attempt"
done
if [ -z "$started" ]; then
  echo "with-display.sh: could not start Xvfb with openbox; last attempt:" >&2
  sed 's/^/  Xvfb: /' "$xvfb_log" >&2
  sed 's/^/  openbox: /' "$wm_log" >&2
  exit 1
fi

"$@"

#!/usr/bin/env bash
# Runs a command on a private headless Wayland compositor (weston, drawing
# with its CPU renderer so that screenshots show what clients drew), and ends
# the compositor afterwards. Usage: with-wayland.sh CMD...
# The command gets WAYLAND_DISPLAY, its own XDG_RUNTIME_DIR, no DISPLAY, and
# QT_QPA_PLATFORM=wayland; weston-screenshooter works in it (the compositor
# runs with its debug protocol, which screenshots need). Several can run at
# once: each has a runtime folder of its own.
set -euo pipefail

runtime=$(mktemp -d)
chmod 700 "$runtime"
config="$runtime/weston.ini"
log="$runtime/weston.log"
probe="$runtime/probe"
weston_pid=
cleanup() {
  if [ -n "$weston_pid" ]; then
    kill "$weston_pid" 2>/dev/null || true
    wait "$weston_pid" 2>/dev/null || true
  fi
  rm -rf "$runtime"
}
trap cleanup EXIT

# A plain background and no panel, so that only clients' windows show.
cat >"$config" <<'EOF'
[core]
idle-time=0
[shell]
background-color=0xff000000
panel-position=none
locking=false
animation=none
startup-animation=none
EOF

export XDG_RUNTIME_DIR="$runtime"
export WAYLAND_DISPLAY=wayland-test
unset DISPLAY
weston --backend=headless-backend.so --use-pixman --width=1280 --height=1024 --socket="$WAYLAND_DISPLAY" \
  --config="$config" --idle-time=0 --debug --log="$log" >/dev/null 2>&1 &
weston_pid=$!

alive() { kill -0 "$weston_pid" 2>/dev/null; }
# The compositor is ready once a client can take a screenshot of its output.
ready() {
  rm -rf "$probe" && mkdir "$probe"
  (cd "$probe" && timeout 5 weston-screenshooter >/dev/null 2>&1) && ls "$probe"/*.png >/dev/null 2>&1
}
# Tried until a deadline, as long as the compositor lives.
started=
deadline=$((SECONDS + 30))
while [ "$SECONDS" -lt "$deadline" ]; do
  if ready; then
    started=yes
    break
  fi
  alive || break
  sleep 0.05
done
rm -rf "$probe"
if [ -z "$started" ]; then
  echo "with-wayland.sh: weston did not start; its log:" >&2
  sed 's/^/  weston: /' "$log" >&2 || true
  exit 1
fi

export QT_QPA_PLATFORM=wayland
"$@"

#!/usr/bin/env bash
# Kelto3D opens one window captioned "Kelto3D" and ends cleanly, with exit status 0,
# when the window is asked to close. Runs under the current display or its own virtual
# X server. Usage: Kelto3DWindowTest.sh KELTO3D XCLOSE
set -u
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s '-screen 0 1024x768x24' "$0" "$@"
fi
game=$1 xclose=$2

# Default options (nothing stored) and no sound device.
XDG_CONFIG_HOME=$(mktemp -d)
export XDG_CONFIG_HOME
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
log=$XDG_CONFIG_HOME/kelto3d.log
"$game" >"$log" 2>&1 &
pid=$!
cleanup() { kill -9 $pid 2>/dev/null; rm -rf "$XDG_CONFIG_HOME"; }
trap cleanup EXIT
fail() { echo "FAIL: $*"; echo "--- program output:"; cat "$log"; exit 1; }

window=""
for _ in $(seq 1 300); do
  window=$(xdotool search --name '^Kelto3D$' 2>/dev/null | head -n 1)
  [ -n "$window" ] && break
  kill -0 $pid 2>/dev/null || fail "the program ended before its window appeared"
  sleep 0.1
done
[ -n "$window" ] || fail "no window captioned Kelto3D within 30 s"
[ "$(xdotool getwindowname "$window")" = "Kelto3D" ] || fail "caption is not Kelto3D"

# Let it draw a few frames, then ask the window to close.
sleep 1
kill -0 $pid 2>/dev/null || fail "the program ended by itself"
"$xclose" "$window" || fail "could not send the close request"
for _ in $(seq 1 200); do
  kill -0 $pid 2>/dev/null || break
  sleep 0.1
done
kill -0 $pid 2>/dev/null && fail "still running 20 s after the close request"
wait $pid
status=$?
[ $status -eq 0 ] || fail "exit status $status"
echo "PASS: window $window captioned Kelto3D closed cleanly"

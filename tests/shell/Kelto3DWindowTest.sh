#!/usr/bin/env bash
# Kelto3D opens one window captioned "Kelto3D" and ends cleanly, with exit status 0,
# when the window is asked to close. Runs under the current display or its own virtual
# X server. Usage: Kelto3DWindowTest.sh KELTO3D XCLOSE
set -u
. "$(dirname "$0")/../support/e2e.sh"
game=$1 xclose=$2

# Default options (nothing stored) and no sound device.
e2e_start "$game"
e2e_wait_window
[ "$(xdotool getwindowname "$window")" = "Kelto3D" ] || fail "caption is not Kelto3D"

# Let it draw a few frames, then ask the window to close.
e2e_wait_state 'frames >= 10' "ten frames drawn"
kill -0 $pid 2>/dev/null || fail "the program ended by itself"
"$xclose" "$window" || fail "could not send the close request"
e2e_wait_exit "the close request"
echo "PASS: window $window captioned Kelto3D closed cleanly"

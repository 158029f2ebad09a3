#!/usr/bin/env bash
# End to end, as a player who rebound a key: Controls.ini says SteerLeft=A. After NEW GAME
# (the world slowed to a tenth on the console, so that the point lasts) the cursor-left key
# held for two seconds of the game's clock leaves the near paddle in the middle; A held takes
# it to the left. The mouse does not steer (MouseSensitivity=0), so only the keys move it.
# Usage: RebindEndToEnd.sh KELTO3D   (runs under its own virtual X server when DISPLAY is
# unset; KELTO_E2E_KEEP=FOLDER keeps the pictures there)
set -u
. "$(dirname "$0")/../support/e2e.sh"
. "$(dirname "$0")/../support/play.sh"
game=$1

# A 960 x 640 window instead of fullscreen: the stored "WinOptions" stream.
settings=$XDG_CONFIG_HOME/Quiltmark/Kelto3D
e2e_window_options 960 640
printf 'MouseSensitivity=0\nSteerLeft=A\n' >"$settings/Controls.ini"

e2e_start "$game"
e2e_wait_window

times() { echo "$1" | awk -v f="$2" '{ print $1 * f }'; }

console "TimeFactor 0.1" 'timefactor == 0.1'
keys Return  # NEW GAME
e2e_new_game
# The old key held while the game's own clock runs two seconds (the state line comes at least
# once a second): a key that steered would have moved the paddle 3 units by then.
xdotool keydown --window "$window" Left
held_from=$(e2e_state ms)
e2e_wait_state "ms >= $held_from + 2000" "two seconds of the game's clock with the cursor-left key held"
xdotool keyup --window "$window" Left
shot old_key
e2e_state_holds 'neary < 0.5 && neary > -0.5' "$(e2e_state_line)" || fail "the cursor-left key still steers: $(e2e_state_line)"
hold_until a 'neary > 3' "A taking the paddle left"
shot new_key
for s in start old_key new_key; do echo "paddle blue left/right, $s: $(e2e_blue $s West)/$(e2e_blue $s East)"; done
e2e_above "$(e2e_blue start East)" "$(times "$(e2e_blue start West)" 0.5)" || fail "the paddle did not start in the middle"
e2e_above "$(e2e_blue old_key East)" "$(times "$(e2e_blue old_key West)" 0.5)" || fail "the cursor-left key still steers"
e2e_above "$(e2e_blue new_key West)" "$(times "$(e2e_blue new_key East)" 3)" || fail "A did not take the paddle to the left"

console Quit
e2e_wait_exit "the console's Quit"
echo "PASS: SteerLeft=A steers with A, and the cursor-left key no longer does"

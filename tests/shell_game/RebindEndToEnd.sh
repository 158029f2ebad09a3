#!/usr/bin/env bash
# End to end, as a player who rebound a key: Controls.ini says SteerLeft=A. After NEW GAME
# (the world slowed to a tenth on the console, so that the point lasts) the cursor-left key
# held for two seconds leaves the near paddle in the middle; A held as long takes it to the
# left-hand wall. The mouse does not steer (MouseSensitivity=0), so only the keys move it.
# Usage: RebindEndToEnd.sh KELTO3D   (runs under its own virtual X server when DISPLAY is
# unset; KELTO_E2E_KEEP=FOLDER keeps the pictures there)
set -u
. "$(dirname "$0")/../support/e2e.sh"
game=$1
keep() { if [ -n "${KELTO_E2E_KEEP:-}" ]; then mkdir -p "$KELTO_E2E_KEEP"; cp "$work"/*.png "$KELTO_E2E_KEEP"/; fi; }
trap 'keep; [ -n "$pid" ] && kill -9 $pid 2>/dev/null; rm -rf "$work"' EXIT

# A 960 x 640 window instead of fullscreen: the stored "WinOptions" stream.
settings=$XDG_CONFIG_HOME/Quiltmark/Kelto3D
mkdir -p "$settings"
echo 54504630 10545769 6e4b656c 746f4f70 74696f6e 73000a46 756c6c73 63726565 6e080557 69647468 03c00306 \
  48656967 68740380 020000 | tr -d ' ' | xxd -r -p >"$settings/WinOptions"
printf 'MouseSensitivity=0\nSteerLeft=A\n' >"$settings/Controls.ini"

e2e_start "$game"
e2e_wait_window
sleep 2

keys() { xdotool key --window "$window" --delay 80 "$@"; }
hold() { xdotool keydown --window "$window" "$1"; sleep "$2"; xdotool keyup --window "$window" "$1"; }
console() { keys c $(echo "$1" | sed 's/./& /g; s/  / space /g; s/\./period/g') Return; }
shot() { import -window "$window" "$work/$1.png" || fail "no screenshot $1"; }
# Share of one half of the picture (West or East), in per cent, in the paddles' blue.
blue() {
  convert "$work/$1.png" -scale 25% -gravity "$2" -crop 50%x100%+0+0 +repage -fx '(b-r>0.25 && b-g>0.12) ? 1 : 0' \
    -format '%[fx:mean*100]' info:
}
above() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a > b) }'; }
times() { echo "$1" | awk -v f="$2" '{ print $1 * f }'; }

console "TimeFactor 0.1"
keys Return  # NEW GAME
sleep 0.5
shot start
hold Left 2
shot old_key
hold a 2
shot new_key
for s in start old_key new_key; do echo "paddle blue left/right, $s: $(blue $s West)/$(blue $s East)"; done
above "$(blue start East)" "$(times "$(blue start West)" 0.5)" || fail "the paddle did not start in the middle"
above "$(blue old_key East)" "$(times "$(blue old_key West)" 0.5)" || fail "the cursor-left key still steers"
above "$(blue new_key West)" "$(times "$(blue new_key East)" 3)" || fail "A did not take the paddle to the left"

console Quit
e2e_wait_exit "the console's Quit"
echo "PASS: SteerLeft=A steers with A, and the cursor-left key no longer does"

#!/usr/bin/env bash
# A new player on a 1920x1080 desktop: with nothing stored, the game covers the screen with
# one window at the desktop's mode, its 640x480 picture scaled to 1440x1080 in the middle
# with black bars left and right (a mode switch would have stretched it over the whole
# screen); the same with the mode switch asked for, which the server cannot make; with
# "Desktop" chosen, the picture fills the screen at 1920x1080 in its own proportions; with the
# window's proportions, the 16:9 picture fills it too. Runs its own 1920x1080 virtual X
# server. Usage: DesktopFullscreenEndToEnd.sh KELTO3D XCLOSE
set -u
if [ "${KELTO_E2E_1080:-}" != 1 ]; then
  KELTO_E2E_1080=1 exec xvfb-run -a -s '-screen 0 1920x1080x24' "$0" "$@"
fi
. "$(dirname "$0")/../support/e2e.sh"
. "$(dirname "$0")/../support/play.sh"
game=$1 xclose=$2
folder=$XDG_CONFIG_HOME/Quiltmark/Kelto3D

brightest() { e2e_brightest screen "$1"; }

# Starts the game, waits for a few frames, shoots the screen, checks the window's size and
# closes it.
run() {
  e2e_start "$game"
  e2e_wait_window
  e2e_wait_state 'frames >= 10' "$1: ten frames drawn"
  kill -0 $pid 2>/dev/null || fail "$1: the program ended by itself"
  eval "$(xdotool getwindowgeometry --shell "$window")"
  [ "$WIDTH" = 1920 ] && [ "$HEIGHT" = 1080 ] && [ "$X" = 0 ] && [ "$Y" = 0 ] ||
    fail "$1: the window is ${WIDTH}x${HEIGHT} at $X,$Y, not the whole screen"
  [ "$(xdotool search --name '^Kelto3D$' | wc -l)" = 1 ] || fail "$1: more than one window"
  e2e_import root "$work/screen.png" || fail "$1: no screenshot"
  "$xclose" "$window" || fail "$1: could not send the close request"
  e2e_wait_exit "$1: the close request"
  size=$(identify -format '%wx%h' "$work/screen.png")
  [ "$size" = 1920x1080 ] || fail "$1: the screen is $size: the display's mode changed"
  [ -n "${KELTO_E2E_KEEP:-}" ] && cp "$work/screen.png" "$KELTO_E2E_KEEP-$2.png"
  return 0
}

# Nothing stored: fullscreen at 640x480, the fixed proportions.
run "defaults" defaults
left=$(brightest 238x1080+0+0) right=$(brightest 238x1080+1682+0)
[ "$left" = 0 ] && [ "$right" = 0 ] || fail "defaults: the bars are not black (left $left, right $right)"
for region in 40x1080+242+0 40x1080+1638+0 1400x40+260+0 1400x40+260+1040; do
  [ "$(brightest $region)" -gt 0 ] || fail "defaults: the picture does not reach $region"
done

# The mode switch asked for, which the virtual server (one mode, 1920x1080) cannot make: the
# scaled fullscreen instead, with bars as at the defaults, and one line saying so.
mkdir -p "$folder"
printf 'ExclusiveFullscreen=true\n' >"$folder/Display.ini"
run "a refused mode switch" exclusive
left=$(brightest 238x1080+0+0) right=$(brightest 238x1080+1682+0)
[ "$left" = 0 ] && [ "$right" = 0 ] || fail "a refused mode switch: stretched, no bars (left $left, right $right)"
[ "$(brightest 40x1080+242+0)" -gt 0 ] || fail "a refused mode switch: no picture beside the left bar"
grep -qx "Kelto3D: the display cannot switch to 640x480 (its nearest mode is 1920x1080); fullscreen covers it as it is and scales the picture instead." \
  "$log" || fail "a refused mode switch: no line saying so"

# "Desktop": drawn at the screen's own size, which it fills.
printf 'DesktopResolution=true\n' >"$folder/Display.ini"
run "Desktop" desktop
for region in 40x1080+0+0 40x1080+1880+0; do
  [ "$(brightest $region)" -gt 0 ] || fail "Desktop: the picture does not reach $region"
done

# The window's proportions: 480 rows of 16:9, filling the screen.
printf 'WindowProportions=true\n' >"$folder/Display.ini"
run "window proportions" proportions
for region in 40x1080+0+0 40x1080+1880+0; do
  [ "$(brightest $region)" -gt 0 ] || fail "window proportions: the picture does not reach $region"
done
echo "PASS: bars at the defaults and for a refused mode switch, the whole screen with Desktop and with the window's proportions"

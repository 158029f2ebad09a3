#!/usr/bin/env bash
# End to end, as a player: Kelto3D starts with its menu over the demo; the console freezes
# the world ("TimeFactor 0") so that pictures can be compared; Escape removes the menu and
# its grey tint, a second Escape brings both back, and choosing "QUIT" with the cursor keys
# and Enter ends the program with status 0.
# Usage: MenuEndToEnd.sh KELTO3D   (runs under its own virtual X server when DISPLAY is unset)
set -u
. "$(dirname "$0")/../support/e2e.sh"
game=$1

# A 960 x 640 window instead of fullscreen: the stored "WinOptions" stream.
e2e_window_options 960 640

e2e_start "$game"
e2e_wait_window

keys() { xdotool key --window "$window" --delay 150 "$@"; }
# Lower half of the window: below the menu's entries and the score.
shot() { e2e_import "$window" "$work/$1.png" -crop 960x300+0+330 +repage || fail "no screenshot $1"; }
# Mean absolute difference of two pictures, in per cent of full scale.
mae() { compare -metric MAE "$work/$1.png" "$work/$2.png" null: 2>&1 | sed 's/.*(\(.*\)).*/\1/' | awk '{printf "%.2f", $1 * 100}'; }
below() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a < b) }'; }

# Freeze the world: c opens the console even over the menu.
keys c T i m e F a c t o r space 0 Return
e2e_wait_state 'timefactor == 0 && console == 0 && menu == 1' "the world frozen under the menu"
shot menu1
keys Escape
e2e_wait_state 'menu == 0' "the menu gone after Escape"
shot play
keys Escape
e2e_wait_state 'menu == 1' "the menu back after the second Escape"
shot menu2

# The menu's tint is (0.3, 0.3, 0.3) at half opacity: with it, every pixel is half the
# untinted one plus 38.
convert "$work/play.png" -evaluate multiply 0.5 -evaluate add 15% "$work/predicted.png"
same=$(mae menu1 menu2) tinted=$(mae menu1 predicted) changed=$(mae menu1 play)
echo "menu/menu $same%, menu/tinted play $tinted%, menu/play $changed%"
below "$same" 1 || fail "the frozen scene with the menu changed between two shots ($same%)"
below "$tinted" 2 || fail "the picture with the menu is not the tinted picture without it ($tinted%)"
below 3 "$changed" || fail "Escape did not remove the menu's tint ($changed%)"

# Cursor down twice from "NEW GAME" reaches "QUIT"; Enter chooses it.
keys Down Down Return
e2e_wait_exit QUIT
echo "PASS: menu tint removed and restored by Escape; QUIT ended the program"

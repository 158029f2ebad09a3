#!/usr/bin/env bash
# End to end, as two players at one keyboard: a player who has played before finds TWO
# PLAYERS in the menu; in a window twice as wide as tall the picture is split side by side,
# player two's end on the right. Player two's L (their right) takes their paddle to the right
# of their half, J back to its left.
# Usage: TwoPlayersEndToEnd.sh KELTO3D   (runs under its own virtual X server when DISPLAY is
# unset; KELTO_E2E_KEEP=FOLDER keeps the pictures there)
set -u
. "$(dirname "$0")/../support/e2e.sh"
. "$(dirname "$0")/../support/play.sh"
game=$1

# A 960 x 480 window instead of fullscreen: the stored "WinOptions" stream.
e2e_window_options 960 480
mkdir -p "$XDG_DATA_HOME/Quiltmark/Kelto3D"
# Level 2 reached before: the menu reads CONTINUE LEVEL 2, NEW GAME, TWO PLAYERS, ...
printf 'Kelto3D progress 1\nHighestLevel=2\n' >"$XDG_DATA_HOME/Quiltmark/Kelto3D/Progress"

e2e_start "$game"
e2e_wait_window

# Per cent of player two's half (the right one) in the paddles' blue, its West or East half.
p2_blue() {
  convert "$work/$1.png" -gravity East -crop 50%x100%+0+0 +repage -scale 25% -gravity "$2" -crop 50%x100%+0+0 +repage \
    -fx '(b-r>0.25 && b-g>0.12) ? 1 : 0' -format '%[fx:mean*100]' info:
}

console "TimeFactor 0.1" 'timefactor == 0.1'
keys Down Down Return  # TWO PLAYERS
e2e_wait_state 'players == 2 && menu == 0 && round == 0' "the match's first point"
shot start
# Player two looks from the far end: their right is the near end's left, a larger y.
hold_until l 'fary > 3' "player two's L taking their paddle right"
shot right
hold_until j 'fary < -3' "player two's J taking their paddle left"
shot left
e2e_state_holds 'round == 0' "$(e2e_state_line)" || fail "the point ended while player two steered: $(e2e_state_line)"
echo "player two's half, paddle blue West/East: start $(p2_blue start West)/$(p2_blue start East)," \
  "after L $(p2_blue right West)/$(p2_blue right East)," \
  "after J $(p2_blue left West)/$(p2_blue left East)"
e2e_above "$(p2_blue right East)" "$(echo "$(p2_blue right West)" | awk '{ print $1 * 2 }')" ||
  fail "player two's L did not take their paddle to their right"
e2e_above "$(p2_blue left West)" "$(echo "$(p2_blue left East)" | awk '{ print $1 * 2 }')" ||
  fail "player two's J did not take their paddle to their left"
e2e_above 0.5 "$(e2e_title left)" || fail "the point ended while player two steered"
echo "PASS: TWO PLAYERS split the picture; player two's L and J steered the far paddle from their end"

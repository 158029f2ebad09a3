# Shared steps of the end-to-end scripts that play a point; sourced after e2e.sh. For the
# game's one window ("$window"), a script may redefine them after sourcing:
#   keys KEY...             key names to the game
#   hold_until KEY CONDITION WHAT  a key held down until the game's state satisfies CONDITION
#                           (an awk expression, see e2e_wait_state)
#   console LINE [CONDITION]  a console line typed and entered; then, with CONDITION, waits
#                           until the state shows the line's effect ('timefactor == 0.1')
#   shot NAME               the game's picture into "$work/NAME.png"
#   e2e_title NAME          per cent of the picture's centre in the title text's colour
#   e2e_blue NAME SIDE      per cent of one half (West or East) in the paddles' blue
#   e2e_brightest NAME WxH+X+Y  the brightest channel (0 to 255) of that region
#   e2e_above A B           true when the number A is larger than B
#   e2e_new_game            after the menu's NEW GAME: waits for its point, slowed to 0.1
#                           before, then shoots "start"
#   e2e_steer_right_and_lose  after e2e_new_game: the mouse pulled right takes the paddle
#                           right, held there at full speed the point is lost, Space starts
#                           the next one at 0.1 again
# In the trace the paddles move across the picture along y: seen from the near end, a paddle
# further left has a larger y; they stay within 7.7 of the tube's axis.

keys() { xdotool key --window "$window" --delay 80 "$@"; }
hold_until() {
  xdotool keydown --window "$window" "$1"
  e2e_wait_state "$2" "$3"
  xdotool keyup --window "$window" "$1"
}
console() {
  keys c $(echo "$1" | sed 's/./& /g; s/  / space /g; s/\./period/g') Return
  [ -z "${2:-}" ] || e2e_wait_state "$2" "the console line \"$1\""
}
shot() { e2e_import "$window" "$work/$1.png" || fail "no screenshot $1"; }

e2e_title() {
  convert "$work/$1.png" -gravity center -crop 60%x30%+0+0 +repage -fuzz 4% -fill white -opaque 'rgb(255,230,255)' \
    -fill black +opaque white -format '%[fx:mean*100]' info:
}
e2e_blue() {
  convert "$work/$1.png" -scale 25% -gravity "$2" -crop 50%x100%+0+0 +repage -fx '(b-r>0.25 && b-g>0.12) ? 1 : 0' \
    -format '%[fx:mean*100]' info:
}
e2e_brightest() { convert "$work/$1.png" -crop "$2" +repage -format '%[fx:round(255*maxima)]' info:; }
e2e_above() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a > b) }'; }

e2e_new_game() {
  e2e_wait_state 'menu == 0 && demo == 0 && round == 0 && timefactor == 0.1 && title == ""' "NEW GAME's point at 0.1"
  shot start
}

e2e_steer_right_and_lose() {
  xdotool mousemove_relative -- 400 0
  e2e_wait_state 'neary < -3' "the paddle on its way right after the mouse"
  shot steered
  echo "paddle blue left/right: at the start $(e2e_blue start West)/$(e2e_blue start East)," \
    "after the mouse went right $(e2e_blue steered West)/$(e2e_blue steered East)"
  e2e_above "$(e2e_blue steered East)" "$(echo "$(e2e_blue steered West)" | awk '{ print $1 * 3 }')" ||
    fail "the paddle did not follow the mouse to the right"
  e2e_above "$(e2e_blue start East)" "$(echo "$(e2e_blue start West)" | awk '{ print $1 / 2 }')" ||
    fail "the paddle did not start in the middle"

  # Full speed, the mouse pulled further right now and then: the paddle stays against the wall.
  console "TimeFactor 1" 'timefactor == 1'
  e2e_wait_until 'xdotool mousemove_relative -- 100 0; e2e_state_holds "round == 1 && title != \"\"" "$(e2e_state_line)"' \
    "the point lost with the paddle held against the wall (round == 1, a title)"
  # The title the trace shows reaches the picture a frame or more later (and fades in): the
  # pictures are taken until it shows.
  e2e_poll 'shot lost; e2e_above "$(e2e_title lost)" 1' "the title in the picture of the lost point" "$pid" \
    'echo "$(e2e_title lost)% title pixels"'

  console "TimeFactor 0.1" 'timefactor == 0.1'
  keys space  # the next point
  e2e_wait_state 'round == 0 && title == ""' "the next point after Space"
  e2e_poll 'shot next; e2e_above 0.5 "$(e2e_title next)"' "the title gone from the picture after Space" "$pid" \
    'echo "$(e2e_title next)% title pixels"'
}

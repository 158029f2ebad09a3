#!/usr/bin/env bash
# End to end, as two players over the network on this machine (127.0.0.1 only): one game
# hosts on a free port and shows that it waits, a second joins it; both reach the match. The
# joiner steers the far paddle with their own cursor keys (their left is the host's right),
# and the host sees it move; the joiner leaves and the host reads "The other player left",
# then has its menu back. A console line that would change one side's world is refused.
# Usage: NetworkEndToEnd.sh KELTO3D   (runs under its own virtual X server when DISPLAY is
# unset; KELTO_E2E_KEEP=FOLDER keeps the pictures there; KELTO_E2E_JOIN_ADDRESS='[::1]'
# joins over IPv6 instead of 127.0.0.1)
set -u
. "$(dirname "$0")/../support/e2e.sh"
. "$(dirname "$0")/../support/play.sh"
. "$(dirname "$0")/../support/net.sh"
game=$1
if [ "${KELTO_E2E_JOIN_ADDRESS:-}" = "[::1]" ] && ! grep -qs ' lo$' /proc/net/if_inet6; then
  echo "SKIP: the loopback interface has no IPv6 address here"
  exit 77
fi

# Two 480 x 320 windows instead of fullscreen, side by side.
net_settings "$XDG_CONFIG_HOME"
net_settings "$work/config2"
port=$(net_free_port) || fail "no free UDP port found"

# Keys go to the window with the focus, as a player's do.
hold() { xdotool windowfocus --sync "$1"; xdotool keydown "$2"; sleep "$3"; xdotool keyup "$2"; }

"$game" --host "$port" >"$log" 2>&1 &
pid=$!
host=$(window_of $pid) || fail "the host's window did not appear"
xdotool windowmove "$host" 0 0
sleep 2
shot "$host" waiting

XDG_CONFIG_HOME=$work/config2 XDG_DATA_HOME=$work/data2 "$game" --join "${KELTO_E2E_JOIN_ADDRESS:-127.0.0.1}:$port" >"$work/joiner.log" 2>&1 &
jpid=$!
joiner=$(window_of $jpid "$host") || { cat "$work/joiner.log"; fail "the joiner's window did not appear"; }
xdotool windowmove "$joiner" 520 0
sleep 3
shot "$host" host_play
shot "$joiner" join_play
e2e_above "$(e2e_title waiting)" 0.5 || fail "the host did not show that it waits"

# Per cent of the band below the host's own paddle, where the far paddle is, in the
# paddles' blue, its West or East half (stricter than e2e_blue: the far end's background
# may be a darker blue).
far_blue() {
  convert "$work/$1.png" -gravity North -crop 100%x35%+0+160 +repage -scale 25% -gravity "$2" -crop 50%x100%+0+0 +repage \
    -fx '(b-r>0.35 && b-g>0.22) ? 1 : 0' -format '%[fx:mean*100]' info:
}
# Space on the joiner starts the next point on both sides (the first is over by now or
# soon), then their key held takes their paddle to the wall while the host looks.
steer() {
  hold "$joiner" space 0.1
  hold "$joiner" "$1" 0.8 &
  local held=$!
  sleep 0.5
  shot "$host" "host_$1"
  shot "$joiner" "join_$1"
  wait $held
  sleep 3
}
# A console line that would change the world on one side only is refused during the match
# (were it run, the checksums would part and end the match before the steering below).
xdotool windowfocus --sync "$joiner"
xdotool key c
xdotool type --delay 30 "TimeFactor 3"
xdotool key Return
sleep 0.3
shot "$joiner" join_console
sleep 2
steer Left
steer Right
echo "far paddle blue West/East in the host's picture: joiner's Left $(far_blue host_Left West)/$(far_blue host_Left East)," \
  "joiner's Right $(far_blue host_Right West)/$(far_blue host_Right East)"
for picture in host_Left host_Right; do
  e2e_above "$(e2e_title $picture)" 0.5 && fail "a title stood over the match in $picture: the console line parted the games"
done
e2e_above "$(far_blue host_Left East)" "$(echo "$(far_blue host_Left West)" | awk '{ print $1 * 2 }')" ||
  fail "the joiner's Left did not take the far paddle to the host's right"
# The Right may start where the Left left the paddle (the last point still running): it has
# gone left when it stands on the left, or when it has left the right (its East share halved
# or less: on its way, near the middle, where neither half counts it).
awk -v LW="$(far_blue host_Left West)" -v LE="$(far_blue host_Left East)" \
    -v RW="$(far_blue host_Right West)" -v RE="$(far_blue host_Right East)" \
    'BEGIN { exit !(RW > RE * 2 || RE * 2 < LE) }' ||
  fail "the joiner's Right did not take the far paddle to the host's left"

# The joiner leaves with Escape: their menu at once, the host's title, then the host's menu.
xdotool windowfocus --sync "$joiner"
xdotool key Escape
sleep 1
shot "$joiner" join_menu
shot "$host" host_left_msg
sleep 4
shot "$host" host_menu
kill -0 $jpid 2>/dev/null || fail "the joiner ended instead of showing its menu"
e2e_above "$(e2e_title host_left_msg)" 0.5 || fail "the host did not show that the other player left"
e2e_above "$(e2e_title host_menu)" 0.5 && fail "the host's title stayed instead of the menu"
echo "PASS: host and joiner played a match over ${KELTO_E2E_JOIN_ADDRESS:-127.0.0.1}; the joiner steered the far paddle; their Escape gave the host \"The other player left\""

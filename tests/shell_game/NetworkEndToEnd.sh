#!/usr/bin/env bash
# End to end, as two players over the network on this machine (127.0.0.1 only): one game
# hosts on a free port and shows that it waits, a second joins it; both reach the match. The
# joiner steers the far paddle with their own cursor keys (their left is the host's right),
# and the host sees it move; the joiner leaves and the host reads "The other player left",
# then has its menu back. A console line that would change one side's world is refused.
# Usage: NetworkEndToEnd.sh KELTO3D   (the host runs under its own virtual X server when
# DISPLAY is unset, the joiner always under a second one; KELTO_E2E_KEEP=FOLDER keeps the
# pictures there; KELTO_E2E_JOIN_ADDRESS='[::1]' joins over IPv6 instead of 127.0.0.1)
set -u
. "$(dirname "$0")/../support/e2e.sh"
. "$(dirname "$0")/../support/play.sh"
. "$(dirname "$0")/../support/net.sh"
game=$1
if [ "${KELTO_E2E_JOIN_ADDRESS:-}" = "[::1]" ] && ! grep -qs ' lo$' /proc/net/if_inet6; then
  echo "SKIP: the loopback interface has no IPv6 address here"
  exit 77
fi

net_setup
net_start host --host "$port"
net_state host 'title ~ /^Waiting for a player on port /' "the host's waiting title"
# The picture follows the trace by a frame or two on a window just built.
e2e_wait_until 'shot host waiting; e2e_above "$(e2e_title waiting)" 0.5' "the host's waiting title in its picture"

net_start joiner --join "${KELTO_E2E_JOIN_ADDRESS:-127.0.0.1}:$port"
net_state host 'view == 0 && title == ""' "the host in the match"
net_state joiner 'view == 1 && title == ""' "the joiner in the match"
shot host host_play
shot joiner join_play

# Per cent of the band below the host's own paddle, where the far paddle is, in the
# paddles' blue, its West or East half (stricter than e2e_blue: the far end's background
# may be a darker blue).
far_blue() {
  convert "$work/$1.png" -gravity North -crop 100%x35%+0+160 +repage -scale 25% -gravity "$2" -crop 50%x100%+0+0 +repage \
    -fx '(b-r>0.35 && b-g>0.22) ? 1 : 0' -format '%[fx:mean*100]' info:
}
# The joiner's key held (their left is the host's right, a smaller y in the host's trace)
# until the host sees the far paddle there during a point: Space on the joiner starts the
# next one when the last is over. The host's picture counts only when its point ran on
# throughout the shot (points are short with the far paddle held against the wall); otherwise
# the next point is awaited again, until the deadline.
steer() {
  local key=$1 where=$2 score start=$SECONDS
  net_key_down joiner "$key"
  while :; do
    e2e_wait_until 'net_on joiner xdotool key space; e2e_state_holds "round == 0 && $where" "$(e2e_state_line "$htrace")"' \
      "the far paddle at $where in the host's point, the joiner's $key held"
    score=$(($(e2e_state wins "$htrace") + $(e2e_state losses "$htrace")))
    e2e_held_through 'shot host "host_$key"' "round == 0 && wins + losses == $score && $where" "$htrace" "$pid" &&
      break
    [ $((SECONDS - start)) -lt "$e2e_deadline" ] ||
      fail "waited $e2e_deadline s for a picture of the far paddle at $where during a point"
    echo "the point ended while the host's picture was taken; the next one"
  done
  net_key_up joiner "$key"
  shot joiner "join_$key"
}
# A console line that would change the world on one side only is refused during the match
# (were it run, the checksums would part and end the match before the steering below).
mark=$(e2e_mark "$jtrace")
net_keys joiner c
net_state joiner 'console == 1' "the joiner's console"
net_type joiner "TimeFactor 3"
net_keys joiner Return
e2e_wait_line '^message Not during a network match' "the joiner's refusal of the console line" "$mark" "$jtrace" "$jpid"
net_state joiner 'console == 0' "the joiner's console closed"
shot joiner join_console
steer Left 'fary < -3'
steer Right 'fary > 3'
echo "far paddle blue West/East in the host's picture: joiner's Left $(far_blue host_Left West)/$(far_blue host_Left East)," \
  "joiner's Right $(far_blue host_Right West)/$(far_blue host_Right East)"
for picture in host_Left host_Right; do
  e2e_above "$(e2e_title $picture)" 0.5 && fail "a title stood over the match in $picture: the console line parted the games"
done
grep -q '^title The games went out of step' "$htrace" "$jtrace" && fail "the games went out of step during the match"
e2e_above "$(far_blue host_Left East)" "$(echo "$(far_blue host_Left West)" | awk '{ print $1 * 2 }')" ||
  fail "the joiner's Left did not take the far paddle to the host's right"
# The Right starts where the Left left the paddle: it has gone left when it stands on the
# left, or when it has left the right (its East share halved or less: near the middle,
# where neither half counts it).
awk -v LW="$(far_blue host_Left West)" -v LE="$(far_blue host_Left East)" \
    -v RW="$(far_blue host_Right West)" -v RE="$(far_blue host_Right East)" \
    'BEGIN { exit !(RW > RE * 2 || RE * 2 < LE) }' ||
  fail "the joiner's Right did not take the far paddle to the host's left"

# The joiner leaves with Escape: their menu at once, the host's title, then the host's menu.
mark=$(e2e_mark "$htrace")
net_keys joiner Escape
e2e_wait_line '^title The other player left$' "the host's title after the joiner's Escape" "$mark" "$htrace" "$pid"
shot host host_left_msg
net_state joiner 'menu == 1 && view == -1' "the joiner's menu after their Escape"
shot joiner join_menu
net_state host 'menu == 1 && title == ""' "the host's menu after the title"
shot host host_menu
kill -0 $jpid 2>/dev/null || fail "the joiner ended instead of showing its menu"
e2e_above "$(e2e_title host_left_msg)" 0.5 || fail "the host did not show that the other player left"
e2e_above "$(e2e_title host_menu)" 0.5 && fail "the host's title stayed instead of the menu"
echo "PASS: host and joiner played a match over ${KELTO_E2E_JOIN_ADDRESS:-127.0.0.1}; the joiner steered the far paddle; their Escape gave the host \"The other player left\""

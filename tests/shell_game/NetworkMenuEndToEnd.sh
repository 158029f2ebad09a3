#!/usr/bin/env bash
# End to end, as two players who start a match over the network from the menu on this machine
# (127.0.0.1 only). A player who has played before finds NETWORK in the menu. The joiner first
# types the address of a port where nobody listens: "Connecting to ..." shows, then another
# title ("No game answered"), then the menu. One game chooses HOST GAME and shows that it
# waits on the default port; the other chooses JOIN GAME again, finds the last address on the
# line, replaces it with 127.0.0.1 and presses Enter: the host's waiting title goes, the
# match runs. The joiner's Escape gives the host "The other player left", then its menu.
# Waits while another run's test uses the default port; exits 77 (skipped) when another
# program holds it.
# Usage: NetworkMenuEndToEnd.sh KELTO3D   (the host runs under its own virtual X server when
# DISPLAY is unset, the joiner always under a second one; KELTO_E2E_KEEP=FOLDER keeps the
# pictures there)
set -u
. "$(dirname "$0")/../support/e2e.sh"
. "$(dirname "$0")/../support/play.sh"
. "$(dirname "$0")/../support/net.sh"
game=$1

net_need_default_port
net_setup
# A level reached before on both sides, so that the menu offers NETWORK.
mkdir -p "$XDG_DATA_HOME/Quiltmark/Kelto3D" "$work/data2/Quiltmark/Kelto3D"
printf 'Kelto3D progress 1\nHighestLevel=2\n' >"$XDG_DATA_HOME/Quiltmark/Kelto3D/Progress"
printf 'Kelto3D progress 1\nHighestLevel=2\n' >"$work/data2/Quiltmark/Kelto3D/Progress"
# The free port found is where nobody listens.
silent=$port

# Per cent of a band across the picture in the title text's colour, $2 pixels from the
# centre of a 480 x 320 picture: the title (and the address line) stand at -20, the line
# below the title at +15.
band() {
  convert "$work/$1.png" -gravity center -crop "90%x7%+0$2" +repage -fuzz 4% -fill white -opaque 'rgb(255,230,255)' \
    -fill black +opaque white -format '%[fx:mean*100]' info:
}

net_start host
net_start joiner
net_state host 'menu == 1' "the host's menu"
net_state joiner 'menu == 1' "the joiner's menu"
shot joiner menu

# CONTINUE LEVEL 2, NEW GAME, TWO PLAYERS, NETWORK: HOST GAME, JOIN GAME.
net_keys joiner Down Down Down Return Down Return
net_state joiner 'address == 1 && line == 0' "the joiner's empty address line"
shot joiner line
silent_address=127.0.0.1:$silent
net_type joiner "$silent_address"
net_state joiner "address == 1 && line == ${#silent_address}" "the address typed"
shot joiner typed
net_keys joiner Return
net_state joiner 'title ~ /^Connecting to /' "the joiner's title while it connects"
shot joiner connecting
e2e_above "$(band connecting +15)" 1 || fail "the joiner did not show that it connects"
# Nobody answers for 5 s; another title says so for 3 s, then the menu returns.
net_state joiner 'title != "" && title !~ /^Connecting to /' "the title after nobody answered"
e2e_held_through 'shot joiner no_answer' 'title != "" && title !~ /^Connecting to /' "$jtrace" "$jpid" ||
  fail "the title after nobody answered went before its picture was taken: $(e2e_state_line "$jtrace")"
# "No game answered" has no line below it.
e2e_above "$(band no_answer -20)" 1 && e2e_above 0.5 "$(band no_answer +15)" ||
  fail "no title without a line below followed \"Connecting to ...\""
net_state joiner 'menu == 1 && title == ""' "the joiner's menu after the title"
shot joiner menu_again
e2e_above "$(e2e_title menu_again)" 0.5 && fail "the joiner's title stayed instead of the menu"
kill -0 $jpid 2>/dev/null || fail "the joiner ended after nobody answered"

net_keys host Down Down Down Return Return  # NETWORK, HOST GAME
net_state host "title ~ /^Waiting for a player on port $default_port\$/" "the host's waiting title"
shot host waiting
e2e_above "$(e2e_title waiting)" 0.5 || fail "the host did not show that it waits"

# The menu is back at its top with NETWORK selected; the line starts with the last address.
net_keys joiner Return Down Return
net_state joiner "address == 1 && line == ${#silent_address}" "JOIN GAME's line with the last address"
shot joiner prefilled
awk -v t="$(band typed -20)" -v p="$(band prefilled -20)" 'BEGIN { exit !(t > 1 && p > t * 0.7) }' ||
  fail "JOIN GAME did not start from the last address"
net_keys joiner $(for _ in $(seq 1 16); do echo BackSpace; done)
net_state joiner 'line == 0' "the address line emptied"
net_type joiner 127.0.0.1
net_state joiner 'line == 9' "127.0.0.1 typed"
net_keys joiner Return
net_state host 'view == 0 && title == ""' "the host in the match"
net_state joiner 'view == 1 && title == ""' "the joiner in the match"
shot host host_play
shot joiner join_play
e2e_above 0.5 "$(e2e_title host_play)" || fail "the host still waits: the joiner did not reach its match"
kill -0 $pid 2>/dev/null || fail "the host ended"

mark=$(e2e_mark "$htrace")
net_keys joiner Escape
e2e_wait_line '^title The other player left$' "the host's title after the joiner's Escape" "$mark" "$htrace" "$pid"
shot host host_left_msg
net_state host 'menu == 1 && title == ""' "the host's menu after the title"
shot host host_menu
e2e_above "$(e2e_title host_left_msg)" 0.5 || fail "the host did not show that the other player left"
e2e_above "$(e2e_title host_menu)" 0.5 && fail "the host's title stayed instead of the menu"
echo "PASS: from the menu a join to a silent port gave its title and the menu back; HOST GAME waited on port" \
  "$default_port, JOIN GAME with 127.0.0.1 started the match; the joiner's Escape gave the host its menu back"

#!/usr/bin/env bash
# End to end, as two new players (profiles that have played nothing) over the network on this
# machine (127.0.0.1 only), watched through the games' traces (KELTO3D_TRACE), never by fixed
# waits: one game hosts from the command line on a free port, the other joins it; the first
# point's title on the joiner reads from the joiner's own side ("You score!" or "The other
# player scores!"); the joiner leaves, the host reads "The other player left" and its menu
# returns. The match counts as played: the host's menu now offers NETWORK (NEW GAME, TWO
# PLAYERS, NETWORK, ...), and NETWORK, HOST GAME waits again, on the default port.
# Waits while another run's test uses the default port; exits 77 (skipped) when another
# program holds it.
# Usage: NetworkAgainEndToEnd.sh KELTO3D   (the host runs under its own virtual X server when
# DISPLAY is unset, the joiner always under a second one; KELTO_E2E_KEEP=FOLDER keeps the
# pictures there)
set -u
. "$(dirname "$0")/../support/e2e.sh"
. "$(dirname "$0")/../support/play.sh"
. "$(dirname "$0")/../support/net.sh"
game=$1

net_need_default_port
net_setup

net_start host --host "$port"
e2e_wait_line "^title Waiting for a player on port $port\$" "the host's waiting title" 0 "$htrace" "$pid"
net_start joiner --join "127.0.0.1:$port"

# Nobody steers: the ball gets past a paddle before long.
e2e_wait_line '^title .*(score|scores)!$' "the first point's title on the joiner" 0 "$jtrace" "$jpid"
point=$(grep -E '^title .*(score|scores)!$' "$jtrace" | head -n 1)
shot joiner joiner_point
case "$point" in
  "title You score!" | "title The other player scores!") ;;
  *) fail "the joiner's title does not read from their side: ${point#title }" ;;
esac
grep -q '^title .*left' "$htrace" && fail "the match ended early: $(grep '^title' "$htrace" | tail -n 1)"

mark=$(e2e_mark "$htrace")
net_keys joiner Escape
e2e_wait_line '^title The other player left$' "the host's title after the joiner's Escape" "$mark" "$htrace" "$pid"
# The title shows for 3 s, then the menu.
net_state host 'menu == 1 && title == ""' "the host's menu after the title"
shot host host_menu
# NEW GAME, TWO PLAYERS, NETWORK: HOST GAME. (Without NETWORK the same keys choose QUIT.)
mark=$(e2e_mark "$htrace")
net_keys host Down Down Return Return
e2e_wait_line "^title Waiting for a player on port $default_port\$" \
  "the host's menu offering NETWORK, HOST GAME after the match" "$mark" "$htrace" "$pid"
shot host host_again
kill -0 $pid 2>/dev/null || fail "the host ended"
echo "PASS: a new player's match gave the joiner \"${point#title }\"; after it the host's menu offered NETWORK and" \
  "HOST GAME waited again on port $default_port"

#!/usr/bin/env bash
# End to end, as two new players (profiles that have played nothing) over the network on this
# machine (127.0.0.1 only), watched through the games' traces (KELTO3D_TRACE), never by fixed
# waits: one game hosts from the command line on a free port, the other joins it; the first
# point's title on the joiner reads from the joiner's own side ("You score!" or "The other
# player scores!"); the joiner leaves, the host reads "The other player left" and its menu
# returns. The match counts as played: the host's menu now offers NETWORK (NEW GAME, TWO
# PLAYERS, NETWORK, ...), and NETWORK, HOST GAME waits again, on the default port.
# Exits 77 (skipped) when the default port is taken on this machine.
# Usage: NetworkAgainEndToEnd.sh KELTO3D   (runs under its own virtual X server when DISPLAY is
# unset; KELTO_E2E_KEEP=FOLDER keeps the pictures there)
set -u
. "$(dirname "$0")/../support/e2e.sh"
. "$(dirname "$0")/../support/play.sh"
. "$(dirname "$0")/../support/net.sh"
game=$1

default_port=27183
if ss -Hlun "sport = :$default_port" | grep -q .; then
  echo "SKIP: UDP port $default_port is taken on this machine"
  exit 77
fi
net_settings "$XDG_CONFIG_HOME"
net_settings "$work/config2"
port=$(net_free_port) || fail "no free UDP port found"
htrace=$work/host.trace
jtrace=$work/join.trace
: >"$htrace"
: >"$jtrace"

# Waits until FILE has a line matching the extended regular expression, at most SECONDS.
await() {
  local file=$1 pattern=$2 seconds=$3
  for _ in $(seq 1 $((seconds * 10))); do
    grep -Eq "$pattern" "$file" && return 0
    sleep 0.1
  done
  return 1
}
# Waits until FILE has COUNT more "trace" lines (one a second of the game's real time) than now.
await_seconds() {
  local file=$1 count=$2 from
  from=$(grep -c '^trace ' "$file")
  for _ in $(seq 1 $((count * 50))); do
    [ "$(grep -c '^trace ' "$file")" -ge $((from + count)) ] && return 0
    sleep 0.1
  done
  return 1
}
# With KELTO_E2E_SHOW_JOINER set, the joiner's output is shown at the end too.
trap 'e2e_keep; [ -n "$pid" ] && kill -9 $pid 2>/dev/null; [ -n "$jpid" ] && kill -9 $jpid 2>/dev/null; [ -n "${KELTO_E2E_SHOW_JOINER:-}" ] && cat "$work/joiner.log"; rm -rf "$work"' EXIT
keys() { local w=$1; shift; xdotool windowfocus --sync "$w"; xdotool key --delay 150 "$@"; }

KELTO3D_TRACE=$htrace "$game" --host "$port" >"$log" 2>&1 &
pid=$!
host=$(window_of $pid) || fail "the host's window did not appear"
xdotool windowmove "$host" 0 0
await "$htrace" "^title Waiting for a player on port $port\$" 30 || fail "the host did not show that it waits"

KELTO3D_TRACE=$jtrace XDG_CONFIG_HOME=$work/config2 XDG_DATA_HOME=$work/data2 "$game" --join "127.0.0.1:$port" \
  >"$work/joiner.log" 2>&1 &
jpid=$!
joiner=$(window_of $jpid "$host") || { cat "$work/joiner.log"; fail "the joiner's window did not appear"; }
xdotool windowmove "$joiner" 520 0

# Nobody steers: the ball gets past a paddle before long.
await "$jtrace" '^title .*(score|scores)!$' 120 || { cat "$work/joiner.log"; fail "no point ended on the joiner within 120 s"; }
point=$(grep -E '^title .*(score|scores)!$' "$jtrace" | head -n 1)
shot "$joiner" joiner_point
case "$point" in
  "title You score!" | "title The other player scores!") ;;
  *) fail "the joiner's title does not read from their side: ${point#title }" ;;
esac
grep -q '^title .*left' "$htrace" && fail "the match ended early: $(grep '^title' "$htrace" | tail -n 1)"

keys "$joiner" Escape
await "$htrace" '^title The other player left$' 20 || fail "the host did not show that the other player left"
# The title shows for 3 s, then the menu (a game without the focus may rest: give it the focus).
xdotool windowfocus --sync "$host"
await_seconds "$htrace" 5 || fail "the host's game stopped running"
shot "$host" host_menu
# NEW GAME, TWO PLAYERS, NETWORK: HOST GAME. (Without NETWORK the same keys choose QUIT.)
keys "$host" Down Down Return Return
await "$htrace" "^title Waiting for a player on port $default_port\$" 10 ||
  fail "the host's menu did not offer NETWORK, HOST GAME after the match"
shot "$host" host_again
kill -0 $pid 2>/dev/null || fail "the host ended"
echo "PASS: a new player's match gave the joiner \"${point#title }\"; after it the host's menu offered NETWORK and" \
  "HOST GAME waited again on port $default_port"

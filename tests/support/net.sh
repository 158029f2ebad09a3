# Shared steps of the end-to-end scripts that run two games on this machine (a host and a
# joiner), sourced after e2e.sh and play.sh. Each game has a virtual X server of its own: the
# host the script's display, the joiner a second one started here. Alone on its display,
# a game keeps the keyboard focus, and no key or window meant for one game can reach the
# other, however late either draws or maps its window on a busy machine. Both games and the
# second X server end with the script; with KELTO_E2E_KEEP=FOLDER the pictures are kept.
# A ROLE is host or joiner: the host's process id is in pid, its trace in htrace, its
# settings in "$XDG_CONFIG_HOME" and "$XDG_DATA_HOME"; the joiner's in jpid, jtrace,
# "$work/config2" and "$work/data2".
#   net_need_default_port   waits while another of these scripts uses the game's default
#                           port, then exits 77 (skipped) when a program holds it all the same
#   net_setup               both settings folders with a 480 x 320 window and no mouse
#                           steering; port set to a UDP port nobody listens on at the moment;
#                           the joiner's X server
#   net_free_port           prints a UDP port nobody listens on at the moment
#   net_start ROLE [ARG...] starts that game with ARGs, waits for its window and its focus
#   net_on ROLE COMMAND...  runs COMMAND on that game's display (xdotool, xwd)
#   net_state ROLE CONDITION WHAT  waits for that game's state (see e2e_wait_state)
#   net_keys ROLE KEY...    presses the keys (xdotool names) one after the other, each once
#                           the game's trace shows that it took the one before
#   net_key_down ROLE KEY, net_key_up ROLE KEY  holds a key down, lets it go; each awaited
#                           in the trace
#   net_type ROLE TEXT      types TEXT (the caller awaits what it does: a line's length)
#   shot ROLE NAME          takes that game's picture as $work/NAME.png
default_port=27183
jpid="" jxvfb="" jdisplay="" port=""
htrace=$work/host.trace jtrace=$work/join.trace
trap 'e2e_keep; [ -n "$pid" ] && kill -9 $pid 2>/dev/null; [ -n "$jpid" ] && kill -9 $jpid 2>/dev/null;
      [ -n "$jxvfb" ] && kill $jxvfb 2>/dev/null; rm -rf "$work"' EXIT

# What failed, with both games' output.
fail() {
  echo "FAIL: $*"
  echo "--- the host's output:"
  cat "$log"
  echo "--- the joiner's output:"
  cat "$work/joiner.log" 2>/dev/null
  exit 1
}

net_need_default_port() {
  # Another run of these tests on this machine (another build folder) waits its turn for the
  # port, held until this script ends (the games and the X server do not keep it).
  exec 9>"${TMPDIR:-/tmp}/kelto3d-e2e-port-$default_port.lock"
  flock -w "$e2e_deadline" 9 || fail "waited $e2e_deadline s for another test on port $default_port to end"
  echo "[$(e2e_now) s] port $default_port free of other tests"
  if ss -Hlun "sport = :$default_port" | grep -q .; then
    echo "SKIP: UDP port $default_port is taken on this machine"
    exit 77
  fi
}

net_settings() {
  e2e_window_options 480 320 "$1"
  printf 'MouseSensitivity=0\n' >"$1/Quiltmark/Kelto3D/Controls.ini"
}

net_free_port() {
  local candidate
  for candidate in $(shuf -i 20000-60000 -n 50); do
    ss -Hlun "sport = :$candidate" | grep -q . || { echo "$candidate"; return 0; }
  done
  return 1
}

net_setup() {
  net_settings "$XDG_CONFIG_HOME"
  net_settings "$work/config2"
  mkdir -p "$XDG_DATA_HOME" "$work/data2"
  port=$(net_free_port) || fail "no free UDP port found"
  # The server picks a free display itself and writes its number once it takes clients.
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 9>&- >"$work/xvfb2.log" 2>&1 &
  jxvfb=$!
  e2e_wait_until '[ -s "$work/display" ]' "the joiner's virtual X server" "$jxvfb"
  jdisplay=:$(head -n 1 "$work/display")
}

# The role's process id, trace, display and log.
net_pid() { if [ "$1" = host ]; then echo "$pid"; else echo "$jpid"; fi; }
net_trace() { if [ "$1" = host ]; then echo "$htrace"; else echo "$jtrace"; fi; }
net_on() {
  local role=$1
  shift
  if [ "$role" = host ]; then "$@"; else DISPLAY=$jdisplay "$@"; fi
}

net_state() { e2e_wait_state "$2" "$3" "$(net_trace "$1")" "$(net_pid "$1")"; }

# The game's window, once it has built its game system (a window may be rebuilt while the
# game starts), mapped and captioned Kelto3D; then the focus, as the game reports it.
net_window() {
  local role=$1 game_pid
  game_pid=$(net_pid "$role")
  e2e_wait_line '^state ' "the $role's first state line" 0 "$(net_trace "$role")" "$game_pid"
  e2e_poll 'window=$(net_on "$role" xdotool search --onlyvisible --pid "$game_pid" --name "^Kelto3D\$" 2>/dev/null |
             head -n 1); [ -n "$window" ]' \
    "the $role's window captioned Kelto3D" "$game_pid" 'echo "no such window"'
  net_on "$role" xdotool windowfocus --sync "$window"
  net_state "$role" 'focus == 1' "the $role's keyboard focus"
}

net_start() {
  local role=$1
  shift
  if [ "$role" = host ]; then
    : >"$htrace"
    KELTO3D_TRACE=$htrace "$game" "$@" >"$log" 2>&1 9>&- &
    pid=$!
    net_window host
    host=$window
  else
    : >"$jtrace"
    DISPLAY=$jdisplay XDG_CONFIG_HOME=$work/config2 XDG_DATA_HOME=$work/data2 KELTO3D_TRACE=$jtrace \
      "$game" "$@" >"$work/joiner.log" 2>&1 9>&- &
    jpid=$!
    net_window joiner
    joiner=$window
  fi
}

net_window_of() { if [ "$1" = host ]; then echo "$host"; else echo "$joiner"; fi; }

# Waits for the key line the game writes once it has acted on a key, after line MARK.
net_key_taken() {
  local role=$1 key=$2 state=$3 mark=$4
  e2e_wait_line "^key [0-9]+ $state\$" "the $role's $key $state" "$mark" "$(net_trace "$role")" "$(net_pid "$role")"
}

net_keys() {
  local role=$1 key mark
  shift
  for key in "$@"; do
    mark=$(e2e_mark "$(net_trace "$role")")
    net_on "$role" xdotool key "$key"
    net_key_taken "$role" "$key" down "$mark"
  done
}

net_key_down() {
  local mark
  mark=$(e2e_mark "$(net_trace "$1")")
  net_on "$1" xdotool keydown "$2"
  net_key_taken "$1" "$2" down "$mark"
}

net_key_up() {
  local mark
  mark=$(e2e_mark "$(net_trace "$1")")
  net_on "$1" xdotool keyup "$2"
  net_key_taken "$1" "$2" up "$mark"
}

net_type() { net_on "$1" xdotool type --delay 80 "$2"; }

shot() { net_on "$1" e2e_import "$(net_window_of "$1")" "$work/$2.png" || fail "no screenshot $2"; }

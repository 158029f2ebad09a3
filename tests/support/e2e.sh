# Shared steps of the end-to-end scripts, which source this file first: without a display
# the script is run again under a virtual X server; then the game starts with its own
# settings folder, no sound device and its trace, its window is found, its end awaited.
#   e2e_start GAME [ARG...] starts it, its trace in "$trace" (emptied first); sets work (a
#                           temporary folder), log and pid
#   e2e_wait_window         sets window to the id of the game's window captioned "Kelto3D"
#                           once the game has drawn its first frame
#   e2e_wait_exit WHAT      fails unless the game ends with status 0 after WHAT
#
# Scripts wait for what they check, never for a time: the game's trace (KELTO3D_TRACE, see
# src/shell/FrameTrace.h) says what it shows, on the frame it shows it. Each wait polls
# until the state is reached or the deadline passes (KELTO_E2E_DEADLINE seconds, default
# 300: a safety net for a hung game, not a time the game is expected to need); a failure
# says what was awaited and what was last seen. TRACE defaults to "$trace" and PID (the
# game that must stay alive meanwhile) to "$pid".
#   e2e_wait_state CONDITION WHAT [TRACE [PID]]
#                           until the latest state line satisfies CONDITION, an awk expression
#                           over its fields: 'menu == 0 && paused == 1', 'nearx < -3',
#                           'title ~ /^Player/' (numbers are numbers, the title a string)
#   e2e_mark [TRACE]        prints the number of lines the trace has so far
#   e2e_wait_line REGEX WHAT [MARK [TRACE [PID]]]
#                           until a line after the first MARK (default 0) matches the extended
#                           REGEX ('^title The other player left$', '^message ')
#   e2e_state FIELD [TRACE] prints that field of the latest state line
#   e2e_held_through COMMAND CONDITION [TRACE [PID]]
#                           runs COMMAND (a screenshot), then waits for the next state line
#                           (within a second while frames come); true when every state line
#                           written meanwhile satisfies CONDITION: the state held throughout
#   e2e_wait_until COMMAND WHAT [PID]
#                           until the shell COMMAND succeeds (a file appearing, a window's
#                           picture showing something): for what the trace does not say.
#                           COMMAND is evaluated in the wait: it sees the caller's variables,
#                           but not the caller's positional parameters ($1 is the wait's own)
#   fail TEXT               reports, shows the game's output and ends the script
#   e2e_window_options W H [FOLDER]  a W x H window instead of fullscreen: the stored
#                           "WinOptions" stream in FOLDER (default "$XDG_CONFIG_HOME")
#   e2e_import WINDOW FILE [OPTION...]  the picture of a window (or root) into a PNG file,
#                           ImageMagick's OPTIONs (a crop) applied, uncompressed: taken in a
#                           tenth of the time a compressed one needs, which counts when the
#                           picture must catch a short state
#   e2e_keep                with KELTO_E2E_KEEP=FOLDER, copies the pictures taken there (the
#                           script's end does it; a script with a trap of its own calls it)

# Sourced: "$0" and "$@" are the script's own.
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s '-screen 0 1024x768x24' "$0" "$@"
fi

# Before e2e_start, a script may write stored options into "$XDG_CONFIG_HOME".
work=$(mktemp -d)
export XDG_CONFIG_HOME=$work/config
export XDG_DATA_HOME=$work/data
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
log=$work/kelto3d.log
trace=$work/kelto3d.trace
pid=""
e2e_deadline=${KELTO_E2E_DEADLINE:-300}
e2e_keep() {
  [ -n "${KELTO_E2E_KEEP:-}" ] || return 0
  mkdir -p "$KELTO_E2E_KEEP"
  cp "$work"/*.png "$KELTO_E2E_KEEP"/ 2>/dev/null
  return 0
}
trap 'e2e_keep; [ -n "$pid" ] && kill -9 $pid 2>/dev/null; rm -rf "$work"' EXIT

e2e_import() {
  local window=$1 file=$2 start=$SECONDS
  shift 2
  local source=(-id "$window")
  [ "$window" = root ] && source=(-root)
  # xwd reads the window as it stands. ImageMagick's import now and then waited for ever for
  # an event on the window while the X server answered nobody else. An xwd that hangs all
  # the same is stopped after a minute and the picture taken again.
  until timeout -k 5 60 xwd -silent "${source[@]}" -out "$file.xwd"; do
    case $? in 124 | 137) ;; *) return 1 ;; esac
    [ $((SECONDS - start)) -lt "$e2e_deadline" ] || return 1
    echo "[$(e2e_now) s] the screenshot $file hung; once more"
  done
  convert "xwd:$file.xwd" "$@" -define png:compression-level=0 -define png:compression-filter=0 "$file" &&
    rm -f "$file.xwd"
}

fail() { echo "FAIL: $*"; echo "--- program output:"; cat "$log"; exit 1; }

# Width and height go as 16-bit values: 256 to 32767.
e2e_window_options() {
  local folder=${3:-$XDG_CONFIG_HOME}/Quiltmark/Kelto3D
  mkdir -p "$folder"
  printf '%s%04x%s%04x%s' \
    54504630105457696e4b656c746f4f7074696f6e73000a46756c6c73637265656e0805576964746803 \
    "$(( ($1 & 255) << 8 | $1 >> 8 ))" 0648656967687403 "$(( ($2 & 255) << 8 | $2 >> 8 ))" 0000 |
    xxd -r -p >"$folder/WinOptions"
}

e2e_start() {
  : >"$trace"
  KELTO3D_TRACE=$trace "$@" >"$log" 2>&1 &
  pid=$!
}

# Seconds since the script started, to a tenth.
e2e_now() { awk -v us="${EPOCHREALTIME/[.,]/}" -v start="$e2e_started" 'BEGIN { printf "%.1f", (us - start) / 1e6 }'; }
e2e_started=${EPOCHREALTIME/[.,]/}

e2e_state_line() { grep '^state ' "${1:-$trace}" 2>/dev/null | tail -n 1; }

e2e_state() { e2e_state_line "${2:-$trace}" | awk -v k="$1" '{ for (i = 2; i < NF; i += 2) if ($i == k) { print $(i + 1); exit } }'; }

# True when the state line $2 satisfies the awk expression $1: its fields become awk
# variables (numbers as numbers, the rest of the line after "title" as the string title).
e2e_state_holds() {
  [ -n "$2" ] || return 1
  local program
  program=$(awk '{
      for (i = 2; i < NF && $i != "title"; i += 2)
        printf "%s = %s; ", $i, ($(i + 1) ~ /^-?[0-9.]+(e[-+]?[0-9]+)?$/) ? $(i + 1) : "\"" $(i + 1) "\""
      t = $0; sub(/^.* title ?/, "", t); gsub(/[\\"]/, "\\\\&", t)
      printf "title = \"%s\"; ", t
    }' <<<"$2")
  awk "BEGIN { $program exit !($1) }" 2>/dev/null
}

e2e_mark() { if [ -f "${1:-$trace}" ]; then wc -l <"${1:-$trace}" | tr -d ' '; else echo 0; fi; }

# e2e_poll COMMAND WHAT PID LAST: evaluates COMMAND until it succeeds; when the deadline
# passes or the game PID (if any) ends meanwhile, fails with WHAT and the output of LAST,
# what was last seen. The commands see the caller's variables (named _e2e_* here).
e2e_poll() {
  local _e2e_start=${EPOCHREALTIME/[.,]/} _e2e_now
  while ! eval "$1"; do
    _e2e_now=${EPOCHREALTIME/[.,]/}
    if [ -n "$3" ] && ! kill -0 "$3" 2>/dev/null; then
      fail "the game ended while waiting for $2; last seen: $(eval "$4")"
    fi
    [ $(((_e2e_now - _e2e_start) / 1000000)) -ge "$e2e_deadline" ] &&
      fail "waited $e2e_deadline s for $2; last seen: $(eval "$4")"
    sleep 0.2
  done
  echo "[$(e2e_now) s] $2"
}

e2e_wait_state() {
  local _e2e_condition=$1 _e2e_file=${3:-$trace}
  e2e_poll 'e2e_state_holds "$_e2e_condition" "$(e2e_state_line "$_e2e_file")"' "$2 ($1)" "${4-$pid}" \
    'e2e_state_line "$_e2e_file" | grep . || echo "no state line"'
}

e2e_wait_line() {
  local _e2e_regex=$1 _e2e_from=$((${3:-0} + 1)) _e2e_file=${4:-$trace}
  e2e_poll 'tail -n "+$_e2e_from" "$_e2e_file" 2>/dev/null | grep -Eq -- "$_e2e_regex"' "$2 (a line /$1/)" "${5-$pid}" \
    'echo "the lines since:"; tail -n "+$_e2e_from" "$_e2e_file" 2>/dev/null | grep -v "^trace " | tail -n 4'
}

e2e_held_through() {
  local _e2e_file=${3:-$trace} _e2e_from _e2e_line
  _e2e_from=$(($(e2e_mark "$_e2e_file") + 1))
  eval "$1"
  e2e_poll 'tail -n "+$_e2e_from" "$_e2e_file" 2>/dev/null | grep -q "^state "' "a state line after it" "${4-$pid}" \
    'echo "no state line since"' >/dev/null
  while read -r _e2e_line; do
    e2e_state_holds "$2" "$_e2e_line" || return 1
  done < <(tail -n "+$_e2e_from" "$_e2e_file" | grep '^state ')
}

e2e_wait_until() { e2e_poll "$1" "$2" "${3-$pid}" 'echo "not yet"'; }

# The game's own window (by its process id: a window of a game that ended just before, on
# the same display, may still be there for a moment).
e2e_wait_window() {
  window=""
  e2e_wait_state 'frames >= 1' "the game's first frame"
  e2e_poll 'window=$(xdotool search --pid "$pid" --name "^Kelto3D\$" 2>/dev/null | head -n 1); [ -n "$window" ]' \
    "the game's window captioned Kelto3D" "$pid" 'echo "no such window"'
}

e2e_wait_exit() {
  e2e_poll '! kill -0 $pid 2>/dev/null' "the game's end after $1" "" 'e2e_state_line'
  wait $pid
  local status=$?
  pid=""
  [ $status -eq 0 ] || fail "exit status $status after $1"
}

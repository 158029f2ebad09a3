# Shared steps of the end-to-end scripts, which source this file first: without a display
# the script is run again under a virtual X server; then the game starts with its own
# settings folder and no sound device, its window is found, its end awaited.
#   e2e_start GAME          starts it; sets work (a temporary folder), log and pid
#   e2e_wait_window         sets window to the id of the window captioned "Kelto3D"
#   e2e_wait_exit WHAT      fails unless the game ends with status 0 within 20 s of WHAT
#   fail TEXT               reports, shows the game's output and ends the script
#   e2e_window_options W H [FOLDER]  a W x H window instead of fullscreen: the stored
#                           "WinOptions" stream in FOLDER (default "$XDG_CONFIG_HOME")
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
pid=""
e2e_keep() {
  [ -n "${KELTO_E2E_KEEP:-}" ] || return 0
  mkdir -p "$KELTO_E2E_KEEP"
  cp "$work"/*.png "$KELTO_E2E_KEEP"/ 2>/dev/null
  return 0
}
trap 'e2e_keep; [ -n "$pid" ] && kill -9 $pid 2>/dev/null; rm -rf "$work"' EXIT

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
  "$1" >"$log" 2>&1 &
  pid=$!
}

e2e_wait_window() {
  window=""
  for _ in $(seq 1 300); do
    window=$(xdotool search --name '^Kelto3D$' 2>/dev/null | head -n 1)
    [ -n "$window" ] && return 0
    kill -0 $pid 2>/dev/null || fail "the program ended before its window appeared"
    sleep 0.1
  done
  fail "no window captioned Kelto3D within 30 s"
}

e2e_wait_exit() {
  for _ in $(seq 1 200); do
    kill -0 $pid 2>/dev/null || break
    sleep 0.1
  done
  kill -0 $pid 2>/dev/null && fail "still running 20 s after $1"
  wait $pid
  local status=$?
  pid=""
  [ $status -eq 0 ] || fail "exit status $status after $1"
}

# Shared steps of the end-to-end scripts that run two games on this machine, sourced after
# e2e.sh and play.sh. The second game's process id goes in jpid; both games are killed at
# the end, and with KELTO_E2E_KEEP=FOLDER the pictures are kept there.
#   net_settings FOLDER     a 480 x 320 window (the stored "WinOptions" stream) and no mouse
#                           steering (a game capturing the pointer would take the other's keys)
#   net_free_port           prints a UDP port nobody listens on at the moment
#   window_of PID [NOT]     prints the mapped window captioned Kelto3D of process PID that is not NOT,
#                           waiting while PID runs, up to the deadline
#   shot WINDOW NAME        takes the window's picture as $work/NAME.png
jpid=""
trap 'e2e_keep; [ -n "$pid" ] && kill -9 $pid 2>/dev/null; [ -n "$jpid" ] && kill -9 $jpid 2>/dev/null; rm -rf "$work"' EXIT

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

window_of() {
  local w="" start=$SECONDS
  while [ $((SECONDS - start)) -lt "$e2e_deadline" ]; do
    w=$(xdotool search --onlyvisible --pid "$1" --name '^Kelto3D$' 2>/dev/null | grep -vx "${2:-none}" | head -n 1)
    [ -n "$w" ] && { echo "$w"; return 0; }
    kill -0 "$1" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

shot() { e2e_import "$1" "$work/$2.png" || fail "no screenshot $2"; }

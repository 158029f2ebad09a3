#!/usr/bin/env bash
# cmake --install into a temporary prefix (with DESTDIR, so the prefix is also moved away
# from where it was installed), then as a player: the installed kelto3d started from a
# folder without data finds its data, opens its window and ends with the console's Quit;
# --help, --version and a bad argument answer as documented; the desktop entries, the
# AppStream metainfo and the manual pages pass their validators.
# Usage: InstallEndToEnd.sh BUILD_DIR VERSION   (runs under its own virtual X server when DISPLAY is unset)
set -u
. "$(dirname "$0")/../support/e2e.sh"
build=$1 version=$2

DESTDIR=$work/dest cmake --install "$build" --prefix /opt/kelto3d >"$log" 2>&1 || fail "cmake --install failed"
prefix=$work/dest/opt/kelto3d
for f in bin/kelto3d bin/kelto3d-config share/kelto3d/Data/Font.TGA share/kelto3d/Data/Music/TubeRunner.mp3 \
         share/applications/com.quiltmark.Kelto3D.desktop share/applications/com.quiltmark.Kelto3DConfig.desktop \
         share/metainfo/com.quiltmark.Kelto3D.metainfo.xml \
         share/icons/hicolor/256x256/apps/com.quiltmark.Kelto3D.png \
         share/icons/hicolor/scalable/apps/com.quiltmark.Kelto3D.svg \
         share/man/man6/kelto3d.6.gz share/man/man6/kelto3d-config.6.gz share/doc/kelto3d/copyright; do
  [ -f "$prefix/$f" ] || fail "not installed: $f"
done
[ "$(identify -format '%wx%h' "$prefix/share/icons/hicolor/256x256/apps/com.quiltmark.Kelto3D.png")" = 256x256 ] ||
  fail "the PNG icon is not 256x256"

# Validators: errors and warnings fail (hints and infos are allowed).
desktop-file-validate "$prefix"/share/applications/*.desktop >>"$log" 2>&1 || fail "desktop-file-validate"
grep -E ': (error|warning):' "$log" && fail "desktop-file-validate reported problems"
appstreamcli validate --no-net "$prefix/share/metainfo/com.quiltmark.Kelto3D.metainfo.xml" >>"$log" 2>&1 ||
  fail "appstreamcli validate"
for page in kelto3d kelto3d-config; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$prefix/share/man/man6/$page.6.gz" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man page $page: $warnings"
done

# From a folder without data, as a player's home folder is.
mkdir -p "$work/home" && cd "$work/home" || fail "no home folder"
game=$prefix/bin/kelto3d config=$prefix/bin/kelto3d-config
[ "$("$game" --version)" = "Kelto3D $version" ] || fail "kelto3d --version"
[ "$("$config" --version)" = "Kelto3DConfig $version" ] || fail "kelto3d-config --version"
for program in "$game" "$config"; do
  out=$("$program" --help 2>"$work/err"); status=$?
  [ $status -eq 0 ] && [ ! -s "$work/err" ] && [[ $out == Usage:* ]] || fail "$program --help: status $status"
  for bad in --bogus -platform x --help; do
    args=("$bad"); [ "$bad" = --help ] && args=(--help --version)
    "$program" "${args[@]}" >"$work/out" 2>"$work/err"; status=$?
    [ $status -eq 2 ] && [ ! -s "$work/out" ] && head -n 1 "$work/err" | grep -q '^Usage:' ||
      fail "$program ${args[*]}: status $status, expected usage on standard error and status 2"
  done
done
"$game" --help | grep -qF "This run uses: $prefix/bin/../share/kelto3d/Data" ||
  fail "kelto3d --help does not name the installed data folder"

e2e_start "$game"
e2e_wait_window
e2e_wait_state 'frames >= 10' "ten frames drawn"
kill -0 $pid 2>/dev/null || fail "the installed game ended by itself"
grep -q "Cannot open file" "$log" && fail "the installed game did not find its data"
xdotool type --window "$window" --delay 60 "cQuit"
xdotool key --window "$window" Return
e2e_wait_exit "the console's Quit"
echo "PASS: installed under $prefix, started from $work/home, ended by the console's Quit"

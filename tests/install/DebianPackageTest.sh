#!/usr/bin/env bash
# cpack -G DEB builds kelto3d_<version>_<arch>.deb; its control fields, its file list and
# lintian's verdict are checked, and the unpacked /usr/games/kelto3d finds the packaged data.
# Installing it (as root) is scripts/package's business, not this test's.
# Usage: DebianPackageTest.sh BUILD_DIR VERSION
set -u
build=$1 version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; [ -f "$work/log" ] && cat "$work/log"; exit 1; }

(cd "$build" && cpack -G DEB -B "$work/out") >"$work/log" 2>&1 || fail "cpack -G DEB"
deb=$work/out/kelto3d_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || fail "no $(basename "$deb")"

dpkg-deb -I "$deb" >"$work/info" || fail "dpkg-deb -I"
cat "$work/info"
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = kelto3d ] || fail "Package"
[ "$(field Version)" = "$version" ] || fail "Version"
[ "$(field Section)" = games ] || fail "Section"
depends=$(field Depends)
# Named because they are loaded at run time; the rest computed from the linked libraries.
for dep in libgl1 libglu1-mesa libegl1 libsdl2-2.0-0 libmpg123-0 libqt6widgets6 libc6; do
  [[ ", $depends," == *", $dep"[\ ,]* ]] || fail "Depends lacks $dep: $depends"
done

dpkg-deb -c "$deb" | awk '{print $NF}' | sort >"$work/files" || fail "dpkg-deb -c"
for f in ./usr/games/kelto3d ./usr/games/kelto3d-config ./usr/share/kelto3d/Data/Font.TGA \
         ./usr/share/kelto3d/Data/Music/Afterglow.mp3 ./usr/share/applications/com.quiltmark.Kelto3D.desktop \
         ./usr/share/applications/com.quiltmark.Kelto3DConfig.desktop \
         ./usr/share/metainfo/com.quiltmark.Kelto3D.metainfo.xml \
         ./usr/share/icons/hicolor/256x256/apps/com.quiltmark.Kelto3D.png \
         ./usr/share/icons/hicolor/scalable/apps/com.quiltmark.Kelto3D.svg \
         ./usr/share/man/man6/kelto3d.6.gz ./usr/share/doc/kelto3d/copyright ./usr/share/doc/kelto3d/changelog.gz; do
  grep -qxF "$f" "$work/files" || fail "not in the package: $f"
done
grep -q '^\./usr/bin/' "$work/files" && fail "programs in /usr/bin, not /usr/games"

lintian --fail-on error,warning "$deb" 2>&1 | grep -v 'running with root privileges' | tee "$work/lintian"
[ "${PIPESTATUS[0]}" -eq 0 ] || fail "lintian reports errors or warnings"

dpkg-deb -x "$deb" "$work/root" || fail "dpkg-deb -x"
(cd "$work" && "$work/root/usr/games/kelto3d" --help) | grep -qF "This run uses: $work/root/usr/games/../share/kelto3d/Data" ||
  fail "the packaged kelto3d does not find the packaged data"
echo "PASS: $(basename "$deb") built, inspected and clean for lintian"

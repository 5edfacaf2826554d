#!/usr/bin/env bash
# Usage: check-deb.sh BUILD_DIR
# Makes the Debian package from the build (cpack, into BUILD_DIR/package) and
# checks it as CI can, without installing it: its name and control fields
# (the libraries found by dpkg-shlibdeps; par2, unar, Qt's SVG plugins and
# Qt's translations as dependencies; unrar as a suggestion), lintian with
# no error, and the program started from the unpacked package without a
# display (--version). Installing it on a fresh Debian 12 is
# scripts/check-deb-chroot.sh's job.
set -euo pipefail
build=$(cd "$1" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/zendrik-deb-XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

rm -f "$build"/package/zendrik_*.deb
(cd "$build" && cpack -G DEB -B "$build/package") >"$work/cpack.log" 2>&1 || {
  cat "$work/cpack.log"; fail "cpack"; }
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
deb=$build/package/zendrik_${version}_amd64.deb
[ -e "$deb" ] || { ls "$build/package"; fail "no $(basename "$deb")"; }
echo "== $(basename "$deb")"
dpkg-deb --field "$deb" Package Version Architecture Section Depends Suggests
depends=$(dpkg-deb --field "$deb" Depends)
for needed in par2 unar libqt6svg6 qt6-translations-l10n libqt6core6 libqt6widgets6 libsqlite3-0 libssl3 libarchive13 libpugixml1v5 libgumbo1 libc6; do
  echo "$depends" | grep -Eq "(^|, )$needed( |,|$)" || fail "Depends lacks $needed"
done
[ "$(dpkg-deb --field "$deb" Suggests)" = unrar ] || fail "Suggests is not unrar"

echo "== lintian"
lintian --fail-on error --tag-display-limit 0 "$deb" || fail "lintian reports an error"

echo "== the program from the unpacked package"
dpkg-deb -x "$deb" "$work/root"
env -u DISPLAY -u WAYLAND_DISPLAY -u XAUTHORITY QT_QPA_PLATFORM=xcb \
  "$work/root/usr/bin/zendrik" --version | head -1 | grep -qx "zendrik $version" ||
  fail "the unpacked program did not answer --version"
echo "package check passed"

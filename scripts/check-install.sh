#!/usr/bin/env bash
# Usage: check-install.sh BUILD_DIR [DEMO [DEMO_TIMEOUT]]
# Installs the build into a temporary prefix and checks what a user and a
# packager get: every file in its freedesktop place, the desktop entry and
# the AppStream data passing their validators, --version and --help without
# a display, the plugins fitting the installed program, and (with DEMO, the
# zendrik_demo program) a download by the installed program from the
# loopback news server, in which it finds its language files under
# ../share/zendrik from its own place. Once more with those files taken
# away, the same run must say it has none: the check tells the two apart.
set -euo pipefail
build=$(cd "$1" && pwd)
demo=${2:-}
demo_timeout=${3:-60}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/zendrik-install-XXXXXX")
trap 'rm -rf "$work"' EXIT
prefix=$work/usr
id=org.zendrik.Zendrik
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >"$work/install.log" || {
  cat "$work/install.log"; fail "cmake --install"; }
echo "== installed tree"
(cd "$prefix" && find . -type f -o -type l | sort)

expected=(
  bin/zendrik bin/zendrik-remote
  lib/zendrik/zendrik_stats_window.so lib/zendrik/zendrik_portal_browser.so
  share/zendrik/lang/english.en.zdk share/zendrik/lang/german.de.zdk
  share/applications/$id.desktop
  share/icons/hicolor/scalable/apps/$id.svg
  share/mime/packages/$id.xml
  share/metainfo/$id.metainfo.xml
  share/man/man1/zendrik.1.gz share/man/man1/zendrik-remote.1.gz
  share/doc/zendrik/copyright share/doc/zendrik/changelog.gz
)
for size in 16 22 24 32 48 64 128 256; do
  expected+=("share/icons/hicolor/${size}x${size}/apps/$id.png")
done
for file in "${expected[@]}"; do
  [ -e "$prefix/$file" ] || fail "not installed: $file"
done
for size in 16 22 24 32 48 64 128 256; do
  file "$prefix/share/icons/hicolor/${size}x${size}/apps/$id.png" | grep -q " $size x $size," ||
    fail "the ${size}x${size} icon has another size"
done

echo "== desktop-file-validate"
desktop-file-validate "$prefix/share/applications/$id.desktop" || fail "desktop-file-validate"
echo "== appstreamcli validate --no-net"
appstreamcli validate --no-net "$prefix/share/metainfo/$id.metainfo.xml" ||
  fail "appstreamcli validate"
echo "== man page"
zcat "$prefix/share/man/man1/zendrik.1.gz" | grep -q '^\.TH ZENDRIK 1' || fail "man page"

# No display can be reached, and none is needed.
nodisplay=(env -u DISPLAY -u WAYLAND_DISPLAY -u XAUTHORITY QT_QPA_PLATFORM=xcb)
echo "== zendrik --version"
version=$("${nodisplay[@]}" "$prefix/bin/zendrik" --version) || fail "--version exit status $?"
echo "$version"
echo "$version" | head -1 | grep -Eq '^zendrik [0-9]+\.[0-9]+\.[0-9]+$' || fail "--version text"
"${nodisplay[@]}" "$prefix/bin/zendrik" --help | grep -q '/quitwhendone' || fail "--help text"

echo "== plugins"
for plugin in zendrik_stats_window zendrik_portal_browser; do
  bash "$here/../tests/app/plugin_symbols_fit.sh" "$prefix/bin/zendrik" \
    "$prefix/lib/zendrik/$plugin.so" || fail "$plugin does not fit the installed program"
done

[ -n "$demo" ] || exit 0

# The language the data folder's settings hold once the installed program
# closed: emptied when it found no language files.
saved_language() {
  sed -n 's/^Language=//p' "$1/xdg/Zendrik.HOV/misc/config.zdk" | tr -d '\r' | head -1
}
echo "== the demo download with the installed program"
export QT_QPA_PLATFORM=offscreen
"$demo" --zendrik "$prefix/bin/zendrik" --work "$work/demo" --timeout "$demo_timeout" ||
  fail "the demo download with the installed program"
language=$(saved_language "$work/demo")
echo "language at exit: '$language'"
[ -n "$language" ] || fail "the installed program found no language files"

mv "$prefix/share/zendrik/lang" "$work/lang.aside"
"$demo" --zendrik "$prefix/bin/zendrik" --work "$work/nolang" --timeout "$demo_timeout" >"$work/nolang.log" 2>&1 ||
  { cat "$work/nolang.log"; fail "the demo download without language files"; }
language=$(saved_language "$work/nolang")
[ -z "$language" ] || fail "without language files the installed program still kept '$language'"
echo "without its language files the installed program kept none, as it must"
echo "install check passed"

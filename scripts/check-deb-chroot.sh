#!/usr/bin/env bash
# Usage: check-deb-chroot.sh [PACKAGE.deb]
# Installs the Debian package into a fresh Debian 12 (bookworm) made with
# debootstrap, the way a user would (apt-get install ./zendrik_*.deb, which
# fetches its dependencies), and runs the installed program there: its
# --version, then the demo download (scripts/run-main.sh's job) with the
# installed /usr/bin/zendrik against the loopback news server, and last the
# window of the installed program on an X server (this machine's Xvfb): its
# toolbar must draw its icons (they are SVG, drawn by Qt's SVG plugins that
# the package depends on), told apart from the same window drawn with those
# plugins hidden; the picture lands in build/screenshots/. Without a
# package it makes one from build/ (cpack). Needs root; stays out of CI: it
# fetches a whole system. Packages come only from the Debian mirror this
# machine's apt already uses. The system is kept in CHROOT_DIR
# (/var/tmp/zendrik-bookworm) for the next run; KEEP_CHROOT=0 removes it.
set -euo pipefail
cd "$(dirname "$0")/.."
src=$(pwd)
build=$src/build
root=${CHROOT_DIR:-/var/tmp/zendrik-bookworm}
[ "$(id -u)" -eq 0 ] || { echo "check-deb-chroot.sh must run as root" >&2; exit 1; }

deb=${1:-}
if [ -z "$deb" ]; then
  (cd "$build" && cpack -G DEB -B "$build/package" >/dev/null)
  deb=$(ls -t "$build"/package/zendrik_*_amd64.deb | head -1)
fi
deb=$(cd "$(dirname "$deb")" && pwd)/$(basename "$deb")
echo "package: $deb"

# The machine's own Debian mirror for bookworm main.
source scripts/apt-mirror.sh
find_debian_mirror
mirror=${DEBIAN_MIRROR_URIS%% *}

mounts=()
cleanup() {
  for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do umount -l "${mounts[$i]}" 2>/dev/null || true; done
  if [ "${KEEP_CHROOT:-1}" = 0 ]; then rm -rf "$root"; fi
}
trap cleanup EXIT
bind() { mkdir -p "$root$1"; mount --bind "$1" "$root$1"; mounts+=("$root$1"); }

if [ ! -e "$root/.zendrik-bootstrapped" ]; then
  command -v debootstrap >/dev/null || apt-get install -y -q debootstrap
  rm -rf "$root"
  echo "== debootstrap bookworm from $mirror"
  debootstrap --variant=minbase bookworm "$root" "$mirror"
  touch "$root/.zendrik-bootstrapped"
fi
mount -t proc proc "$root/proc"; mounts+=("$root/proc")
bind /dev
cp /etc/resolv.conf "$root/etc/resolv.conf"
in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 "$@"; }

echo "== apt-get install ./$(basename "$deb")"
# A package installed earlier goes first, so every run installs it afresh.
in_root dpkg --purge zendrik >/dev/null 2>&1 || true
cp "$deb" "$root/tmp/"
in_root apt-get update -q
in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
  "./tmp/$(basename "$deb")"
in_root dpkg -s zendrik | grep -E '^(Package|Version|Depends|Suggests):'

echo "== zendrik --version"
in_root zendrik --version
in_root sh -c 'zendrik --help | head -3'

echo "== the demo download with /usr/bin/zendrik"
# The demo and the news server come from the build folder, at the same path
# inside the system (they use its Qt, which the package brought in).
bind "$build"
in_root env QT_QPA_PLATFORM=offscreen "$build/tests/support/demo/zendrik_demo" \
  --zendrik /usr/bin/zendrik --work /tmp/zendrik-demo --fresh --timeout 120

echo "== the installed program's icons on an X server"
# The window drawn twice during the demo download: as installed, and with the
# SVG plugins hidden, which draws the toolbar with text only. The toolbar's
# band of the two pictures must differ: the icons are drawn.
command -v Xvfb >/dev/null && command -v compare >/dev/null ||
  { echo "the icon check needs Xvfb and ImageMagick on this machine" >&2; exit 1; }
display=$((500 + RANDOM % 400))
Xvfb ":$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true; cleanup' EXIT
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done
bind /tmp/.X11-unix
pictures=$build/screenshots
mkdir -p "$pictures"
window_picture() {
  in_root env DISPLAY=":$display" QT_QPA_PLATFORM=xcb "$build/tests/support/demo/zendrik_demo" \
    --zendrik /usr/bin/zendrik --work /tmp/zendrik-icons --fresh --timeout 120 \
    --screenshot /tmp/zendrik-icons.png >/dev/null
  cp "$root/tmp/zendrik-icons.png" "$1"
}
window_picture "$pictures/chroot_installed_icons.png"
plugins=$root/usr/lib/x86_64-linux-gnu/qt6/plugins
svg=("$plugins/iconengines/libqsvgicon.so" "$plugins/imageformats/libqsvg.so")
for plugin in "${svg[@]}"; do
  [ -e "$plugin" ] || { echo "FAIL: the package brought no $plugin" >&2; exit 1; }
  mount --bind /dev/null "$plugin"
  mounts+=("$plugin")
done
window_picture "$pictures/chroot_installed_without_svg.png"
for plugin in "${svg[@]}"; do umount "$plugin"; done
band=800x70+0+0
for shot in icons without_svg; do
  convert "$pictures/chroot_installed_$shot.png" -crop "$band" +repage "$root/tmp/band_$shot.png"
done
changed=$(compare -metric AE -fuzz 10% "$root/tmp/band_icons.png" "$root/tmp/band_without_svg.png" \
  null: 2>&1 || true)
echo "toolbar pixels that the icons change: $changed"
[ "${changed%%.*}" -ge 2000 ] 2>/dev/null ||
  { echo "FAIL: the installed program draws no icons" >&2; exit 1; }
echo "icons drawn: $pictures/chroot_installed_icons.png"

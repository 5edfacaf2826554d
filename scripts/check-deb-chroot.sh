#!/usr/bin/env bash
# Usage: check-deb-chroot.sh [PACKAGE.deb]
# Installs the Debian package into a fresh Debian 12 (bookworm) made with
# debootstrap, the way a user would (apt-get install ./zendrik_*.deb, which
# fetches its dependencies), and runs the installed program there: its
# --version, then the demo download (scripts/run-main.sh's job) with the
# installed /usr/bin/zendrik against the loopback news server. Without a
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
mirror=""
for f in /etc/apt/sources.list.d/*.sources; do
  [ -e "$f" ] || continue
  entry=$(awk 'BEGIN{RS=""} /Suites:[^\n]*[[:space:]]bookworm([[:space:]]|$)/ && /Components:[^\n]*main/ {print; exit}' "$f")
  if [ -n "$entry" ]; then
    mirror=$(printf '%s\n' "$entry" | sed -n 's/^URIs:[[:space:]]*//p' | awk '{print $1}')
    break
  fi
done
if [ -z "$mirror" ] && [ -e /etc/apt/sources.list ]; then
  mirror=$(awk '$1=="deb" && $3=="bookworm" {print $2; exit}' /etc/apt/sources.list)
fi
mirror=${mirror:-http://deb.debian.org/debian}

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

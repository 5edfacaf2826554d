#!/usr/bin/env bash
# Installs every Debian package the build, the program and the test suite need.
# Packages already present are skipped, so a warm machine returns at once.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config git lld
  qt6-base-dev qt6-base-dev-tools qt6-charts-dev libqt6opengl6-dev qt6-svg-dev qt6-l10n-tools
  qt6-webengine-dev qt6-translations-l10n
  libgl1-mesa-dev
  libsqlite3-dev sqlite3 libssl-dev zlib1g-dev libarchive-dev libpugixml-dev libgumbo-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  par2 unar xvfb xauth imagemagick openbox xdotool x11-utils trayer
  python3 openssl microsocks
  dbus-daemon shared-mime-info
  adwaita-icon-theme
  desktop-file-utils appstream lintian dpkg-dev file
  nodejs
)
# RARLAB's unrar (the extractor the program prefers) and rar (the test
# corpus's maker) come from Debian's non-free component.
NON_FREE_PACKAGES=(unrar rar)

missing=()
for pkg in "${PACKAGES[@]}" "${NON_FREE_PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$pkg")
  fi
done

# npm, for the tests' second yEnc encoder (some Node.js builds carry their own).
command -v npm >/dev/null || missing+=(npm)

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

# The second yEnc encoder of the tests' corpus: the npm package yencode,
# built by node-gyp against the system's Node.js headers. Without it the
# tests that use it are skipped.
YENCODE_PREFIX=/usr/local/lib/zendrik-tests
install_yencode() {
  if [ -e "$YENCODE_PREFIX/node_modules/yencode/build/Release/yencode.node" ] ||
    ! command -v npm >/dev/null; then
    return 0
  fi
  $SUDO mkdir -p "$YENCODE_PREFIX"
  $SUDO env npm_config_nodedir=/usr npm install --prefix "$YENCODE_PREFIX" --no-audit --no-fund \
    --foreground-scripts yencode ||
    echo "yencode could not be built; the tests that use it are skipped" >&2
}

if [ ${#missing[@]} -eq 0 ]; then
  install_yencode
  exit 0
fi
export DEBIAN_FRONTEND=noninteractive

# The non-free component of the bookworm archive this machine already uses
# (its URIs and key taken from the existing main entry), as a deb822 entry.
NON_FREE_LIST=/etc/apt/sources.list.d/debian-non-free.sources
if [ ! -e "$NON_FREE_LIST" ]; then
  source "$(dirname "$0")/apt-mirror.sh"
  find_debian_mirror
  printf 'Types: deb\nURIs: %s\nSuites: bookworm\nComponents: non-free\nSigned-By: %s\n' \
    "$DEBIAN_MIRROR_URIS" "$DEBIAN_MIRROR_KEY" | $SUDO tee "$NON_FREE_LIST" >/dev/null
fi

echo "Installing: ${missing[*]}"
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
install_yencode

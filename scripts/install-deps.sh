#!/usr/bin/env bash
# Installs every Debian package the build, the program and the test suite need.
# Packages already present are skipped, so a warm machine returns at once.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config git
  qt6-base-dev qt6-base-dev-tools qt6-charts-dev libqt6opengl6-dev libqt6svg6-dev qt6-l10n-tools
  qt6-webengine-dev
  libgl1-mesa-dev
  libsqlite3-dev sqlite3 libssl-dev zlib1g-dev libarchive-dev libpugixml-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  par2 unar xvfb xauth imagemagick
  python3 openssl microsocks
  dbus-daemon shared-mime-info
  adwaita-icon-theme
)

missing=()
for pkg in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$pkg")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
echo "Installing: ${missing[*]}"
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"

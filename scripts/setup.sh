#!/usr/bin/env bash
# Installs every Debian package the two builds, their tests and the programs need (run as root).
# Quick when everything is there already.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config clang-format
  qt6-base-dev libgl-dev libx11-dev libxcb1-dev libxtst-dev qt6-wayland
  g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev
  wine64 wine fonts-wine
  googletest libgtest-dev
  xvfb xauth xdotool x11-utils openbox x11-apps imagemagick fonts-dejavu-core
  ghostscript poppler-utils libqpdf-dev libpappl-dev cups-ipp-utils
  fonts-ipafont-gothic fonts-ipafont-mincho
  cups cups-client cups-bsd cups-filters
  dpkg-dev file lintian shellcheck
  nsis
  sway mutter xwayland dbus grim wtype
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  if [ "$(id -u)" -ne 0 ]; then
    echo "setup: these packages are missing; run this script as root" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q --no-install-recommends "${missing[@]}"
else
  echo "setup: all packages present"
fi

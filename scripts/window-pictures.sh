#!/usr/bin/env bash
# Pictures of the converter's notification panel (its real form class, shown by the test program
# tarvelo_panel_picture) in the sliding-in, busy and counting-down states, each as a PNG of the
# bottom right corner of a private 1920x1080 Xvfb whose work area ends 40 pixels above the
# screen's bottom edge, as a task bar would leave it.
#
#   scripts/window-pictures.sh [linux|windows] [output folder]
#
# linux (default): the Linux build (build/linux, Qt on X11). windows: the Windows build
# (build/windows) under Wine, with its own Wine prefix so that the work area is read fresh.
# Needs Xvfb, xprop and ImageMagick's import. Output: panel-<platform>-<state>.png.
set -eu

platform=${1:-linux}
root=$(cd "$(dirname "$0")/.." && pwd)
lib_name=window-pictures
source "$root/scripts/lib.sh"
out=${2:-$root/build/pictures}
mkdir -p "$out"

case $platform in
  linux) program="$root/build/linux/bin/tarvelo_panel_picture" ;;
  windows) program="$root/build/windows/bin/tarvelo_panel_picture.exe" ;;
  *) echo "usage: $0 [linux|windows] [output folder]" >&2; exit 2 ;;
esac
[ -x "$program" ] || [ -f "$program" ] || { echo "build $platform first: $program" >&2; exit 1; }

# Always a private X server, ended with the script: its work area is known, and the pictures
# show nothing of the shell's own desktop.
if [ -z "${TARVELO_PRIVATE_DISPLAY:-}" ]; then
  with_private_display bash "$0" "$platform" "$out" || exit
  exit 0
fi

work=$(mktemp -d)
pid=""
# The panel program and, under Wine, the prefix's server and services end with the script, also
# when it fails.
cleanup() {
  stop_started "$pid"
  if [ "$platform" = windows ]; then end_wine_prefix; fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM HUP

if [ "$platform" = windows ]; then
  export WINEPREFIX="$root/build/windows/wineprefix-pictures"
  export WINEDEBUG=-all WINEARCH=win64
  export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
  [ -d "$WINEPREFIX" ] || { wineboot -i </dev/null >/dev/null 2>&1; wineserver -w; }
  # The forms' font: Wine's own Tahoma (Debian's fonts-wine), which Wine looks for in the prefix.
  for font in /usr/share/wine/fonts/tahoma.ttf /usr/share/wine/fonts/tahomabd.ttf; do
    [ -f "$font" ] && ln -sf "$font" "$WINEPREFIX/drive_c/windows/Fonts/"
  done
fi

for state in sliding busy countdown; do
  if [ "$platform" = windows ]; then
    wine "$program" "$state" >"$work/out" 2>/dev/null &
  else
    QT_QPA_PLATFORM=xcb "$program" "$state" >"$work/out" 2>/dev/null &
  fi
  pid=$!
  for _ in $(seq 400); do grep -q '^ready' "$work/out" 2>/dev/null && break; sleep 0.05; done
  grep -q '^ready' "$work/out" || die "the panel did not reach $state"
  sleep 0.3
  # The screen's bottom right corner: 300 by 260 pixels.
  import -display "$DISPLAY" -window root -crop 300x260+1620+820 +repage "$out/panel-$platform-$state.png"
  stop_started "$pid"
  pid=""
  echo "$out/panel-$platform-$state.png"
done

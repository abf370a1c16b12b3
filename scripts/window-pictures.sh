#!/bin/sh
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
out=${2:-$root/build/pictures}
mkdir -p "$out"

case $platform in
  linux) program="$root/build/linux/bin/tarvelo_panel_picture" ;;
  windows) program="$root/build/windows/bin/tarvelo_panel_picture.exe" ;;
  *) echo "usage: $0 [linux|windows] [output folder]" >&2; exit 2 ;;
esac
[ -x "$program" ] || [ -f "$program" ] || { echo "build $platform first: $program" >&2; exit 1; }

work=$(mktemp -d)
xvfb_pid=
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

# -noreset keeps the root window's properties when the last client goes.
Xvfb -displayfd 3 -screen 0 1920x1080x24 -noreset -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
DISPLAY=:$(head -n1 "$work/display")
export DISPLAY
xprop -root -f _NET_SUPPORTED 32a -set _NET_SUPPORTED _NET_WORKAREA
xprop -root -f _NET_WORKAREA 32c -set _NET_WORKAREA "0, 0, 1920, 1040"

if [ "$platform" = windows ]; then
  export WINEPREFIX="$root/build/windows/wineprefix-pictures"
  export WINEDEBUG=-all WINEARCH=win64
  export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
  [ -d "$WINEPREFIX" ] || { wineboot -i >/dev/null 2>&1; wineserver -w; }
fi

for state in sliding busy countdown; do
  if [ "$platform" = windows ]; then
    wine "$program" "$state" >"$work/out" 2>/dev/null &
  else
    QT_QPA_PLATFORM=xcb "$program" "$state" >"$work/out" 2>/dev/null &
  fi
  pid=$!
  for _ in $(seq 400); do grep -q '^ready' "$work/out" 2>/dev/null && break; sleep 0.05; done
  grep -q '^ready' "$work/out" || { echo "the panel did not reach $state" >&2; kill "$pid"; exit 1; }
  sleep 0.3
  # The screen's bottom right corner: 300 by 260 pixels.
  import -display "$DISPLAY" -window root -crop 300x260+1620+820 +repage "$out/panel-$platform-$state.png"
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  echo "$out/panel-$platform-$state.png"
done
if [ "$platform" = windows ]; then wineserver -k || true; fi

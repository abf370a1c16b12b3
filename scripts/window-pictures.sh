#!/usr/bin/env bash
# Pictures of the converter's notification panel (its real form class, shown by the test program
# tarvelo_panel_picture) in the sliding-in, busy and counting-down states, each as a PNG of the
# bottom right corner of a private 1920x1080 Xvfb whose work area ends 40 pixels above the
# screen's bottom edge, as a task bar would leave it; and of its save dialog, opening in a folder
# with two PDF files (TARVELO_PICTURE_STATES: which of sliding, busy, countdown, dialog).
#
#   scripts/window-pictures.sh [linux|windows] [output folder]
#
# linux (default): the Linux build (build/linux, Qt on X11). windows: the Windows build
# (build/windows) under Wine, with its own Wine prefix so that the work area is read fresh.
# Needs Xvfb, xprop, xdotool and ImageMagick's import. Output: panel-<platform>-<state>.png and
# savedialog-<platform>.png.
set -eu

platform=${1:-linux}
root=$(cd "$(dirname "$0")/.." && pwd)
lib_name="window-pictures"
# shellcheck source=scripts/lib.sh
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
  # The forms' font: Wine's own Tahoma (Debian's fonts-wine), which Wine looks for in the prefix,
  # and its Marlett, the caption bar's symbols.
  for font in /usr/share/wine/fonts/{tahoma,tahomabd,marlett}.ttf; do
    [ -f "$font" ] && ln -sf "$font" "$WINEPREFIX/drive_c/windows/Fonts/"
  done
fi

folder="$work/Dokumente"
mkdir -p "$folder"
for name in "Angebot Dezember.pdf" "Rechnung Dezember.pdf"; do printf '%%PDF-1.4\n' >"$folder/$name"; done

for state in ${TARVELO_PICTURE_STATES:-sliding busy countdown dialog}; do
  # The dialog opens in the program's current folder.
  if [ "$platform" = windows ] && [ "$state" = dialog ]; then
    # In a Wine desktop of the screen's size Wine draws the dialog's frame and caption bar itself,
    # as Windows does (on the bare X server they would be a window manager's).
    (cd "$folder" && exec wine explorer /desktop=pictures,1920x1080 "$program" "$state") \
      >"$work/out" 2>/dev/null &
  elif [ "$platform" = windows ]; then
    (cd "$folder" && exec wine "$program" "$state") >"$work/out" 2>/dev/null &
  else
    (cd "$folder" && QT_QPA_PLATFORM=xcb exec "$program" "$state") >"$work/out" 2>/dev/null &
  fi
  pid=$!
  for _ in $(seq 400); do grep -q '^ready' "$work/out" 2>/dev/null && break; sleep 0.05; done
  grep -q '^ready' "$work/out" || die "the panel did not reach $state"
  sleep 0.3
  if [ "$state" = dialog ] && [ "$platform" = windows ]; then
    # The dialog (666 by 515 under Wine 8) stands in the middle of the Wine desktop: 720 by 580
    # pixels around the middle.
    picture="$out/savedialog-$platform.png"
    import -display "$DISPLAY" -window root -crop 720x580+600+250 +repage "$picture"
  elif [ "$state" = dialog ]; then
    picture="$out/savedialog-$platform.png"
    window=$(xdotool search --onlyvisible --name "Wohin möchten Sie die PDF-Datei speichern" | head -n 1)
    [ -n "$window" ] || die "no save dialog on the screen"
    import -display "$DISPLAY" -window "$window" "$picture"
  else
    picture="$out/panel-$platform-$state.png"
    # The screen's bottom right corner: 300 by 260 pixels.
    import -display "$DISPLAY" -window root -crop 300x260+1620+820 +repage "$picture"
  fi
  stop_started "$pid"
  pid=""
  echo "$picture"
done

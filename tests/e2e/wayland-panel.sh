#!/usr/bin/env bash
# End to end: the converter's panel on Wayland desktops, under real compositors run headless as an
# unprivileged user (sway refuses root): sway (wlroots) with its bar at the bottom and at the top,
# GNOME's mutter, each with Xwayland beside it, and sway without any X server. With Xwayland:
# nothing of the panel shows while the save dialog waits, it slides up from the screen's bottom
# edge, ends on the usable area's bottom right corner (clear of the bar), a drag moves it and the
# 5-pixel snap holds; on sway a screenshot shows it right there. Without an X server (native
# Wayland, placed by the compositor): nothing before the dialog is answered, then the panel at its
# full size. Run as root, with the Linux test build (build/linux). Exit 0 on success.
set -uo pipefail
cd "$(dirname "$0")/../.." || exit 1
lib_name=wayland-panel
source scripts/lib.sh # make_installation
root=$PWD
user=tarvelo-test
bin=$root/build/linux/bin
work=$(mktemp -d /tmp/tarvelo-e2e-wayland.XXXXXX)
chmod 755 "$work"
failed=0
compositor=""

say() { echo "wayland-panel: $*"; }
# end_session RUNTIME-DIR: every process of a compositor's session (the compositor, its Xwayland,
# bar and D-Bus, the programs run in it), known by the session's runtime folder in its
# environment: Xwayland outlives a compositor that is merely killed.
end_session() {
  local p pids=()
  for p in /proc/[0-9]*; do
    { tr '\0' '\n' <"$p/environ"; } 2>/dev/null | grep -qx "XDG_RUNTIME_DIR=$1" &&
      pids+=("${p#/proc/}")
  done
  [ ${#pids[@]} -gt 0 ] && kill -KILL "${pids[@]}" 2>/dev/null
  [ -n "$compositor" ] && wait "$compositor" 2>/dev/null
  compositor=""
}
cleanup() {
  local run
  for run in "$work"/*/run; do [ -d "$run" ] && end_session "$run"; done
  rm -rf "$work"
}
trap cleanup EXIT

for tool in sway mutter Xwayland grim wtype xdotool xprop convert dbus-run-session; do
  command -v "$tool" >/dev/null || { say "FAILED: $tool is missing (scripts/setup.sh)"; exit 1; }
done
[ -x "$bin/tarvelo" ] || { say "FAILED: build the linux preset first ($bin/tarvelo)"; exit 1; }
id "$user" >/dev/null 2>&1 ||
  useradd --system --no-create-home --shell /usr/sbin/nologin "$user" ||
  { say "FAILED: cannot add the test user $user"; exit 1; }

as_user() { runuser -u "$user" -- env -i PATH=/usr/bin:/bin HOME="$work/home" "$@"; }
mkdir -p "$work/home"
chown "$user" "$work/home"
# The user's half, where the test user may read it (the checkout may lie in root's home).
session="$work/wayland-session.bash"
cp tests/e2e/wayland-session.bash "$session"
chmod 644 "$session"

# new_installation DIR: the test build's programs, one job, the dialog proposing a folder of ours.
new_installation() {
  local d=$1 u=$user
  make_installation "$d" wl
  mkdir -p "$d/common/tarvelo/wl/$u" "$d/config/tarvelo/wl" "$d/out"
  cp "$bin/tarvelo" "$d/"
  ln -s "$(command -v gs)" "$d/gs/gs8.70/bin/gswin32c.exe"
  printf '[settings]\nsavepath=%s/out/\n' "$d" >"$d/config/tarvelo/wl/tarvelo.ini"
  printf '%%!PS\n/Helvetica findfont 20 scalefont setfont 72 700 moveto (Hallo) show showpage\n' \
    >"$d/common/tarvelo/wl/$u/000000000000001Probe.ps"
  chown -R "$user" "$d"
  chmod 700 "$d/common/tarvelo/wl/$u"
}

# The frame's outer line, as the Qt backend paints it (common/desktop/FrameStyle.h).
frame_colour=$(sed -n 's/.*\.borderOuter = {0x\(..\), 0x\(..\), 0x\(..\)}.*/\1 \2 \3/p' \
  common/desktop/FrameStyle.h | awk '{printf "srgb(%d,%d,%d)", "0x"$1, "0x"$2, "0x"$3}')

# judge NAME RESULTS: counts the round's failures.
judge() {
  sed "s/^/  $1: /" "$2"
  if grep -q '^FAILED' "$2" || ! grep -q '^ok' "$2"; then
    failed=$((failed + 1))
    say "FAILED: $1 (converter's output below)"
    sed 's/^/  | /' "$3" | grep -v QStandardPaths | tail -n 10
  fi
}

# sway_round NAME BAR-POSITION [native]
sway_round() {
  local name=$1 dir="$work/$1" run start
  run="$dir/run"
  mkdir -p "$run" && chmod 700 "$run" && chown "$user" "$run" "$dir"
  new_installation "$dir/inst"
  cat >"$dir/sway.conf" <<CONF
output HEADLESS-1 resolution 1920x1080
bar {
  position $2
  status_command sleep infinity
}
xwayland ${3:+disable}${3:-enable}
exec env >$dir/env
CONF
  start=$(date +%s.%N)
  as_user XDG_RUNTIME_DIR="$run" WLR_BACKENDS=headless WLR_RENDERER=pixman \
    WLR_LIBINPUT_NO_DEVICES=1 sway -c "$dir/sway.conf" >"$dir/sway.log" 2>&1 &
  compositor=$!
  for _ in $(seq 300); do grep -q '^SWAYSOCK=' "$dir/env" 2>/dev/null && break; sleep 0.05; done
  local display sock wl
  display=$(sed -n 's/^DISPLAY=//p' "$dir/env")
  sock=$(sed -n 's/^SWAYSOCK=//p' "$dir/env")
  wl=$(sed -n 's/^WAYLAND_DISPLAY=//p' "$dir/env")
  if [ -z "$sock" ] || { [ -z "${3:-}" ] && [ -z "$display" ]; }; then
    say "FAILED: $name: sway did not start"
    tail -n 5 "$dir/sway.log"
    failed=$((failed + 1))
  elif [ -z "${3:-}" ]; then
    as_user XDG_RUNTIME_DIR="$run" WAYLAND_DISPLAY="$wl" DISPLAY="$display" SWAYSOCK="$sock" \
      INSTALL="$dir/inst" OUT="$dir" SHOT="$frame_colour" \
      bash -c "source '$session'; panel_round" >"$dir/result" 2>&1
    judge "$name" "$dir/result" "$dir/converter.log"
  else
    as_user XDG_RUNTIME_DIR="$run" WAYLAND_DISPLAY="$wl" SWAYSOCK="$sock" \
      INSTALL="$dir/inst" OUT="$dir" \
      bash -c "source '$session'; native_round" >"$dir/result" 2>&1
    judge "$name" "$dir/result" "$dir/converter.log"
  fi
  end_session "$run"
  say "$name: $(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }') s"
}

mutter_round() {
  local name=mutter dir="$work/mutter" run start display auth
  run="$dir/run"
  mkdir -p "$run" && chmod 700 "$run" && chown "$user" "$run" "$dir"
  new_installation "$dir/inst"
  start=$(date +%s.%N)
  as_user XDG_RUNTIME_DIR="$run" dbus-run-session -- \
    mutter --headless --wayland --virtual-monitor 1920x1080 >"$dir/mutter.log" 2>&1 &
  compositor=$!
  for _ in $(seq 400); do grep -q 'Using public X11 display' "$dir/mutter.log" && break; sleep 0.05; done
  display=$(sed -n 's/.*Using public X11 display \(:[0-9]*\).*/\1/p' "$dir/mutter.log")
  auth=$(ls "$run"/.mutter-Xwaylandauth.* 2>/dev/null | head -n 1)
  if [ -z "$display" ]; then
    say "FAILED: mutter did not start with Xwayland"
    tail -n 5 "$dir/mutter.log"
    failed=$((failed + 1))
  else
    as_user XDG_RUNTIME_DIR="$run" WAYLAND_DISPLAY=wayland-0 DISPLAY="$display" \
      XAUTHORITY="$auth" INSTALL="$dir/inst" OUT="$dir" \
      bash -c "source '$session'; panel_round" >"$dir/result" 2>&1
    judge "$name" "$dir/result" "$dir/converter.log"
  fi
  end_session "$run"
  say "$name: $(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }') s"
}

sway_round sway-bar-bottom bottom
sway_round sway-bar-top top
mutter_round
sway_round sway-native bottom native

if [ "$failed" -eq 0 ]; then say "all rounds passed"; exit 0; fi
say "$failed round(s) failed"
exit 1

#!/usr/bin/env bash
# Benchmark of a burst of print jobs (prints figures, fails only when it cannot measure): 60 jobs
# written at once into the spool folder of a running watcher with the real converter (Linux
# build). Sampled every 50 ms for 15 seconds: the peak number of converter processes and the peak
# of their summed resident memory (RSS); at the end, how many converters still run and how many
# save dialogs are open. No dialog is answered.
# Usage: scripts/bench-burst.sh [build folder]   (default: build/linux-release, built here)
#   The build folder must hold bin/tarvelo and bin/tarvelohelper, e.g. of an older commit.
set -euo pipefail
cd "$(dirname "$0")/.."
lib_name=bench-burst
source scripts/lib.sh

# The converters show their dialogs on an X display, as they do for real.
if [ -z "${DISPLAY:-}" ]; then
  with_private_display bash "$0" "$@" || exit
  exit 0
fi

build=${1:-}
if [ -z "$build" ]; then
  build=build/linux-release
  cmake --preset linux-release >/dev/null
  cmake --build --preset linux-release -j2 --target tarvelo tarvelohelper tarvelo_setup >/dev/null
fi
for p in tarvelo tarvelohelper tarvelo-setup; do
  [ -x "$build/bin/$p" ] || { echo "no $build/bin/$p" >&2; exit 1; }
done

jobs=60
seconds=15
work=$(mktemp -d /tmp/tarvelo-bench-burst.XXXXXX)
install="$work/install"
# Every process started from the installation (converters wait in their save dialogs).
kill_installed() {
  local p exe
  for p in /proc/[0-9]*; do
    exe=$(readlink "$p/exe" 2>/dev/null) || continue
    case "$exe" in "$install"/*) kill -9 "${p#/proc/}" 2>/dev/null || true ;; esac
  done
}
cleanup() {
  kill_installed
  rm -rf "$work"
}
trap cleanup EXIT

ns="burst-$$"
make_installation "$install" "$ns"
mkdir -p "$work/common" "$work/config" "$work/home" "$work/run"
chmod 700 "$work/run"
cp "$build/bin/tarvelo" "$build/bin/tarvelohelper" "$install/"
# The spool levels as the package makes them; the watcher makes only its own folder.
"$build/bin/tarvelo-setup" levels "$work/common" "$ns" || exit 1
export TARVELO_COMMON_APPDATA="$work/common" XDG_CONFIG_HOME="$work/config" HOME="$work/home" \
  XDG_RUNTIME_DIR="$work/run" QT_QPA_PLATFORM=xcb

(cd "$work" && exec "$install/tarvelohelper") &
watcher=$!
spool=""
for _ in $(seq 100); do
  spool=$(find "$work/common/tarvelo/$ns" -mindepth 1 -maxdepth 1 -type d 2>/dev/null | head -n 1 || true)
  [ -n "$spool" ] && break
  sleep 0.1
done
[ -n "$spool" ] || { echo "the watcher made no spool folder" >&2; exit 1; }
sleep 1  # the watches are armed

converter_pids() {
  local p exe
  for p in /proc/[0-9]*; do
    exe=$(readlink "$p/exe" 2>/dev/null) || continue
    [ "$exe" = "$install/tarvelo" ] && echo "${p#/proc/}"
  done
  return 0
}

for i in $(seq -w 1 "$jobs"); do
  printf '%%!PS\nshowpage\n' >"$spool/0123456789abcdeJob$i.ps"
done

peak_procs=0
peak_rss=0
end=$((SECONDS + seconds))
while [ "$SECONDS" -lt "$end" ]; do
  procs=0
  rss=0
  for pid in $(converter_pids); do
    kb=$(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status" 2>/dev/null || true)
    [ -n "$kb" ] || continue
    procs=$((procs + 1))
    rss=$((rss + kb))
  done
  [ "$procs" -gt "$peak_procs" ] && peak_procs=$procs
  [ "$rss" -gt "$peak_rss" ] && peak_rss=$rss
  sleep 0.05
done

left=$(converter_pids | wc -l)
dialogs=$(xdotool search --onlyvisible --name '^Wohin möchten Sie die PDF-Datei speichern$' 2>/dev/null |
  wc -l || true)
waiting=$(find "$spool" -maxdepth 1 -name '*.ps' | wc -l)
kill "$watcher" 2>/dev/null || true

echo "burst of $jobs jobs ($build), sampled for $seconds s:"
echo "  peak converter processes:      $peak_procs"
echo "  peak summed converter RSS:     $((peak_rss / 1024)) MB"
echo "  converters running at the end: $left"
echo "  save dialogs open at the end:  $dialogs"
echo "  jobs still waiting (*.ps):     $waiting"

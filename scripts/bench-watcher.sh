#!/usr/bin/env bash
# Benchmark of the spool watcher (prints figures, fails only when it cannot measure).
# Linux: the median delay from a job file being closed to the converter having started (50 jobs;
# the converter is the tests' recorder, which notes its start time), and the idle watcher's
# wake-ups (context switches of all threads; goal 0) and CPU time over 10 seconds, once on a quiet
# X server and once while the root window's properties change (20 changes, as a desktop makes
# them), and its memory: its own (Pss_Anon) and its PSS. The watcher runs on the measured cores.
# Then, with the real converter behind the recorder: how many of 50 jobs written at once are left
# unclaimed, and how many of 3 jobs that wait when the watcher starts.
# Windows build under Wine (when mingw-w64 and Wine are there): the idle watcher's context
# switches over 10 seconds, per thread of its Wine process.
# Usage: scripts/bench-watcher.sh [--no-windows | --windows-only] [--cores LIST] [--build DIR]
#   --build: a Linux build folder with bin/tarvelohelper, bin/tarvelo, bin/tarvelo-setup to measure
#   (e.g. of an older commit; default build/bench-watcher, built here)
#   TARVELO_WIN_BUILD: the Windows build folder to use (default build/bench-win)
set -euo pipefail
cd "$(dirname "$0")/.."
lib_name=bench-watcher
source scripts/lib.sh

# The watcher runs on an X display, as it does for real.
if [ -z "${DISPLAY:-}" ]; then
  with_private_display bash "$0" "$@" || exit
  exit 0
fi
mode="" programs=""
while [ $# -gt 0 ]; do
  case $1 in
    --cores) bench_cores=$2; shift ;;
    --build) programs=$2; shift ;;
    *) mode=$1 ;;
  esac
  shift
done
bench_step_aside

work=$(mktemp -d /tmp/tarvelo-bench-watcher.XXXXXX)
watcher_pid=""
stop_watcher() {
  if [ -n "$watcher_pid" ] && kill -0 "$watcher_pid" 2>/dev/null; then
    kill "$watcher_pid"
    wait "$watcher_pid" 2>/dev/null || true
  fi
  watcher_pid=""
}
# Every process started from the installation (converters may wait in a save dialog).
kill_installed() {
  local p exe
  for p in /proc/[0-9]*; do
    exe=$(readlink "$p/exe" 2>/dev/null) || continue
    case "$exe" in "$install"/*) kill "${p#/proc/}" 2>/dev/null || true ;; esac
  done
}
cleanup() {
  stop_watcher
  if [ -n "${install:-}" ]; then kill_installed; fi
  # The Wine launcher's slots (X server, wineserver and services) go with the run.
  if [ -n "${winbuild:-}" ] && [ -x "$winbuild/wine-run.sh" ]; then "$winbuild/wine-run.sh" --end-slots; fi
  rm -rf "$work"
}
trap cleanup EXIT

# 20 changes of a root-window property in 10 s, as a desktop makes them.
property_changes() {
  local i
  for i in $(seq 20); do
    bench_pinned xprop -root -f TARVELO_BENCH 8s -set TARVELO_BENCH "change $i"
    sleep 0.5
  done
}

if [ "$mode" != "--windows-only" ]; then
  build=build/bench-watcher
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARVELO_SANITIZE=OFF \
    -DTARVELO_TESTS=ON >/dev/null
  cmake --build "$build" -j2 --target tarvelohelper tarvelo tarvelo_setup tarvelo_test_recorder \
    tarvelo_bench_watcher >/dev/null
  programs=${programs:-$build}
  recorder=$(find "$build" -name tarvelo_test_recorder -type f -perm -u+x | head -n 1)
  driver=$(find "$build" -name tarvelo_bench_watcher -type f -perm -u+x | head -n 1)

  install="$work/install"
  make_installation "$install" bench
  mkdir -p "$work/common" "$work/config" "$work/home" "$work/run"
  chmod 700 "$work/run"
  cp "$programs/bin/tarvelohelper" "$install/"
  cp "$recorder" "$install/tarvelo"
  # The spool levels as the package makes them; the watcher makes only its own folder.
  "$programs/bin/tarvelo-setup" levels "$work/common" bench || exit 1

  # Private folders: no real spool folder is touched, and no running watcher holds the guard.
  TARVELO_COMMON_APPDATA="$work/common" XDG_CONFIG_HOME="$work/config" HOME="$work/home" \
    XDG_RUNTIME_DIR="$work/run" taskset -c "$bench_cores" "$install/tarvelohelper" &
  watcher_pid=$!

  spool="$work/common/tarvelo/bench/$(id -un)"
  for _ in $(seq 100); do
    [ -d "$spool" ] && break
    sleep 0.1
  done
  [ -d "$spool" ] || { echo "bench-watcher: the watcher created no spool folder" >&2; exit 1; }

  echo "== tarvelohelper (Release, cores $bench_cores)"
  "$driver" "$spool" "$install/starts.log" 50
  sleep 1 # the converters' reaping ends before the idle window

  # "<context switches of all threads> <CPU time in ticks>" of the watcher.
  counters() {
    local t sw=0 v
    for t in /proc/"$watcher_pid"/task/*; do
      v=$(awk '/^(non)?voluntary_ctxt_switches/ { s += $2 } END { print s + 0 }' "$t/status" 2>/dev/null) || continue
      sw=$((sw + v))
    done
    echo "$sw $(awk '{ print $14 + $15 }' "/proc/$watcher_pid/stat")"
  }
  # idle LABEL [COMMAND...]: the watcher's wake-ups and CPU over 10 s while COMMAND runs beside it.
  idle() {
    local label=$1 sw0 cpu0 sw1 cpu1 beside=""
    shift
    read -r sw0 cpu0 < <(counters)
    if [ $# -gt 0 ]; then "$@" & beside=$!; fi
    sleep 10
    read -r sw1 cpu1 < <(counters)
    [ -n "$beside" ] && wait "$beside"
    printf 'idle %s: %d wake-ups (context switches) and %d ms CPU in 10 s\n' "$label" \
      $((sw1 - sw0)) $(((cpu1 - cpu0) * 1000 / $(getconf CLK_TCK)))
  }
  idle "on a quiet X server"
  idle "while the root window changes 20 times" property_changes
  read -r pss anon < <(bench_memory "$watcher_pid")
  echo "memory: own (Pss_Anon) $((anon / 1024)).$(((anon % 1024) * 10 / 1024)) MB, PSS $((pss / 1024)).$(((pss % 1024) * 10 / 1024)) MB"

  # The real converter behind the recorder: starts.log counts every converter, the spool folder
  # shows the claims (.ps renamed to .tmp).
  stop_watcher
  rm -f "$spool"/* "$install/starts.log"
  cp "$programs/bin/tarvelo" "$install/recorded-converter"
  export TARVELO_COMMON_APPDATA="$work/common" XDG_CONFIG_HOME="$work/config" HOME="$work/home" \
    XDG_RUNTIME_DIR="$work/run"

  count() { find "$spool" -maxdepth 1 -type f -name "$1" | wc -l; }
  starts() { [ -f "$install/starts.log" ] && wc -l <"$install/starts.log" || echo 0; }
  # Waits until neither the spool folder nor the starts change for 4 seconds (at most 90): a
  # converter takes a while to start on a busy machine.
  settle() {
    local last="" now i stable=0
    for i in $(seq 180); do
      now="$(count '*.ps') $(count '*.tmp') $(starts)"
      if [ "$now" = "$last" ]; then
        stable=$((stable + 1))
        [ "$stable" -ge 8 ] && return
      else
        stable=0
        last=$now
      fi
      sleep 0.5
    done
  }
  start_watcher() {
    taskset -c "$bench_cores" "$install/tarvelohelper" &
    watcher_pid=$!
  }
  # Ends the watcher and every converter: the shutdown signal, then whatever still runs.
  end_all() {
    touch "$install/res/stop"
    sleep 1
    stop_watcher
    kill_installed
    rm -f "$install/res/stop" "$spool"/* "$install/starts.log"
  }

  echo "== jobs left waiting (real converter, Release)"
  for round in 1 2 3; do
    start_watcher
    watching=""
    for _ in $(seq 100); do
      before=$(starts)
      echo x >"$spool/probe.txt"
      sleep 0.3
      [ "$(starts)" -gt "$before" ] && { watching=1; break; }
    done
    [ -n "$watching" ] || { echo "bench-watcher: the watcher never started a converter" >&2; exit 1; }
    settle
    base=$(starts)
    for i in $(seq 50); do printf '%%!PS\nshowpage\n' >"$spool/0123456789abcdeJob$i.ps"; done
    settle
    read -r waiting claimed started <<<"$(count '*.ps') $(count '*.tmp') $(starts)"
    echo "burst of 50 written at once, round $round: $waiting unclaimed, $claimed claimed," \
      "$((started - base)) converters started"
    end_all
  done

  for i in 1 2 3; do printf '%%!PS\nshowpage\n' >"$spool/0123456789abcdeOld$i.ps"; done
  start_watcher
  sleep 1
  settle
  read -r waiting claimed started <<<"$(count '*.ps') $(count '*.tmp') $(starts)"
  echo "3 jobs waiting when the watcher starts: $waiting unclaimed, $claimed claimed," \
    "$started converters started (no print since)"
  end_all
fi

# The Windows build under Wine: the idle watcher's context switches, per thread of its Wine process.
# Wine 8 runs its services in processes of their own (wineserver, services.exe, explorer.exe), so
# the process holds the watcher's threads only: the main thread and one per directory watch.
if [ "$mode" = "--no-windows" ]; then exit 0; fi
if ! command -v x86_64-w64-mingw32-g++-posix >/dev/null || ! command -v wine >/dev/null; then
  echo "== Windows skipped: mingw-w64 or Wine missing"
  exit 0
fi
winbuild=${TARVELO_WIN_BUILD:-build/bench-win}
cmake --preset windows -B "$winbuild" >/dev/null
cmake --build "$winbuild" -j2 --target tarvelohelper >/dev/null
export WINEPREFIX="$PWD/$winbuild/wineprefix"
"$winbuild/wine-run.sh" cmd /c exit 0 >/dev/null 2>&1 || true  # creates the prefix once

wininstall="$work/wininstall"
make_installation "$wininstall" "bench-$$"
cp "$winbuild/bin/tarvelohelper.exe" "$wininstall/"
# The spool levels as the installer makes them (here plainly, inheriting ProgramData's ACL).
mkdir -p "$WINEPREFIX/drive_c/ProgramData/tarvelo/bench-$$"
bench_pinned "$winbuild/wine-run.sh" "$wininstall/tarvelohelper.exe" >/dev/null 2>&1 &
wine_starter=$!

# The Wine process of the watcher: its command line names the program, its environment our prefix.
winpid=""
for _ in $(seq 300); do
  for p in /proc/[0-9]*; do
    if tr '\0' ' ' 2>/dev/null <"$p/cmdline" | grep -q 'tarvelohelper\.exe' &&
      tr '\0' '\n' 2>/dev/null <"$p/environ" | grep -qx "WINEPREFIX=$WINEPREFIX"; then
      winpid=${p#/proc/}
    fi
  done
  [ -n "$winpid" ] && [ -n "$(ls -A "$WINEPREFIX/drive_c/ProgramData/tarvelo/bench-$$")" ] && break
  sleep 0.1
done
if [ -z "$winpid" ]; then
  echo "bench-watcher: the Windows watcher did not start under Wine" >&2
  exit 1
fi
sleep 3  # start-up done, both watches armed

switches() {  # "tid name count" for every thread of the process
  for t in /proc/"$winpid"/task/*; do
    v=$(awk '/^voluntary_ctxt_switches/ {v=$2} /^nonvoluntary_ctxt_switches/ {n=$2} END {print v+n}' \
      "$t/status" 2>/dev/null) || continue
    echo "${t##*/} $(tr ' ' '_' <"$t/comm") $v"
  done
}
echo "== tarvelohelper.exe (Windows build under Wine $(wine --version 2>/dev/null | sed 's/^wine-//'), cores $bench_cores)"
# idle_threads LABEL [COMMAND...]: context switches per thread over 10 s while COMMAND runs.
idle_threads() {
  local label=$1 before after beside=""
  shift
  before=$(switches)
  if [ $# -gt 0 ]; then "$@" & beside=$!; fi
  sleep 10
  after=$(switches)
  [ -n "$beside" ] && wait "$beside"
  echo "idle $label: context switches in 10 s per thread (voluntary + nonvoluntary):"
  join <(sort <<<"$before") <(sort <<<"$after") | awk '
    { d = $5 - $3; total += d; printf "  thread %-8s %-18s %6d\n", $1, $2, d }
    END { printf "  all threads of the Wine process: %d\n", total }'
}
idle_threads "on a quiet X server"
idle_threads "while the root window changes 20 times" property_changes
read -r pss anon < <(bench_memory "$winpid")
echo "memory of the Wine process: own (Pss_Anon) $((anon / 1024)) MB, PSS $((pss / 1024)) MB"

# The shutdown signal ends the watcher as it would end for real.
: >"$wininstall/res/stop"
wait "$wine_starter" 2>/dev/null || true
rm -rf "$WINEPREFIX/drive_c/ProgramData/tarvelo/bench-$$"

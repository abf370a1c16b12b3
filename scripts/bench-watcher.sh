#!/usr/bin/env bash
# Benchmark of the spool watcher (prints figures, fails only when it cannot measure).
# Linux: the median delay from a job file being closed to the converter having started (50 jobs),
# the idle watcher's voluntary context switches over 10 seconds (all threads; goal 0), and its
# resident memory. The converter is the tests' recorder, which notes its start time.
# Windows build under Wine (when mingw-w64 and Wine are there): the idle watcher's context
# switches over 10 seconds, per thread of its Wine process.
# Usage: scripts/bench-watcher.sh [--no-windows | --windows-only]
#   TARVELO_WIN_BUILD: the Windows build folder to use (default build/bench-win)
set -euo pipefail
cd "$(dirname "$0")/.."
mode=${1:-}

# The watcher runs on an X display, as it does for real.
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1920x1080x24" bash "$0" "$@"
fi

work=$(mktemp -d /tmp/tarvelo-bench-watcher.XXXXXX)
watcher_pid=""
cleanup() {
  if [ -n "$watcher_pid" ] && kill -0 "$watcher_pid" 2>/dev/null; then
    kill "$watcher_pid"
    wait "$watcher_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

if [ "$mode" != "--windows-only" ]; then
  build=build/bench-watcher
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARVELO_SANITIZE=OFF \
    -DTARVELO_TESTS=ON >/dev/null
  cmake --build "$build" -j2 --target tarvelohelper tarvelo_test_recorder tarvelo_bench_watcher \
    >/dev/null
  recorder=$(find "$build" -name tarvelo_test_recorder -type f -perm -u+x | head -n 1)
  driver=$(find "$build" -name tarvelo_bench_watcher -type f -perm -u+x | head -n 1)

  install="$work/install"
  mkdir -p "$install/res" "$work/common" "$work/config" "$work/home" "$work/run"
  chmod 700 "$work/run"
  cp "$build/bin/tarvelohelper" "$install/"
  cp "$recorder" "$install/tarvelo"
  printf '[settings]\r\nnamespace=bench\r\n' >"$install/res/global.ini"

  # Private folders: no real spool folder is touched, and no running watcher holds the guard.
  TARVELO_COMMON_APPDATA="$work/common" XDG_CONFIG_HOME="$work/config" HOME="$work/home" \
    XDG_RUNTIME_DIR="$work/run" "$install/tarvelohelper" &
  watcher_pid=$!

  spool="$work/common/tarvelo/bench/$(id -un)"
  for _ in $(seq 100); do
    [ -d "$spool" ] && break
    sleep 0.1
  done
  [ -d "$spool" ] || { echo "bench-watcher: the watcher created no spool folder" >&2; exit 1; }

  echo "== tarvelohelper (Release, $(nproc) cores)"
  "$driver" "$spool" "$install/starts.log" "$watcher_pid" 50 10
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
mkdir -p "$wininstall/res"
cp "$winbuild/bin/tarvelohelper.exe" "$wininstall/"
printf '[settings]\r\nnamespace=bench-%s\r\n' "$$" >"$wininstall/res/global.ini"
"$winbuild/wine-run.sh" "$wininstall/tarvelohelper.exe" >/dev/null 2>&1 &
wine_starter=$!

# The Wine process of the watcher: its command line names the program, its environment our prefix.
winpid=""
for _ in $(seq 300); do
  for p in /proc/[0-9]*; do
    if cat "$p/cmdline" 2>/dev/null | tr '\0' ' ' | grep -q 'tarvelohelper\.exe' &&
      cat "$p/environ" 2>/dev/null | tr '\0' '\n' | grep -qx "WINEPREFIX=$WINEPREFIX"; then
      winpid=${p#/proc/}
    fi
  done
  [ -n "$winpid" ] && [ -d "$WINEPREFIX/drive_c/ProgramData/tarvelo/bench-$$" ] && break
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
before=$(switches)
sleep 10
after=$(switches)

echo "== tarvelohelper.exe (Windows build under Wine $(wine --version 2>/dev/null | sed 's/^wine-//'))"
echo "idle context switches in 10 s per thread (voluntary + nonvoluntary):"
join <(sort <<<"$before") <(sort <<<"$after") | awk '
  { d = $5 - $3; total += d; printf "  thread %-8s %-18s %6d\n", $1, $2, d }
  END { printf "  all threads of the Wine process: %d\n", total }'

# The shutdown signal ends the watcher as it would end for real.
: >"$wininstall/res/stop"
wait "$wine_starter" 2>/dev/null || true
rm -rf "$WINEPREFIX/drive_c/ProgramData/tarvelo/bench-$$"

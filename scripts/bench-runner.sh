#!/bin/sh
# Measures what RunAndWait adds to the run time of children of known durations, spread over the
# poll period (min/median/max of 40 runs), on the measured cores: on Linux (optimised build) and,
# when mingw-w64 and Wine are there, on Windows under Wine.
# Usage: scripts/bench-runner.sh [--no-windows] [--cores LIST]   (default cores 0,1)
set -eu
cd "$(dirname "$0")/.."
windows=1 cores=${TARVELO_BENCH_CORES:-0,1}
while [ $# -gt 0 ]; do
  case $1 in
    --no-windows) windows="" ;;
    --cores) cores=$2; shift ;;
  esac
  shift
done

echo "== Linux (Release), cores $cores"
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARVELO_SANITIZE=OFF \
  -DTARVELO_TESTS=ON >/dev/null
cmake --build build/bench -j2 --target tarvelo_bench_runner >/dev/null
QT_QPA_PLATFORM=offscreen taskset -c "$cores" build/bench/tests/tarvelo_bench_runner

[ -n "$windows" ] || exit 0
if command -v x86_64-w64-mingw32-g++-posix >/dev/null && command -v wine >/dev/null; then
  echo "== Windows (mingw-w64, under Wine), cores $cores"
  cmake --preset windows -B build/bench-win >/dev/null
  cmake --build build/bench-win -j2 --target tarvelo_bench_runner >/dev/null
  # The Wine launcher's slot (X server, wineserver and services) goes with the run.
  trap 'build/bench-win/wine-run.sh --end-slots' EXIT
  taskset -c "$cores" build/bench-win/wine-run.sh build/bench-win/tests/tarvelo_bench_runner.exe 2>/dev/null
else
  echo "== Windows skipped: mingw-w64 or Wine missing"
fi

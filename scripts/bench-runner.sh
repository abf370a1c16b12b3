#!/bin/sh
# Measures what RunAndWait adds to the run time of a child that sleeps a known 300 ms: median of
# 20 runs, on Linux (optimised build) and, when mingw-w64 and Wine are there, on Windows under Wine.
# Usage: scripts/bench-runner.sh [--no-windows]
set -eu
cd "$(dirname "$0")/.."

echo "== Linux (Release)"
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARVELO_SANITIZE=OFF \
  -DTARVELO_TESTS=ON >/dev/null
cmake --build build/bench -j2 --target tarvelo_bench_runner >/dev/null
QT_QPA_PLATFORM=offscreen build/bench/tests/tarvelo_bench_runner

if [ "${1:-}" = "--no-windows" ]; then exit 0; fi
if command -v x86_64-w64-mingw32-g++-posix >/dev/null && command -v wine >/dev/null; then
  echo "== Windows (mingw-w64, under Wine)"
  cmake --preset windows -B build/bench-win >/dev/null
  cmake --build build/bench-win -j2 --target tarvelo_bench_runner >/dev/null
  # The Wine launcher's slot (X server, wineserver and services) goes with the run.
  trap 'build/bench-win/wine-run.sh --end-slots' EXIT
  build/bench-win/wine-run.sh build/bench-win/tests/tarvelo_bench_runner.exe 2>/dev/null
else
  echo "== Windows skipped: mingw-w64 or Wine missing"
fi

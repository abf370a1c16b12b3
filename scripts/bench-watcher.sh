#!/usr/bin/env bash
# Benchmark of the spool watcher on Linux (prints figures, fails only when it cannot measure):
# the median delay from a job file being closed to the converter having started (50 jobs), the
# idle watcher's voluntary context switches over 10 seconds (all threads; goal 0), and its
# resident memory. The converter is the tests' recorder, which notes its start time.
set -euo pipefail
cd "$(dirname "$0")/.."

# The watcher runs on an X display, as it does for real.
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1920x1080x24" bash "$0" "$@"
fi

build=build/bench-watcher
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARVELO_SANITIZE=OFF \
  -DTARVELO_TESTS=ON >/dev/null
cmake --build "$build" -j2 --target tarvelohelper tarvelo_test_recorder tarvelo_bench_watcher \
  >/dev/null
recorder=$(find "$build" -name tarvelo_test_recorder -type f -perm -u+x | head -n 1)
driver=$(find "$build" -name tarvelo_bench_watcher -type f -perm -u+x | head -n 1)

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

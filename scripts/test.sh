#!/usr/bin/env bash
# Sets up, builds both presets (Linux and Windows) and runs every test of both builds: the
# GoogleTest suites through CTest (the Windows ones under Wine) and the end-to-end scripts. Each
# test brings its own X server (cmake/private-display.sh), so the two builds' suites run side by
# side, each in its own log.
set -uo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh || exit 1

xvfb=(xvfb-run -a -s "-screen 0 1920x1080x24")
passed=0
failed=0
status=()

build_preset() {
  if ! cmake --preset "$1" >/dev/null || ! cmake --build --preset "$1" -j2; then
    echo "== $1: BUILD FAILED"
    status+=("$1: build failed")
    failed=$((failed + 1))
    return 1
  fi
}

count_preset() {
  local preset=$1 log="build/ctest-$1.log"
  echo "== $preset tests"
  cat "$log"
  local line total bad
  line=$(grep -E 'tests passed, [0-9]+ tests failed out of [0-9]+' "$log" | tail -n 1)
  if [ -z "$line" ]; then
    status+=("$preset: no test result")
    failed=$((failed + 1))
    return
  fi
  bad=$(sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\1/' <<<"$line")
  total=$(sed -E 's/.* tests failed out of ([0-9]+).*/\1/' <<<"$line")
  passed=$((passed + total - bad))
  failed=$((failed + bad))
  status+=("$preset: $((total - bad)) of $total passed")
}

mkdir -p build
presets=()
for preset in linux windows; do
  build_preset "$preset" && presets+=("$preset")
done
# No DISPLAY: every test starts a private X server of its own, whatever else runs beside it.
pids=()
for preset in "${presets[@]}"; do
  env -u DISPLAY ctest --preset "$preset" >"build/ctest-$preset.log" 2>&1 &
  pids+=($!)
done
for pid in "${pids[@]}"; do wait "$pid"; done
for preset in "${presets[@]}"; do count_preset "$preset"; done

for s in tests/e2e/*.sh; do
  [ -e "$s" ] || continue
  if "${xvfb[@]}" bash "$s"; then
    passed=$((passed + 1))
    status+=("$(basename "$s"): passed")
  else
    failed=$((failed + 1))
    status+=("$(basename "$s"): FAILED")
  fi
done

echo
echo "== Summary"
printf '   %s\n' "${status[@]}"
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]

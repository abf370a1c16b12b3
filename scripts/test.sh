#!/usr/bin/env bash
# Sets up, builds both presets (Linux and Windows) and runs every test of both builds: the
# GoogleTest suites through CTest (the Windows ones under Wine) and the end-to-end scripts.
set -uo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh || exit 1

xvfb=(xvfb-run -a -s "-screen 0 1920x1080x24")
passed=0
failed=0
status=()

run_preset() {
  local preset=$1 log="build/ctest-$1.log"
  mkdir -p build
  if ! cmake --preset "$preset" >/dev/null || ! cmake --build --preset "$preset" -j2; then
    echo "== $preset: BUILD FAILED"
    status+=("$preset: build failed")
    failed=$((failed + 1))
    return
  fi
  "${xvfb[@]}" ctest --preset "$preset" 2>&1 | tee "$log"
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

run_preset linux
run_preset windows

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

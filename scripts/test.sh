#!/usr/bin/env bash
# Sets up, checks the shell scripts (scripts/check-scripts.sh), builds both presets (Linux and
# Windows) and runs every test of both builds: the GoogleTest suites through CTest (the Windows
# ones under Wine) and the end-to-end scripts. Each test brings its own X server
# (cmake/private-display.sh, or a Wine slot's), so the two builds' suites run side by side, each
# two tests at a time, each in its own log with JUnit results beside it
# (build/ctest-<preset>.{log,xml}); the end-to-end scripts run once the Linux suites are done
# (build/e2e.log).
# A suite counts as passed only when ctest says so by its exit status. At the end: where the time
# went (packages, the script check, each build, each suite) and "N passed, N failed".
set -uo pipefail
cd "$(dirname "$0")/.." || exit 1
lib_name="test"
source scripts/lib.sh

timed "packages" bash scripts/setup.sh || exit 1

passed=0
failed=0
status=()
mkdir -p build

# The shell scripts checked like code, before anything is built.
echo "== shellcheck"
if timed "shellcheck" bash scripts/check-scripts.sh; then
  passed=$((passed + 1))
  status+=("shellcheck: passed")
else
  failed=$((failed + 1))
  status+=("shellcheck: FAILED")
fi

build_preset() {
  if ! cmake --preset "$1" >/dev/null || ! cmake --build --preset "$1" -j2; then
    echo "== $1: BUILD FAILED"
    return 1
  fi
}

# The counts come from the JUnit file; the verdict from ctest's exit status.
count_preset() {
  local preset=$1 rc=$2
  local log="build/ctest-$preset.log" xml="$PWD/build/ctest-$preset.xml"
  local total=0 bad=0
  echo "== $preset tests"
  cat "$log"
  if [ -f "$xml" ]; then
    total=$(grep -c '<testcase ' "$xml")
    bad=$(grep -c '<failure' "$xml")
  fi
  total=${total:-0}
  if [ "$rc" -ne 0 ] && [ "$bad" -eq 0 ]; then bad=1; fi # a ctest that failed without a test failing
  passed=$((passed + total - bad))
  failed=$((failed + bad))
  if [ "$rc" -eq 0 ]; then
    status+=("$preset: $total of $total passed")
  else
    status+=("$preset: FAILED (ctest exit $rc; $((total - bad)) of $total passed)")
  fi
}

presets=()
for preset in linux windows; do
  if timed "build $preset" build_preset "$preset"; then
    presets+=("$preset")
  else
    status+=("$preset: build failed")
    failed=$((failed + 1))
  fi
done

# No DISPLAY: every test starts a private X server of its own, whatever else runs beside it.
# Both presets' suites run side by side, each two tests at a time; the end-to-end scripts follow
# the Linux suites while the Windows suites (the longer ones) still run.
run_suites() {
  local preset=$1 start rc
  start=$(now)
  env -u DISPLAY ctest --preset "$preset" -j2 --output-junit "$PWD/build/ctest-$preset.xml" \
    >"build/ctest-$preset.log" 2>&1
  rc=$?
  echo "$rc $(secs "$start" "$(now)")" >"build/ctest-$preset.rc"
  # The Wine slots' servers go with the run.
  if [ -x "build/$preset/wine-run.sh" ]; then "build/$preset/wine-run.sh" --end-slots; fi
}
run_e2e() {
  local s
  : >build/e2e.status
  for s in tests/e2e/*.sh; do
    [ -e "$s" ] || continue
    if timed "e2e $(basename "$s")" with_private_display bash "$s" \
      >>build/e2e.log 2>&1; then
      echo "passed $(basename "$s")" >>build/e2e.status
    else
      echo "FAILED $(basename "$s")" >>build/e2e.status
    fi
  done
  printf '%s\n' "${lib_times[@]}" >build/e2e.times
}
start=$(now)
declare -A pid_of
for preset in "${presets[@]}"; do
  rm -f "build/ctest-$preset.xml" "build/ctest-$preset.rc" "build/$preset/wine-restarts.log"
  run_suites "$preset" &
  pid_of[$preset]=$!
done
[ -n "${pid_of[linux]:-}" ] && wait "${pid_of[linux]}"
rm -f build/e2e.log build/e2e.times
(lib_times=() && run_e2e) &
e2e_pid=$!
[ -n "${pid_of[windows]:-}" ] && wait "${pid_of[windows]}"
wait "$e2e_pid"
lib_times+=("$(printf '%-34s %7ss' "suites and e2e, side by side" "$(secs "$start" "$(now)")")")
for preset in "${presets[@]}"; do
  read -r rc took <"build/ctest-$preset.rc" 2>/dev/null || { rc=1 took='?'; }
  count_preset "$preset" "$rc"
  lib_times+=("$(printf '%-34s %7ss' "  $preset suites (ctest -j2)" "$took")")
  # ctest's own summary per suite (each suite's tests carry its name as their label).
  while read -r label took_s; do
    lib_times+=("$(printf '%-34s %7ss' "    $label" "$took_s")")
  done < <(sed -n '/^Label Time Summary:/,/^Total Test time/p' "build/ctest-$preset.log" |
    sed -nE 's/^ *([A-Za-z0-9_]+) += *([0-9.]+) sec.*/\1 \2/p')
done
echo "== end-to-end scripts"
cat build/e2e.log 2>/dev/null
while read -r line; do lib_times+=("  $line"); done <build/e2e.times
while read -r verdict name; do
  if [ "$verdict" = passed ]; then
    passed=$((passed + 1))
    status+=("$name: passed")
  else
    failed=$((failed + 1))
    status+=("$name: FAILED")
  fi
done <build/e2e.status

echo
print_times
echo
echo "== Summary"
printf '   %s\n' "${status[@]}"
# Test programs that Wine failed to start and that were started once more (cmake/wine-run.sh.in).
for preset in "${presets[@]}"; do
  if [ -s "build/$preset/wine-restarts.log" ]; then
    echo "   $preset: started once more after Wine failed to start them:"
    sed 's/^/     /' "build/$preset/wine-restarts.log"
  fi
done
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]

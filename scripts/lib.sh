# Shared by the scripts (sourced, not run): messages, timing, and the private X server the scripts
# and tests use (cmake/private-display.sh is the one place that starts it).
# The sourcing script sets lib_name for its messages.

lib_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

say() { echo "${lib_name:-tarvelo}: $*"; }
die() {
  say "ERROR: $*" >&2
  exit 1
}
now() { date +%s.%N; }
secs() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", b - a }'; }
median() { sort -n | awk '{ v[NR] = $1 } END { if (NR) print v[int((NR + 1) / 2)]; else print "n/a" }'; }

# timed LABEL COMMAND...: runs the command and records how long it took in lib_times.
lib_times=()
timed() {
  local label=$1 start rc
  shift
  start=$(now)
  "$@"
  rc=$?
  lib_times+=("$(printf '%-34s %7ss' "$label" "$(secs "$start" "$(now)")")")
  return $rc
}
print_times() {
  echo "== Where the time went"
  printf '   %s\n' "${lib_times[@]}"
}

# with_private_display COMMAND...: runs the command on a private Xvfb of 1920x1080 with a work area
# of 1920x1040, whatever display the shell has.
with_private_display() {
  env -u DISPLAY sh "$lib_root/cmake/private-display.sh" "$@"
}


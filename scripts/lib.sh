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

# claimed_job_glob TITLE: the find -name pattern of a claimed job with that title: as many "?" as
# the job names' prefix has characters (read from the spool protocol, common/core/SpoolName.h),
# the title, ".tmp".
claimed_job_glob() {
  local length prefix
  length=$(sed -n 's/.*kPrefixLength = \([0-9][0-9]*\);.*/\1/p' "$lib_root/common/core/SpoolName.h")
  [ -n "$length" ] || die "no kPrefixLength in common/core/SpoolName.h"
  prefix=$(printf '%*s' "$length" "")
  printf '%s%s.tmp' "${prefix// /?}" "$1"
}

# make_installation DIR NAMESPACE: the layout the programs expect below an installation folder:
# res/global.ini naming the namespace (CR LF, as shipped) and the folder of Ghostscript's console
# program (gs/gs8.70/bin). The caller copies the programs in.
make_installation() {
  mkdir -p "$1/res" "$1/gs/gs8.70/bin"
  printf '[settings]\r\nnamespace=%s\r\n' "$2" >"$1/res/global.ini"
}

# start_private_desktop DIR [OWNER]: for a run without a display, an Xvfb of 1920x1080 with its
# own authority file in DIR (given to OWNER when named) and the window manager openbox. Sets
# display, auth, xvfb_pid and wm_pid; the caller ends the two processes.
start_private_desktop() {
  local dir=$1 owner=${2:-} n
  display=""
  for n in $(seq 50 150); do
    if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then
      display=":$n"
      break
    fi
  done
  [ -n "$display" ] || die "no free display number"
  auth="$dir/Xauthority"
  : >"$auth"
  xauth -q -f "$auth" add "$display" . "$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')"
  if [ -n "$owner" ]; then chown "$owner" "$auth"; fi
  Xvfb "$display" -auth "$auth" -nolisten tcp -screen 0 1920x1080x24 >"$dir/xvfb.log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do
    if [ -e "/tmp/.X11-unix/X${display#:}" ]; then break; fi
    sleep 0.05
  done
  DISPLAY="$display" XAUTHORITY="$auth" openbox >"$dir/openbox.log" 2>&1 &
  wm_pid=$!
}

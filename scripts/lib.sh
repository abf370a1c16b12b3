# shellcheck shell=bash
# Shared by the scripts (sourced, not run): messages, timing, the private X server, ending what a
# script started, the installation layout, and the steps of the sample run.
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
# of 1920x1040, whatever display the shell has, and ends the server with the command
# (cmake/private-display.sh, the one place that starts an X server for the scripts and tests).
# The command sees TARVELO_PRIVATE_DISPLAY=1. Any local client may use the display, unless
# TARVELO_DISPLAY_AUTH names a file for its cookie (then given to the command as XAUTHORITY).
# A script that needs a display runs itself again under it and ends with that run's exit code:
#   if [ -z "${DISPLAY:-}" ]; then
#     with_private_display bash "$0" "$@" || exit
#     exit 0
#   fi
with_private_display() {
  env -u DISPLAY -u XAUTHORITY TARVELO_PRIVATE_DISPLAY=1 sh "$lib_root/cmake/private-display.sh" "$@"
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

# start_window_manager LOG: openbox on the current display (dialogs get the focus as on a real
# desktop), its output in LOG. Sets wm_pid; stop_started ends it.
wm_pid=""
start_window_manager() {
  openbox >"$1" 2>&1 </dev/null &
  # shellcheck disable=SC2034 # read by the sourcing script, which ends it
  wm_pid=$!
}

# stop_started PID...: ends the processes that a script started itself and waits for them.
stop_started() {
  local p
  for p in "$@"; do
    if [ -n "$p" ] && kill "$p" 2>/dev/null; then wait "$p" 2>/dev/null || true; fi
  done
}

# end_wine_prefix: ends every process of WINEPREFIX's wineserver (the programs, Wine's services
# and the server itself) and waits until the server is gone, so that nothing of the prefix holds
# a caller's pipe or files.
end_wine_prefix() {
  [ -n "${WINEPREFIX:-}" ] || return 0
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
}

# make_installation DIR NAMESPACE: the layout the programs expect below an installation folder:
# res/global.ini naming the namespace (CR LF, as shipped) and the folder of Ghostscript's console
# program (gs/gs8.70/bin). The caller copies the programs in.
make_installation() {
  mkdir -p "$1/res" "$1/gs/gs8.70/bin"
  printf '[settings]\r\nnamespace=%s\r\n' "$2" >"$1/res/global.ini"
}

# The sample run of scripts/run.sh and scripts/run-windows.sh: a document titled sample_title
# printed to the queue, its job claimed by a converter, the save dialog answered, the PDF made.
sample_title="tarvelo Beispiel"
save_dialog='^Wohin m' # the save dialog's caption, as xdotool searches it

# await_claim SPOOL [FIND-TEST...]: waits up to 15 s for the sample job's claim (the converter's
# .tmp of "<prefix><title>") in SPOOL; sets claimed and says when it came (from
# run_start), else fails.
await_claim() {
  local spool=$1
  shift
  claimed=""
  for _ in $(seq 300); do
    claimed=$(find "$spool" -maxdepth 1 -name "$(claimed_job_glob "$sample_title")" "$@" 2>/dev/null |
      head -n 1)
    [ -n "$claimed" ] && break
    sleep 0.05
  done
  [ -n "$claimed" ] || die "no converter claimed the job within 15 s (spool folder: $spool)"
  say "job claimed by a converter after $(secs "${run_start:?set by the sourcing script}" "$(now)") s: $claimed"
}

# await_dialog [STILL-RUNNING-COMMAND]: waits up to 30 s for the save dialog; sets dialog (its X
# window). Without it (also when the command says for 2 s that no converter runs any more) the
# run ends with exit code 2.
await_dialog() {
  local quiet=0
  dialog=""
  for _ in $(seq 300); do
    dialog=$(xdotool search --name "$save_dialog" 2>/dev/null | head -n 1) || true
    [ -n "$dialog" ] && return 0
    if [ $# -gt 0 ]; then
      if "$@"; then quiet=0; else quiet=$((quiet + 1)); fi
      [ $quiet -ge 20 ] && break
    fi
    sleep 0.1
  done
  say "the converter claimed the job but showed no save dialog; the job stays as $claimed"
  exit 2
}

# await_pdf PDF RUN: waits up to 60 s for the PDF and for the claim to go, then takes a picture of
# the screen with the panel (RUN/panel.png).
await_pdf() {
  local pdf=$1 run=$2
  for _ in $(seq 600); do [ -s "$pdf" ] && [ ! -e "$claimed" ] && break; sleep 0.1; done
  [ -s "$pdf" ] || die "no PDF at $pdf within 60 s of answering the dialog"
  sleep 1.5 # the panel slides in and shows its buttons
  import -window root "$run/panel.png"
  say "PDF: $pdf"
  say "Screenshot of the panel: $run/panel.png"
  say "PDF Title: $(pdf_field "$pdf" Title); Author: $(pdf_field "$pdf" Author)"
}

# pdf_field PDF FIELD: a field of the PDF's document information as pdfinfo shows it (UTF-8).
pdf_field() { pdfinfo -enc UTF-8 "$1" | sed -n "s/^$2: *//p"; }

# The TARVELO_ variable names in the given files (8-bit and UTF-16 strings), one a line: what a
# shipped program could read from its environment.
tarvelo_variables_in() {
  local f
  for f in "$@"; do
    strings -a "$f"
    strings -a -el "$f"
  done | grep -o 'TARVELO_[A-Z0-9_]*' | sort -u
}

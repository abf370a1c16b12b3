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

# pids_of PROGRAM: the process ids of the processes running that program file.
pids_of() {
  local p
  for p in /proc/[0-9]*; do
    [ "$(readlink "$p/exe" 2>/dev/null)" = "$1" ] && echo "${p#/proc/}"
  done
  return 0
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

# ---- The benchmarks (scripts/bench-*.sh): pinned cores, clocks, pairs, memory, complete PDFs.
# Every measured program runs on bench_cores (taskset's list; TARVELO_BENCH_CORES or a script's
# --cores), so that the programs and their anchors compete for the same cores and a busy machine
# elsewhere changes little. Times are seconds of CLOCK_REALTIME, as bash's EPOCHREALTIME.
bench_cores=${TARVELO_BENCH_CORES:-0,1}
bench_core_count() { taskset -c "$bench_cores" nproc; }
bench_pinned() { taskset -c "$bench_cores" "$@"; }

# bench_launch T0-FILE COMMAND...: the calling (sub)shell becomes the command on the measured
# cores; T0-FILE receives the moment right before its exec (taskset's and bash's start not counted).
bench_launch() {
  # shellcheck disable=SC2016 # the inner shell expands them
  exec taskset -c "$bench_cores" bash -c 'echo "$EPOCHREALTIME" >"$1" && shift && exec "$@"' bench "$@"
}

# bench_timed COMMAND...: runs the command as bench_launch does, its output discarded, and prints
# "<start> <end>" (its exit status is the command's).
bench_timed() {
  # shellcheck disable=SC2016 # the inner shell expands them
  taskset -c "$bench_cores" bash -c 's=$EPOCHREALTIME; "$@" >/dev/null 2>&1; rc=$?
    echo "$s $EPOCHREALTIME"; exit $rc' bench "$@"
}

# bench_pairs LABEL < lines "<program seconds> <anchor seconds>" in the order measured: the first
# pair dropped (caches, first starts), the rest as medians in ms and the ratios' min/median/max.
bench_pairs() {
  awk -v label="$1" '
    function median(a, n,   i, j, t) {
      for (i = 2; i <= n; i++) for (j = i; j > 1 && a[j - 1] > a[j]; j--) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
      return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
    }
    NR > 1 && $1 + 0 > 0 && $2 + 0 > 0 { n++; p[n] = $1; q[n] = $2; r[n] = $1 / $2; d[n] = $1 - $2 }
    END {
      if (!n) { printf "%s: n/a (no pairs measured)\n", label; exit }
      mp = median(p, n); mq = median(q, n); md = median(d, n); mr = median(r, n)
      printf "%s: %.1f ms beside %.1f ms, difference %+.1f ms; ratio min %.2f median %.2f max %.2f (%d pairs)\n",
        label, mp * 1000, mq * 1000, md * 1000, r[1], mr, r[n], n
    }'
}

# bench_figure LABEL < seconds, one a line: min/median/max in ms (nothing dropped).
bench_figure() {
  sort -g | awk -v label="$1" '{ v[++n] = $1 }
    END { if (!n) printf "%s: n/a\n", label
      else printf "%s: min %.1f median %.1f max %.1f ms (%d)\n", label, v[1] * 1000,
        (n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2) * 1000, v[n] * 1000, n }'
}

# bench_memory PID...: "<summed PSS> <summed own memory (Pss_Anon)>" in kB of the processes, from
# /proc/PID/smaps_rollup: shared pages (Qt's libraries) counted once over all, not once each.
bench_memory() {
  local p
  for p in "$@"; do cat "/proc/$p/smaps_rollup" 2>/dev/null; done |
    awk '/^Pss:/ { pss += $2 } /^Pss_Anon:/ { anon += $2 } END { printf "%d %d\n", pss, anon }'
}

# bench_pdf_complete PDF: whether the PDF is whole: its end marker written and pdfinfo reading it.
bench_pdf_complete() {
  tail -c 32 "$1" 2>/dev/null | grep -q '%%EOF' && pdfinfo "$1" >/dev/null 2>&1
}

# bench_gs_command ARGS-FILE OUTPUT INPUT: the converter's Ghostscript command as recorded
# (NUL-separated) with another output file and, for the claimed job (gone by then), another input;
# NUL-separated again (for mapfile -d '').
bench_gs_command() {
  local a
  while IFS= read -r -d '' a; do
    case $a in
      -sOutputFile=*) a="-sOutputFile=$2" ;;
      *.tmp) a=$3 ;;
    esac
    printf '%s\0' "$a"
  done <"$1"
}

# bench_step_aside: moves the calling script (and what it starts later unpinned: its polling,
# sampling, the X server's clients of its own) to the cores it may use outside bench_cores, so
# that the harness takes no time from the measured programs. Stays put when there are none.
bench_step_aside() {
  local others
  others=$(taskset -pc $$ | sed 's/.*: //' | tr ',' '\n' |
    awk -F- -v measured="$bench_cores" 'BEGIN { n = split(measured, m, ",")
        for (i = 1; i <= n; i++) { k = split(m[i], r, "-"); for (c = r[1]; c <= r[k]; c++) skip[c] = 1 } }
      { for (c = $1; c <= ($2 == "" ? $1 : $2); c++) if (!(c in skip)) out = out (out == "" ? "" : ",") c }
      END { print out }')
  [ -n "$others" ] && taskset -pc "$others" $$ >/dev/null
}

#!/usr/bin/env bash
# Measures the converter beside its anchors, in interleaved pairs on the measured cores (prints
# figures; never fails: what cannot be measured is reported as such):
# - start to save dialog mapped: the converter (optimised Linux build, a temporary installation)
#   beside a bare Qt program that sets up the same QFileDialog; under Wine the Windows build beside
#   a bare program calling GetSaveFileNameW, both through the build's wine-run.sh;
# - answer to job deleted, for jobs of 1 and 36 pages: the converter beside the same Ghostscript
#   command run directly (its arguments recorded from the converter's run), both through the same
#   start-noting link in place of Ghostscript; and answer to Ghostscript's start. Under Wine for
#   1 page: the Windows build (the tests' forwarder to the system's gs in Ghostscript's place)
#   beside the same command started and awaited inside Wine by tarvelo_timed_run.exe;
# The answer is a key press through XTEST by tarvelo_bench_answer, which waits on the X server
# already, and its clock starts at the press. As root also the 36-page manual through a private
# cupsd's queue to the installation's watcher (lp to dialog, answer to deletion).
# Usage: scripts/bench-conversion.sh [--pairs N] [--cores LIST] [--converter PATH]
#          [--win-converter PATH] [--no-windows] [--no-queue]
#   --converter / --win-converter: another build's tarvelo / tarvelo.exe (e.g. of an older commit).
set -u
cd "$(dirname "$0")/.." || exit 0
lib_name=bench-conversion
source scripts/lib.sh
if [ -z "${DISPLAY:-}" ]; then
  with_private_display bash "$0" "$@" || exit
  exit 0
fi
pairs=11 converter="" win_converter="" windows=1 queue=1
while [ $# -gt 0 ]; do
  case $1 in
    --pairs) pairs=$2; shift ;;
    --cores) bench_cores=$2; shift ;;
    --converter) converter=$(readlink -f "$2"); shift ;;
    --win-converter) win_converter=$(readlink -f "$2"); shift ;;
    --no-windows) windows="" ;;
    --no-queue) queue="" ;;
    *) say "unknown option $1"; exit 0 ;;
  esac
  shift
done
bench_step_aside

build=build/linux-release tools=build/bench
if ! { cmake --preset linux-release && cmake --build --preset linux-release -j2 --target tarvelo \
  tarvelohelper tarvelo_filter && cmake -S . -B "$tools" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DTARVELO_SANITIZE=OFF -DTARVELO_TESTS=ON && cmake --build "$tools" -j2 --target \
  tarvelo_bench_answer tarvelo_bare_save_dialog tarvelo_backend; } >/dev/null 2>&1; then
  say "could not build the converter, the answerer or the bare program; nothing measured"
  exit 0
fi
answer_bin=$PWD/$tools/tests/tarvelo_bench_answer
bare=$PWD/$tools/tests/tarvelo_bare_save_dialog
gs_bin=$(command -v gs) || { say "no Ghostscript (gs) on this machine; nothing measured"; exit 0; }

work=$(mktemp -d /tmp/tarvelo-bench-conv.XXXXXX)
conv_pid="" watcher_pid=""
# shellcheck disable=SC2317 # run by the trap
cleanup() {
  stop_started "$conv_pid" "$watcher_pid"
  [ -n "${wm_pid:-}" ] && kill "$wm_pid" 2>/dev/null
  declare -F cupsd_stop >/dev/null && cupsd_stop
  [ -n "${winbuild:-}" ] && "$winbuild/wine-run.sh" --end-slots
  rm -rf "$work"
}
trap cleanup EXIT

# answer_start KEY DELAY-MS [--gone FILE]: the answerer, waiting for the next save dialog
# (output in $work/answer); returns once it watches.
answer_start() {
  local key=$1 delay=$2
  shift 2
  : >"$work/answer"
  bench_pinned "$answer_bin" --key "$key" --delay-ms "$delay" --timeout-s 60 "$@" "Wohin m" \
    >"$work/answer" 2>/dev/null &
  answer_pid=$!
  for _ in $(seq 500); do grep -q '^ready' "$work/answer" && return; sleep 0.01; done
}
# answer_at WHAT: the answerer's time of map, answer or gone (after it has ended).
answer_at() { sed -n "s/^$1 \([0-9.]*\).*/\1/p" "$work/answer" | head -n 1; }
diff_or_na() { if [ -n "$1" ] && [ -n "$2" ]; then awk -v a="$1" -v b="$2" 'BEGIN { print b - a }'; else echo n/a; fi; }

# end_converter INSTALLATION SPOOL: the shutdown signal ends the converter ($conv_pid), at the
# latest after 5 s; the signal and what is left in the spool folder go.
end_converter() {
  : >"$1/res/stop-$RANDOM"
  for _ in $(seq 100); do kill -0 "$conv_pid" 2>/dev/null || break; sleep 0.05; done
  stop_started "$conv_pid"
  conv_pid=""
  rm -f "$1/res/stop-"* "$2/"*
}

# The installation: the converter, res/global.ini, and in Ghostscript's place a link that notes
# when it starts and with which arguments (NUL-separated), then becomes Ghostscript; the anchor is
# started through the same link.
inst="$work/install" ns=bench
make_installation "$inst" "$ns"
mkdir -p "$work/common" "$work/config/tarvelo/$ns" "$work/home" "$work/out"
cp "${converter:-$build/bin/tarvelo}" "$inst/tarvelo"
gs_link="$inst/gs/gs8.70/bin/gswin32c.exe"
cat >"$gs_link" <<EOF_GS
#!/bin/bash
echo "\$EPOCHREALTIME" >"$work/gs-start"
for a in "\$@"; do printf '%s\\0' "\$a"; done >"$work/gs-args"
exec "$gs_bin" "\$@"
EOF_GS
chmod +x "$gs_link"
printf '[settings]\nsavepath=%s/\n' "$work/out" >"$work/config/tarvelo/$ns/tarvelo.ini"
spool="$work/common/tarvelo/$ns/$(id -un)"
mkdir -p "$spool" # private to the user, as the printing component makes it
chmod 700 "$spool"
conv_env=(env TARVELO_COMMON_APPDATA="$work/common" XDG_CONFIG_HOME="$work/config"
  HOME="$work/home" QT_QPA_PLATFORM=xcb)

make_job() { # PAGES: a PostScript job, each page with text
  printf '%%!PS\n/Helvetica findfont 24 scalefont setfont\n'
  printf '1 1 %d { 72 720 moveto (Seite ) show 3 string cvs show showpage } for\n' "$1"
}
for pages in 1 36; do make_job "$pages" >"$work/job$pages.ps"; done

# convert_once PAGES: one conversion; appends the start-to-dialog time to dialog.txt and prints
# "<answer to deletion> <answer to Ghostscript's start>".
convert_once() {
  local pages=$1 name="0123456789abcdeJob$1" t0 map answered gone
  rm -f "$work/out/"* "$work/gs-start"
  cp "$work/job$pages.ps" "$spool/$name.ps"
  answer_start Return 300 --gone "$spool/$name.tmp"
  (cd "$inst" && bench_launch "$work/t0" "${conv_env[@]}" ./tarvelo >/dev/null 2>&1) &
  conv_pid=$!
  wait "$answer_pid"
  t0=$(cat "$work/t0" 2>/dev/null) map=$(answer_at map) answered=$(answer_at answer) gone=$(answer_at gone)
  diff_or_na "$t0" "$map" >>"$work/dialog.txt"
  if [ -n "$gone" ] && [ -s "$work/out/Job$pages.pdf" ]; then
    echo "$(diff_or_na "$answered" "$gone") $(diff_or_na "$answered" "$(cat "$work/gs-start")")"
  else
    echo "n/a n/a"
  fi
  end_converter "$inst" "$spool"
}

# gs_once PAGES: the converter's last Ghostscript command through the same link, its output into
# another file, its input the job's file (the claimed one is gone); prints its time.
gs_once() {
  local pages=$1 args=() s e
  [ -s "$work/gs-args" ] || { echo n/a; return; }
  mapfile -d '' args < <(bench_gs_command "$work/gs-args" "$work/out/direct.pdf" "$work/job$pages.ps")
  rm -f "$work/out/"*
  read -r s e < <(cd "$inst" && bench_timed "$gs_link" "${args[@]}")
  if [ -s "$work/out/direct.pdf" ]; then diff_or_na "$s" "$e"; else echo n/a; fi
}

# bare_once: start of the bare program to its dialog, started as the converter is.
bare_once() {
  answer_start Escape 100
  (cd "$inst" && bench_launch "$work/t0" "${conv_env[@]}" "$bare" "$work/out" >/dev/null 2>&1) &
  local pid=$!
  wait "$answer_pid"
  wait "$pid" 2>/dev/null
  diff_or_na "$(cat "$work/t0" 2>/dev/null)" "$(answer_at map)"
}

say "$pairs pairs each on cores $bench_cores; converter ${converter:-$build/bin/tarvelo}," \
  "Ghostscript $gs_bin ($("$gs_bin" --version 2>/dev/null))"
: >"$work/dialog.txt"
: >"$work/bare.txt"
for pages in 1 36; do : >"$work/conv$pages.txt"; : >"$work/start$pages.txt"; done
for _ in $(seq "$pairs"); do
  for pages in 1 36; do
    read -r c st < <(convert_once "$pages")
    bare_once >>"$work/bare.txt"
    echo "$c $(gs_once "$pages")" >>"$work/conv$pages.txt"
    echo "$st" >>"$work/start$pages.txt"
  done
done
paste -d ' ' "$work/dialog.txt" "$work/bare.txt" | bench_pairs "start to save dialog, converter beside bare Qt program"
for pages in 1 36; do
  bench_pairs "answer to job deleted, $pages page(s), converter beside Ghostscript alone" <"$work/conv$pages.txt"
  tail -n +2 "$work/start$pages.txt" | grep -v n/a | bench_figure "answer to Ghostscript's start, $pages page(s)"
done

# ---- Under Wine: the Windows build's start to its save dialog beside GetSaveFileNameW. ---------
# Both through the build's wine-run.sh without a display of the shell's, so that its slot keeps
# one X server and wineserver for all starts; the answerer watches that server. Escape cancels
# both (the converter disposes of its claim and ends; a new job waits for each start).
win_once() { # COMMAND...: prints the start to dialog of a program started through wine-run.sh
  answer_start Escape 100
  (bench_launch "$work/t0" env -u DISPLAY "$winbuild/wine-run.sh" "$@" >/dev/null 2>&1) &
  local pid=$!
  wait "$answer_pid"
  wait "$pid" 2>/dev/null
  diff_or_na "$(cat "$work/t0" 2>/dev/null)" "$(answer_at map)"
}
if [ -n "$windows" ] && command -v wine >/dev/null; then
  winbuild=$PWD/build/bench-win
  if { cmake --preset windows -B "$winbuild" &&
    cmake --build "$winbuild" -j2 --target tarvelo tarvelo_bare_save_dialog tarvelo_timed_run \
      tarvelo_gs_forward; } >/dev/null 2>&1; then
    # The first start makes the prefix and the slot's X server, pinned like all that follow.
    # WINEPREFIX stays out of our environment: the launcher ends every other process that has it.
    bench_pinned env -u DISPLAY "$winbuild/wine-run.sh" cmd /c exit 0 >/dev/null 2>&1
    wprefix=$winbuild/wineprefix wuser=$(id -un)
    winst="$work/wininstall" wns="bench-$$"
    make_installation "$winst" "$wns"
    cp "${win_converter:-$winbuild/bin/tarvelo.exe}" "$winst/tarvelo.exe"
    wgs="$winst/gs/gs8.70/bin/gswin32c.exe"
    cp "$winbuild/tests/ghostscript/tarvelo_gs_forward.exe" "$wgs"
    wspool="$wprefix/drive_c/ProgramData/tarvelo/$wns/$wuser"
    wsettings="$wprefix/drive_c/users/$wuser/AppData/Roaming/tarvelo/$wns"
    mkdir -p "$wspool" "$wsettings" "$wprefix/drive_c/bench-out"
    printf '[settings]\r\nsavepath=C:\\bench-out\\\r\n' >"$wsettings/tarvelo.ini"
    DISPLAY=$(cat "$winbuild/wineprefix-slot1.state/display" 2>/dev/null)
    : >"$work/wconv.txt"
    : >"$work/wbare.txt"
    for _ in $(seq "$pairs"); do
      cp "$work/job1.ps" "$wspool/0123456789abcdeJob1.ps"
      win_once "$winst/tarvelo.exe" >>"$work/wconv.txt"
      win_once "$winbuild/tests/tarvelo_bare_save_dialog.exe" 'C:\bench-out' >>"$work/wbare.txt"
    done
    paste -d ' ' "$work/wconv.txt" "$work/wbare.txt" |
      bench_pairs "Wine: start to save dialog, converter beside GetSaveFileNameW"

    # Answer to job deleted, 1 page: Return in the converter's dialog (the PDF into C:\bench-out),
    # beside the converter's Ghostscript command (the Linux run's arguments, the job and the output
    # as Z: paths) timed inside Wine. With a window manager on the slot's server: Wine waits for
    # one to withdraw a closing window, up to 2 s, which every dialog's answer would count.
    wm_pid=""
    if command -v openbox >/dev/null; then
      bench_pinned openbox >/dev/null 2>&1 &
      wm_pid=$!
      sleep 0.5
    else
      say "no openbox: under Wine each answer counts Wine's 2 s wait for a window manager"
    fi
    wpath() { printf 'Z:%s' "${1//\//\\}"; }
    wargs=()
    [ -s "$work/gs-args" ] && mapfile -d '' wargs < <(bench_gs_command "$work/gs-args" \
      "$(wpath "$work/out/direct.pdf")" "$(wpath "$work/job1.ps")")
    : >"$work/wrun.txt"
    for _ in $(seq "$pairs"); do
      [ ${#wargs[@]} -gt 0 ] || break
      rm -f "$wprefix/drive_c/bench-out/"* "$work/out/"*
      cp "$work/job1.ps" "$wspool/0123456789abcdeJob1.ps"
      answer_start Return 300 --gone "$wspool/0123456789abcdeJob1.tmp"
      (env -u DISPLAY "$winbuild/wine-run.sh" "$winst/tarvelo.exe" >/dev/null 2>&1) &
      conv_pid=$!
      wait "$answer_pid"
      c=n/a
      if [ -n "$(answer_at gone)" ] && [ -s "$wprefix/drive_c/bench-out/Job1.pdf" ]; then
        c=$(diff_or_na "$(answer_at answer)" "$(answer_at gone)")
      fi
      end_converter "$winst" "$wspool"
      a=$(bench_pinned env -u DISPLAY "$winbuild/wine-run.sh" \
        "$winbuild/tests/tarvelo_timed_run.exe" "$(wpath "$wgs")" "${wargs[@]}" 2>/dev/null | tr -d '\r')
      if [ -n "$a" ] && [ -s "$work/out/direct.pdf" ]; then
        a=$(awk -v ms="$a" 'BEGIN { print ms / 1000 }')
      else
        a=n/a
      fi
      echo "$c $a" >>"$work/wrun.txt"
    done
    [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null && wait "$wm_pid" 2>/dev/null
    wm_pid=""
    bench_pairs "Wine: answer to job deleted, 1 page(s), converter beside Ghostscript alone" \
      <"$work/wrun.txt"
    rm -rf "$wspool" "$wsettings" "$wprefix/drive_c/bench-out"
  else
    say "could not build the Windows converter; Wine not measured"
  fi
fi

# ---- The manual printed through a queue. -------------------------------------------------------
if [ -z "$queue" ] || [ "$(id -u)" -ne 0 ]; then
  say "the print queue needs root and a private cupsd; the manual through a queue is not measured"
  exit 0
fi
manual=/usr/share/doc/libtasn1-doc/libtasn1.pdf
if [ "$(pdfinfo "$manual" 2>/dev/null | sed -n 's/^Pages: *//p')" != 36 ]; then
  manual="$work/manual.pdf"
  "$gs_bin" -q -dSAFER -sDEVICE=pdfwrite -o "$manual" "$work/job36.ps" >/dev/null 2>&1
fi
source tests/e2e/private-cupsd.bash
qcommon="$work/queue-common"
mkdir -p "$qcommon" "$work/run"
chmod 755 "$work" "$qcommon"
chmod 700 "$work/run"
# The backend reads its spool root from the environment only in a build with tests ($tools); the
# queue's filter is the release build's.
if ! CUPSD_FILTER=$build/cups-filter/tarvelo-filter cupsd_start "$work/cups" "$tools/cups-backend/tarvelo" "$qcommon"; then
  say "no private cupsd; the manual through a queue is not measured"
  exit 0
fi
lpadmin -h "$CUPSD_SOCKET" -p tarvelo -E -v "tarvelo:/$ns" -P "$PWD/packaging/tarvelo.ppd" \
  -o PageSize=A4 2>/dev/null
lpadmin -h "$CUPSD_SOCKET" -p tarvelops -E -v "tarvelo:/$ns" -m drv:///sample.drv/generic.ppd \
  -o PageSize=A4 2>/dev/null
cp "$build/bin/tarvelohelper" "$inst/"
(cd "$inst" && exec taskset -c "$bench_cores" env TARVELO_COMMON_APPDATA="$qcommon" \
  XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/run" HOME="$work/home" \
  QT_QPA_PLATFORM=xcb ./tarvelohelper >/dev/null 2>&1) &
watcher_pid=$!
qspool="$qcommon/tarvelo/$ns/$(id -un)"

# One print of the manual to QUEUE; prints "<lp to dialog> <answer to deletion>".
queue_once() {
  local t0 claimed=""
  rm -f "$work/out/"*
  answer_start Return 300 --gone "$qspool/*Handbuch.tmp"
  t0=$EPOCHREALTIME
  lp -h "$CUPSD_SOCKET" -d "$1" -t Handbuch "$manual" >/dev/null 2>&1
  for _ in $(seq 3000); do grep -q '^map' "$work/answer" && break; sleep 0.01; done
  claimed=$(find "$qspool" -maxdepth 1 -name '*Handbuch.tmp' 2>/dev/null | head -n 1)
  wait "$answer_pid"
  if [ -n "$claimed" ] && [ -n "$(answer_at gone)" ]; then
    echo "$(diff_or_na "$t0" "$(answer_at map)") $(diff_or_na "$(answer_at answer)" "$(answer_at gone)")"
  else
    echo "n/a n/a"
  fi
}

say "the $(pdfinfo "$manual" | sed -n 's/^Pages: *//p')-page manual $manual printed through a queue" \
  "($pairs runs each)"
for queue in tarvelo tarvelops; do
  : >"$work/q.txt"
  for _ in $(seq "$pairs"); do queue_once "$queue" >>"$work/q.txt"; done
  case $queue in
    tarvelo) what="PDF handed through (the queue's PPD)" ;;
    *) what="PDF turned into PostScript (generic model)" ;;
  esac
  awk '$1 != "n/a" { print $1 }' "$work/q.txt" | bench_figure "$what: lp to save dialog"
  awk '$2 != "n/a" { print $2 }' "$work/q.txt" | bench_figure "$what: answer to deletion"
done
exit 0

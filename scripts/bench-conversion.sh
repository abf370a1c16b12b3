#!/usr/bin/env bash
# Measures the conversion run of the real converter (optimised Linux build) in a temporary
# installation under X: for PostScript jobs of 1, 36 and 100 pages, the time from confirming the
# save dialog to the deletion of the claimed file, beside the same Ghostscript command run directly
# (the arguments the converter gave it, recorded by the installation's Ghostscript link, so the two
# never drift apart), the time from confirming to Ghostscript's start, and the time from the
# converter's start to its save dialog on the screen, beside the same time for a bare Qt program
# (built here) that shows the same QFileDialog and nothing else, started the same way in turns with
# the converter. As root, also the 36-page manual (a PDF) printed through a print queue of a
# private cupsd to the installation's watcher: the time from `lp` to the save dialog and from the
# answer to the job's deletion, once with the queue's own PPD (the PDF handed through) and once
# with CUPS's generic PostScript model (the earlier queue: the PDF turned into PostScript). Medians
# of a few runs. Prints figures; never fails (a step that cannot be measured is reported as such).
# Usage: scripts/bench-conversion.sh [runs] [converter]   (without a display it runs on a private
#   one; converter: another build's tarvelo to measure, e.g. of an older commit)
set -u
cd "$(dirname "$0")/.."
runs=${1:-3}
converter=${2:-}

lib_name=bench-conversion
source scripts/lib.sh
if [ -z "${DISPLAY:-}" ]; then
  with_private_display bash "$0" "$@" || exit
  exit 0
fi
secs() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", b - a }'; }

build=build/linux-release
if ! cmake --preset linux-release >/dev/null 2>&1 ||
  ! cmake --build --preset linux-release -j2 --target tarvelo tarvelohelper >/dev/null 2>&1; then
  say "could not build the optimised converter in $build; nothing measured"
  exit 0
fi
gs_bin=$(command -v gs) || {
  say "no Ghostscript (gs) on this machine; nothing measured"
  exit 0
}

work=$(mktemp -d /tmp/tarvelo-bench-conv.XXXXXX)
conv_pid=""
watcher_pid=""
cleanup() {
  [ -n "$conv_pid" ] && kill "$conv_pid" 2>/dev/null
  [ -n "$watcher_pid" ] && kill "$watcher_pid" 2>/dev/null
  declare -F cupsd_stop >/dev/null && cupsd_stop
  rm -rf "$work"
}
trap cleanup EXIT

# The installation: the converter, res/global.ini, Ghostscript as the package links it.
inst="$work/install"
ns=bench
make_installation "$inst" "$ns"
mkdir -p "$work/common" "$work/config/tarvelo/$ns" "$work/home" "$work/out"
cp "${converter:-$build/bin/tarvelo}" "$inst/tarvelo"
# Ghostscript as the package links it, behind a wrapper that notes when it starts and with which
# arguments (NUL-separated), then becomes Ghostscript.
cat >"$inst/gs/gs8.70/bin/gswin32c.exe" <<EOF_GS
#!/bin/sh
date +%s.%N >"$work/gs-start"
for a in "\$@"; do printf '%s\\0' "\$a"; done >"$work/gs-args"
exec "$gs_bin" "\$@"
EOF_GS
chmod +x "$inst/gs/gs8.70/bin/gswin32c.exe"
printf '[settings]\nsavepath=%s/\n' "$work/out" >"$work/config/tarvelo/$ns/tarvelo.ini"
spool="$work/common/tarvelo/$ns/$(id -un)"
# Private to the user, as the printing component makes it: the converter uses no other.
mkdir -p "$spool"
chmod 700 "$spool"

# Jobs of 1 and 100 pages, each page with text.
make_job() {
  local pages=$1
  printf '%%!PS\n/Helvetica findfont 24 scalefont setfont\n'
  printf '1 1 %d { 72 720 moveto (Seite ) show 3 string cvs show showpage } for\n' "$pages"
}
for pages in 1 36 100; do make_job "$pages" >"$work/job$pages.ps"; done

# The save dialog once it shows (of process pid, when given), looked for every 5 ms up to tries
# times; empty when none came.
save_dialog() {
  local tries=$1 pid=${2:-} dialog=""
  for _ in $(seq "$tries"); do
    dialog=$(xdotool search --all --onlyvisible ${pid:+--pid "$pid"} --name '^Wohin m' 2>/dev/null |
      head -n 1)
    [ -n "$dialog" ] && break
    sleep 0.005
  done
  echo "$dialog"
}

# Confirms dialog with Return once it takes input, then waits until file is gone; prints
# "<confirmed> <gone>" as times.
confirm_until_gone() {
  local dialog=$1 file=$2 confirmed
  sleep 0.3 # the dialog takes input a moment after it is mapped
  confirmed=$(now)
  xdotool windowfocus --sync "$dialog" key Return >/dev/null
  for _ in $(seq 60000); do
    [ -e "$file" ] || break
    sleep 0.002
  done
  echo "$confirmed $(now)"
}

# One conversion through the converter; prints "<start-to-dialog> <confirm-to-deletion>
# <confirm-to-Ghostscript-start>".
convert_once() {
  local pages=$1 name="0123456789abcdeJob${1}" t0 t1 t2 t3 dialog=""
  rm -f "$work/out/"*
  cp "$work/job$pages.ps" "$spool/$name.ps"
  t0=$(now)
  (cd "$inst" && exec env TARVELO_COMMON_APPDATA="$work/common" XDG_CONFIG_HOME="$work/config" \
    HOME="$work/home" QT_QPA_PLATFORM=xcb ./tarvelo >/dev/null 2>&1) &
  conv_pid=$!
  dialog=$(save_dialog 3000 "$conv_pid")
  t1=$(now)
  if [ -z "$dialog" ]; then
    echo "n/a n/a n/a"
    return
  fi
  read -r t2 t3 < <(confirm_until_gone "$dialog" "$spool/$name.tmp")
  if [ -e "$spool/$name.tmp" ] || [ ! -s "$work/out/Job$pages.pdf" ]; then
    echo "$(secs "$t0" "$t1") n/a n/a"
  else
    echo "$(secs "$t0" "$t1") $(secs "$t2" "$t3") $(secs "$t2" "$(cat "$work/gs-start")")"
  fi
  : >"$inst/res/stop-$RANDOM" # the shutdown signal ends it
  for _ in $(seq 100); do kill -0 "$conv_pid" 2>/dev/null || break; sleep 0.05; done
  kill "$conv_pid" 2>/dev/null
  conv_pid=""
  rm -f "$inst/res/stop-"* "$spool/"*
}

# The converter's last Ghostscript command, run directly: its output into another file, its input
# the job's file (the claimed one is gone).
gs_once() {
  local pages=$1 t0 t1 args=() a
  [ -s "$work/gs-args" ] || { echo n/a; return; }
  while IFS= read -r -d '' a; do
    case $a in
      -sOutputFile=*) args+=("-sOutputFile=$work/out/direct.pdf") ;;
      *.tmp) args+=("$work/job$pages.ps") ;;
      *) args+=("$a") ;;
    esac
  done <"$work/gs-args"
  rm -f "$work/out/"*
  t0=$(now)
  "$gs_bin" "${args[@]}" >/dev/null 2>&1
  t1=$(now)
  if [ -s "$work/out/direct.pdf" ]; then secs "$t0" "$t1"; else echo n/a; fi
}

# The bare program: a QApplication and the save dialog as the converter sets it up, nothing else.
cat >"$work/bare.cpp" <<'EOF_BARE'
#include <QApplication>
#include <QFileDialog>
int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QFileDialog dialog(nullptr, QString::fromUtf8("Wohin möchten Sie die PDF-Datei speichern"));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilters({QStringLiteral("PDF-Datei (*.pdf)")});
  dialog.setDefaultSuffix(QStringLiteral("pdf"));
  dialog.setDirectory(QString::fromLocal8Bit(argv[1]));
  dialog.selectFile(QString::fromLocal8Bit(argv[1]) + QStringLiteral("/Job.pdf"));
  dialog.setSizeGripEnabled(true);
  return dialog.exec() == QDialog::Accepted ? 0 : 1;
}
EOF_BARE
bare=""
if c++ -O2 -std=c++20 -fPIC "$work/bare.cpp" -o "$work/bare" $(pkg-config --cflags --libs Qt6Widgets) \
  2>"$work/bare.log"; then
  bare="$work/bare"
fi

# Start of the bare program to its dialog on the screen, with the converter's environment.
bare_once() {
  local t0 t1 dialog="" pid
  t0=$(now)
  (cd "$inst" && exec env XDG_CONFIG_HOME="$work/config" HOME="$work/home" QT_QPA_PLATFORM=xcb \
    "$bare" "$work/out" >/dev/null 2>&1) &
  pid=$!
  dialog=$(save_dialog 3000 "$pid")
  t1=$(now)
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  if [ -n "$dialog" ]; then echo "$(secs "$t0" "$t1")"; else echo n/a; fi
}

say "median of $runs runs each; converter ${converter:-$build/bin/tarvelo}, Ghostscript $gs_bin" \
  "($("$gs_bin" --version 2>/dev/null))"
: >"$work/dialog.txt"
: >"$work/bare.txt"
for pages in 1 36 100; do
  : >"$work/conv.txt"
  : >"$work/gs.txt"
  : >"$work/start.txt"
  for _ in $(seq "$runs"); do
    read -r d c st < <(convert_once "$pages")
    echo "$d" >>"$work/dialog.txt"
    [ -n "$bare" ] && bare_once >>"$work/bare.txt"
    [ "$c" != n/a ] && echo "$c" >>"$work/conv.txt"
    [ "$st" != n/a ] && echo "$st" >>"$work/start.txt"
    g=$(gs_once "$pages")
    [ "$g" != n/a ] && echo "$g" >>"$work/gs.txt"
  done
  c=$(median <"$work/conv.txt")
  g=$(median <"$work/gs.txt")
  ratio=$(awk -v c="$c" -v g="$g" 'BEGIN { if (c + 0 > 0 && g + 0 > 0) printf "%.2f", c / g;
    else print "n/a" }')
  printf '%3d page(s): confirm to deletion %s s, Ghostscript directly %s s, ratio %s;' \
    "$pages" "$c" "$g" "$ratio"
  printf ' confirm to Ghostscript start %s s\n' "$(median <"$work/start.txt")"
done
d=$(grep -v n/a "$work/dialog.txt" | median)
b=n/a
[ -s "$work/bare.txt" ] && b=$(grep -v n/a "$work/bare.txt" | median)
printf 'start to save dialog on screen: converter %s s, bare Qt program %s s, ratio %s (median of %d starts each)\n' \
  "$d" "$b" "$(awk -v d="$d" -v b="$b" 'BEGIN { if (d + 0 > 0 && b + 0 > 0) printf "%.2f", d / b;
    else print "n/a" }')" "$(wc -l <"$work/dialog.txt")"

# ---- The manual printed through a queue. -------------------------------------------------------
if [ "$(id -u)" -ne 0 ]; then
  say "the print queue needs root (a private cupsd); the manual through a queue is not measured"
  exit 0
fi
manual=/usr/share/doc/libtasn1-doc/libtasn1.pdf
if [ "$(pdfinfo "$manual" 2>/dev/null | sed -n 's/^Pages: *//p')" != 36 ]; then
  manual="$work/manual.pdf"
  "$gs_bin" -q -dSAFER -sDEVICE=pdfwrite -o "$manual" "$work/job36.ps" >/dev/null 2>&1
fi
# The backend reads its spool root from the environment only in a build with tests: an optimised
# one of those, without the sanitizers.
backend_build=build/bench-backend
if ! { cmake -S . -B "$backend_build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARVELO_SANITIZE=OFF \
  -DTARVELO_TESTS=ON && cmake --build "$backend_build" -j2 --target tarvelo_backend; } \
  >"$work/backend-build.log" 2>&1; then
  say "could not build the backend in $backend_build; the manual through a queue is not measured"
  exit 0
fi
source tests/e2e/private-cupsd.bash
qcommon="$work/queue-common"
mkdir -p "$qcommon" "$work/run"
chmod 755 "$work" "$qcommon"
chmod 700 "$work/run"
if ! cupsd_start "$work/cups" "$backend_build/cups-backend/tarvelo" "$qcommon"; then
  say "no private cupsd; the manual through a queue is not measured"
  exit 0
fi
lpadmin -h "$CUPSD_SOCKET" -p tarvelo -E -v "tarvelo:/$ns" -P "$PWD/packaging/tarvelo.ppd" \
  -o PageSize=A4 2>/dev/null
lpadmin -h "$CUPSD_SOCKET" -p tarvelops -E -v "tarvelo:/$ns" -m drv:///sample.drv/generic.ppd \
  -o PageSize=A4 2>/dev/null
cp "$build/bin/tarvelohelper" "$inst/"
(cd "$inst" && exec env TARVELO_COMMON_APPDATA="$qcommon" XDG_CONFIG_HOME="$work/config" \
  XDG_RUNTIME_DIR="$work/run" HOME="$work/home" QT_QPA_PLATFORM=xcb ./tarvelohelper \
  >/dev/null 2>&1) &
watcher_pid=$!
qspool="$qcommon/tarvelo/$ns/$(id -un)"

# One print of the manual to QUEUE; prints "<lp-to-dialog> <answer-to-deletion>".
queue_once() {
  local queue=$1 t0 t1 t2 t3 dialog="" claimed=""
  rm -f "$work/out/"*
  t0=$(now)
  lp -h "$CUPSD_SOCKET" -d "$queue" -t Handbuch "$manual" >/dev/null 2>&1
  dialog=$(save_dialog 6000)
  t1=$(now)
  claimed=$(find "$qspool" -maxdepth 1 -name '*Handbuch.tmp' 2>/dev/null | head -n 1)
  if [ -z "$dialog" ] || [ -z "$claimed" ]; then
    echo "n/a n/a"
    return
  fi
  read -r t2 t3 < <(confirm_until_gone "$dialog" "$claimed")
  if [ -e "$claimed" ] || [ ! -s "$work/out/Handbuch.pdf" ]; then
    echo "$(secs "$t0" "$t1") n/a"
  else
    echo "$(secs "$t0" "$t1") $(secs "$t2" "$t3")"
  fi
}

say "the $(pdfinfo "$manual" | sed -n 's/^Pages: *//p')-page manual $manual printed through a queue" \
  "(median of $runs runs each)"
for queue in tarvelo tarvelops; do
  : >"$work/q-dialog.txt"
  : >"$work/q-done.txt"
  for _ in $(seq "$runs"); do
    read -r d c < <(queue_once "$queue")
    [ "$d" != n/a ] && echo "$d" >>"$work/q-dialog.txt"
    [ "$c" != n/a ] && echo "$c" >>"$work/q-done.txt"
  done
  case $queue in
    tarvelo) what="PDF handed through (the queue's PPD)    " ;;
    *) what="PDF turned into PostScript (generic model)" ;;
  esac
  printf '%s: lp to save dialog %s s, answer to deletion %s s\n' "$what" \
    "$(median <"$work/q-dialog.txt")" "$(median <"$work/q-done.txt")"
done
exit 0

#!/usr/bin/env bash
# Measures the conversion run of the real converter (optimised Linux build) in a temporary
# installation under X: for a 1-page and a 100-page PostScript job, the time from confirming the
# save dialog to the deletion of the claimed file, beside the same Ghostscript command run
# directly, and the time from the converter's start to its save dialog on the screen. Medians of
# a few runs. Prints figures; never fails (a step that cannot be measured is reported as such).
# Usage: scripts/bench-conversion.sh [runs]   (without a display it starts its own Xvfb)
set -u
cd "$(dirname "$0")/.."
runs=${1:-3}

if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1920x1080x24" bash "$0" "$@"
fi

say() { echo "bench-conversion: $*"; }
now() { date +%s.%N; }
secs() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", b - a }'; }
median() { sort -n | awk '{ v[NR] = $1 } END { if (NR) print v[int((NR + 1) / 2)]; else print "n/a" }'; }

build=build/linux-release
if ! cmake --preset linux-release >/dev/null 2>&1 ||
  ! cmake --build --preset linux-release -j2 --target tarvelo >/dev/null 2>&1; then
  say "could not build the optimised converter in $build; nothing measured"
  exit 0
fi
gs_bin=$(command -v gs) || {
  say "no Ghostscript (gs) on this machine; nothing measured"
  exit 0
}

work=$(mktemp -d /tmp/tarvelo-bench-conv.XXXXXX)
conv_pid=""
cleanup() {
  [ -n "$conv_pid" ] && kill "$conv_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# The installation: the converter, res/global.ini, Ghostscript as the package links it.
inst="$work/install"
ns=bench
mkdir -p "$inst/res" "$inst/gs/gs8.70/bin" "$work/common" "$work/config/tarvelo/$ns" \
  "$work/home" "$work/out"
cp "$build/bin/tarvelo" "$inst/"
printf '[settings]\r\nnamespace=%s\r\n' "$ns" >"$inst/res/global.ini"
ln -s "$gs_bin" "$inst/gs/gs8.70/bin/gswin32c.exe"
printf '[settings]\nsavepath=%s/\n' "$work/out" >"$work/config/tarvelo/$ns/tarvelo.ini"
spool="$work/common/tarvelo/$ns/$(id -un)"
mkdir -p "$spool"

# Jobs of 1 and 100 pages, each page with text.
make_job() {
  local pages=$1
  printf '%%!PS\n/Helvetica findfont 24 scalefont setfont\n'
  printf '1 1 %d { 72 720 moveto (Seite ) show 3 string cvs show showpage } for\n' "$pages"
}
make_job 1 >"$work/job1.ps"
make_job 100 >"$work/job100.ps"

# One conversion through the converter; prints "<start-to-dialog> <confirm-to-deletion>".
convert_once() {
  local pages=$1 name="0123456789abcdeJob${1}" t0 t1 t2 t3 dialog=""
  rm -f "$work/out/"*
  cp "$work/job$pages.ps" "$spool/$name.ps"
  t0=$(now)
  (cd "$inst" && exec env TARVELO_COMMON_APPDATA="$work/common" XDG_CONFIG_HOME="$work/config" \
    HOME="$work/home" QT_QPA_PLATFORM=xcb ./tarvelo >/dev/null 2>&1) &
  conv_pid=$!
  for _ in $(seq 3000); do
    dialog=$(xdotool search --all --onlyvisible --pid "$conv_pid" --name '^Wohin m' 2>/dev/null |
      head -n 1)
    [ -n "$dialog" ] && break
    sleep 0.005
  done
  t1=$(now)
  if [ -z "$dialog" ]; then
    echo "n/a n/a"
    return
  fi
  sleep 0.3 # the dialog takes input a moment after it is mapped
  t2=$(now)
  xdotool windowfocus --sync "$dialog" key Return
  for _ in $(seq 60000); do
    [ -e "$spool/$name.tmp" ] || break
    sleep 0.002
  done
  t3=$(now)
  if [ -e "$spool/$name.tmp" ] || [ ! -s "$work/out/Job$pages.pdf" ]; then
    echo "$(secs "$t0" "$t1") n/a"
  else
    echo "$(secs "$t0" "$t1") $(secs "$t2" "$t3")"
  fi
  : >"$inst/res/stop-$RANDOM" # the shutdown signal ends it
  for _ in $(seq 100); do kill -0 "$conv_pid" 2>/dev/null || break; sleep 0.05; done
  kill "$conv_pid" 2>/dev/null
  conv_pid=""
  rm -f "$inst/res/stop-"* "$spool/"*
}

# The converter's Ghostscript command, run directly.
gs_once() {
  local pages=$1 t0 t1
  rm -f "$work/out/"*
  t0=$(now)
  "$gs_bin" -q -dNOPAUSE -dBATCH -dSAFER -sPAPERSIZE=a4 -dPDFFitPage -dPDFSETTINGS=/prepress \
    -dEmbedAllFonts=true -sDEVICE=pdfwrite -dDoNumCopies -sOutputFile="$work/out/direct.pdf" \
    -c save pop -f "$work/job$pages.ps" >/dev/null 2>&1
  t1=$(now)
  if [ -s "$work/out/direct.pdf" ]; then secs "$t0" "$t1"; else echo n/a; fi
}

say "median of $runs runs each; converter $build/bin/tarvelo, Ghostscript $gs_bin" \
  "($("$gs_bin" --version 2>/dev/null))"
: >"$work/dialog.txt"
for pages in 1 100; do
  : >"$work/conv.txt"
  : >"$work/gs.txt"
  for _ in $(seq "$runs"); do
    read -r d c < <(convert_once "$pages")
    echo "$d" >>"$work/dialog.txt"
    [ "$c" != n/a ] && echo "$c" >>"$work/conv.txt"
    g=$(gs_once "$pages")
    [ "$g" != n/a ] && echo "$g" >>"$work/gs.txt"
  done
  c=$(median <"$work/conv.txt")
  g=$(median <"$work/gs.txt")
  ratio=$(awk -v c="$c" -v g="$g" 'BEGIN { if (c + 0 > 0 && g + 0 > 0) printf "%.2f", c / g;
    else print "n/a" }')
  printf '%3d page(s): confirm to deletion %s s, Ghostscript directly %s s, ratio %s\n' \
    "$pages" "$c" "$g" "$ratio"
done
printf 'start to save dialog on screen: %s s (median of %d starts)\n' \
  "$(grep -v n/a "$work/dialog.txt" | median)" "$(wc -l <"$work/dialog.txt")"
exit 0

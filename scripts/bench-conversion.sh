#!/usr/bin/env bash
# Measures the conversion run of the real converter (optimised Linux build) in a temporary
# installation under X: for PostScript jobs of 1, 36 and 100 pages, the time from confirming the
# save dialog to the deletion of the claimed file, beside the same Ghostscript command run directly
# (the arguments the converter gave it, recorded by the installation's Ghostscript link, so the two
# never drift apart), the time from confirming to Ghostscript's start, and the time from the
# converter's start to its save dialog on the screen. Medians of a few runs. Prints figures; never fails (a step that cannot be measured is reported as such).
# Usage: scripts/bench-conversion.sh [runs]   (without a display it runs on a private one)
set -u
cd "$(dirname "$0")/.."
runs=${1:-3}

lib_name=bench-conversion
source scripts/lib.sh
if [ -z "${DISPLAY:-}" ]; then
  with_private_display bash "$0" "$@" || exit
  exit 0
fi
secs() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", b - a }'; }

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
make_installation "$inst" "$ns"
mkdir -p "$work/common" "$work/config/tarvelo/$ns" "$work/home" "$work/out"
cp "$build/bin/tarvelo" "$inst/"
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
  for _ in $(seq 3000); do
    dialog=$(xdotool search --all --onlyvisible --pid "$conv_pid" --name '^Wohin m' 2>/dev/null |
      head -n 1)
    [ -n "$dialog" ] && break
    sleep 0.005
  done
  t1=$(now)
  if [ -z "$dialog" ]; then
    echo "n/a n/a n/a"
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

say "median of $runs runs each; converter $build/bin/tarvelo, Ghostscript $gs_bin" \
  "($("$gs_bin" --version 2>/dev/null))"
: >"$work/dialog.txt"
for pages in 1 36 100; do
  : >"$work/conv.txt"
  : >"$work/gs.txt"
  : >"$work/start.txt"
  for _ in $(seq "$runs"); do
    read -r d c st < <(convert_once "$pages")
    echo "$d" >>"$work/dialog.txt"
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
printf 'start to save dialog on screen: %s s (median of %d starts)\n' \
  "$(grep -v n/a "$work/dialog.txt" | median)" "$(wc -l <"$work/dialog.txt")"
exit 0

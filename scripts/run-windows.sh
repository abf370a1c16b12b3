#!/usr/bin/env bash
# The Windows main job under Wine (bash scripts/run.sh windows): builds the installer (windows
# preset), installs it silently into a fresh private Wine prefix (build/windows/run-prefix) with
# Wine's PostScript driver, and prints a sample document from a Windows program (GDI) to the
# printer "tarvelo". Wine has no Windows Ghostscript: a registered stand-in hands the jobs to the
# Linux gs.
# - With a display the save dialog appears there for you to answer; the watcher keeps running
#   (print more with: WINEPREFIX=<prefix> wine build/windows/tests/e2e/gdiprint.exe tarvelo ...).
# - Without a display it runs a private Xvfb with a window manager, answers the dialog itself,
#   prints the path of the PDF and of a screenshot of the panel, and ends the prefix's programs.
# Exit codes: 0 PDF made (or, with a display, document printed); 2 the job was claimed by a
# converter that showed no save dialog; 1 anything else.
set -Eeuo pipefail
cd "$(dirname "$0")/.."

lib_name=run
source scripts/lib.sh
trap 'exit 1' ERR

if [ "$(id -u)" -eq 0 ]; then
  bash scripts/setup.sh
else
  say "not root: scripts/setup.sh skipped (the Debian packages must be there)"
fi
build=$PWD/build/windows
cmake --preset windows >/dev/null
cmake --build --preset windows -j2 --target installer tarvelo_e2e_gdiprint tarvelo_gs_forward
installer=$(ls -t "$build"/tarvelo-setup-*.exe | head -n 1)

export WINEPREFIX="$build/run-prefix" WINEARCH=win64 WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"

xvfb_pid="" wm_pid=""
cleanup() {
  # Without a display nothing of this run stays running.
  if [ -n "$xvfb_pid" ]; then
    wineserver -k 2>/dev/null || true
    for p in "$wm_pid" "$xvfb_pid"; do [ -n "$p" ] && kill "$p" 2>/dev/null || true; done
  fi
}
trap cleanup EXIT

if [ -z "${DISPLAY:-}" ]; then
  run=$(mktemp -d /tmp/tarvelo-run.XXXXXX)
  say "Files of this run: $run"
  start_private_desktop "$run"
  export DISPLAY="$display" XAUTHORITY="$auth"
fi

say "fresh Wine prefix: $WINEPREFIX"
if [ -d "$WINEPREFIX" ]; then
  wineserver -k 2>/dev/null || true
  rm -rf "$WINEPREFIX"
fi
wineboot -i >/dev/null 2>&1
wineserver -w
drive_c="$WINEPREFIX/drive_c"

# Ghostscript as its Windows installer registers it; here the stand-in for the Linux gs.
mkdir -p "$drive_c/gs/gs10.00.0/bin"
cp "$build/tests/ghostscript/tarvelo_gs_forward.exe" "$drive_c/gs/gs10.00.0/bin/gswin64c.exe"
wine reg add 'HKLM\SOFTWARE\GPL Ghostscript\10.00.0' /v GS_DLL /t REG_SZ \
  /d 'C:\gs\gs10.00.0\bin\gsdll64.dll' /f /reg:64 >/dev/null 2>&1

say "installing $installer silently"
wine "$installer" /S "/DRIVER=Wine PostScript Driver" || die "the installer ended with $?"
install_dir="$drive_c/Program Files/tarvelo"
ns=$(sed -n 's/^namespace=//p' "$install_dir/res/global.ini" | tr -d '\r' | head -n 1)
user_dir=$(ls -d "$drive_c"/users/*/AppData/Roaming | grep -v /Public/ | head -n 1)
user_dir=${user_dir%/AppData/Roaming}
who=${user_dir##*/}
spool="$drive_c/ProgramData/tarvelo/$ns/$who"
say "Spool folder: $spool  (printing as $who)"

title="tarvelo Beispiel"
text="Beispieldokument, gedruckt auf den Drucker tarvelo"
print_sample() {
  wine "$build/tests/e2e/gdiprint.exe" tarvelo "$title" "$text" "aus einem Windows-Programm" ||
    die "printing the sample document failed"
}

if [ -z "$xvfb_pid" ]; then
  print_sample
  say "printed '$title': answer the save dialog on your screen."
  say "The watcher keeps running; print again with:"
  say "  WINEPREFIX=$WINEPREFIX wine $build/tests/e2e/gdiprint.exe tarvelo <title> <text>"
  exit 0
fi

# ---- No display: this run answers the dialog; its PDF goes to $run/pdf. ----
mkdir -p "$run/pdf" "$user_dir/AppData/Roaming/tarvelo/$ns"
printf '[settings]\r\nsavepath=Z:%s\\\r\n' "${run//\//\\}\\pdf" \
  >"$user_dir/AppData/Roaming/tarvelo/$ns/tarvelo.ini"
start=$(date +%s.%N)
print_sample
claimed=""
for _ in $(seq 300); do
  claimed=$(find "$spool" -maxdepth 1 -name "???????????????$title.tmp" 2>/dev/null | head -n 1)
  [ -n "$claimed" ] && break
  sleep 0.05
done
[ -n "$claimed" ] || die "no converter claimed the job within 15 s (spool folder: $spool)"
say "job claimed by a converter after $(awk -v a="$start" -v b="$(date +%s.%N)" \
  'BEGIN { printf "%.2f", b - a }') s: $claimed"

dialog=""
for _ in $(seq 300); do
  dialog=$(xdotool search --name '^Wohin m' 2>/dev/null | head -n 1) || true
  [ -n "$dialog" ] && break
  sleep 0.1
done
if [ -z "$dialog" ]; then
  say "the converter claimed the job but showed no save dialog; the job stays as $claimed"
  exit 2
fi
# Wine takes keys only for its active window: a click on the dialog first, again while it stays.
for _ in $(seq 20); do
  xdotool mousemove --window "$dialog" 5 5 click 1 windowfocus --sync "$dialog" key Return \
    2>/dev/null || true
  for _ in $(seq 20); do xdotool search --name '^Wohin m' >/dev/null 2>&1 || break; sleep 0.1; done
  xdotool search --name '^Wohin m' >/dev/null 2>&1 || break
done
pdf="$run/pdf/$title.pdf"
for _ in $(seq 600); do [ -s "$pdf" ] && [ ! -e "$claimed" ] && break; sleep 0.1; done
[ -s "$pdf" ] || die "no PDF at $pdf within 60 s of answering the dialog"
sleep 1.5 # the panel slides in and shows its buttons
import -window root "$run/panel.png"
say "PDF: $pdf"
say "Screenshot of the panel: $run/panel.png"
# The PDF's properties: the document's title, the Windows account's name.
say "PDF Title: $(pdfinfo -enc UTF-8 "$pdf" | sed -n 's/^Title: *//p');" \
  "Author: $(pdfinfo -enc UTF-8 "$pdf" | sed -n 's/^Author: *//p')"

#!/usr/bin/env bash
# The Windows main job under Wine (bash scripts/run.sh windows): builds the installer (windows
# preset), installs it silently into a fresh private Wine prefix (build/windows/run-prefix) with
# Wine's PostScript driver, and prints a sample document from a Windows program (GDI) to the
# printer "tarvelo". Wine has no Windows Ghostscript: a registered stand-in hands the jobs to the
# Linux gs.
# - With a display the save dialog appears there for you to answer; the watcher keeps running
#   with the prefix's Wine server and services (print more with: WINEPREFIX=<prefix> wine
#   build/windows/tests/e2e/gdiprint.exe tarvelo ...). Their output goes to the run's wine.log,
#   not to the caller's, so the script can be piped and still ends.
# - Without a display it runs on a private Xvfb (scripts/lib.sh: with_private_display) with a
#   window manager, answers the dialog itself, prints the path of the PDF and of a screenshot of
#   the panel, and ends everything it started: the prefix's programs, Wine server and services,
#   the window manager and the X server. A failed run ends them too, with or without a display.
# Exit codes: 0 PDF made (or, with a display, document printed); 2 the job was claimed by a
# converter that showed no save dialog; 1 anything else.
set -Eeuo pipefail
cd "$(dirname "$0")/.."

lib_name=run
source scripts/lib.sh
trap 'exit 1' ERR

# Without a display the whole run lies on a private X server that ends with it; only this run's
# processes may use it.
if [ -z "${DISPLAY:-}" ]; then
  TARVELO_DISPLAY_AUTH=$(mktemp /tmp/tarvelo-run-auth.XXXXXX) with_private_display bash "$0" "$@" || exit
  exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
  bash scripts/setup.sh
else
  say "not root: scripts/setup.sh skipped (the Debian packages must be there)"
fi
build=$PWD/build/windows
# The installer as it ships (no test hooks); the printing program and the Ghostscript stand-in
# are test programs.
cmake --preset windows-release >/dev/null
cmake --build --preset windows-release -j2 --target installer
cmake --preset windows >/dev/null
cmake --build --preset windows -j2 --target tarvelo_e2e_gdiprint tarvelo_gs_forward
installer=$(ls -t "$PWD"/build/windows-release/tarvelo-setup-*.exe | head -n 1)

export WINEPREFIX="$build/run-prefix" WINEARCH=win64 WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"

run=$(mktemp -d /tmp/tarvelo-run.XXXXXX)
say "Files of this run: $run"
# Wine's programs, and the server and services they start, write to the run's log, never to the
# caller's output: whatever lives on in the prefix holds no pipe of the caller's.
wine_log="$run/wine.log"
quietly() { "$@" </dev/null >>"$wine_log" 2>&1; }

keep_running="" # set once the watcher is left running for the user
cleanup() {
  if [ -z "$keep_running" ]; then
    end_wine_prefix
    stop_started "$wm_pid"
  fi
  if [ -n "${TARVELO_PRIVATE_DISPLAY:-}" ]; then rm -f "$XAUTHORITY"; fi
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM HUP
if [ -n "${TARVELO_PRIVATE_DISPLAY:-}" ]; then start_window_manager "$run/openbox.log"; fi

say "fresh Wine prefix: $WINEPREFIX"
if [ -d "$WINEPREFIX" ]; then
  end_wine_prefix
  rm -rf "$WINEPREFIX"
fi
quietly wineboot -i
wineserver -w
drive_c="$WINEPREFIX/drive_c"

# Ghostscript as its Windows installer registers it; here the stand-in for the Linux gs.
mkdir -p "$drive_c/gs/gs10.00.0/bin"
cp "$build/tests/ghostscript/tarvelo_gs_forward.exe" "$drive_c/gs/gs10.00.0/bin/gswin64c.exe"
quietly wine reg add 'HKLM\SOFTWARE\GPL Ghostscript\10.00.0' /v GS_DLL /t REG_SZ \
  /d 'C:\gs\gs10.00.0\bin\gsdll64.dll' /f /reg:64

say "installing $installer silently"
quietly wine "$installer" /S "/DRIVER=Wine PostScript Driver" ||
  die "the installer ended with $? (Wine's output: $wine_log)"
install_dir="$drive_c/Program Files/tarvelo"
# The installer starts the watcher only with the desktop user's unelevated token, which Wine's
# shell does not offer: the watcher starts as at log-on, from the Run entry's program.
(wine 'C:\Program Files\tarvelo\tarvelohelper.exe' >>"$wine_log" 2>&1 &)
ns=$(sed -n 's/^namespace=//p' "$install_dir/res/global.ini" | tr -d '\r' | head -n 1)
user_dir=""
for d in "$drive_c"/users/*/AppData/Roaming; do
  case $d in */users/Public/*) ;; *) user_dir=${d%/AppData/Roaming} && break ;; esac
done
[ -d "$user_dir" ] || die "no user's folder in the Wine prefix ($drive_c/users)"
who=${user_dir##*/}
spool="$drive_c/ProgramData/tarvelo/$ns/$who"
say "Spool folder: $spool  (printing as $who)"

title=$sample_title
text="Beispieldokument, gedruckt auf den Drucker tarvelo"
print_sample() {
  quietly wine "$build/tests/e2e/gdiprint.exe" tarvelo "$title" "$text" "aus einem Windows-Programm" ||
    die "printing the sample document failed (Wine's output: $wine_log)"
}

if [ -z "${TARVELO_PRIVATE_DISPLAY:-}" ]; then
  print_sample
  keep_running=1
  say "printed '$title': answer the save dialog on your screen."
  say "The watcher keeps running (Wine's output: $wine_log); print again with:"
  say "  WINEPREFIX=$WINEPREFIX wine $build/tests/e2e/gdiprint.exe tarvelo <title> <text>"
  say "End it and the prefix's Wine server with: WINEPREFIX=$WINEPREFIX wineserver -k"
  exit 0
fi

# ---- No display: this run answers the dialog; its PDF goes to $run/pdf. ----
mkdir -p "$run/pdf" "$user_dir/AppData/Roaming/tarvelo/$ns"
printf '[settings]\r\nsavepath=Z:%s\\\r\n' "${run//\//\\}\\pdf" \
  >"$user_dir/AppData/Roaming/tarvelo/$ns/tarvelo.ini"
run_start=$(now)
print_sample
await_claim "$spool"
await_dialog
# Wine takes keys only for its active window: a click on the dialog first, again while it stays.
for _ in $(seq 20); do
  xdotool mousemove --window "$dialog" 5 5 click 1 windowfocus --sync "$dialog" key Return \
    2>/dev/null || true
  for _ in $(seq 20); do xdotool search --name "$save_dialog" >/dev/null 2>&1 || break; sleep 0.1; done
  xdotool search --name "$save_dialog" >/dev/null 2>&1 || break
done
await_pdf "$run/pdf/$title.pdf" "$run"

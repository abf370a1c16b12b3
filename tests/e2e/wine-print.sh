#!/usr/bin/env bash
# End to end on Windows, through Wine's own spooler, in a fresh Wine prefix (wine64): the
# installer runs silently with Wine's PostScript driver (/DRIVER=...), a Windows program prints a
# page of text through GDI to the printer "tarvelo", the port monitor writes the job into the
# user's spool folder, the watcher runs the converter, whose save dialog is
# answered here; the PDF must hold the page's text. Ghostscript is a registered Windows stand-in
# that hands the job to the Linux gs (Wine loses the exit codes of Linux programs). Then running
# the installer again must end the running watcher through the shutdown signal and start the new
# one (here started as the log-on starts it: Wine's shell has no unelevated token for the
# installer to start it with), and uninstalling must leave nothing behind. Around that: a file
# left in place of the spool level before the first installation is moved aside; an installation folder holding other files
# (also below its top level) stops the installer (exit code 4) before anything is installed; a
# program planted where the installer cannot replace it stops it (exit code 5) before anything
# runs from the folder; with protected print mode's
# policy on, the installer says so (exit code 3) and installs all the same.
# Wine cannot show: the spooler as a service of its own (here the monitor runs in the printing
# program), impersonation, owners and DACLs being enforced, junctions, other users, protected
# print mode itself (only its policy value is read), an unelevated shell token.
# Without a display it runs on a private one (scripts/lib.sh: with_private_display). Exit 0 on
# success.
set -uo pipefail
cd "$(dirname "$0")/../.." || exit 1
source scripts/lib.sh
if [ -z "${DISPLAY:-}" ]; then
  with_private_display bash "$0" "$@" || exit
  exit 0
fi
src=$PWD
build="$src/build/windows"
work=$(mktemp -d /tmp/tarvelo-e2e-wine.XXXXXX)
title="tarvelo Testseite"
text="Gedruckt aus einem Windows-Programm"
started=$(date +%s.%N)

export WINEPREFIX="$work/prefix" WINEARCH=win64 WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
# Wine lists the host's CUPS queues as its printers; one named "tarvelo" (the Linux build's)
# would stand in for ours. No CUPS here.
export CUPS_SERVER=/nonexistent/cups.sock

say() { echo "wine-print: $*"; }
fail() {
  say "FAILED: $1"
  exit 1
}
cleanup() {
  [ -d "$WINEPREFIX" ] && end_wine_prefix
  rm -rf "$work"
}
trap cleanup EXIT

for tool in wine wineserver xdotool pdftotext; do
  command -v "$tool" >/dev/null || fail "$tool is missing"
done

say "building the installer (windows-release preset) and the test programs (windows preset)"
{ cmake --preset windows-release >/dev/null &&
  cmake --build --preset windows-release -j2 --target installer >"$work/build.log" 2>&1 &&
  cmake --preset windows >/dev/null &&
  cmake --build --preset windows -j2 --target tarvelo_e2e_gdiprint tarvelo_e2e_holdfile \
    tarvelo_gs_forward >>"$work/build.log" 2>&1; } || { tail -n 20 "$work/build.log"; fail "build"; }
installer=$(ls -t "$src"/build/windows-release/tarvelo-setup-*.exe | head -n 1)
wine_path() { echo "Z:${1//\//\\}"; }

say "fresh prefix $WINEPREFIX"
wineboot -i >/dev/null 2>&1
wineserver -w
drive_c="$WINEPREFIX/drive_c"
install_dir="$drive_c/Program Files/tarvelo"
win_install='C:\Program Files\tarvelo'

# The watchers of this prefix (Wine names a process by its Windows path).
watchers() {
  local p
  for p in /proc/[0-9]*; do
    tr '\0' '\n' 2>/dev/null <"$p/environ" | grep -qx "WINEPREFIX=$WINEPREFIX" || continue
    tr '\0' ' ' 2>/dev/null <"$p/cmdline" | grep -q 'tarvelohelper\.exe' && echo "${p#/proc/}"
  done
  return 0
}
reg_has() { wine reg query "$1" ${2:+/v "$2"} /reg:64 >/dev/null 2>&1; }
# The installer starts the watcher only with the desktop user's ordinary (unelevated) token; Wine's
# shell offers none, so the watcher is left to the log-on, which runs the Run entry's program.
log_on() {
  wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Run' /v tarvelohelper \
    /reg:64 2>/dev/null | grep -q 'tarvelohelper.exe' || fail "no Run entry to start at log-on"
  [ -n "$(watchers)" ] || (wine "$win_install\tarvelohelper.exe" >/dev/null 2>&1 &)
}

ns=$(sed -n 's/^namespace=//p' "$src/res/global.ini" | tr -d '\r' | head -n 1)

say "an installation folder that holds other files is refused"
mkdir -p "$drive_c/fremd"
echo "not ours" >"$drive_c/fremd/notiz.txt"
wine "$installer" /S "/DRIVER=Wine PostScript Driver" '/D=C:\fremd'
code=$?
[ "$code" = 4 ] || fail "the installer into a foreign folder ended with $code, not 4"
[ "$(cat "$drive_c/fremd/notiz.txt")" = "not ours" ] || fail "the foreign file was changed"
[ -e "$drive_c/fremd/tarvelo.exe" ] && fail "programs were installed into the foreign folder"
[ -e "$drive_c/windows/system32/tarvelomon.dll" ] &&
  fail "the refused installation put the monitor into the system folder"
rm "$drive_c/fremd/notiz.txt"
mkdir -p "$drive_c/fremd/gs/gs8.70/bin"
echo "not ours" >"$drive_c/fremd/gs/gs8.70/bin/version.dll"
wine "$installer" /S "/DRIVER=Wine PostScript Driver" '/D=C:\fremd'
code=$?
[ "$code" = 4 ] || fail "the installer into a folder with a file planted below ended with $code"
[ -e "$drive_c/fremd/tarvelo.exe" ] && fail "programs were installed beside the planted file"

say "a program planted where the installer cannot replace it stops the installation"
mkdir -p "$drive_c/planted" "$drive_c/holding"
echo "planted" >"$drive_c/planted/tarvelosetup.exe"
# Held open by the one who planted it, without write sharing: it cannot be replaced.
wine "$build/tests/e2e/holdfile.exe" 'C:\planted\tarvelosetup.exe' 'C:\holding' >/dev/null 2>&1 &
for _ in $(seq 100); do [ -e "$drive_c/holding/held" ] && break; sleep 0.1; done
[ -e "$drive_c/holding/held" ] || fail "the planted program is not held open"
wine "$installer" /S "/DRIVER=Wine PostScript Driver" '/D=C:\planted'
code=$?
: >"$drive_c/holding/release"
wait
[ "$code" = 5 ] || fail "the installer over a planted program ended with $code, not 5"
reg_has 'HKLM\System\CurrentControlSet\Control\Print\Printers\tarvelo' &&
  fail "the planted installation set up the printer"
reg_has 'HKLM\Software\Microsoft\Windows\CurrentVersion\Run' tarvelohelper &&
  fail "the planted installation registered a watcher"
[ "$(cat "$drive_c/planted/tarvelosetup.exe")" = planted ] || fail "the planted file changed"
# What it made before it stopped (the spool levels) goes, so that the next step finds none.
rm -rf "$drive_c/planted" "$drive_c/holding" "$drive_c/ProgramData/tarvelo"

# Left by someone before the installation: a file where the namespace level belongs.
mkdir -p "$drive_c/ProgramData/tarvelo"
echo "squatter" >"$drive_c/ProgramData/tarvelo/$ns"

# No Ghostscript yet: the installer says so (not in /S) and installs all the same.
say "installing silently with Wine's PostScript driver"
t0=$(date +%s.%N)
wine "$installer" /S "/DRIVER=Wine PostScript Driver" || fail "the installer ended with $?"
say "installed in $(awk -v a="$t0" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }') s"
for f in tarvelo.exe tarvelohelper.exe tarvelosetup.exe uninstall.exe res/global.ini \
  gs/gs8.70/bin/gswin32c.exe; do
  [ -f "$install_dir/$f" ] || fail "no $f in Program Files\\tarvelo"
done
[ -f "$drive_c/windows/system32/tarvelomon.dll" ] || fail "no monitor in the system folder"
mapfile -t installed < <(find "$install_dir" -type f)
switches=$(tarvelo_variables_in "$drive_c/windows/system32/tarvelomon.dll" "${installed[@]}")
[ -z "$switches" ] || fail "the installed files read test switches: $switches"
reg_has 'HKLM\System\CurrentControlSet\Control\Print\Printers\tarvelo' || fail "no printer tarvelo"
reg_has 'HKLM\Software\Microsoft\Windows\CurrentVersion\Run' tarvelohelper || fail "no Run entry"
wine reg query 'HKLM\System\CurrentControlSet\Control\Print\Printers\tarvelo' \
  /v 'Printer Driver' /reg:64 2>/dev/null | grep -q 'REG_SZ *Wine PostScript Driver' ||
  fail "the printer does not use the driver named by /DRIVER="
reg_has 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\tarvelo' ||
  fail "no uninstaller registered"
[ -d "$drive_c/ProgramData/tarvelo/$ns" ] || fail "no spool level ProgramData\\tarvelo\\$ns"
grep -qx squatter "$drive_c/ProgramData/tarvelo/.$ns".moved-* 2>/dev/null ||
  fail "the file in place of the spool level was not moved aside"
log_on
for _ in $(seq 100); do [ -n "$(watchers)" ] && break; sleep 0.1; done
first=$(watchers)
[ -n "$first" ] || fail "no watcher runs after the log-on"

# Now Ghostscript, as its installer registers it (64-bit view), here the stand-in.
mkdir -p "$drive_c/gs/gs10.00.0/bin"
cp "$build/tests/ghostscript/tarvelo_gs_forward.exe" "$drive_c/gs/gs10.00.0/bin/gswin64c.exe"
wine reg add 'HKLM\SOFTWARE\GPL Ghostscript\10.00.0' /v GS_DLL /t REG_SZ \
  /d 'C:\gs\gs10.00.0\bin\gsdll64.dll' /f /reg:64 >/dev/null 2>&1 || fail "registering Ghostscript"

# The converter's dialog opens in a folder of this test.
user_appdata=""
for d in "$drive_c"/users/*/AppData/Roaming; do
  case $d in */users/Public/*) ;; *) user_appdata=$d && break ;; esac
done
[ -d "$user_appdata" ] || fail "no user's AppData folder in the Wine prefix"
mkdir -p "$work/pdf" "$user_appdata/tarvelo/$ns"
printf '[settings]\r\nsavepath=%s\\\r\n' "$(wine_path "$work/pdf")" \
  >"$user_appdata/tarvelo/$ns/tarvelo.ini"

say "printing '$title' through GDI to the printer tarvelo"
wine "$build/tests/e2e/gdiprint.exe" tarvelo "$title" "$text" "Zweite Zeile" ||
  fail "printing through GDI failed"
dialog=""
for _ in $(seq 300); do
  dialog=$(xdotool search --name '^Wohin m' 2>/dev/null | head -n 1) && [ -n "$dialog" ] && break
  sleep 0.1
done
[ -n "$dialog" ] || fail "no save dialog within 30 s (spool folder: $(ls -R "$drive_c/ProgramData/tarvelo" | tr '\n' ' '))"
pdf="$work/pdf/$title.pdf"
for _ in $(seq 20); do
  xdotool mousemove --window "$dialog" 5 5 click 1 windowfocus --sync "$dialog" key Return \
    2>/dev/null
  for _ in $(seq 20); do xdotool search --name '^Wohin m' >/dev/null 2>&1 || break; sleep 0.1; done
  xdotool search --name '^Wohin m' >/dev/null 2>&1 || break
done
for _ in $(seq 600); do [ -s "$pdf" ] && break; sleep 0.1; done
[ -s "$pdf" ] || fail "no PDF at $pdf (folder: $(ls "$work/pdf"))"
sleep 0.5
pdftotext "$pdf" - 2>/dev/null | grep -q "$text" || fail "the PDF lacks the page's text"
say "PDF with the page's text: $(basename "$pdf")"

say "upgrading while the watcher runs"
wine "$installer" /S "/DRIVER=Wine PostScript Driver" || fail "the second install ended with $?"
# The installer returns once the old watcher's file is free; its Linux process may take a moment.
for p in $first; do
  for _ in $(seq 20); do [ -d "/proc/$p" ] || break; sleep 0.1; done
  [ -d "/proc/$p" ] && fail "the running watcher ($p) did not end on the upgrade"
done
log_on
second=""
for _ in $(seq 100); do second=$(watchers) && [ -n "$second" ] && break; sleep 0.1; done
[ -n "$second" ] || fail "no watcher runs after the upgrade and the log-on"
[ "$second" != "$first" ] || fail "the upgrade kept the old watcher"

say "installing again with protected print mode's policy on"
wine reg add 'HKLM\SOFTWARE\Policies\Microsoft\Windows NT\Printers\WPP' \
  /v WindowsProtectedPrintGroupPolicyState /t REG_DWORD /d 1 /f /reg:64 >/dev/null 2>&1 ||
  fail "setting the policy"
wine "$installer" /S "/DRIVER=Wine PostScript Driver"
code=$?
if [ "$code" != 3 ]; then
  # A silent installer's message is lost: its required steps again, by hand, tell which one fails
  # (or that it passes now, a passing fault).
  say "programs still running: $(watchers | tr '\n' ' ')"
  wine "$install_dir/tarvelosetup.exe" protect-folder --install-dir "$win_install" 2>&1 | tail -3
  say "protect-folder now: exit ${PIPESTATUS[0]}"
  wine "$install_dir/tarvelosetup.exe" levels 2>&1 | tail -3
  say "levels now: exit ${PIPESTATUS[0]}"
  fail "the installer under protected print mode ended with $code, not 3"
fi
[ -f "$install_dir/tarvelo.exe" ] || fail "protected print mode stopped the programs' installation"
wine reg delete 'HKLM\SOFTWARE\Policies\Microsoft\Windows NT\Printers\WPP' /f /reg:64 \
  >/dev/null 2>&1

say "uninstalling"
wine "$install_dir/uninstall.exe" /S "_?=$win_install" || fail "the uninstaller ended with $?"
wineserver -w
[ -z "$(watchers)" ] || fail "a watcher still runs after uninstalling"
[ -e "$install_dir" ] && fail "left behind: $(find "$install_dir" | tr '\n' ' ')"
[ -e "$drive_c/windows/system32/tarvelomon.dll" ] && fail "the monitor DLL stayed"
reg_has 'HKLM\System\CurrentControlSet\Control\Print\Printers\tarvelo' && fail "the printer stayed"
reg_has 'HKLM\System\CurrentControlSet\Control\Print\Monitors\tarvelo' && fail "the monitor stayed"
reg_has 'HKLM\Software\Microsoft\Windows\CurrentVersion\Run' tarvelohelper &&
  fail "the Run entry stayed"
reg_has 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\tarvelo' &&
  fail "the uninstaller's entry stayed"
[ -f "$user_appdata/tarvelo/$ns/tarvelo.ini" ] || fail "the user's settings were removed"

say "PASSED in $(awk -v a="$started" -v b="$(date +%s.%N)" 'BEGIN { printf "%.0f", b - a }') s" \
  "(refused folders, a held planted program, install over a squatted level, GDI print, PDF through the dialog, upgrade," \
  "protected print mode, clean uninstall)"

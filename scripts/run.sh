#!/usr/bin/env bash
# The main job on a fresh Debian machine (as root, or through sudo): sets up, builds the Debian
# package and installs it (programs in /opt/tarvelo, the CUPS backend, the queue "tarvelo", the
# watcher's autostart entry), starts cupsd when none runs, starts the watcher and prints a sample
# document to the queue as the invoking user.
# - With a display the save dialog appears there for you to answer, and the watcher keeps running
#   for printing from any application.
# - Without a display it runs a private Xvfb with a window manager, answers the dialog itself,
#   prints the path of the PDF and of a screenshot of the panel, and ends its watcher.
# `bash scripts/run.sh windows` does the same for the Windows build under Wine (scripts/run-windows.sh).
# The invoking user is SUDO_USER when run through sudo, else root: root's jobs are root's and go
# to root's own spool folder, so no account needs to be made up.
# Exit codes: 0 PDF made (or, with a display, document printed); 2 the job was claimed by a
# converter that showed no save dialog; 1 anything else.
set -Eeuo pipefail
cd "$(dirname "$0")/.."

lib_name=run
source scripts/lib.sh

# Exit code 2 has its own meaning here; any other failure is 1.
trap 'exit 1' ERR

# ---- Windows: the same job under Wine (bash scripts/run.sh windows) ----
if [ "${1:-}" = windows ]; then
  exec bash scripts/run-windows.sh
fi

[ "$(id -u)" -eq 0 ] || die "run as root (for example: sudo bash scripts/run.sh)"
bash scripts/setup.sh
cmake --preset linux-release >/dev/null
cmake --build --preset linux-release -j2
cmake --build --preset linux-release -j2 --target package >/dev/null
deb=$(ls -t build/linux-release/tarvelo_*.deb | head -n 1)

cupsd_running() { LC_ALL=C lpstat -r 2>/dev/null | grep -q "is running"; }
if ! cupsd_running; then
  cupsd # forks into the background
  for _ in $(seq 100); do cupsd_running && break; sleep 0.05; done
  cupsd_running || die "cupsd did not start"
  say "started cupsd"
fi
say "installing $deb"
# apt waits while another package manager holds the lock; --reinstall also takes an equal version.
apt-get install -y -q --reinstall -o DPkg::Lock::Timeout=300 "$PWD/$deb" ||
  die "the package did not install"
lpstat -v tarvelo >/dev/null 2>&1 || die "the package made no queue tarvelo"

install_dir=/opt/tarvelo
ns=$("$install_dir/tarvelo-setup" namespace "$install_dir") ||
  die "the installation has no usable namespace"
who=root
if [ -n "${SUDO_USER:-}" ] && [ "$SUDO_USER" != root ]; then who=$SUDO_USER; fi
home=$(getent passwd "$who" | cut -d: -f6)
uid=$(id -u "$who")
spool="/var/spool/tarvelo/$ns/$who/"
say "Spool folder: $spool  (printing as $who)"

# Runs its arguments as the invoking user, with the environment given before them.
as_user() {
  if [ "$who" = root ]; then
    env -i "$@"
  else
    setpriv --reuid="$uid" --regid="$(id -g "$who")" --init-groups env -i "$@"
  fi
}

run=$(mktemp -d /tmp/tarvelo-run.XXXXXX)
chmod 755 "$run"
say "Files of this run: $run"
title="tarvelo Beispiel"
# Two lines of 24 points fit the page's width (A4 and Letter).
printf '%%!PS\n/Helvetica findfont 24 scalefont setfont\n72 720 moveto (%s) show\n72 690 moveto (%s) show\nshowpage\n' \
  "Beispieldokument, gedruckt auf" "die Warteschlange tarvelo" >"$run/Beispiel.ps"
gs -q -sDEVICE=pdfwrite -o "$run/Beispiel.pdf" "$run/Beispiel.ps"
chmod 644 "$run/Beispiel.pdf"
base_env=(PATH=/usr/local/bin:/usr/bin:/bin LANG=C.UTF-8 HOME="$home" USER="$who" LOGNAME="$who")

if [ -n "${DISPLAY:-}" ]; then
  runtime="/run/user/$uid"
  env_=("${base_env[@]}" DISPLAY="$DISPLAY" XAUTHORITY="${XAUTHORITY:-$home/.Xauthority}")
  [ -d "$runtime" ] && env_+=(XDG_RUNTIME_DIR="$runtime")
  # A watcher of the user's that already runs keeps the guard; this one then ends at once.
  as_user "${env_[@]}" setsid -f "$install_dir/tarvelohelper" >/dev/null 2>&1 </dev/null
  sleep 1
  as_user "${base_env[@]}" lp -d tarvelo -t "$title" "$run/Beispiel.pdf"
  say "printed '$title' as $who: answer the save dialog on your screen."
  say "The watcher keeps running; print to the printer 'tarvelo' from any application."
  exit 0
fi

# ---- No display: a private one, and this script answers the dialog. ----
xvfb_pid="" wm_pid="" watcher_pid=""
cleanup() {
  for p in "$watcher_pid" "$wm_pid" "$xvfb_pid"; do
    [ -n "$p" ] && kill "$p" 2>/dev/null || true
  done
}
trap cleanup EXIT
start_private_desktop "$run" "$who"
x_env=(DISPLAY="$display" XAUTHORITY="$auth")

# The user's own settings stay untouched: this run keeps its settings and PDF in $run.
mkdir -p "$run/config/tarvelo/$ns" "$run/runtime" "$run/pdf"
printf '[settings]\nsavepath=%s/\n' "$run/pdf" >"$run/config/tarvelo/$ns/tarvelo.ini"
chown -R "$who" "$run/config" "$run/runtime" "$run/pdf"
chmod 700 "$run/runtime"
as_user "${base_env[@]}" "${x_env[@]}" XDG_CONFIG_HOME="$run/config" \
  XDG_RUNTIME_DIR="$run/runtime" "$install_dir/tarvelohelper" >"$run/watcher.log" 2>&1 &
watcher_pid=$!
sleep 1
kill -0 "$watcher_pid" 2>/dev/null || die "the watcher ended: $(cat "$run/watcher.log")"

converters() {
  find /proc/[0-9]*/exe -maxdepth 0 -lname "$install_dir/tarvelo" 2>/dev/null || true
}

start=$(date +%s.%N)
as_user "${base_env[@]}" lp -d tarvelo -t "$title" "$run/Beispiel.pdf"
claimed=""
for _ in $(seq 300); do
  claimed=$(find "$spool" -maxdepth 1 -name "???????????????$title.tmp" -newer "$run/Beispiel.pdf" |
    head -n 1)
  [ -n "$claimed" ] && break
  sleep 0.05
done
[ -n "$claimed" ] || die "no converter claimed the job within 15 s (spool folder: $spool)"
say "job claimed by a converter after $(awk -v a="$start" -v b="$(date +%s.%N)" \
  'BEGIN { printf "%.2f", b - a }') s: $claimed"

dialog="" quiet=0
for _ in $(seq 300); do
  dialog=$(env "${x_env[@]}" xdotool search --name '^Wohin m' 2>/dev/null | head -n 1) || true
  [ -n "$dialog" ] && break
  # A converter that ended without a dialog will not show one.
  if [ -z "$(converters)" ]; then quiet=$((quiet + 1)); else quiet=0; fi
  [ $quiet -ge 20 ] && break
  sleep 0.1
done
if [ -z "$dialog" ]; then
  say "the converter claimed the job but showed no save dialog; the job stays as $claimed"
  exit 2
fi
env "${x_env[@]}" xdotool windowfocus --sync "$dialog" key Return
pdf="$run/pdf/$title.pdf"
for _ in $(seq 600); do [ -s "$pdf" ] && [ ! -e "$claimed" ] && break; sleep 0.1; done
[ -s "$pdf" ] || die "no PDF at $pdf within 60 s of answering the dialog"
sleep 1.5 # the panel slides in and shows its buttons
env "${x_env[@]}" import -window root "$run/panel.png"
say "PDF: $pdf"
say "Screenshot of the panel: $run/panel.png"
# The PDF's properties: the job's title, the printing user's full name (else the log-on name).
author=$(getent passwd "$who" | cut -d: -f5 | cut -d, -f1)
[ -n "$author" ] || author=$who
pdf_title=$(pdfinfo -enc UTF-8 "$pdf" | sed -n 's/^Title: *//p')
pdf_author=$(pdfinfo -enc UTF-8 "$pdf" | sed -n 's/^Author: *//p')
say "PDF Title: $pdf_title; Author: $pdf_author"
[ "$pdf_title" = "$title" ] && [ "$pdf_author" = "$author" ] ||
  die "the PDF should have the Title '$title' and the Author '$author'"

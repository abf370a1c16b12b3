#!/usr/bin/env bash
# The main job on a fresh Debian machine (as root, or through sudo): sets up, builds the Debian
# package and installs it (programs in /opt/tarvelo, the CUPS backend, the queue "tarvelo", the
# watcher's autostart entry), starts cupsd when none runs, starts the watcher and prints a sample
# document to the queue as the invoking user.
# - With a display the save dialog appears there for you to answer, and the watcher keeps running
#   for printing from any application (detached, its output not the caller's: the script can be
#   piped and still ends).
# - Without a display it runs on a private Xvfb (scripts/lib.sh: with_private_display) with a
#   window manager, answers the dialog itself, prints the path of the PDF and of a screenshot of
#   the panel, and ends everything it started, also when it fails: the watcher, its converters,
#   the window manager and the X server.
# cupsd, when none runs, is started here and stays running as the system's print service.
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
# Without a display the whole run lies on a private X server that ends with it; only this run's
# processes may use it (its cookie is given to the printing user below).
if [ -z "${DISPLAY:-}" ]; then
  TARVELO_DISPLAY_AUTH=$(mktemp /tmp/tarvelo-run-auth.XXXXXX) with_private_display bash "$0" "$@" || exit
  exit 0
fi
# On the private display this run ends what it started, also when it fails: its watcher, the
# converters of the installation, the window manager (the X server ends with with_private_display).
watcher_pid=""
converter_pids() { pids_of /opt/tarvelo/tarvelo; }
cleanup() {
  # shellcheck disable=SC2046 # one word per process id
  stop_started "$watcher_pid" $(converter_pids) "$wm_pid"
  rm -f "$XAUTHORITY"
}
if [ -n "${TARVELO_PRIVATE_DISPLAY:-}" ]; then
  trap cleanup EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM HUP
fi
bash scripts/setup.sh
cmake --preset linux-release >/dev/null
cmake --build --preset linux-release -j2
cmake --build --preset linux-release -j2 --target package >/dev/null
deb=$(ls -t build/linux-release/tarvelo_*.deb | head -n 1)

cupsd_running() { LC_ALL=C lpstat -r 2>/dev/null | grep -q "is running"; }
if ! cupsd_running; then
  cupsd </dev/null >/dev/null 2>&1 # forks into the background and stays, as the system's service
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

# Runs its arguments as the invoking user, with the environment given before them. Each step
# execs the next, so that a program started in the background is $! itself (the watcher, which
# has no window-system connection, does not end with the private display).
if [ "$who" = root ]; then
  as_user_cmd=(env -i)
else
  as_user_cmd=(setpriv --reuid="$uid" --regid="$(id -g "$who")" --init-groups env -i)
fi
as_user() { "${as_user_cmd[@]}" "$@"; }

run=$(mktemp -d /tmp/tarvelo-run.XXXXXX)
chmod 755 "$run"
say "Files of this run: $run"
title=$sample_title
# Two lines of 24 points fit the page's width (A4 and Letter).
printf '%%!PS\n/Helvetica findfont 24 scalefont setfont\n72 720 moveto (%s) show\n72 690 moveto (%s) show\nshowpage\n' \
  "Beispieldokument, gedruckt auf" "die Warteschlange tarvelo" >"$run/Beispiel.ps"
gs -q -sDEVICE=pdfwrite -o "$run/Beispiel.pdf" "$run/Beispiel.ps"
chmod 644 "$run/Beispiel.pdf"
base_env=(PATH=/usr/local/bin:/usr/bin:/bin LANG=C.UTF-8 HOME="$home" USER="$who" LOGNAME="$who")

if [ -z "${TARVELO_PRIVATE_DISPLAY:-}" ]; then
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
chown "$who" "$XAUTHORITY"
x_env=(DISPLAY="$DISPLAY" XAUTHORITY="$XAUTHORITY")
start_window_manager "$run/openbox.log"

# The user's own settings stay untouched: this run keeps its settings and PDF in $run.
mkdir -p "$run/config/tarvelo/$ns" "$run/runtime" "$run/pdf"
printf '[settings]\nsavepath=%s/\n' "$run/pdf" >"$run/config/tarvelo/$ns/tarvelo.ini"
chown -R "$who" "$run/config" "$run/runtime" "$run/pdf"
chmod 700 "$run/runtime"
"${as_user_cmd[@]}" "${base_env[@]}" "${x_env[@]}" XDG_CONFIG_HOME="$run/config" \
  XDG_RUNTIME_DIR="$run/runtime" "$install_dir/tarvelohelper" >"$run/watcher.log" 2>&1 </dev/null &
watcher_pid=$!
sleep 1
kill -0 "$watcher_pid" 2>/dev/null || die "the watcher ended: $(cat "$run/watcher.log")"

converter_runs() { [ -n "$(converter_pids)" ]; }

run_start=$(now)
as_user "${base_env[@]}" lp -d tarvelo -t "$title" "$run/Beispiel.pdf"
await_claim "$spool" -newer "$run/Beispiel.pdf"
# A converter that ended without a dialog will not show one.
await_dialog converter_runs
xdotool windowfocus --sync "$dialog" key Return
await_pdf "$run/pdf/$title.pdf" "$run"
# The PDF's properties: the job's title, the printing user's full name (else the log-on name).
author=$(getent passwd "$who" | cut -d: -f5 | cut -d, -f1)
[ -n "$author" ] || author=$who
[ "$(pdf_field "$run/pdf/$title.pdf" Title)" = "$title" ] &&
  [ "$(pdf_field "$run/pdf/$title.pdf" Author)" = "$author" ] ||
  die "the PDF should have the Title '$title' and the Author '$author'"

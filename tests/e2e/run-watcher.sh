#!/usr/bin/env bash
# End to end: the README's run command (scripts/run.sh) without a display, as on a fresh machine:
# it installs the package, the queue takes a printed document, the watcher's converter claims it,
# and the run must end with the PDF and a screenshot (TARVELO_E2E_PDF=0: the claim is enough).
# Then the installed pieces are checked (the queue driverless, on the running printer
# application), an upgrade moves a classic queue over, and removing the package removes the queue
# and ends a running watcher and the application.
# Run as root. Exit 0 on success.
set -uo pipefail
cd "$(dirname "$0")/../.." || exit 1
lib_name="run-watcher"
source scripts/lib.sh # tarvelo_variables_in
work=$(mktemp -d /tmp/tarvelo-e2e-run.XXXXXX)
log="$work/run.log"
install=/opt/tarvelo
watcher_pid=""
user=tarvelo-test

say() { echo "run-watcher: $*"; }
fail() {
  say "FAILED: $1"
  if [ -s "$log" ]; then
    echo "  last lines of scripts/run.sh:"
    tail -n 15 "$log" | sed 's/^/  | /'
  fi
  exit 1
}
alive() { [ -n "$1" ] && kill -0 "$1" 2>/dev/null; }
# The system's cupsd processes (not the private ones of other tests).
cupsd_pids() {
  local p
  for p in /proc/[0-9]*; do
    [ "$(readlink "$p/exe" 2>/dev/null)" = /usr/sbin/cupsd ] || continue
    tr '\0' ' ' 2>/dev/null <"$p/cmdline" | grep -q "/etc/cups/cupsd.conf" && echo "${p#/proc/}"
  done
  return 0
}

was_installed=0
dpkg-query -W -f='${Status}' tarvelo 2>/dev/null | grep -q "install ok installed" && was_installed=1
cupsd_before=$(cupsd_pids)

cleanup() {
  alive "$watcher_pid" && kill "$watcher_pid"
  local deb
  deb=$(ls -t build/linux-release/tarvelo_*.deb 2>/dev/null | head -n 1)
  if [ $was_installed -eq 1 ] && [ -n "$deb" ] && ! dpkg -s tarvelo >/dev/null 2>&1; then
    apt-get install -y -q -o DPkg::Lock::Timeout=300 "$PWD/$deb" >/dev/null 2>&1
  fi
  # A cupsd that the run command started for this test is ended again.
  for p in $(cupsd_pids); do
    grep -qx "$p" <<<"$cupsd_before" || kill "$p"
  done
  rm -rf "$work"
}
trap cleanup EXIT

[ "$(id -u)" -eq 0 ] || fail "must run as root"
say "starting scripts/run.sh without a display (sets up and builds first; this can take minutes)"
env -u DISPLAY -u XAUTHORITY -u TARVELO_PRIVATE_DISPLAY -u SUDO_USER -u TARVELO_COMMON_APPDATA \
  bash scripts/run.sh >"$log" 2>&1
code=$?
grep -q "^run: job claimed by a converter" "$log" || fail "no converter claimed the printed job"
case "$code" in
  0)
    pdf=$(sed -n 's/^run: PDF: //p' "$log")
    shot=$(sed -n 's/^run: Screenshot of the panel: //p' "$log")
    pdftotext "$pdf" - 2>/dev/null | grep -q "Beispieldokument" || fail "no sample text in '$pdf'"
    [ -s "$shot" ] || fail "no screenshot at '$shot'"
    say "run.sh made $pdf and $shot"
    ;;
  2)
    [ "${TARVELO_E2E_PDF:-1}" = 1 ] && fail "run.sh ended without a PDF (no save dialog came)"
    say "run.sh: job printed and claimed; no save dialog yet (PDF part off)"
    rm -f "$(sed -n 's/^run: job claimed by a converter after [0-9.]* s: //p' "$log")"
    ;;
  *) fail "run.sh ended with exit code $code" ;;
esac

run_dir=$(sed -n 's/^run: Files of this run: //p' "$log")
case "$run_dir" in /tmp/tarvelo-run.?*) rm -rf "$run_dir" ;; esac

# What the package installed.
[ "$(stat -c '%U %a' /usr/lib/cups/backend/tarvelo)" = "root 700" ] ||
  fail "the backend is not root's with mode 0700"
grep -qx "Exec=$install/tarvelohelper" /etc/xdg/autostart/tarvelohelper.desktop ||
  fail "no autostart entry for the watcher"
[ "$(readlink -f "$install/gs/gs8.70/bin/gswin32c.exe")" = "$(readlink -f /usr/bin/gs)" ] ||
  fail "the installation's Ghostscript is not the system's"
for level in /var/spool/tarvelo /var/spool/tarvelo/standard; do
  [ "$(stat -c '%U %a' "$level")" = "root 755" ] || fail "spool level $level is not root's 0755"
done
# The installed backend takes its spool root from nowhere but its build, and no shipped program
# has a test switch: the programs keep only their documented spool root (a private installation's).
! grep -q TARVELO_COMMON_APPDATA /usr/lib/cups/backend/tarvelo ||
  fail "the installed backend reads TARVELO_COMMON_APPDATA"
mapfile -t installed < <(find "$install" -type f)
switches=$(tarvelo_variables_in /usr/lib/cups/backend/tarvelo "${installed[@]}" |
  grep -vx TARVELO_COMMON_APPDATA)
[ -z "$switches" ] || fail "the installed files read test switches: $switches"
app_uri="ipp://%2Frun%2Ftarvelo-printer%2Fprinter.sock/ipp/print"
# The queue is driverless, on the printer application, which runs as root.
driverless() {
  LC_ALL=C lpstat -v tarvelo | grep -qF "$app_uri" ||
    fail "$1: the queue is not the printer application's: $(lpstat -v tarvelo 2>&1)"
  grep -qi "deprecated" "$2" && fail "$1 warned: $(grep -i deprecated "$2")"
  [ -n "$(app_pids)" ] || fail "$1: the printer application does not run"
}
app_pids() { pids_of "$install/tarvelo-printer"; }
driverless "the installation" "$log"
# An upgrade of an installation whose queue is a classic one moves the queue over.
lpadmin -p tarvelo -E -v tarvelo:/standard -P "$install/tarvelo.ppd" >/dev/null 2>&1 ||
  fail "cannot make the queue a classic one"
LC_ALL=C lpstat -v tarvelo | grep -q "tarvelo:/standard" || fail "the queue is not a classic one"
deb=$(ls -t build/linux-release/tarvelo_*.deb | head -n 1)
apt-get install -y -q --reinstall -o DPkg::Lock::Timeout=300 "$PWD/$deb" >"$work/upgrade.log" 2>&1 ||
  fail "the upgrade: $(tail -n 5 "$work/upgrade.log")"
driverless "the upgrade" "$work/upgrade.log"
id "$user" >/dev/null 2>&1 ||
  useradd --system --no-create-home --shell /usr/sbin/nologin "$user" || fail "no user $user"
if setsid -w setpriv --reuid="$user" --regid="$(id -g "$user")" --init-groups \
  lp -U root -d tarvelo /etc/hostname </dev/null >/dev/null 2>&1; then
  fail "the installed queue lets $user print as root"
fi

# A watcher of the installation, with private folders (the levels made as the package makes
# them); removing the package must end it.
mkdir -p "$work/common" "$work/config" "$work/home" "$work/run"
chmod 700 "$work/run"
"$install/tarvelo-setup" levels "$work/common" standard || fail "tarvelo-setup made no levels"
env -i PATH=/usr/bin:/bin QT_QPA_PLATFORM=offscreen TARVELO_COMMON_APPDATA="$work/common" \
  XDG_CONFIG_HOME="$work/config" HOME="$work/home" XDG_RUNTIME_DIR="$work/run" \
  "$install/tarvelohelper" >/dev/null 2>&1 &
watcher_pid=$!
for _ in $(seq 50); do [ -d "$work/common/tarvelo/standard/root" ] && break; sleep 0.1; done
sleep 0.5
alive "$watcher_pid" || fail "the installed watcher did not start"
apt-get remove -y -q -o DPkg::Lock::Timeout=300 tarvelo >"$work/remove.log" 2>&1 ||
  fail "removing the package: $(cat "$work/remove.log")"
for _ in $(seq 50); do alive "$watcher_pid" || break; sleep 0.1; done
alive "$watcher_pid" && fail "removing the package did not end the running watcher"
watcher_pid=""
lpstat -v tarvelo >/dev/null 2>&1 && fail "removing the package left the queue"
[ -e /usr/lib/cups/backend/tarvelo ] && fail "removing the package left the backend"
for _ in $(seq 50); do [ -z "$(app_pids)" ] && break; sleep 0.1; done
[ -z "$(app_pids)" ] || fail "removing the package did not end the printer application"
[ -e /run/tarvelo-printer ] && fail "removing the package left the application's socket folder"

say "PASSED (package installed, driverless queue without a drivers warning, document printed and claimed, a classic queue moved over by the upgrade, queue guarded, removal clean)"

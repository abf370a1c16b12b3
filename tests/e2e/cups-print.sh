#!/usr/bin/env bash
# End to end through a real CUPS queue under a private cupsd (own configuration, spool, socket and
# port; started and ended here): documents printed with lp, as root and as an unprivileged user,
# arrive complete in that user's spool folder (the user's, 0600) and the real watcher's converter
# claims them; a user folder that is a link or another's is refused with the queue left enabled;
# one user printing as another is refused. Each claimed job is also taken (TARVELO_E2E_PDF=0:
# claims only) through the converter's save dialog and must come out as a PDF with the
# document's text.
# Run as root. Exit 0 on success.
set -uo pipefail
cd "$(dirname "$0")/../.."
source tests/e2e/private-cupsd.bash

user=tarvelo-test
text="Gedruckt durch die Warteschlange"
work=$(mktemp -d /tmp/tarvelo-e2e-cups.XXXXXX)
chmod 755 "$work"
install="$work/install"
common="$work/common"
ns="e2e-cups-$$"
xvfb_pid=""
watcher_pids=()
display=""

say() { echo "cups-print: $*"; }

fail() {
  say "FAILED: $1"
  if [ -f "$work/cups/log/error_log" ]; then
    echo "  last lines of the private cupsd's log:"
    grep -v '^D ' "$work/cups/log/error_log" | tail -n 12 | sed 's/^/  | /'
  fi
  exit 1
}

alive() { [ -n "$1" ] && kill -0 "$1" 2>/dev/null; }

cleanup() {
  local p
  if [ -d "$install/res" ]; then
    : >"$install/res/e2e-stop"
    for _ in $(seq 50); do
      p=0
      for pid in "${watcher_pids[@]}"; do alive "$pid" && p=1; done
      [ $p -eq 0 ] && break
      sleep 0.1
    done
  fi
  for pid in "${watcher_pids[@]}"; do alive "$pid" && kill "$pid"; done
  cupsd_stop
  alive "$xvfb_pid" && kill "$xvfb_pid"
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

[ "$(id -u)" -eq 0 ] || fail "must run as root (it starts cupsd and prints as another user)"

say "building the programs and the backend (linux-release)"
if ! { cmake --preset linux-release && cmake --build --preset linux-release -j2; } \
  >"$work/build.log" 2>&1; then
  tail -n 20 "$work/build.log"
  fail "build failed"
fi
id "$user" >/dev/null 2>&1 ||
  useradd --system --no-create-home --shell /usr/sbin/nologin "$user" ||
  fail "cannot create user $user"

# An installation of our own, with a namespace no other test or running watcher uses.
mkdir -p "$install"
cp -a build/linux-release/bin/. "$install/"
printf '[settings]\r\nnamespace=%s\r\n' "$ns" >"$install/res/global.ini"
# The shared levels as the package's postinst makes them; the users' folders are their own.
mkdir -p "$common"
chmod 755 "$common"
install -d -m 1777 "$common/tarvelo" "$common/tarvelo/$ns"
spool_of() { echo "$common/tarvelo/$ns/$1"; }

# A display every user may use (the test runs under xvfb-run, whose display is root's alone).
for n in $(seq 90 150); do
  [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || { display=":$n"; break; }
done
[ -n "$display" ] || fail "no free display number"
Xvfb "$display" -ac -nolisten tcp -noreset -screen 0 1920x1080x24 >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.05; done

t0=$SECONDS
cupsd_start "$work/cups" build/linux-release/cups-backend/tarvelo "$common" ||
  fail "private cupsd did not start"
lpadmin -h "$CUPSD_SOCKET" -p tarvelo -E -v "tarvelo:/$ns" -m drv:///sample.drv/generic.ppd \
  -o PageSize=A4 -o printer-is-shared=false -o printer-error-policy=abort-job \
  -o printer-op-policy=authenticated 2>"$work/lpadmin.err" ||
  fail "lpadmin: $(cat "$work/lpadmin.err")"

# The document: a PDF with a known line of text, readable by every user.
printf '%%!PS\n/Helvetica findfont 20 scalefont setfont 72 720 moveto (%s) show showpage\n' \
  "$text" >"$work/doc.ps"
gs -q -sDEVICE=pdfwrite -o "$work/doc.pdf" "$work/doc.ps" || fail "cannot make the sample PDF"
chmod 644 "$work/doc.pdf"

# as USER CMD...: runs CMD as that user (root: as it is), without a terminal, so that a password
# prompt could not be answered.
as() {
  local who=$1
  shift
  if [ "$who" = root ]; then
    setsid -w "$@" </dev/null
  else
    setsid -w setpriv --reuid="$who" --regid="$(id -g "$who")" --init-groups "$@" </dev/null
  fi
}

# True when process $1 holds an inotify watch on folder $2 (fdinfo names the inode in hex).
watches() {
  local ino
  ino=$(printf '%x' "$(stat -c %i "$2" 2>/dev/null)") || return 1
  cat /proc/"$1"/fdinfo/* 2>/dev/null | grep -q "^inotify wd:[0-9]* ino:$ino "
}

# Starts the real watcher as USER with private settings, home and runtime folders; savepath points
# to an output folder of the user's own.
start_watcher() {
  local who=$1 home="$work/home-$1" pid
  mkdir -p "$home/config/tarvelo/$ns" "$home/run" "$home/out"
  printf '[settings]\nsavepath=%s/\n' "$home/out" >"$home/config/tarvelo/$ns/tarvelo.ini"
  chown -R "$who:$(id -g "$who")" "$home"
  chmod 700 "$home/run"
  local become=()
  [ "$who" = root ] || become=(setpriv --reuid="$who" --regid="$(id -g "$who")" --init-groups)
  # No setsid here: the started pid must be the watcher's own.
  "${become[@]}" env -i PATH=/usr/bin:/bin LANG=C.UTF-8 DISPLAY="$display" HOME="$home" \
    XDG_CONFIG_HOME="$home/config" XDG_RUNTIME_DIR="$home/run" \
    TARVELO_COMMON_APPDATA="$common" "$install/tarvelohelper" >"$work/watcher-$who.log" 2>&1 &
  pid=$!
  watcher_pids+=("$pid")
  for _ in $(seq 100); do
    watches "$pid" "$(spool_of "$who")" && return 0
    alive "$pid" || fail "the watcher of $who ended: $(cat "$work/watcher-$who.log")"
    sleep 0.1
  done
  fail "the watcher of $who does not watch $(spool_of "$who")"
}

# print USER TITLE [lp options]: prints the document, echoes the job id.
print() {
  local who=$1 title=$2 out
  shift 2
  out=$(as "$who" lp -h "$CUPSD_SOCKET" -d tarvelo -t "$title" "$@" "$work/doc.pdf" 2>&1) ||
    { echo "$out" >&2; return 1; }
  sed -n 's/^request id is tarvelo-\([0-9]*\) .*/\1/p' <<<"$out"
}

wait_job_done() {
  for _ in $(seq 200); do
    LC_ALL=C lpstat -h "$CUPSD_SOCKET" -W not-completed -o tarvelo 2>/dev/null |
      grep -q "^tarvelo-$1 " || return 0
    sleep 0.05
  done
  fail "job $1 still not completed after 10 s"
}

queue_enabled() {
  LC_ALL=C lpstat -h "$CUPSD_SOCKET" -p tarvelo | grep -q "enabled" &&
    LC_ALL=C lpstat -h "$CUPSD_SOCKET" -a tarvelo | grep -q "accepting"
}

# The job of USER titled TITLE must be claimed: "<15 characters>TITLE.tmp" in the user's folder,
# no ".ps" left, the user's, 0600, and the complete PostScript the queue made.
wait_claimed() {
  local who=$1 title=$2 dir f start=$3
  dir=$(spool_of "$who")
  for _ in $(seq 300); do
    f=$(find "$dir" -maxdepth 1 -name "???????????????$title.tmp" | head -n 1)
    [ -n "$f" ] && break
    sleep 0.05
  done
  [ -n "$f" ] || fail "no converter claimed the job '$title' of $who within 15 s ($(ls -A "$dir"))"
  say "  '$title' of $who claimed $(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { printf "%.2f", b - a }') s after lp"
  [ -z "$(find "$dir" -maxdepth 1 -name "*$title.ps")" ] || fail "a .ps of '$title' is left"
  [ "$(stat -c '%U %a' "$f")" = "$who 600" ] || fail "$f is $(stat -c '%U %a' "$f")"
  head -c 4 "$f" | grep -q '%!PS' || fail "$f is no PostScript"
  tail -c 16 "$f" | grep -q '%%EOF' || fail "$f is incomplete (no %%EOF at its end)"
  claimed="$f"
}

# ---- The PDF part (on unless TARVELO_E2E_PDF=0). ----------------------------------------------
# Accepts the save dialog of the converter that claimed USER's job TITLE (the proposed path lies in
# the user's savepath folder) and checks the PDF it makes: the user's, with the document's text.
pdf_confirm() {
  # The converter proposes the title with its last extension replaced by ".pdf".
  local who=$1 title=$2 id pdf="$work/home-$1/out/${2%.*}.pdf"
  for _ in $(seq 200); do
    id=$(DISPLAY="$display" xdotool search --name '^Wohin m' 2>/dev/null | head -n 1)
    [ -n "$id" ] && break
    sleep 0.1
  done
  [ -n "$id" ] || fail "no save dialog for '$title' of $who within 20 s"
  DISPLAY="$display" xdotool windowfocus --sync "$id" key Return
  for _ in $(seq 300); do
    [ -s "$pdf" ] && [ -z "$(find "$(spool_of "$who")" -name "*$title.tmp")" ] && break
    sleep 0.1
  done
  [ -s "$pdf" ] || fail "no PDF $pdf within 30 s of confirming the dialog"
  [ "$(stat -c %U "$pdf")" = "$who" ] || fail "$pdf belongs to $(stat -c %U "$pdf")"
  pdftotext "$pdf" - | grep -qF "$text" || fail "$pdf does not show '$text'"
  say "  PDF of '$title' of $who: $pdf"
}
# ----------------------------------------------------------------------------------------------

after_claim() {
  if [ "${TARVELO_E2E_PDF:-1}" = 1 ]; then pdf_confirm "$1" "$2"; fi
}

say "private cupsd and queue ready after $((SECONDS - t0)) s"

# Root prints.
start_watcher root
start=$(date +%s.%N)
job=$(print root "Brief an root.docx") || fail "root could not print"
wait_claimed root "Brief an root.docx" "$start"
after_claim root "Brief an root.docx"

# A user folder that is a link, then one that belongs to someone else: the job is refused by the
# backend, nothing lands there, and the queue stays enabled.
udir=$(spool_of "$user")
mkdir "$work/elsewhere"
chown "$user" "$work/elsewhere"
ln -s "$work/elsewhere" "$udir"
job=$(print "$user" "Umgeleitet") || fail "$user could not print"
wait_job_done "$job"
[ -z "$(ls -A "$work/elsewhere")" ] || fail "a job went through a linked user folder"
grep -q "\[Job $job\] tarvelo: .*must be a real folder" "$work/cups/log/error_log" ||
  fail "job $job was not refused by the backend for the linked folder"
queue_enabled || fail "the queue is not enabled after a refused job"
rm "$udir"
mkdir -m 777 "$udir"
job=$(print "$user" "Fremd") || fail "$user could not print"
wait_job_done "$job"
[ -z "$(ls -A "$udir")" ] || fail "a job went into a folder of someone else"
grep -q "\[Job $job\] tarvelo: .*not a folder owned by $user" "$work/cups/log/error_log" ||
  fail "job $job was not refused by the backend for the folder of another"
queue_enabled || fail "the queue is not enabled after a refused job"
rmdir "$udir"
say "  linked and foreign user folders refused, queue still enabled"

# The user prints as themselves (no password asked), then tries to print as root.
start_watcher "$user"
start=$(date +%s.%N)
job=$(print "$user" "Rechnung 2024.pdf") || fail "$user could not print as themselves"
wait_claimed "$user" "Rechnung 2024.pdf" "$start"
after_claim "$user" "Rechnung 2024.pdf"
before=$(ls -A "$(spool_of root)" | wc -l)
if print "$user" "Untergeschoben" -U root >/dev/null 2>"$work/forged.err"; then
  fail "$user could print as root"
fi
sleep 0.5
[ "$(ls -A "$(spool_of root)" | wc -l)" -eq "$before" ] || fail "a forged job reached root's folder"
say "  printing as another user refused: $(tr '\n' ' ' <"$work/forged.err")"

if [ "${TARVELO_E2E_PDF:-1}" = 1 ]; then
  say "PASSED (jobs printed, claimed and converted to PDF; refusals hold) in $((SECONDS - t0)) s"
else
  say "PASSED (jobs printed and claimed; refusals hold; PDF part off) in $((SECONDS - t0)) s"
fi

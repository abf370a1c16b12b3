#!/usr/bin/env bash
# End to end through CUPS's driverless queue: a private cupsd whose queue tarvelo is an IPP
# Everywhere queue (-m everywhere) on the printer application's Unix socket, the application run
# here as the package runs it (root, the test build's backend as its writer). Documents printed
# with lp by an unprivileged user (PDF with two copies, PostScript, text, image) arrive complete in
# that user's spool folder as the classic queue writes them (CUPS's own filters undone: the job's
# document fetched from CUPS), with the job's title and the user's name (a PDF's links kept, text
# searchable, PostScript as PostScript, the photo at its full resolution); a job the writer refuses is cancelled, not completed; the queue is made
# without the drivers warning; another user cannot open the socket, and lp -U as another user is
# refused. Run as root. Exit 0 on success.
set -uo pipefail
cd "$(dirname "$0")/../.." || exit 1
source scripts/lib.sh
source tests/e2e/private-cupsd.bash
source tests/e2e/printer-app.bash

user=tarvelo-test
work=$(mktemp -d /tmp/tarvelo-e2e-driverless.XXXXXX)
chmod 755 "$work"
common="$work/common"
ns="e2e-driverless-$$"

say() { echo "cups-driverless: $*"; }

fail() {
  say "FAILED: $1"
  for log in "$work/app.log" "$work/cups/log/error_log"; do
    [ -f "$log" ] && grep -v '^D ' "$log" | tail -n 12 | sed 's/^/  | /'
  done
  exit 1
}

cleanup() {
  cupsd_stop
  app_stop
  [ -n "${KEEP:-}" ] || rm -rf "$work"
}
trap cleanup EXIT

[ "$(id -u)" -eq 0 ] || fail "must run as root (it starts cupsd and prints as another user)"
id "$user" >/dev/null 2>&1 ||
  useradd --system --no-create-home --shell /usr/sbin/nologin "$user" ||
  fail "cannot create user $user"
t0=$SECONDS
mkdir -p "$common" && chmod 755 "$common"
app_start "$work" "$common" "$ns" || fail "the printer application did not start"
build/linux/bin/tarvelo-setup levels "$common" "$ns" || fail "tarvelo-setup made no levels"
spool="$common/tarvelo/$ns/$user"
[ "$(stat -c '%U:%G %a' "$work/run")" = "root:lp 750" ] ||
  fail "the socket's folder is $(stat -c '%U:%G %a' "$work/run")"
# Nothing but the socket: no TCP listener of the application's.
ss -ltnp 2>/dev/null | grep -q "pid=$APP_PID," && fail "the printer application listens on TCP"

cupsd_start "$work/cups" build/linux/cups-backend/tarvelo "$common" ||
  fail "private cupsd did not start"
# CUPS's own IPP backend reaches the application, with the mode it has in the system's folder.
install -o root -g root -m "$(stat -c %a /usr/lib/cups/backend/ipp)" /usr/lib/cups/backend/ipp \
  "$work/cups/serverbin/backend/ipp"
uri=$APP_URI
lpadmin -h "$CUPSD_SOCKET" -p tarvelo -E -v "$uri" -m everywhere -o PageSize=A4 \
  -o printer-is-shared=false -o printer-error-policy=abort-job \
  -o printer-op-policy=authenticated >"$work/lpadmin.out" 2>&1 ||
  fail "lpadmin: $(cat "$work/lpadmin.out")"
[ -s "$work/lpadmin.out" ] && fail "lpadmin said: $(cat "$work/lpadmin.out")"
say "driverless queue made in $((SECONDS - t0)) s, no warning"

as_user() { setsid -w setpriv --reuid="$user" --regid="$(id -g "$user")" --init-groups "$@" </dev/null; }

# The documents, readable by the user.
printf '%%!PS\n/Helvetica findfont 24 scalefont setfont 72 700 moveto (PostScript Seite) show showpage\n' >"$work/doc.ps"
gs -q -dSAFER -sDEVICE=pdfwrite -o "$work/doc.pdf" -c \
  "/Helvetica findfont 24 scalefont setfont 72 700 moveto (PDF Seite) show showpage" ||
  fail "cannot make the sample PDF"
gs -q -dSAFER -sDEVICE=pdfwrite -o "$work/doc3.pdf" -c "/Helvetica findfont 24 scalefont setfont" \
  -c "1 1 3 { 72 700 moveto (Seite ) show 3 string cvs show showpage } for" ||
  fail "cannot make the sample PDF of three pages"
printf 'Eine Zeile Text\n' >"$work/doc.txt"
convert -size 300x200 xc:white -fill black -draw "rectangle 20,20 120,120" "$work/doc.png" ||
  fail "cannot make the sample image"
chmod 644 "$work"/doc.*

full_name=$(getent passwd "$user" | cut -d: -f5 | cut -d, -f1)
[ -n "${full_name// /}" ] || full_name=$user
pdf_field() { pdfinfo -enc UTF-8 "$1" | sed -n "s/^$2: *//p"; }

# FILE TITLE PAGES WORD [lp options]: printed by the user, the job arrives in the user's folder as
# a complete PDF of PAGES pages showing WORD, titled TITLE, by the user.
check_print() {
  local file=$1 title=$2 pages=$3 word=$4 out f start
  shift 4
  start=$(now)
  out=$(as_user lp -h "$CUPSD_SOCKET" -d tarvelo -t "$title" "$@" "$work/$file" 2>&1) ||
    fail "lp $file: $out"
  for _ in $(seq 400); do
    f=$(find "$spool" -maxdepth 1 -name "???????????????$title.ps" 2>/dev/null | head -n 1)
    [ -n "$f" ] && break
    sleep 0.05
  done
  [ -n "$f" ] || fail "'$title' did not arrive in $spool within 20 s"
  say "  $file as '$title' arrived $(secs "$start" "$(now)") s after lp"
  [ "$(stat -c '%U %a' "$f")" = "$user 600" ] || fail "$f is $(stat -c '%U %a' "$f")"
  if [ "$file" = doc.ps ]; then
    # PostScript stays PostScript; its title and author show in what Ghostscript makes of it.
    head -c 4 "$f" | grep -q '%!PS' || fail "$f is no PostScript"
    gs -q -dSAFER -sDEVICE=pdfwrite -o "$work/check.pdf" "$f" || fail "gs cannot read $f"
    mv "$work/check.pdf" "$f"
  fi
  head -c 5 "$f" | grep -q '%PDF-' || fail "$f is no PDF"
  [ "$(pdf_field "$f" Title)" = "$title" ] || fail "$f has the Title '$(pdf_field "$f" Title)'"
  [ "$(pdf_field "$f" Author)" = "$full_name" ] ||
    fail "$f has the Author '$(pdf_field "$f" Author)'"
  [ "$(pdf_field "$f" Pages)" = "$pages" ] || fail "$f has $(pdf_field "$f" Pages) pages, not $pages"
  [ "$word" = - ] || pdftotext "$f" - | grep -q "$word" || fail "$f does not show '$word'"
  # CUPS hands a photo through; it is the classic queue's page, the photo at its full resolution.
  [ "$file" != doc.png ] || [ "$(pdfimages -list "$f" | awk 'NR == 3 { print $4 "x" $5 }')" = 300x200 ] ||
    fail "$f does not hold the photo at 300x200: $(pdfimages -list "$f" | tail -n +3)"
  [ "$file" != antrag.pdf ] || [ "$(links_of "$f")" = "$links" ] ||
    fail "$f has the links '$(links_of "$f")'"
  rm -f "$f"
}
links_of() { pdfinfo -url "$1" | grep -o 'https://[^ ]*' | tr '\n' ' '; }
links="https://example.org/antrag https://example.org/hilfe "
gs -q -dSAFER -sDEVICE=pdfwrite -o "$work/antrag.pdf" tests/printer/links-and-form.ps ||
  fail "cannot make the PDF with links"
chmod 644 "$work/antrag.pdf"
# What the user printed, as the classic queue writes it, not what CUPS's own filters made of it.
check_print doc.pdf "PDF zweimal" 2 "PDF Seite" -n 2
check_print antrag.pdf "Antrag" 1 -
check_print doc.ps "PostScript Größe" 1 "PostScript Seite"
check_print doc.txt "Text (Ansicht)" 1 "Eine Zeile Text"
check_print doc.png "Bild" 1 -
check_print doc3.pdf "Seiten zwei bis drei" 2 "Seite 3" -o page-ranges=2-3
say "  PDF (its links kept, page options applied), PostScript, text (searchable) and image arrived with Title and Author"

# A job the writer refuses (a link planted at the namespace's level) is cancelled by CUPS, never
# completed, and the queue stays enabled; the next job goes through.
mv "$common/tarvelo/$ns" "$common/tarvelo/$ns.real"
ln -s /tmp "$common/tarvelo/$ns"
start=$(now)
out=$(as_user lp -h "$CUPSD_SOCKET" -d tarvelo -t Verweigert "$work/doc.pdf" 2>&1) || fail "lp: $out"
job=$(sed -n 's/^request id is tarvelo-\([0-9]*\).*/\1/p' <<<"$out")
for _ in $(seq 200); do
  LC_ALL=C lpstat -h "$CUPSD_SOCKET" -W not-completed -o tarvelo 2>/dev/null | grep -q . || break
  sleep 0.05
done
ended=$(secs "$start" "$(now)")
rm "$common/tarvelo/$ns"
mv "$common/tarvelo/$ns.real" "$common/tarvelo/$ns"
log=$work/cups/log/error_log
grep -q "\[Job $job\] Job canceled at printer" "$log" ||
  fail "the refused job $job was not cancelled: $(grep "\[Job $job\]" "$log" | tail -n 3)"
grep -q "\[Job $job\] Job completed" "$log" && fail "the refused job $job was completed"
LC_ALL=C lpstat -h "$CUPSD_SOCKET" -p tarvelo | grep -q enabled || fail "the queue is not enabled"
check_print doc.pdf "Danach" 1 "PDF Seite"
say "  a refused job was cancelled after $ended s, the queue kept on"

# Only root and lp may open the socket: the user cannot even reach its path, and the user's own
# IPP request does not get through.
as_user test -e "$APP_SOCKET" && fail "$user can reach $APP_SOCKET"
if as_user ipptool -T 3 "$uri" /usr/share/cups/ipptool/get-printer-attributes.test \
  >"$work/direct.out" 2>&1; then
  fail "$user reached the printer application's socket directly"
fi
grep -qi "permission denied\|unable to connect" "$work/direct.out" ||
  fail "the direct request failed otherwise: $(head -n 3 "$work/direct.out")"
say "  $user cannot reach the socket"

# Printing as another user is refused by the queue's policy.
before=$(ls -A "$common/tarvelo/$ns" | wc -l)
if as_user lp -h "$CUPSD_SOCKET" -d tarvelo -U root "$work/doc.pdf" >"$work/forged.out" 2>&1; then
  sleep 1
  fail "lp -U root was accepted: $(cat "$work/forged.out")"
fi
[ "$(ls -A "$common/tarvelo/$ns" | wc -l)" = "$before" ] || fail "a folder appeared for lp -U"
say "  lp -U root refused: $(head -n 1 "$work/forged.out")"
say "passed in $((SECONDS - t0)) s"

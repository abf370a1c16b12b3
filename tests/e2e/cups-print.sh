#!/usr/bin/env bash
# End to end through a real CUPS queue under a private cupsd (own configuration, spool, socket and
# port; started and ended here): documents printed with lp, as root and as an unprivileged user,
# arrive complete in that user's spool folder (the user's, 0600) and the real watcher's converter
# claims them; a user folder squatted by a link or by another's folder is moved aside and the job
# lands in a fresh one; a writing process the user stops is ended, its job kept for a retry, and
# the next job goes through; one user printing as another is refused. A PDF reaches the spool
# folder as PDF (after CUPS's pdftopdf: page ranges, n-up), PostScript as PostScript. Each claimed
# job is also taken (TARVELO_E2E_PDF=0: claims only) through the converter's save dialog and must
# come out as a PDF with the document's text; a form with Cyrillic TrueType fonts, a text file, an
# image and a PostScript job come out with the job's title and the user's name, every font
# embedded, and the form with its own words; a PDF's links and form, piped text in three scripts,
# a progressive JPEG photo and landscape pages come out as their documents have them.
# Run as root. Exit 0 on success.
set -uo pipefail
cd "$(dirname "$0")/../.." || exit 1
source scripts/lib.sh
source tests/e2e/private-cupsd.bash
source scripts/lib.sh
# Always a private display, one every user may use: the watchers of root and of the test user
# show their dialogs there. It ends with this script.
if [ -z "${TARVELO_PRIVATE_DISPLAY:-}" ]; then
  with_private_display bash "$0" "$@" || exit
  exit 0
fi
display=$DISPLAY

user=tarvelo-test
text="Gedruckt durch die Warteschlange"
work=$(mktemp -d /tmp/tarvelo-e2e-cups.XXXXXX)
chmod 755 "$work"
install="$work/install"
common="$work/common"
ns="e2e-cups-$$"
watcher_pids=()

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
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

[ "$(id -u)" -eq 0 ] || fail "must run as root (it starts cupsd and prints as another user)"

# The programs as the package has them; the backend of the test build, which alone takes its spool
# root and its stall bound from the environment.
say "building the programs (linux-release) and the backend (linux)"
if ! { cmake --preset linux-release && cmake --build --preset linux-release -j2 &&
  cmake --preset linux && cmake --build --preset linux -j2 --target tarvelo_backend; } \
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
# The levels as the package's postinst makes them (root's, 0755); the backend makes the users'
# folders.
mkdir -p "$common"
chmod 755 "$common"
[ "$("$install/tarvelo-setup" namespace "$install")" = "$ns" ] ||
  fail "tarvelo-setup does not read the namespace $ns"
"$install/tarvelo-setup" levels "$common" "$ns" || fail "tarvelo-setup made no levels"
spool_of() { echo "$common/tarvelo/$ns/$1"; }

t0=$SECONDS
stall=2
backend="$work/cups/serverbin/backend/tarvelo"
CUPSD_FILTER=build/linux-release/cups-filter/tarvelo-filter \
  cupsd_start "$work/cups" build/linux/cups-backend/tarvelo "$common" \
  TARVELO_BACKEND_STALL_SECONDS=$stall ||
  fail "private cupsd did not start"
lpadmin -h "$CUPSD_SOCKET" -p tarvelo -E -v "tarvelo:/$ns" -P "$PWD/packaging/tarvelo.ppd" \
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

# print_file USER TITLE FILE [lp options]: prints FILE, echoes the job id.
print_file() {
  local who=$1 title=$2 file=$3 out
  shift 3
  out=$(as "$who" lp -h "$CUPSD_SOCKET" -d tarvelo -t "$title" "$@" "$file" 2>&1) ||
    { echo "$out" >&2; return 1; }
  sed -n 's/^request id is tarvelo-\([0-9]*\) .*/\1/p' <<<"$out"
}

# print USER TITLE [lp options]: prints the document, echoes the job id.
print() {
  local who=$1 title=$2
  shift 2
  print_file "$who" "$title" "$work/doc.pdf" "$@"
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
# no ".ps" left, the user's, 0600, and complete as KIND (pdf, the default, or ps): a PDF as
# pdftopdf made it, or the queue's PostScript followed by the document's properties.
wait_claimed() {
  local who=$1 title=$2 dir f start=$3 kind=${4:-pdf}
  dir=$(spool_of "$who")
  for _ in $(seq 300); do
    f=$(find "$dir" -maxdepth 1 -name "$(claimed_job_glob "$title")" | head -n 1)
    [ -n "$f" ] && break
    sleep 0.05
  done
  [ -n "$f" ] || fail "no converter claimed the job '$title' of $who within 15 s ($(ls -A "$dir"))"
  say "  '$title' of $who claimed $(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { printf "%.2f", b - a }') s after lp"
  [ -z "$(find "$dir" -maxdepth 1 -name "*$title.ps")" ] || fail "a .ps of '$title' is left"
  [ "$(stat -c '%U %a' "$f")" = "$who 600" ] || fail "$f is $(stat -c '%U %a' "$f")"
  if [ "$kind" = ps ]; then
    head -c 4 "$f" | grep -q '%!PS' || fail "$f is no PostScript"
    grep -aq '^%%EOF' "$f" || fail "$f is incomplete (no %%EOF)"
    tail -n 1 "$f" | grep -q '/DOCINFO pdfmark' || fail "$f ends without the document's properties"
  else
    head -c 5 "$f" | grep -q '%PDF-' || fail "$f is no PDF"
    tail -c 16 "$f" | grep -q '%%EOF' || fail "$f is incomplete (no %%EOF at its end)"
  fi
  claimed="$f"
}

# ---- The PDF part (on unless TARVELO_E2E_PDF=0). ----------------------------------------------
# Accepts the save dialog of the converter that claimed USER's job TITLE (the proposed path lies in
# the user's savepath folder) and waits for the PDF it makes, the user's: its path in $made.
dialog_confirm() {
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
  made=$pdf
}

# The PDF of USER's job TITLE shows the document's text.
pdf_confirm() {
  dialog_confirm "$1" "$2"
  pdftotext "$made" - | grep -qF "$text" || fail "$made does not show '$text'"
  say "  PDF of '$2' of $1: $made"
}

# pdfinfo's FIELD of the PDF.
pdf_field() { pdfinfo -enc UTF-8 "$1" | sed -n "s/^$2: *//p"; }

# The PDF carries the job's title and the user's name, and every font it uses is embedded.
check_properties() {
  local pdf=$1 title=$2 author=$3 got
  got=$(pdf_field "$pdf" Title)
  [ "$got" = "$title" ] || fail "$pdf has the Title '$got', not '$title'"
  got=$(pdf_field "$pdf" Author)
  [ "$got" = "$author" ] || fail "$pdf has the Author '$got', not '$author'"
  # pdffonts: two heading lines, then one line per font with its "emb" column (yes/no).
  if pdffonts "$pdf" | awk 'NR > 2 && $(NF - 4) != "yes" { bad = 1 } END { exit !bad }'; then
    fail "$pdf has fonts that are not embedded: $(pdffonts "$pdf" | tail -n +3 | tr '\n' ';')"
  fi
}

# The words of a PDF, one a line.
words() { pdftotext "$1" - | tr -s '[:space:]' '\n' | sed '/^$/d'; }
# ----------------------------------------------------------------------------------------------

# Without the PDF part the dialog is cancelled: its converter holds the converters' turn until
# then, and the user's next job would wait for it.
dialog_cancel() {
  local id
  for _ in $(seq 200); do
    id=$(DISPLAY="$display" xdotool search --name '^Wohin m' 2>/dev/null | head -n 1)
    [ -n "$id" ] && break
    sleep 0.1
  done
  [ -n "$id" ] || fail "no save dialog for '$2' of $1 within 20 s"
  DISPLAY="$display" xdotool windowfocus --sync "$id" key Escape
}

after_claim() {
  if [ "${TARVELO_E2E_PDF:-1}" = 1 ]; then pdf_confirm "$1" "$2"; else dialog_cancel "$1" "$2"; fi
}

say "private cupsd and queue ready after $((SECONDS - t0)) s"

# Root prints.
start_watcher root
start=$(date +%s.%N)
# A file name as the title: the job goes by the name without its extension.
job=$(print root "Brief an root.docx") || fail "root could not print"
wait_claimed root "Brief an root" "$start"
after_claim root "Brief an root"

# A user folder squatted by a link, then by a folder of someone else: the backend moves it aside,
# the job lands in a fresh folder of the user's, nothing lands in the squatter's, and the queue
# stays enabled.
udir=$(spool_of "$user")
mkdir "$work/elsewhere"
chown "$user" "$work/elsewhere"
ln -s "$work/elsewhere" "$udir"
job=$(print "$user" "Umgeleitet") || fail "$user could not print"
wait_job_done "$job"
[ -z "$(ls -A "$work/elsewhere")" ] || fail "a job went through a linked user folder"
grep -q "\[Job $job\] tarvelo: .*moved aside" "$work/cups/log/error_log" ||
  fail "job $job did not move the linked folder aside"
[ "$(stat -c '%U %a %F' "$udir")" = "$user 700 directory" ] ||
  fail "the fresh folder is $(stat -c '%U %a %F' "$udir")"
[ -n "$(find "$udir" -name "*Umgeleitet.ps")" ] || fail "job $job did not land in the fresh folder"
queue_enabled || fail "the queue is not enabled after a squatted folder"
rm -rf "$udir"
mkdir -m 777 "$udir"
job=$(print "$user" "Fremd") || fail "$user could not print"
wait_job_done "$job"
grep -q "\[Job $job\] tarvelo: .*moved aside" "$work/cups/log/error_log" ||
  fail "job $job did not move the folder of another aside"
[ "$(stat -c '%U %a' "$udir")" = "$user 700" ] || fail "the fresh folder is $(stat -c '%U %a' "$udir")"
[ -n "$(find "$udir" -name "*Fremd.ps")" ] || fail "job $job did not land in the fresh folder"
queue_enabled || fail "the queue is not enabled after a squatted folder"
rm -f "$udir"/*
say "  squatted user folders moved aside, the jobs landed in fresh ones, queue still enabled"
# The user prints as themselves (no password asked), then tries to print as root.
start_watcher "$user"
start=$(date +%s.%N)
job=$(print "$user" "Rechnung 2024.pdf") || fail "$user could not print as themselves"
wait_claimed "$user" "Rechnung 2024" "$start"
after_claim "$user" "Rechnung 2024"
# The user stops the process that writes their job (it is theirs): the backend ends it after the
# bound, keeps the job for a retry, and the next job goes through.
pages=""
# Long enough for the writer to be caught at work (its document information step on 2000 pages).
for i in $(seq 2000); do pages+="/Helvetica findfont 20 scalefont setfont 72 720 moveto ($text $i) show showpage "; done
printf '%%!PS\n%s\n' "$pages" >"$work/long.ps"
gs -q -sDEVICE=pdfwrite -o "$work/long.pdf" "$work/long.ps" || fail "cannot make the long PDF"
chmod 644 "$work/long.pdf"
out=$(as "$user" lp -h "$CUPSD_SOCKET" -d tarvelo -t "Angehalten" "$work/long.pdf" 2>&1) ||
  fail "$user could not print: $out"
job=$(sed -n 's/^request id is tarvelo-\([0-9]*\) .*/\1/p' <<<"$out")
writer=""
for _ in $(seq 1000); do
  for p in $(ps -o pid= -u "$user"); do
    [ "$(readlink "/proc/$p/exe" 2>/dev/null)" = "$backend" ] && writer=$p
  done
  [ -n "$writer" ] && break
  sleep 0.01
done
[ -n "$writer" ] || fail "no process wrote job $job as $user"
as "$user" kill -STOP "$writer" || fail "$user could not stop the process writing the job"
stopped_at=$SECONDS
for _ in $(seq 200); do
  grep -q "\[Job $job\] tarvelo: .*made no progress" "$work/cups/log/error_log" && break
  sleep 0.05
done
grep -q "\[Job $job\] tarvelo: .*made no progress" "$work/cups/log/error_log" ||
  fail "the stopped process of job $job was not ended"
ended_after=$((SECONDS - stopped_at))
# Said before the backend has reaped it: gone within moments.
for _ in $(seq 100); do alive "$writer" || break; sleep 0.05; done
alive "$writer" && fail "the stopped process $writer still exists"
LC_ALL=C lpstat -h "$CUPSD_SOCKET" -W not-completed -o tarvelo | grep -q "^tarvelo-$job " ||
  fail "job $job was not kept for a retry"
[ -z "$(find "$(spool_of "$user")" -name "*Angehalten*")" ] || fail "a part of job $job is left"
start=$(date +%s.%N)
job2=$(print "$user" "Danach") || fail "$user could not print after the stopped job"
wait_claimed "$user" "Danach" "$start"
after_claim "$user" "Danach"
say "  a stopped writer ended within $ended_after s (bound $stall s), job $job kept" \
  "for a retry, job $job2 went through"
# The kept job would come back in CUPS's retry interval; it is not this test's concern.
lprm -h "$CUPSD_SOCKET" -P tarvelo "$job" 2>/dev/null || true

# Documents as users print them, each with a title of its own in Unicode.
full_name=$(getent passwd "$user" | cut -d: -f5 | cut -d, -f1)
[ -n "$full_name" ] || full_name=$user
form="$work/form_russian.pdf"
cp /usr/share/cups/data/form_russian.pdf "$form" || fail "no Cyrillic form in CUPS's data files"
printf 'Заявление на отпуск\nPrüfung der Größe: äöü ß\n' >"$work/brief.txt"
convert -size 300x200 xc:skyblue -fill black -draw 'rectangle 20,20 120,120' "$work/bild.png" ||
  fail "cannot make the sample image"
chmod 644 "$form" "$work/brief.txt" "$work/bild.png" "$work/doc.ps"
for doc in "form_russian.pdf|Форма – Prüfung 日本 (1)|pdf" "brief.txt|Brief äöü|pdf" \
  "bild.png|Bild (Ansicht)|pdf" "doc.ps|PostScript Größe|ps"; do
  IFS='|' read -r file title kind <<<"$doc"
  start=$(date +%s.%N)
  job=$(print_file "$user" "$title" "$work/$file") || fail "$user could not print $file"
  wait_claimed "$user" "$title" "$start" "$kind"
  if [ "${TARVELO_E2E_PDF:-1}" = 1 ]; then
    dialog_confirm "$user" "$title"
    check_properties "$made" "$title" "$full_name"
    if [ "$file" = form_russian.pdf ]; then
      diff <(words "$form") <(words "$made") >"$work/words.diff" ||
        fail "the form's words differ in $made: $(head -n 6 "$work/words.diff" | tr '\n' ' ')"
    fi
    say "  $file as '$title': Title and Author right, fonts embedded"
  else
    dialog_cancel "$user" "$title"
  fi
done
# Documents whose own shape must survive the queue: a PDF's links and form, text in three
# scripts piped without a title, a progressive JPEG photo, landscape pages of a PDF and of
# PostScript. Each is checked with poppler's tools in the spool folder and in the converter's PDF.
rotation_of() { pdf_field "$1" "Page rot"; }
links_of() { pdfinfo -url "$1" | grep -o 'https://[^ ]*' | tr '\n' ' '; }
gs -q -dSAFER -sDEVICE=pdfwrite -o "$work/antrag.pdf" tests/printer/links-and-form.ps ||
  fail "cannot make the PDF with links"
gs -q -dSAFER -sDEVICE=pdfwrite -o "$work/quer.pdf" -c "<< /PageSize [842 595] >> setpagedevice
  /Helvetica findfont 30 scalefont setfont 100 300 moveto (Quer liegende Seite) show showpage" ||
  fail "cannot make a landscape PDF"
printf '%%!PS-Adobe-3.0\n%%%%Title: Quartalsbericht\n%%%%Orientation: Landscape\n%%%%EndComments\n/Helvetica findfont 30 scalefont setfont 90 rotate 100 -300 moveto (Quer gedruckt) show showpage\n' \
  >"$work/quer.ps"
printf 'Заявление на отпуск\n社内研修のお知らせ\nSpalte\tA\tB\n\fZweite Seite\n' >"$work/notiz.txt"
convert -size 1200x800 gradient:skyblue-navy -interlace JPEG -quality 90 "$work/foto.jpg" ||
  fail "cannot make the sample photo"
chmod 644 "$work/antrag.pdf" "$work/quer.pdf" "$work/quer.ps" "$work/notiz.txt" "$work/foto.jpg"
links="https://example.org/antrag https://example.org/hilfe "
# file|title given to lp ("-": piped, none)|the job's title|what the PDF must keep
for doc in "antrag.pdf|Antrag|Antrag|links" "notiz.txt|-|Dokument|text" "foto.jpg|Foto|Foto|photo" \
  "quer.pdf|Quer|Quer|landscape" "quer.ps|-|Quartalsbericht|landscape"; do
  IFS='|' read -r file given title keep <<<"$doc"
  start=$(date +%s.%N)
  if [ "$given" = - ]; then
    out=$(as "$user" sh -c 'lp -h "$1" -d tarvelo <"$2"' sh "$CUPSD_SOCKET" "$work/$file" 2>&1) ||
      fail "$user could not pipe $file: $out"
  else
    print_file "$user" "$given" "$work/$file" >/dev/null || fail "$user could not print $file"
  fi
  kind=pdf
  [ "$file" = quer.ps ] && kind='ps'
  wait_claimed "$user" "$title" "$start" "$kind"
  if [ "$keep" = links ]; then
    [ "$(links_of "$claimed")" = "$links" ] || fail "the spooled PDF has the links '$(links_of "$claimed")'"
    pdf_field "$claimed" Form | grep -q AcroForm || fail "the spooled PDF lost its form"
  fi
  if [ "${TARVELO_E2E_PDF:-1}" != 1 ]; then
    dialog_cancel "$user" "$title"
    continue
  fi
  dialog_confirm "$user" "$title"
  got=$(pdf_field "$made" Title)
  [ "$got" = "$title" ] || fail "$made has the Title '$got', not '$title'"
  [ "$(pdf_field "$made" "Page size")" = "595 x 842 pts (A4)" ] || fail "$made is not A4"
  case $keep in
  links)
    [ "$(links_of "$made")" = "$links" ] || fail "$made has the links '$(links_of "$made")'" ;;
  text)
    diff <(tr -s '[:space:]' '\n' <"$work/$file" | sed '/^$/d') <(words "$made") >"$work/words.diff" ||
      fail "the text's words differ in $made: $(head -n 6 "$work/words.diff" | tr '\n' ' ')"
    [ "$(pdf_field "$made" Pages)" = 2 ] || fail "$made has not the form feed's two pages"
    pdffonts "$made" | grep -q DejaVuSansMono || fail "$made is not set in a monospaced font" ;;
  photo)
    [ "$(rotation_of "$made")" = 90 ] || fail "the landscape photo is turned $(rotation_of "$made")"
    pdfimages -list "$made" | awk 'NR == 3 { print $4 "x" $5 }' | grep -qx 1200x800 ||
      fail "the photo is not at its full resolution: $(pdfimages -list "$made" | sed -n 3p)" ;;
  landscape)
    [ "$(rotation_of "$made")" = 90 ] || fail "the landscape page of $file is turned $(rotation_of "$made")" ;;
  esac
  say "  $file as '$title': $keep kept"
done

# The user's choices still apply to a PDF: of four pages two-up, the second sheet (pages 3 and 4;
# CUPS counts the range in sheets), twice.
pages_of() { pdfinfo "$1" | sed -n 's/^Pages: *//p'; }
gs -q -dSAFER -sDEVICE=pdfwrite -o "$work/four.pdf" -c "/Helvetica findfont 30 scalefont setfont
  1 1 4 { 100 400 moveto (Seite ) show 3 string cvs show showpage } for" ||
  fail "cannot make a PDF of four pages"
chmod 644 "$work/four.pdf"
start=$(date +%s.%N)
job=$(print_file "$user" "Zwei auf einem" "$work/four.pdf" -o number-up=2 -o page-ranges=2 -n 2) ||
  fail "$user could not print with n-up, page ranges and copies"
wait_claimed "$user" "Zwei auf einem" "$start"
got="$(pages_of "$claimed") pages: $(pdftotext "$claimed" - | tr -s '[:space:]' ' ')"
[[ "$got" =~ ^2\ pages:.*Seite\ 3.*Seite\ 4 ]] && [[ "$got" != *"Seite 1"* ]] ||
  fail "two-up, sheet 2, two copies of four pages gave $got"
dialog_cancel "$user" "Zwei auf einem"
say "  n-up, page ranges and copies applied to a PDF ($got)"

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

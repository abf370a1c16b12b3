#!/usr/bin/env bash
# CUPS's IPP conformance files run against the printer application: ipp-everywhere.test, which
# includes ipp-2.0.test and that ipp-1.1.test, over the application's socket, with the test
# documents they print made here (PDF, PostScript, JPEG, PWG raster at the resolutions and colour
# spaces the printer offers). Every test must pass or be skipped, except those listed below with
# the reason we do not pass them; a listed test that passes is reported, so the list stays short.
# Run as root. Exit 0 on success.
set -uo pipefail
cd "$(dirname "$0")/../.." || exit 1
source scripts/lib.sh
source tests/e2e/printer-app.bash

work=$(mktemp -d /tmp/tarvelo-e2e-ipp.XXXXXX)
chmod 755 "$work"
common="$work/common"
ns="e2e-ipp-$$"

# The tests we do not pass, by ipptool's name, and why.
declare -A known=(
  # PAPPL 1.3 answers Print-Job with job-hold-until without job-state-reasons.
  ["Print-Job with job-hold-until"]="PAPPL's answer lacks job-state-reasons"
  # PAPPL 1.3 has neither preferred-attributes-supported nor overrides-supported, and a printer
  # that writes files has no supplies (printer-supply) and no duplex (pwg-raster-document-sheet-back).
  ["PWG 5100.14 section 5.1/5.2 - Required Operations and Attributes"]="PAPPL lacks overrides and preferred attributes; a file printer has no supplies or duplex"
)

say() { echo "ipp-conformance: $*"; }
fail() {
  say "FAILED: $1"
  [ -f "$work/app.log" ] && grep '^E ' "$work/app.log" | tail -n 8 | sed 's/^/  | /'
  exit 1
}
cleanup() {
  app_stop
  [ -n "${KEEP:-}" ] || rm -rf "$work"
}
trap cleanup EXIT
[ "$(id -u)" -eq 0 ] || fail "must run as root (the printer application writes as root)"

t0=$SECONDS
mkdir -p "$common" && chmod 755 "$common"
app_start "$work" "$common" "$ns" || fail "the printer application did not start"
build/linux/bin/tarvelo-setup levels "$common" "$ns" || fail "tarvelo-setup made no levels"

# The documents, beside a copy of the test files (ipptool looks for them there).
docs="$work/docs"
mkdir -p "$docs"
cp /usr/share/cups/ipptool/ipp-1.1.test /usr/share/cups/ipptool/ipp-2.0.test \
  /usr/share/cups/ipptool/ipp-everywhere.test "$docs/"
page() { echo "/Helvetica findfont 24 scalefont setfont 72 500 moveto ($1) show showpage"; }
(
  cd "$docs" || exit 1
  gs -q -dSAFER -sDEVICE=pdfwrite -sPAPERSIZE=a4 -dFIXEDMEDIA -o document-a4.pdf \
    -c "$(page "A4 1") $(page "A4 2")" &&
    gs -q -dSAFER -sDEVICE=pdfwrite -sPAPERSIZE=letter -dFIXEDMEDIA -o document-letter.pdf \
      -c "$(page "Letter 1") $(page "Letter 2")" &&
    gs -q -dSAFER -sDEVICE=ps2write -o document-a4.ps document-a4.pdf &&
    gs -q -dSAFER -sDEVICE=ps2write -o document-letter.ps document-letter.pdf &&
    convert -size 400x600 gradient:red-blue color.jpg &&
    convert -size 400x600 gradient:white-black -colorspace Gray gray.jpg || exit 1
  for r in 150 300; do
    for kind in sgray-8:18 srgb-8:19; do
      type=${kind%:*}
      dir="pwg-raster-samples-${r}dpi/$type"
      mkdir -p "$dir"
      raster() { gs -q -dSAFER -sDEVICE=pwgraster -r$r -dcupsColorSpace=${kind#*:} \
        -dcupsBitsPerColor=8 "$@" 2>/dev/null; }
      for d in document-a4 document-letter; do
        raster -o "$dir/$d-$type-${r}dpi.pwg" "$d.pdf" &&
          raster -dLastPage=1 -o "$dir/onepage-${d#document-}-$type-${r}dpi.pwg" "$d.pdf" ||
          exit 1
      done
      # 4x6 pages (the printer offers no such size, so these are only sent where it does).
      for j in color gray; do
        raster -g$((4 * r))x$((6 * r)) -dPDFFitPage -dLastPage=1 \
          -o "$dir/$j.jpg-4x6-$type-${r}dpi.pwg" document-a4.pdf || exit 1
      done
    done
  done
) || fail "cannot make the test documents"
say "documents made in $((SECONDS - t0)) s"

t1=$SECONDS
ipptool -T 30 -t -f "$docs/document-a4.pdf" "$APP_URI" "$docs/ipp-everywhere.test" \
  >"$work/ipptool.out" 2>&1
summary=$(grep -oE "\[(PASS|FAIL|SKIP)\]$" "$work/ipptool.out" | sort | uniq -c | tr -s " \n" " ")
[ -n "$summary" ] || fail "ipptool gave no summary: $(tail -n 5 "$work/ipptool.out")"
say "ipp-everywhere (with ipp-2.0 and ipp-1.1): $summary in $((SECONDS - t1)) s"
kill -0 "$APP_PID" 2>/dev/null || fail "the printer application ended during the tests"

bad=0
while IFS= read -r name; do
  if [ -n "${known[$name]:-}" ]; then
    say "  not passed (known): $name: ${known[$name]}"
  else
    say "  FAILED: $name"
    grep -A12 -F "$name" "$work/ipptool.out" | grep -E 'EXPECTED|GOT|status-code' | head -n 6 |
      sed 's/^/    /'
    bad=1
  fi
done < <(sed -n 's/^ *\(.*[^ ]\) *\[FAIL\]$/\1/p' "$work/ipptool.out" | sort -u)
for name in "${!known[@]}"; do
  grep -qF "$name" "$work/ipptool.out" && ! grep -F "$name" "$work/ipptool.out" | grep -q FAIL &&
    say "  listed but passed now (shorten the list): $name"
done
[ $bad -eq 0 ] || fail "tests outside the known list failed"
say "passed in $((SECONDS - t0)) s"

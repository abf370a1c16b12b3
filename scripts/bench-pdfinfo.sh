#!/usr/bin/env bash
# Prints what the CUPS backend's document-information step costs for a large valid PDF: a
# generated PDF of about 240 MB with OBJECTS (default 4000000) small objects, all reachable, handed
# to the backend as CUPS hands a job (as root, a private spool root). Figures: the job's size, the
# backend's wall time and largest resident set (its user side and qpdf's process included),
# whether the job arrived rewritten (title set) or as it came (with the warning it printed).
# Needs root. Builds an optimised backend with its test settings, without the sanitizers.
set -euo pipefail
cd "$(dirname "$0")/.."
lib_name=bench-pdfinfo
source scripts/lib.sh
[ "$(id -u)" -eq 0 ] || die "run as root: CUPS runs the backend as root"
objects=${OBJECTS:-4000000}
work=$(mktemp -d /tmp/tarvelo-bench-pdfinfo.XXXXXX)
trap 'rm -rf "$work"' EXIT
build=build/bench-backend
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARVELO_SANITIZE=OFF \
  -DTARVELO_TESTS=ON >"$work/build.log" 2>&1 &&
  cmake --build "$build" -j2 --target tarvelo_backend >>"$work/build.log" 2>&1 ||
  die "could not build the backend (see $work/build.log)"

say "writing a PDF with $objects objects"
pdf="$work/big.pdf"
awk -v n="$objects" 'BEGIN {
  ORS = ""; at = 0
  s = "%PDF-1.4\n"; print s; at += length(s)
  off[1] = at; s = "1 0 obj\n<< /Type /Catalog /Pages 2 0 R /Extra 4 0 R >>\nendobj\n"; print s; at += length(s)
  off[2] = at; s = "2 0 obj\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n"; print s; at += length(s)
  off[3] = at; s = "3 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] >>\nendobj\n"; print s; at += length(s)
  off[4] = at; s = "4 0 obj\n["; print s; at += length(s)
  for (i = 5; i < n + 5; i++) { s = i " 0 R\n"; print s; at += length(s) }
  s = "]\nendobj\n"; print s; at += length(s)
  for (i = 5; i < n + 5; i++) {
    off[i] = at; s = i " 0 obj\n<< /V (" i ") >>\nendobj\n"; print s; at += length(s)
  }
  xref = at
  print "xref\n0 " (n + 5) "\n0000000000 65535 f \n"
  for (i = 1; i < n + 5; i++) printf "%010d 00000 n \n", off[i]
  print "trailer\n<< /Size " (n + 5) " /Root 1 0 R >>\nstartxref\n" xref "\n%%EOF\n"
}' >"$pdf"
say "PDF: $(($(stat -c %s "$pdf") / 1048576)) MB"

common="$work/common"
mkdir -p "$common"
chmod 755 "$work" "$common"
/usr/bin/time -f "%e %M" -o "$work/time" env DEVICE_URI=tarvelo:/bench \
  TARVELO_COMMON_APPDATA="$common" "$build/cups-backend/tarvelo" 1 root "Gross" 1 "" "$pdf" \
  2>"$work/err" && code=0 || code=$?
read -r seconds kb <"$work/time"
job=$(ls "$common/tarvelo/bench/root/"*.ps 2>/dev/null | head -n 1)
if [ -n "$job" ] && cmp -s "$job" "$pdf"; then
  arrived="as it came"
elif [ -n "$job" ]; then
  arrived="rewritten ($(pdf_field "$job" Title))"
else
  arrived="not at all"
fi
say "backend: exit $code in $seconds s, largest resident set $((kb / 1024)) MB; job $arrived"
grep -h '^WARNING\|^ERROR' "$work/err" | sed 's/^/  /' || true

#!/usr/bin/env bash
# Benchmark of the two print queues side by side (prints figures, fails only when it cannot
# measure): under a private cupsd, the classic queue (the backend with the package's PPD) and the
# driverless queue (the printer application on its socket, as the package makes it).
# For each: one PDF job, from lp to the job in the spool folder and to CUPS's job completed
# (median of 5), and 20 jobs printed in a row, until the last is completed. Run as root.
# Usage: scripts/bench-queues.sh
set -euo pipefail
cd "$(dirname "$0")/.."
lib_name=bench-queues
source scripts/lib.sh
source tests/e2e/private-cupsd.bash
source tests/e2e/printer-app.bash

[ "$(id -u)" -eq 0 ] || die "run as root (it starts cupsd and the printer application)"
work=$(mktemp -d /tmp/tarvelo-bench-queues.XXXXXX)
chmod 755 "$work"
common="$work/common"
ns="bench-$$"
trap 'cupsd_stop; app_stop; [ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
mkdir -p "$common" && chmod 755 "$common"
app_start "$work" "$common" "$ns" || die "the printer application did not start"
build/linux/bin/tarvelo-setup levels "$common" "$ns" || die "no spool levels"
cmake --build --preset linux -j2 --target tarvelo_filter >"$work/filter-build.log" 2>&1 ||
  die "the queue's filter did not build"
CUPSD_FILTER=build/linux/cups-filter/tarvelo-filter cupsd_start "$work/cups" build/linux/cups-backend/tarvelo "$common" || die "cupsd did not start"
install -m "$(stat -c %a /usr/lib/cups/backend/ipp)" /usr/lib/cups/backend/ipp \
  "$work/cups/serverbin/backend/ipp"
opts=(-o PageSize=A4 -o printer-is-shared=false -o printer-error-policy=abort-job)
lpadmin -h "$CUPSD_SOCKET" -p classic -E -v "tarvelo:/$ns" -P "$PWD/packaging/tarvelo.ppd" \
  "${opts[@]}" 2>/dev/null
lpadmin -h "$CUPSD_SOCKET" -p driverless -E -v "$APP_URI" -m everywhere "${opts[@]}"
gs -q -dSAFER -sDEVICE=pdfwrite -o "$work/doc.pdf" -c \
  "/Helvetica findfont 24 scalefont setfont 72 700 moveto (Messung) show showpage"
spool="$common/tarvelo/$ns/root"
secs2() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", b - a }'; }

# Waits for every job of QUEUE to be completed (asking without a pause: one lpstat takes a few
# milliseconds, a pause would hide differences of that size).
await_completed() {
  while LC_ALL=C lpstat -h "$CUPSD_SOCKET" -W not-completed -o "$1" 2>/dev/null | grep -q .; do
    :
  done
}
# QUEUE: one job; prints "<seconds to the spool folder> <seconds to completed>".
one_job() {
  local start arrived
  rm -f "$spool"/*
  start=$(now)
  lp -h "$CUPSD_SOCKET" -d "$1" -t Messung "$work/doc.pdf" >/dev/null
  until compgen -G "$spool/*Messung.ps" >/dev/null; do sleep 0.005; done
  arrived=$(now)
  await_completed "$1"
  echo "$(secs2 "$start" "$arrived") $(secs2 "$start" "$(now)")"
}
for q in classic driverless; do
  one_job "$q" >/dev/null # the first job of a queue starts its filters cold
  for _ in 1 2 3 4 5; do one_job "$q"; done >"$work/$q.one"
  rm -f "$spool"/*
  start=$(now)
  for i in $(seq 20); do lp -h "$CUPSD_SOCKET" -d "$q" -t "Reihe $i" "$work/doc.pdf" >/dev/null; done
  until [ "$(ls "$spool" | wc -l)" -ge 20 ]; do sleep 0.01; done
  arrived=$(now)
  await_completed "$q"
  printf '%-11s one job: spool %ss, completed %ss (median of 5); 20 jobs: spool %ss, completed %ss\n' \
    "$q" "$(cut -d' ' -f1 "$work/$q.one" | median)" "$(cut -d' ' -f2 "$work/$q.one" | median)" \
    "$(secs2 "$start" "$arrived")" "$(secs2 "$start" "$(now)")"
done

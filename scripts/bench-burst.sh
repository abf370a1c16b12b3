#!/usr/bin/env bash
# Benchmark of a burst of print jobs (prints figures, fails only when it cannot measure): 60 jobs
# written at once into the spool folder of a running watcher with the real converter and the real
# Ghostscript (Linux build), each save dialog answered as soon as it is on the screen. Sampled
# every 50 ms: the peak number of converter and Ghostscript processes and the peak of their summed
# resident memory (RSS), and the time from the burst to the 60th PDF.
# Usage: scripts/bench-burst.sh [build folder]   (default: build/linux-release, built here)
#   The build folder must hold bin/tarvelo and bin/tarvelohelper, e.g. of an older commit.
set -euo pipefail
cd "$(dirname "$0")/.."
lib_name=bench-burst
source scripts/lib.sh

# The converters show their dialogs on an X display, as they do for real.
if [ -z "${DISPLAY:-}" ]; then
  with_private_display bash "$0" "$@" || exit
  exit 0
fi

build=${1:-}
if [ -z "$build" ]; then
  build=build/linux-release
  cmake --preset linux-release >/dev/null
  cmake --build --preset linux-release -j2 --target tarvelo tarvelohelper tarvelo_setup >/dev/null
fi
for p in tarvelo tarvelohelper tarvelo-setup; do
  [ -x "$build/bin/$p" ] || { echo "no $build/bin/$p" >&2; exit 1; }
done
gs_bin=$(command -v gs) || { echo "no Ghostscript (gs) on this machine" >&2; exit 1; }
gs_exe=$(readlink -f "$gs_bin")

jobs=60
limit=300 # seconds: a burst that takes longer is reported as unfinished
work=$(mktemp -d /tmp/tarvelo-bench-burst.XXXXXX)
install="$work/install"
# Every process started from the installation, and their Ghostscripts.
kill_installed() {
  local p exe
  for p in /proc/[0-9]*; do
    exe=$(readlink "$p/exe" 2>/dev/null) || continue
    case "$exe" in "$install"/*) kill -9 "${p#/proc/}" 2>/dev/null || true ;; esac
  done
}
cleanup() {
  kill_installed
  rm -rf "$work"
}
trap cleanup EXIT

ns="burst-$$"
make_installation "$install" "$ns"
mkdir -p "$work/common" "$work/config/tarvelo/$ns" "$work/home" "$work/run" "$work/out"
chmod 700 "$work/run"
cp "$build/bin/tarvelo" "$build/bin/tarvelohelper" "$install/"
# Ghostscript as the package links it.
ln -s "$gs_bin" "$install/gs/gs8.70/bin/gswin32c.exe"
printf '[settings]\nsavepath=%s/\n' "$work/out" >"$work/config/tarvelo/$ns/tarvelo.ini"
# The spool levels as the package makes them; the watcher makes only its own folder.
"$build/bin/tarvelo-setup" levels "$work/common" "$ns" || exit 1
export TARVELO_COMMON_APPDATA="$work/common" XDG_CONFIG_HOME="$work/config" HOME="$work/home" \
  XDG_RUNTIME_DIR="$work/run" QT_QPA_PLATFORM=xcb

(cd "$work" && exec "$install/tarvelohelper") &
watcher=$!
spool=""
for _ in $(seq 100); do
  spool=$(find "$work/common/tarvelo/$ns" -mindepth 1 -maxdepth 1 -type d 2>/dev/null | head -n 1 || true)
  [ -n "$spool" ] && break
  sleep 0.1
done
[ -n "$spool" ] || { echo "the watcher made no spool folder" >&2; exit 1; }
sleep 1  # the watches are armed

# Converters of this installation, and Ghostscripts whose parent is one of them: "<converters>
# <Ghostscripts> <summed RSS in kB>". One pass of perl (part of every Debian system) over /proc,
# quick enough to see conversions of a fraction of a second.
sample() {
  perl -e '
    my ($install, $gs) = @ARGV;
    my (%conv, @gs, $rss);
    my $kb = sub { open(my $f, "<", "/proc/$_[0]/status") or return 0;
                   while (<$f>) { return $1 if /^VmRSS:\s+(\d+)/ } 0 };
    for my $p (grep { /^\d+$/ } map { s{^/proc/}{}r } glob("/proc/[0-9]*")) {
      my $exe = readlink("/proc/$p/exe") // next;
      if ($exe eq "$install/tarvelo") { $conv{$p} = 1; $rss += $kb->($p) }
      elsif ($exe eq $gs) { push @gs, $p }
    }
    my $n = 0;
    for my $p (@gs) {
      open(my $f, "<", "/proc/$p/stat") or next;
      my $ppid = (split / /, (<$f> =~ s/^.*\) //r))[1];
      next unless $conv{$ppid};
      $n++; $rss += $kb->($p);
    }
    printf "%d %d %d\n", scalar(keys %conv), $n, $rss // 0;
  ' "$install" "$gs_exe"
}

# Three pages each, after a loop that keeps Ghostscript busy for about 0.3 s (here), so that
# conversions last long enough to overlap the next dialogs and to be seen by the sampling.
for i in $(seq -w 1 "$jobs"); do
  printf '%%!PS\n0 1 20000000 { pop } for\n/Helvetica findfont 24 scalefont setfont\n1 1 3 { 72 720 moveto (Seite ) show 3 string cvs show showpage } for\n' \
    >"$spool/0123456789abcdeJob$i.ps.part"
done
start=$(now)
for i in $(seq -w 1 "$jobs"); do mv "$spool/0123456789abcdeJob$i.ps.part" "$spool/0123456789abcdeJob$i.ps"; done
# The watcher hears close-write: each job is opened and closed for writing as the printing
# component closes it, never made anew (a converter may have claimed it already).
for i in $(seq -w 1 "$jobs"); do
  dd of="$spool/0123456789abcdeJob$i.ps" conv=nocreat,notrunc count=0 status=none 2>/dev/null || true
done

# The sampling walks /proc and takes a while with many processes: it runs beside the answering,
# so that it does not slow the answers down, and keeps its peaks in a file.
(
  peak_procs=0 peak_gs=0 peak_rss=0
  while [ ! -e "$work/sampling-done" ]; do
    read -r procs gsprocs rss < <(sample)
    [ "$procs" -gt "$peak_procs" ] && peak_procs=$procs
    [ "$gsprocs" -gt "$peak_gs" ] && peak_gs=$gsprocs
    [ "$rss" -gt "$peak_rss" ] && peak_rss=$rss
    echo "$peak_procs $peak_gs $peak_rss" >"$work/peaks.part" && mv "$work/peaks.part" "$work/peaks"
    sleep 0.05
  done
) &
sampler=$!
answered=0 done_at=""
while :; do
  for d in $(xdotool search --onlyvisible --name '^Wohin möchten Sie die PDF-Datei speichern$' 2>/dev/null || true); do
    xdotool windowfocus --sync "$d" key Return 2>/dev/null && answered=$((answered + 1)) || true
  done
  pdfs=$(find "$work/out" -maxdepth 1 -name '*.pdf' -size +0 | wc -l)
  if [ "$pdfs" -ge "$jobs" ]; then
    done_at=$(now)
    break
  fi
  awk -v a="$start" -v b="$(now)" -v l="$limit" 'BEGIN { exit !(b - a > l) }' && break
  sleep 0.02
done
: >"$work/sampling-done"
wait "$sampler" 2>/dev/null || true
read -r peak_procs peak_gs peak_rss <"$work/peaks" || { peak_procs=0 peak_gs=0 peak_rss=0; }
pdfs=$(find "$work/out" -maxdepth 1 -name '*.pdf' -size +0 | wc -l)
kill "$watcher" 2>/dev/null || true

echo "burst of $jobs jobs ($build), each dialog answered as it came:"
echo "  peak converter processes:        $peak_procs"
echo "  peak Ghostscript processes:      $peak_gs"
echo "  peak summed RSS of both:         $((peak_rss / 1024)) MB"
if [ -n "$done_at" ]; then
  echo "  time until the ${jobs}th PDF:        $(secs "$start" "$done_at") s"
else
  echo "  PDFs after ${limit} s:              $pdfs of $jobs"
fi

#!/usr/bin/env bash
# Benchmark of a burst (prints figures; fails only when it cannot measure): 60 one-page jobs
# written at once into the spool folder of a running watcher with the real converter and the real
# Ghostscript, each save dialog answered 50 ms after it is mapped (tarvelo_bench_answer, through
# XTEST), beside the same 60 Ghostscript runs without any window, as many at once as the
# converters have conversion slots (one per measured core), in interleaved pairs on the measured
# cores. A PDF counts once its job is deleted by its converter and the PDF is complete (its end
# marker, pdfinfo). Also: converters started (the tests' recorder in the converter's place notes
# each start), how many ended without a window, answer to next dialog, and sampled every 50 ms
# the busy conversion slots (Ghostscripts of converters) while jobs wait, the converters' own
# time on a core and how soon Ghostscript alone and that time on the measured cores could end
# the burst, and the peak of summed PSS and own memory (Pss_Anon) of converters and Ghostscripts.
# Usage: scripts/bench-burst.sh [--pairs N] [--cores LIST] [build folder]
#   build folder: holds bin/tarvelo, bin/tarvelohelper, bin/tarvelo-setup (default
#   build/linux-release, built here), e.g. of an older commit.
set -uo pipefail
cd "$(dirname "$0")/.." || exit 1
lib_name=bench-burst
source scripts/lib.sh
if [ -z "${DISPLAY:-}" ]; then
  with_private_display bash "$0" "$@" || exit
  exit 0
fi
pairs=3 build=""
while [ $# -gt 0 ]; do
  case $1 in
    --pairs) pairs=$2; shift ;;
    --cores) bench_cores=$2; shift ;;
    *) build=$1 ;;
  esac
  shift
done
bench_step_aside

if [ -z "$build" ]; then
  build=build/linux-release
  cmake --preset linux-release >/dev/null
  cmake --build --preset linux-release -j2 --target tarvelo tarvelohelper tarvelo_setup >/dev/null
fi
tools=build/bench
if ! { cmake -S . -B "$tools" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARVELO_SANITIZE=OFF \
  -DTARVELO_TESTS=ON && cmake --build "$tools" -j2 --target tarvelo_bench_answer \
  tarvelo_test_recorder; } >/dev/null; then
  die "could not build the answerer and the recorder in $tools"
fi
for p in tarvelo tarvelohelper tarvelo-setup; do
  [ -x "$build/bin/$p" ] || die "no $build/bin/$p"
done
gs_bin=$(command -v gs) || die "no Ghostscript (gs) on this machine"

jobs=60 limit=300 slots=$(bench_core_count)
work=$(mktemp -d /tmp/tarvelo-bench-burst.XXXXXX)
install="$work/install"
kill_installed() { # [PROGRAM]: every process started from the installation (or of its PROGRAM)
  local p exe
  for p in /proc/[0-9]*; do
    exe=$(readlink "$p/exe" 2>/dev/null) || continue
    [ -z "${1:-}" ] || [ "$exe" = "$install/$1" ] || continue
    case "$exe" in "$install"/*) kill -9 "${p#/proc/}" 2>/dev/null || true ;; esac
  done
}
watcher="" answerer=""
cleanup() {
  stop_started "$answerer" "$watcher"
  kill_installed
  rm -rf "$work"
}
trap cleanup EXIT

ns="burst-$$"
make_installation "$install" "$ns"
mkdir -p "$work/common" "$work/config/tarvelo/$ns" "$work/home" "$work/run" "$work/out" "$work/direct"
chmod 700 "$work/run"
cp "$build/bin/tarvelohelper" "$install/"
cp "$build/bin/tarvelo" "$install/recorded-converter"
cp "$tools/tests/tarvelo_test_recorder" "$install/tarvelo"
ln -s "$gs_bin" "$install/gs/gs8.70/bin/gswin32c.exe" # as the package links it
printf '[settings]\nsavepath=%s/\n' "$work/out" >"$work/config/tarvelo/$ns/tarvelo.ini"
"$build/bin/tarvelo-setup" levels "$work/common" "$ns" || exit 1
export TARVELO_COMMON_APPDATA="$work/common" XDG_CONFIG_HOME="$work/config" HOME="$work/home" \
  XDG_RUNTIME_DIR="$work/run" QT_QPA_PLATFORM=xcb

(cd "$work" && exec taskset -c "$bench_cores" "$install/tarvelohelper") &
watcher=$!
spool="$work/common/tarvelo/$ns/$(id -un)"
for _ in $(seq 100); do [ -d "$spool" ] && break; sleep 0.1; done
[ -d "$spool" ] || die "the watcher made no spool folder"
sleep 1 # the watches are armed

# One page each, after a loop that keeps Ghostscript busy for a while (about 0.3 s here), so that
# conversions overlap the next dialogs.
for i in $(seq -w 1 "$jobs"); do
  printf '%%!PS\n0 1 20000000 { pop } for\n/Helvetica findfont 24 scalefont setfont\n72 720 moveto (Seite 1) show showpage\n' \
    >"$work/Job$i.ps"
done

# One pass of perl over /proc every 50 ms until $work/stop: "<converters> <busy slots (their
# Ghostscripts)> <jobs waiting> <summed PSS kB> <summed Pss_Anon kB>" a line, and the first
# converter's Ghostscript command line (NUL-separated) into gs-args; at the stop each converter's
# time on a core (all its threads' schedstat, in µs, as last seen) a line into cpu.
sample() {
  perl -e '
    my ($install, $gs, $spool, $work) = @ARGV;
    my %cpu;
    sub slurp { open(my $f, "<", $_[0]) or return ""; local $/; my $t = <$f>; $t // "" }
    until (-e "$work/stop") {
      my (%conv, @gs, $pss, $anon);
      for my $p (grep { /^\d+$/ } map { s{^/proc/}{}r } glob("/proc/[0-9]*")) {
        my $exe = readlink("/proc/$p/exe") // next;
        if ($exe eq "$install/recorded-converter") { $conv{$p} = 1 } elsif ($exe eq $gs) { push @gs, $p }
      }
      my @busy = grep { my $s = slurp("/proc/$_/stat"); $conv{(split / /, ($s =~ s/^.*\) //r))[1] // 0} } @gs;
      for my $p (keys %conv, @busy) {
        my $m = slurp("/proc/$p/smaps_rollup");
        $pss += $1 if $m =~ /^Pss:\s+(\d+)/m;
        $anon += $1 if $m =~ /^Pss_Anon:\s+(\d+)/m;
      }
      if (@busy && !-e "$work/gs-args") {
        open(my $f, ">", "$work/gs-args.part"); print $f slurp("/proc/$busy[0]/cmdline"); close $f;
        rename("$work/gs-args.part", "$work/gs-args");
      }
      for my $p (keys %conv) { # time on a core of all its threads, ns
        my $t = 0;
        for my $s (glob("/proc/$p/task/*/schedstat")) { $t += (split / /, slurp($s))[0] // 0 }
        $cpu{$p} = $t if $t;
      }
      my $waiting = () = glob("$spool/*.ps");
      printf "%d %d %d %d %d\n", scalar(keys %conv), scalar(@busy), $waiting, $pss // 0, $anon // 0;
      select(undef, undef, undef, 0.05);
    }
    open(my $c, ">", "$work/cpu"); printf $c "%d\n", $cpu{$_} / 1000 for keys %cpu; close $c;
    ' "$install" "$(readlink -f "$gs_bin")" "$spool" "$work"
}

# Whether all jobs are converted: none left in the spool folder, every PDF complete.
all_done() {
  local i
  [ -z "$(find "$spool" -maxdepth 1 -name '*Job*' -print -quit)" ] || return 1
  for i in $(seq -w 1 "$jobs"); do bench_pdf_complete "$work/out/Job$i.pdf" || return 1; done
}

# burst_once ROUND: one burst; prints "<seconds to the 60th complete PDF or n/a>" and leaves its
# figures in round-ROUND.txt.
burst_once() {
  local round=$1 start done_at="" base started maps
  rm -f "$work/out/"* "$work/stop"
  base=$( (cat "$install/starts.log" 2>/dev/null || true) | wc -l)
  taskset -c "$bench_cores" "$PWD/$tools/tests/tarvelo_bench_answer" --key Return --delay-ms 50 \
    --count "$jobs" --timeout-s "$limit" 'Wohin möchten Sie die PDF-Datei speichern' \
    >"$work/answers" 2>/dev/null &
  answerer=$!
  for _ in $(seq 500); do grep -q '^ready' "$work/answers" && break; sleep 0.01; done
  sample >"$work/samples" &
  local sampler=$!
  # Written beside the spool folder, on its file system, so that the spool folder sees the jobs
  # appear under their names, as the printing component publishes them (no event before).
  rm -rf "$work/common/stage"
  mkdir "$work/common/stage"
  for i in $(seq -w 1 "$jobs"); do cp "$work/Job$i.ps" "$work/common/stage/0123456789abcdeJob$i.ps"; done
  start=$EPOCHREALTIME
  for i in $(seq -w 1 "$jobs"); do mv "$work/common/stage/0123456789abcdeJob$i.ps" "$spool/"; done
  # The watcher hears close-write: each job is opened and closed for writing as the printing
  # component closes it, never made anew (a converter may have claimed it already).
  for i in $(seq -w 1 "$jobs"); do
    dd of="$spool/0123456789abcdeJob$i.ps" conv=nocreat,notrunc count=0 status=none 2>/dev/null || true
  done
  while awk -v a="$start" -v b="$EPOCHREALTIME" -v l="$limit" 'BEGIN { exit !(b - a < l) }'; do
    if all_done; then done_at=$EPOCHREALTIME; break; fi
    sleep 0.05
  done
  : >"$work/stop"
  wait "$sampler"
  stop_started "$answerer"
  answerer=""
  # The converters done show their panels' countdowns: ended here, so that neither the anchor
  # nor the next round shares the cores with them.
  kill_installed recorded-converter
  started=$(($(wc -l <"$install/starts.log") - base))
  maps=$(grep -c '^map' "$work/answers")
  {
    echo "converters started: $started for $jobs jobs; ended without a window: $((started - maps))"
    awk '$1 == "map" && a { print $2 - a } $1 == "answer" { a = $2 }' "$work/answers" |
      bench_figure "answer to next dialog"
    awk -v slots="$slots" '$3 > 0 { n++; b[$2 > slots ? slots : $2]++ }
      END { printf "samples with jobs waiting: %d; busy slots of %d:", n, slots
        for (i = 0; i <= slots; i++) printf " %d in %.0f%%", i, n ? 100 * b[i] / n : 0; print "" }' "$work/samples"
    awk '{ s += $1 } END { printf "%.3f\n", s / 1e6 }' "$work/cpu" >"$work/cpu-$round"
    echo "converters on a core: $(cat "$work/cpu-$round") s in all, until the burst ended"
    # Those that ended in line used a few milliseconds at most.
    awk '$1 > 10000 { print $1 / 1e6 }' "$work/cpu" | bench_figure "on a core, each converter that showed a window"
    awk '$1 > c { c = $1 } $4 > p { p = $4 } $5 > o { o = $5 }
      END { printf "peak: %d converters at once; summed PSS %.0f MB, own memory (Pss_Anon) %.0f MB\n", c, p / 1024, o / 1024 }' "$work/samples"
  } >"$work/round-$round.txt"
  if [ -n "$done_at" ]; then awk -v a="$start" -v b="$done_at" 'BEGIN { print b - a }'; else echo n/a; fi
}

# gs_burst: the converter's Ghostscript command (sampled in the burst) for the 60 jobs, $slots at
# once, no window; prints the seconds to the last complete PDF.
gs_burst() {
  local args=() a start i
  [ -s "$work/gs-args" ] || { echo n/a; return; }
  mapfile -d '' args < <(bench_gs_command "$work/gs-args" "$work/direct/%s.pdf" "$work/%s.ps")
  rm -f "$work/direct/"*
  start=$EPOCHREALTIME
  # xargs fills in each job's name; one Ghostscript per job, $slots at a time.
  for i in $(seq -w 1 "$jobs"); do echo "Job$i"; done |
    taskset -c "$bench_cores" xargs -P "$slots" -I '%s' "${args[@]:0:1}" "${args[@]:1}" >/dev/null 2>&1
  a=$EPOCHREALTIME
  for i in $(seq -w 1 "$jobs"); do bench_pdf_complete "$work/direct/Job$i.pdf" || { echo n/a; return; }; done
  awk -v s="$start" -v e="$a" 'BEGIN { print e - s }'
}

say "$jobs jobs, $pairs pairs (the first dropped) on cores $bench_cores ($slots conversion slots), build $build"
: >"$work/pairs"
for round in $(seq "$pairs"); do
  b=$(burst_once "$round")
  echo "$b $(gs_burst)" >>"$work/pairs"
  say "round $round: burst $b s, Ghostscript alone $(tail -n 1 "$work/pairs" | cut -d' ' -f2) s"
done
bench_pairs "burst to the ${jobs}th complete PDF beside the same Ghostscript runs $slots at once" <"$work/pairs"
for round in $(seq 2 "$pairs"); do
  echo "round $round:"
  sed 's/^/  /' "$work/round-$round.txt"
  # Ghostscript's runs and the converters' own time share the cores: the burst can end no sooner.
  sed -n "${round}p" "$work/pairs" | awk -v c="$(cat "$work/cpu-$round")" -v n="$slots" \
    '$2 != "n/a" { printf "  no sooner than Ghostscript alone and the converters'"'"' time on %d cores: %.2f s, ratio %.2f\n", n, $2 + c / n, ($2 + c / n) / $2 }'
done
[ "$pairs" -gt 1 ] || sed 's/^/  /' "$work/round-1.txt"

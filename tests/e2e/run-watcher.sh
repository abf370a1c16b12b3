#!/usr/bin/env bash
# End to end: the README's run command (scripts/run.sh) sets up, builds and starts the watcher; a
# job copied into the spool folder it prints is claimed by a converter the watcher starts, and a
# file created in the installation's res folder ends the watcher. Exit 0 on success.
set -uo pipefail
cd "$(dirname "$0")/../.."
install="$PWD/build/linux-release/bin"
work=$(mktemp -d /tmp/tarvelo-e2e-watcher.XXXXXX)
log="$work/run.log"
run_pid=""
watcher_pid=""
stop_file=""

verdict() { echo "run-watcher: $1"; }

fail() {
  verdict "FAILED: $1"
  if [ -s "$log" ]; then
    echo "  last lines of scripts/run.sh:"
    tail -n 15 "$log" | sed 's/^/  | /'
  fi
  exit 1
}

alive() { [ -n "$1" ] && kill -0 "$1" 2>/dev/null; }

cleanup() {
  if alive "$watcher_pid"; then
    # The shutdown signal also ends a converter we caused; kill only what still runs after it.
    stop_file="${stop_file:-$install/res/e2e-stop-$$.txt}"
    : >"$stop_file"
    for _ in $(seq 50); do alive "$watcher_pid" || break; sleep 0.1; done
    alive "$watcher_pid" && kill "$watcher_pid"
  fi
  alive "$run_pid" && kill "$run_pid"
  [ -n "$run_pid" ] && wait "$run_pid" 2>/dev/null
  [ -n "$stop_file" ] && rm -f "$stop_file"
  rm -rf "$work"
}
trap cleanup EXIT

# Our own watcher among all processes: the installation's program with our spool root.
find_watcher() {
  local exe p
  for p in /proc/[0-9]*; do
    exe=$(readlink "$p/exe" 2>/dev/null) || continue
    [ "$exe" = "$install/tarvelohelper" ] || continue
    if tr '\0' '\n' <"$p/environ" 2>/dev/null | grep -qxF "TARVELO_COMMON_APPDATA=$work/common"; then
      echo "${p#/proc/}"
      return 0
    fi
  done
  return 1
}

# True when process $1 holds an inotify watch on folder $2 (fdinfo names the inode in hex).
watches() {
  local ino
  ino=$(printf '%x' "$(stat -c %i "$2")") || return 1
  cat /proc/"$1"/fdinfo/* 2>/dev/null | grep -q "^inotify wd:[0-9]* ino:$ino "
}

# A private spool root, settings and home, and a private runtime folder, so that a watcher of
# the user's own (holding the guard of the namespace) cannot make ours end at once.
mkdir -p "$work/common" "$work/config" "$work/home" "$work/run"
chmod 700 "$work/run"
echo "run-watcher: starting scripts/run.sh (sets up and builds first; this can take minutes)"
TARVELO_COMMON_APPDATA="$work/common" XDG_CONFIG_HOME="$work/config" HOME="$work/home" \
  XDG_RUNTIME_DIR="$work/run" bash scripts/run.sh >"$log" 2>&1 &
run_pid=$!

deadline=$((SECONDS + 1800))
until watcher_pid=$(find_watcher); do
  alive "$run_pid" || fail "scripts/run.sh ended without starting the watcher"
  [ $SECONDS -lt $deadline ] || fail "no watcher after 30 minutes"
  sleep 1
done

spool=$(sed -n 's/^Spool folder: \(.*\/\)  (.*/\1/p' "$log" | head -n 1)
case "$spool" in
  "$work/common/tarvelo/"*) ;;
  *) fail "run.sh printed no spool folder below TARVELO_COMMON_APPDATA (got '$spool')" ;;
esac

deadline=$((SECONDS + 30))
until [ -d "$spool" ] && watches "$watcher_pid" "$spool" && watches "$watcher_pid" "$install/res"; do
  alive "$watcher_pid" || fail "the watcher ended before it watched the spool folder and res"
  [ $SECONDS -lt $deadline ] || fail "the watcher did not watch $spool and $install/res"
  sleep 0.2
done

cat >"$work/job.ps" <<'PS'
%!PS
/Helvetica findfont 24 scalefont setfont
72 720 moveto (Ende zu Ende) show
showpage
PS
job="${spool}0123456789abcdeEnde-zu-Ende"
cp "$work/job.ps" "$job.ps"
deadline=$((SECONDS + 30))
until [ ! -e "$job.ps" ] && [ -e "$job.tmp" ]; do
  [ $SECONDS -lt $deadline ] || fail "no converter claimed $job.ps within 30 s"
  sleep 0.2
done

stop_file="$install/res/e2e-stop-$$.txt"
: >"$stop_file"
deadline=$((SECONDS + 30))
while alive "$watcher_pid"; do
  [ $SECONDS -lt $deadline ] || fail "the watcher did not end on a new file in res"
  sleep 0.2
done
wait "$run_pid"
code=$?
run_pid=""
[ "$code" -eq 0 ] || fail "the watcher ended with exit code $code"

verdict "PASSED (job claimed by a started converter; watcher ended on the shutdown signal)"

#!/bin/sh
# Runs a command with an X display: the shell's own when it has one, else a private Xvfb that
# lives as long as the command. The private screen is 1920x1080 and its root window announces a
# work area of 1920x1040 (as a desktop with a 40-pixel panel at the bottom would), which Qt's
# available geometry and Wine's work area both read; -noreset keeps that announcement when the
# last client disconnects. -displayfd lets the server pick a free display itself, so that any
# number of these may start at the same moment. The server's output goes to a file of its own,
# so that it never holds a pipe of the caller's.
# Any local client may use the private server (the tests' processes, other users' in the
# end-to-end scripts), unless TARVELO_DISPLAY_AUTH names a file: then only clients with the
# cookie written there (given to the command as XAUTHORITY) may.
if [ -n "$DISPLAY" ]; then
  exec "$@"
fi

dir=$(mktemp -d "${TMPDIR:-/tmp}/tarvelo-display.XXXXXX") || exit 1
auth=${TARVELO_DISPLAY_AUTH:-}
unset TARVELO_DISPLAY_AUTH
if [ -n "$auth" ]; then
  cookie=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
  # The server takes every cookie of its file, whatever display an entry names; clients look
  # for their display's, added below once the server has picked it.
  : >"$auth" && xauth -q -f "$auth" add :0 . "$cookie" || exit 1
  Xvfb -displayfd 3 -auth "$auth" -screen 0 1920x1080x24 -noreset -nolisten tcp \
    3>"$dir/display" >"$dir/xvfb.log" 2>&1 </dev/null &
else
  Xvfb -displayfd 3 -screen 0 1920x1080x24 -noreset -nolisten tcp \
    3>"$dir/display" >"$dir/xvfb.log" 2>&1 </dev/null &
fi
xvfb=$!

stop() {
  kill "$xvfb" 2>/dev/null
  wait "$xvfb" 2>/dev/null
  rm -rf "$dir"
}
trap 'stop; exit 129' HUP
trap 'stop; exit 130' INT
trap 'stop; exit 143' TERM

tries=0
until grep -q '^[0-9][0-9]*$' "$dir/display" 2>/dev/null; do
  tries=$((tries + 1))
  if [ "$tries" -gt 200 ] || ! kill -0 "$xvfb" 2>/dev/null; then
    echo "private-display.sh: Xvfb did not start:" >&2
    cat "$dir/xvfb.log" >&2
    stop
    exit 1
  fi
  sleep 0.05
done
DISPLAY=:$(cat "$dir/display")
export DISPLAY
if [ -n "$auth" ]; then
  xauth -q -f "$auth" add "$DISPLAY" . "$cookie" || { stop; exit 1; }
  XAUTHORITY=$auth
  export XAUTHORITY
fi

xprop -root -f _NET_SUPPORTED 32a -set _NET_SUPPORTED _NET_WORKAREA &&
  xprop -root -f _NET_WORKAREA 32c -set _NET_WORKAREA "0, 0, 1920, 1040" || {
  echo "private-display.sh: could not announce the work area" >&2
  stop
  exit 1
}

"$@"
status=$?
stop
exit "$status"

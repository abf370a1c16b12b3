# The printer application for the end-to-end tests (sourced, not run): the test build's
# application, backend and filter, run as root as the package runs them, on a socket in DIR/run.
#   app_start DIR COMMON NAMESPACE   builds them, sets APP_PID, APP_SOCKET, APP_URI
#   app_stop
APP_PID=""
APP_SOCKET=""
APP_URI=""

app_start() {
  local dir=$1 common=$2 ns=$3
  cmake --preset linux >"$dir/app-build.log" 2>&1 &&
    cmake --build --preset linux -j2 --target tarvelo_backend tarvelo_printer tarvelo_setup tarvelo_filter \
      >>"$dir/app-build.log" 2>&1 || { tail -n 20 "$dir/app-build.log" >&2; return 1; }
  APP_SOCKET="$dir/run/printer.sock"
  TARVELO_COMMON_APPDATA="$common" build/linux/bin/tarvelo-printer --socket "$APP_SOCKET" \
    --spool "$dir/app-spool" --device-uri "tarvelo:/$ns" \
    --backend "$PWD/build/linux/cups-backend/tarvelo" \
    --filter "$PWD/build/linux/cups-filter/tarvelo-filter" --log "$dir/app.log" >"$dir/app.out" 2>&1 &
  APP_PID=$!
  # The URI CUPS's ipp backend and ipptool reach a Unix socket by.
  # shellcheck disable=SC2034 # read by the sourcing scripts
  APP_URI="ipp://$(sed 's|/|%2F|g' <<<"$APP_SOCKET")/ipp/print"
  for _ in $(seq 250); do
    [ -S "$APP_SOCKET" ] && return 0
    kill -0 "$APP_PID" 2>/dev/null || break
    sleep 0.02
  done
  echo "the printer application did not start: $(cat "$dir/app.out")" >&2
  return 1
}

app_stop() {
  if [ -n "$APP_PID" ] && kill -0 "$APP_PID" 2>/dev/null; then
    kill "$APP_PID"
    # PAPPL waits for unfinished jobs (a held one never ends) before it ends.
    for _ in $(seq 50); do
      kill -0 "$APP_PID" 2>/dev/null || break
      sleep 0.05
    done
    kill -KILL "$APP_PID" 2>/dev/null
    wait "$APP_PID" 2>/dev/null
  fi
  APP_PID=""
}

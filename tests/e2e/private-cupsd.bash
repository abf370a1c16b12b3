# A private cupsd for the end-to-end tests (sourced, not run): its own configuration, spool,
# socket and port, our backend in its ServerBin, started and ended by the test. Run as root.
#   cupsd_start DIR BACKEND COMMON_APPDATA [NAME=VALUE...]   sets CUPSD_PID and CUPSD_SOCKET; the
#     pairs are further environment for the backend (a test build's backend reads them); with
#     CUPSD_FILTER set, that program is the queue's filter tarvelo-filter beside CUPS's own
#   cupsd_stop

CUPSD_PID=""
CUPSD_SOCKET=""

# A TCP port on 127.0.0.1 that nothing listens on.
cupsd_free_port() {
  local port
  for _ in $(seq 50); do
    port=$((20000 + RANDOM % 30000))
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
      echo "$port"
      return 0
    fi
  done
  return 1
}

cupsd_start() {
  local dir=$1 backend=$2 common=$3 port d pair
  shift 3
  port=$(cupsd_free_port) || return 1
  mkdir -p "$dir"/{conf/ppd,spool,tmp,cache,state,log,serverbin/backend}
  chmod 755 "$dir" "$dir/serverbin" "$dir/serverbin/backend"
  # Filters run as lp and keep their temporary files here.
  chown root:lp "$dir/tmp"
  chmod 1770 "$dir/tmp"
  # CUPS runs a backend as root only when it is root's and closed to others; the folder holding
  # it must be a real one, the rest of ServerBin can be the system's.
  install -o root -g root -m 0700 "$backend" "$dir/serverbin/backend/tarvelo"
  for d in filter daemon driver cgi-bin monitor notifier; do
    [ -e "/usr/lib/cups/$d" ] && ln -sfn "/usr/lib/cups/$d" "$dir/serverbin/$d"
  done
  if [ -n "${CUPSD_FILTER:-}" ]; then
    # A folder of our own with CUPS's filters in it; a filter must be root's and closed to writes.
    rm -f "$dir/serverbin/filter"
    mkdir -m 755 "$dir/serverbin/filter"
    ln -s /usr/lib/cups/filter/* "$dir/serverbin/filter/"
    install -o root -g root -m 0755 "$CUPSD_FILTER" "$dir/serverbin/filter/tarvelo-filter"
  fi
  CUPSD_SOCKET="$dir/cups.sock"
  cat >"$dir/cups-files.conf" <<CONF
ServerRoot $dir/conf
RequestRoot $dir/spool
TempDir $dir/tmp
CacheDir $dir/cache
StateDir $dir/state
ServerBin $dir/serverbin
Printcap $dir/conf/printcap
ErrorLog $dir/log/error_log
AccessLog $dir/log/access_log
PageLog $dir/log/page_log
SystemGroup root
SetEnv TARVELO_COMMON_APPDATA $common
CONF
  for pair in "$@"; do echo "SetEnv ${pair%%=*} ${pair#*=}" >>"$dir/cups-files.conf"; done
  {
    echo "LogLevel info"
    echo "Listen 127.0.0.1:$port"
    echo "Listen $CUPSD_SOCKET"
    echo "Browsing No"
    echo "WebInterface No"
    echo "DefaultAuthType Basic"
    # Access rules and the operation policies (default, authenticated) as CUPS ships them.
    sed -n '/^<Location \/>/,$p' /usr/share/cups/cupsd.conf.default
  } >"$dir/cupsd.conf"
  cupsd -f -c "$dir/cupsd.conf" -s "$dir/cups-files.conf" >"$dir/log/cupsd.out" 2>&1 &
  CUPSD_PID=$!
  for _ in $(seq 200); do
    # lpstat -r exits 0 either way; only its text tells.
    LC_ALL=C lpstat -h "$CUPSD_SOCKET" -r 2>/dev/null | grep -q "is running" && return 0
    kill -0 "$CUPSD_PID" 2>/dev/null || break
    sleep 0.05
  done
  echo "private cupsd did not start:" >&2
  cat "$dir/log/cupsd.out" "$dir/log/error_log" 2>/dev/null | tail -n 20 >&2
  return 1
}

cupsd_stop() {
  if [ -n "$CUPSD_PID" ] && kill -0 "$CUPSD_PID" 2>/dev/null; then
    kill "$CUPSD_PID"
    wait "$CUPSD_PID" 2>/dev/null
  fi
  CUPSD_PID=""
}

#!/usr/bin/env bash
# Sets up, builds the programs (optimised Linux build) as an installation tree and runs the spool
# watcher in the foreground. Without a display it starts a virtual one (Xvfb).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset linux-release >/dev/null
cmake --build --preset linux-release -j2
install_dir="$PWD/build/linux-release/bin"

ns=$(sed -n 's/^namespace=\(.*\)\r\?$/\1/p' "$install_dir/res/global.ini" | tr -d '\r')
common="${TARVELO_COMMON_APPDATA:-/var/spool}"
echo "Installation: $install_dir"
echo "Spool folder: $common/tarvelo/$ns/$(id -un)/  (copy a .ps job there; a converter claims it)"
echo "Stop: create or delete a file in $install_dir/res, or press Ctrl+C."

if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1920x1080x24" "$install_dir/tarvelohelper"
fi
exec "$install_dir/tarvelohelper"

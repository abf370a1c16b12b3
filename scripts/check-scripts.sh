#!/usr/bin/env bash
# The shell scripts checked like code: shellcheck over every script of scripts/, tests/e2e/,
# cmake/, .ci/ and the package's maintainer scripts in packaging/ (the files there whose first
# line names a shell). Errors and warnings fail the check; a warning that must stay is disabled
# in place, with its reason, where it is raised.
set -uo pipefail
cd "$(dirname "$0")/.." || exit 1

scripts=(scripts/*.sh tests/e2e/*.sh tests/e2e/*.bash cmake/*.sh cmake/*.sh.in .ci/run)
for f in packaging/*; do
  [ -f "$f" ] && head -n 1 "$f" | grep -qE '^#!.*\b(ba)?sh\b' && scripts+=("$f")
done
# -x: the sourced files (scripts/lib.sh, tests/e2e/*.bash) are read with the script that sources
# them, from the checkout's root, so that what one sets and the other reads is seen.
shellcheck -x --severity=warning "${scripts[@]}" && echo "check-scripts: ${#scripts[@]} scripts clean"

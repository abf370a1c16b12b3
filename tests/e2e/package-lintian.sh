#!/usr/bin/env bash
# The Debian package as Debian's own checker sees it: it builds the package (linux-release, as
# scripts/run.sh does) and lintian must report neither an error nor a warning (the package's
# overrides, with their reasons, cover /opt and the backend's mode). Each program in it is
# stripped and its debug information kept beside the package in Debian's .build-id layout.
# Needs no root and touches nothing outside the build folder. Exit 0 on success.
set -uo pipefail
cd "$(dirname "$0")/../.." || exit 1
work=$(mktemp -d /tmp/tarvelo-e2e-lintian.XXXXXX)
trap 'rm -rf "$work"' EXIT

say() { echo "package-lintian: $*"; }
fail() {
  say "FAILED: $1"
  exit 1
}

say "building the package (linux-release)"
if ! { cmake --preset linux-release && cmake --build --preset linux-release -j2 &&
  cmake --build --preset linux-release --target package; } >"$work/build.log" 2>&1; then
  tail -n 20 "$work/build.log"
  fail "build failed"
fi
deb=$(ls -t build/linux-release/tarvelo_*.deb | head -n 1)
[ -f "$deb" ] || fail "no package built"

# --allow-root: CI runs as root; lintian only unpacks and reads the package.
if ! lintian --allow-root --fail-on error,warning "$deb" >"$work/lintian.log" 2>&1; then
  sed 's/^/  | /' "$work/lintian.log"
  fail "lintian reports errors or warnings on $deb"
fi

dpkg-deb -x "$deb" "$work/root" || fail "cannot unpack $deb"
programs=0
while IFS= read -r -d '' file; do
  case "$(file -b "$file")" in
    ELF*) ;;
    *) continue ;;
  esac
  programs=$((programs + 1))
  rel=${file#"$work/root/"}
  file -b "$file" | grep -q ", stripped" || fail "$rel is not stripped"
  id=$(readelf -n "$file" | sed -n 's/^ *Build ID: *//p')
  debug="build/linux-release/debug/usr/lib/debug/.build-id/${id:0:2}/${id:2}.debug"
  [ -n "$id" ] && [ -s "$debug" ] || fail "no debug information kept for $rel ($debug)"
done < <(find "$work/root" -type f -print0)
[ "$programs" -gt 0 ] || fail "no program found in the package"

say "PASSED ($deb: lintian clean, $programs programs stripped, their debug information kept)"

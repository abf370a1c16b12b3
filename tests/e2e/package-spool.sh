#!/usr/bin/env bash
# The package's post-install script on the spool levels, run in a private tree (its installation
# and spool root replaced by temporary folders, no CUPS scheduler reachable): it makes the levels
# root's with 0755, turns an earlier installation's 01777 levels into that, changes nothing outside
# the spool tree when another user has planted a link where the namespace level belongs, leaves
# the users no way to add anything to the levels, and refuses an unusable namespace.
# Run as root. Exit 0 on success.
set -uo pipefail
cd "$(dirname "$0")/../.." || exit 1

user=tarvelo-test
work=$(mktemp -d /tmp/tarvelo-e2e-pkg.XXXXXX)
chmod 755 "$work"
install="$work/install"
common="$work/common"
ns="Mein Namespace"

say() { echo "package-spool: $*"; }
fail() {
  say "FAILED: $1"
  [ -s "$work/postinst.err" ] && sed 's/^/  | /' "$work/postinst.err"
  exit 1
}
trap 'rm -rf "$work"' EXIT

[ "$(id -u)" -eq 0 ] || fail "must run as root (as the package's scripts run)"
say "building tarvelo-setup (linux)"
if ! { cmake --preset linux && cmake --build --preset linux -j2 --target tarvelo_setup; } \
  >"$work/build.log" 2>&1; then
  tail -n 20 "$work/build.log"
  fail "build failed"
fi
id "$user" >/dev/null 2>&1 ||
  useradd --system --no-create-home --shell /usr/sbin/nologin "$user" ||
  fail "cannot create user $user"

mkdir -p "$install/res" "$common"
chmod 755 "$install" "$common"
install -m 0755 build/linux/bin/tarvelo-setup "$install/tarvelo-setup"
# The script as the package ships it, with its two folders moved into this test's tree.
sed -e "s|@TARVELO_INSTALL_DIR@|$install|g" -e "s|@TARVELO_COMMON_APPDATA_DEFAULT@|$common|g" \
  packaging/postinst.in >"$work/postinst"
set_namespace() { printf '[Settings]\r\n NameSpace = %s \r\n' "$1" >"$install/res/global.ini"; }
postinst() {
  # No scheduler answers on this socket, so the script makes no queue.
  CUPS_SERVER="$work/no-cupsd.sock" bash "$work/postinst" configure >"$work/postinst.out" \
    2>"$work/postinst.err"
}
as_user() { setpriv --reuid="$user" --regid="$(id -g "$user")" --init-groups "$@"; }
mode_of() { stat -c '%U %a' "$1"; }

# An earlier installation: both levels 01777, a user folder in it, and a link that another user
# planted where this installation's namespace level belongs (its level was missing).
set_namespace "$ns"
mkdir -p "$common/tarvelo/old/root"
chmod 1777 "$common/tarvelo" "$common/tarvelo/old"
chmod 700 "$common/tarvelo/old/root"
mkdir -m 755 "$work/outside"
as_user ln -s "$work/outside" "$common/tarvelo/$ns" || fail "$user could not plant the link"
postinst || fail "postinst failed with the planted link"
[ "$(mode_of "$work/outside")" = "root 755" ] || fail "the link's target became $(mode_of "$work/outside")"
[ -z "$(ls -A "$work/outside")" ] || fail "something was made in the link's target"
[ -L "$common/tarvelo/$ns" ] || fail "the planted link was replaced"
grep -q "is a link" "$work/postinst.err" || fail "postinst did not name the link"
[ "$(mode_of "$common/tarvelo")" = "root 755" ] || fail "the spool root is $(mode_of "$common/tarvelo")"
say "a planted link changes nothing outside the spool tree: $(head -n 1 "$work/postinst.err")"

# Without the link: the namespace level is made, the earlier 01777 level is converted by the
# upgrade of that installation, the user folder inside stays as it was.
rm "$common/tarvelo/$ns"
postinst || fail "postinst failed"
[ "$(mode_of "$common/tarvelo/$ns")" = "root 755" ] ||
  fail "the namespace level is $(mode_of "$common/tarvelo/$ns")"
set_namespace old
postinst || fail "postinst failed on the earlier installation"
[ "$(mode_of "$common/tarvelo/old")" = "root 755" ] ||
  fail "the earlier 01777 level is $(mode_of "$common/tarvelo/old")"
[ "$(mode_of "$common/tarvelo/old/root")" = "root 700" ] || fail "the user folder changed"
say "levels made and an earlier installation's 01777 levels converted to root 0755"

for level in "$common/tarvelo" "$common/tarvelo/$ns" "$common/tarvelo/old"; do
  as_user mkdir "$level/x" 2>/dev/null && fail "$user could make a folder in $level"
  as_user ln -s /etc "$level/x" 2>/dev/null && fail "$user could make a link in $level"
  as_user touch "$level/x" 2>/dev/null && fail "$user could make a file in $level"
  { [ -e "$level/x" ] || [ -L "$level/x" ]; } && fail "$user made something in $level"
done
say "$user can create nothing in the levels"

# An unusable namespace: refused with a message, nothing made.
for bad in "a/b" ".."; do
  set_namespace "$bad"
  before=$(find "$common" | sort)
  postinst || fail "postinst failed for the namespace $bad"
  grep -q "cannot name a folder" "$work/postinst.err" ||
    fail "no message for the namespace $bad: $(cat "$work/postinst.err")"
  [ "$(find "$common" | sort)" = "$before" ] || fail "the namespace $bad changed the spool tree"
done
say "unusable namespaces refused"
say "PASSED"

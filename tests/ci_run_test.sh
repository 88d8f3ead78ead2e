#!/bin/sh
# .ci/run as a user who is neither root nor has sudo, on a machine that lacks
# packages: it names the missing packages and the command that installs them as
# root, and ends with status 1 before building anything. Run on a copy of the
# script beside package lists that name packages no machine has, with a PATH
# that holds only the tools the check uses (no sudo, no cmake).
#
#   ci_run_test.sh SOURCE_DIR
set -eu
source=$1
scratch=$(mktemp -d "${TMPDIR:-/tmp}/voci-ci-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

mkdir -p "$scratch/tree/.ci/packages" "$scratch/bin"
cp "$source/.ci/run" "$scratch/tree/.ci/run"
printf 'coreutils\nvoci-absent-one\n' >"$scratch/tree/.ci/packages/test"
: >"$scratch/tree/.ci/packages/windows"
printf 'voci-absent-two\n' >"$scratch/tree/.ci/packages/package"
for tool in bash cat dpkg-query grep id dirname; do
    ln -s "$(command -v "$tool")" "$scratch/bin/$tool"
done
chmod -R a+rX "$scratch"

# As root, the script runs as nobody.
as_user=
[ "$(id -u)" -ne 0 ] || as_user="setpriv --reuid=65534 --regid=65534 --clear-groups"
status=0
$as_user /usr/bin/env -i PATH="$scratch/bin" "$scratch/tree/.ci/run" >"$scratch/out" 2>"$scratch/err" || status=$?
cat "$scratch/out" "$scratch/err"

[ "$status" -eq 1 ] || fail "exit status $status, not 1"
grep -qx ".*missing Debian packages: voci-absent-one voci-absent-two" "$scratch/err" ||
    fail "the missing packages are not named"
grep -qx "    apt-get update && apt-get install --no-install-recommends voci-absent-one voci-absent-two" "$scratch/err" ||
    fail "no command to install them"
grep -q "as root" "$scratch/err" || fail "no word that the command needs root"
[ ! -s "$scratch/out" ] || fail "standard output: $(cat "$scratch/out")"
echo "the missing packages are named with the command to install them"

#!/bin/sh
# .ci/run as a user who is not root, on a machine that lacks packages. Without
# sudo it names the missing packages and the command that installs them as
# root, and ends with status 1 before building anything; with sudo it installs
# them through sudo and goes on to the workflows. Run on a copy of the script
# beside package lists that name packages no machine has, with a PATH that
# holds only the tools the script uses, and stand-ins for sudo, apt-get and
# cmake that record their arguments.
#
#   ci_run_test.sh SOURCE_DIR
set -eu
source=$1

# As root, the script runs as nobody, in a scratch folder nobody can reach: a
# private TMPDIR (mode 0700) is not one, and then the folder is made by nobody
# in the system's shared temporary folder.
as_user=
[ "$(id -u)" -ne 0 ] || as_user="setpriv --reuid=65534 --regid=65534 --clear-groups"
scratch=$(mktemp -d "${TMPDIR:-/tmp}/voci-ci-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
chmod a+rwx "$scratch"
if [ -n "$as_user" ] && ! $as_user test -w "$scratch" -a -x "$scratch"; then
    rmdir "$scratch"
    scratch=$($as_user mktemp -d /tmp/voci-ci-XXXXXX)
fi
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

mkdir -p "$scratch/tree/.ci/packages" "$scratch/bin" "$scratch/log"
cp "$source/.ci/run" "$scratch/tree/.ci/run"
# .ci/run reads every list there, in the order of their names.
printf 'coreutils\nvoci-absent-one\n' >"$scratch/tree/.ci/packages/package"
: >"$scratch/tree/.ci/packages/windows"
printf 'voci-absent-two\n' >"$scratch/tree/.ci/packages/test"
for tool in bash cat dpkg-query grep id dirname env; do
    ln -s "$(command -v "$tool")" "$scratch/bin/$tool"
done
# Stand-ins: each appends its command line to the log, so that nothing is
# built; cmake fails the asan workflow, and .ci/run goes on with the others.
for tool in apt-get cmake npm; do
    printf '#!/bin/sh\necho "%s $*" >>"%s"\n' "$tool" "$scratch/log/calls" >"$scratch/bin/$tool"
done
echo 'case "$*" in *asan*) exit 3 ;; esac' >>"$scratch/bin/cmake"
printf '#!/bin/sh\necho "sudo $*" >>"%s"\nexec "$@"\n' "$scratch/log/calls" >"$scratch/sudo"
: >"$scratch/log/calls"
chmod +x "$scratch/bin/apt-get" "$scratch/bin/cmake" "$scratch/bin/npm" "$scratch/sudo"
chmod -R a+rwX "$scratch"

run_ci() {
    : >"$scratch/log/calls"
    status=0
    $as_user /usr/bin/env -i PATH="$scratch/bin" "$scratch/tree/.ci/run" >"$scratch/out" 2>"$scratch/err" || status=$?
    cat "$scratch/out" "$scratch/err" "$scratch/log/calls"
}

# Without sudo.
run_ci
[ "$status" -eq 1 ] || fail "without sudo: exit status $status, not 1"
grep -qx ".*missing Debian packages: voci-absent-one voci-absent-two" "$scratch/err" ||
    fail "without sudo: the missing packages are not named"
grep -qx "    apt-get update && apt-get install --no-install-recommends voci-absent-one voci-absent-two" "$scratch/err" ||
    fail "without sudo: no command to install them"
grep -q "as root" "$scratch/err" || fail "without sudo: no word that the command needs root"
[ ! -s "$scratch/out" ] || fail "without sudo: standard output: $(cat "$scratch/out")"
[ ! -s "$scratch/log/calls" ] || fail "without sudo: commands run: $(cat "$scratch/log/calls")"

# With sudo.
mv "$scratch/sudo" "$scratch/bin/sudo"
run_ci
grep -qx "sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends voci-absent-one voci-absent-two" \
    "$scratch/log/calls" || fail "with sudo: the packages are not installed through sudo"
# Every workflow runs, the one that fails among them, with one line each; the
# run fails at the end.
[ "$status" -eq 1 ] || fail "with sudo: exit status $status, not 1 for the failed workflow"
for workflow in test asan windows wine package arm64 musl macos web; do
    grep -qx "cmake --workflow --preset $workflow" "$scratch/log/calls" || fail "with sudo: workflow $workflow not run"
    [ "$workflow" = asan ] && result=failed || result=passed
    grep -qE "^$workflow +$result +[0-9]+ s" "$scratch/out" || fail "with sudo: no line saying $workflow $result"
done
grep -q "^npm ci --prefix tools/zig " "$scratch/log/calls" || fail "with sudo: Zig not installed with npm ci"
grep -qE "^zig +passed" "$scratch/out" || fail "with sudo: no line for Zig's install"
grep -q "^npm ci --prefix tools/web " "$scratch/log/calls" || fail "with sudo: the page's npm tools not installed with npm ci"
grep -qE "^web-npm +passed" "$scratch/out" || fail "with sudo: no line for the page's npm tools"
echo "without sudo the missing packages are named with the command to install them; with sudo they are installed, and every workflow runs"

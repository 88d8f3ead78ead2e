#!/bin/sh
# The suite configured on a machine that has only CMake, its generator, a
# compiler and GoogleTest: every group of tests that needs another tool is left
# out with one line naming the tests and the missing tools, the input rules,
# key reader and transcripts stay in, and with VOCI_REQUIRE_ALL_TESTS the same
# configure fails, naming what was left out. The PATH holds only the
# compiler's assembler and linker.
#
#   needs_test.sh CMAKE SOURCE_DIR MAKE_PROGRAM CXX
set -eu
cmake=$1 source=$2 make_program=$3 cxx=$4
scratch=$(mktemp -d "${TMPDIR:-/tmp}/voci-needs-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

mkdir "$scratch/bin"
for tool in as ld; do
    ln -s "$(command -v "$tool")" "$scratch/bin/$tool"
done
configure() {
    rm -rf "$scratch/build"
    status=0
    env -i PATH="$scratch/bin" HOME="$scratch" "$cmake" -S "$source" -B "$scratch/build" -G Ninja \
        -DCMAKE_MAKE_PROGRAM="$make_program" -DCMAKE_CXX_COMPILER="$cxx" -DBUILD_TESTING=ON "$@" \
        >"$scratch/out" 2>&1 || status=$?
}

configure
cat "$scratch/out"
[ "$status" -eq 0 ] || fail "configure failed with status $status"
for line in \
    "the failures of the standard streams: no sh, head" \
    "the terminal tests (terminal_test): no tmux, sh, stty" \
    "the size and system-call tests (scale_test): no strace" \
    "the README's build command with g++ (readme_build_with_gxx): no sh, g++"; do
    [ "$(grep -cxF -- "-- Tests left out: $line" "$scratch/out")" -eq 1 ] || fail "not once: $line"
done
# One line for each group, nothing more.
[ "$(grep -c 'left out' "$scratch/out")" -eq "$(grep -c '^-- Tests left out: [^:]*: no [^:]*$' "$scratch/out")" ] ||
    fail "a line about tests left out that names no missing tool"
for program in lettura_test tasto_test dialogue_test dialogue_fuzz_test; do
    grep -q "build tests/$program:" "$scratch/build/build.ninja" || fail "$program is left out"
done
for program in terminal_test scale_test; do
    ! grep -q "build tests/$program:" "$scratch/build/build.ninja" || fail "$program is built without its tools"
done

configure -DVOCI_REQUIRE_ALL_TESTS=ON
[ "$status" -ne 0 ] || fail "with VOCI_REQUIRE_ALL_TESTS the configure passed"
# CMake wraps the message's lines.
tr '\n' ' ' <"$scratch/out" | tr -s ' ' | grep -q "VOCI_REQUIRE_ALL_TESTS is on, and tests were left out: .*the terminal tests (terminal_test) (no tmux, sh, stty)" ||
    fail "with VOCI_REQUIRE_ALL_TESTS: $(cat "$scratch/out")"
echo "without the tools the groups that need them are left out, one line each"

# Where Yama forbids attaching a tracer to a running program (scope 3: to
# anybody), the terminal tests that do are left out with a line of their own
# and filtered out of the terminal tests; the rest stay. Only where the
# terminal tests have their tools.
command -v tmux >/dev/null || { echo "no tmux: the terminal tests are left out anyway"; exit 0; }
echo 3 >"$scratch/ptrace_scope"
rm -rf "$scratch/build"
status=0
"$cmake" -S "$source" -B "$scratch/build" -G Ninja -DCMAKE_MAKE_PROGRAM="$make_program" -DCMAKE_CXX_COMPILER="$cxx" \
    -DBUILD_TESTING=ON -DVOCI_PTRACE_SCOPE_FILE="$scratch/ptrace_scope" >"$scratch/out" 2>&1 ||
    status=$?
cat "$scratch/out"
[ "$status" -eq 0 ] || fail "configure with ptrace_scope 3 failed with status $status"
line="-- Tests left out: the terminal tests that attach strace to a running program: Yama's ptrace_scope is 3 for user $(id -u)"
[ "$(grep -cxF -- "$line" "$scratch/out")" -eq 1 ] || fail "not once: $line"
grep -F 'TEST_FILTER [==[-' "$scratch/build/tests/terminal_test[1]_include.cmake" | grep -qF 'Ways/PauseInTheBackground.*' ||
    fail "the tests that attach are not filtered out"
echo "with ptrace_scope 3 the tests that attach a tracer are left out"

#!/bin/sh
# The program under valgrind's memcheck on the transcripts where a row is
# listed that no word has filled in the run: the table starts empty, so every
# byte listed was written by the program, and the output is still the
# expected one. A table left uninitialised looks empty where the stack happens
# to be zero, which is why the plain transcripts cannot tell.
#
#   memcheck_test.sh VALGRIND VOCI TRANSCRIPTS_DIR NAME...
set -eu
valgrind=$1 voci=$2 transcripts=$3
shift 3
scratch=$(mktemp -d "${TMPDIR:-/tmp}/voci-memcheck-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
status=0
for name in "$@"; do
    if ! "$valgrind" -q --error-exitcode=99 --log-file="$scratch/$name.log" "$voci" \
        <"$transcripts/$name.in" >"$scratch/$name.out"; then
        echo "FAIL: $name: memcheck found an error:" >&2
        cat "$scratch/$name.log" >&2
        status=1
    elif ! cmp -s "$transcripts/$name.out" "$scratch/$name.out"; then
        echo "FAIL: $name: output differs under valgrind" >&2
        status=1
    fi
done
exit $status

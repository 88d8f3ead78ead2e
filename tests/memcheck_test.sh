#!/bin/sh
# The program under valgrind's memcheck on every transcript whose listing
# shows a row that no word has filled in the run (a listing line that ends
# right after "dato N : "): the table starts empty, so every byte listed was
# written by the program, and the output is still the expected one. A table
# left uninitialised looks empty where the stack happens to be zero, which is
# why the plain transcripts cannot tell. Finding no such transcript is a
# failure, not a pass.
#
#   memcheck_test.sh VALGRIND VOCI TRANSCRIPTS_DIR
set -eu
valgrind=$1 voci=$2 transcripts=$3
scratch=$(mktemp -d "${TMPDIR:-/tmp}/voci-memcheck-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
status=0
checked=0
for expected in "$transcripts"/*.out; do
    grep -q "$(printf '^\t dato [0-9]* : $')" "$expected" || continue
    name=$(basename "$expected" .out)
    checked=$((checked + 1))
    if ! "$valgrind" -q --error-exitcode=99 --log-file="$scratch/$name.log" "$voci" \
        <"$transcripts/$name.in" >"$scratch/$name.out"; then
        echo "FAIL: $name: memcheck found an error:" >&2
        cat "$scratch/$name.log" >&2
        status=1
    elif ! cmp -s "$expected" "$scratch/$name.out"; then
        echo "FAIL: $name: output differs under valgrind" >&2
        status=1
    else
        echo "$name: no error, output as expected"
    fi
done
if [ "$checked" -eq 0 ]; then
    echo "FAIL: no transcript in $transcripts lists a row left unfilled" >&2
    status=1
fi
exit $status

#!/bin/sh
# Builds the program without CMake, with the command the README gives for it,
# and checks the result on every transcript.
#
#   readme_build_test.sh SOURCE_DIR OUTPUT COMPILER [RUNNER...]
#
# OUTPUT names the command: the README line under "### Without CMake" that
# starts with "g++" and ends with "-o OUTPUT". It runs as it stands there, in a
# scratch folder holding a copy of src/ and console/, with its first word, g++,
# replaced by COMPILER (clang++, or Debian's name for mingw-w64's g++). The
# program built is run through RUNNER (wine for voci.exe); its lines then end
# with CR LF. Its standard error must stay empty, and is shown when it is not.
#
# Under wine, a start can fail before the program is reached: wine ends the
# process with status 1 and one line, before it has a thread, so no
# instruction of voci.exe ran and its input is untouched. Either a process
# that connects while wine's server is shutting down has its connection reset,
# "wine client error:0: ..." (0: the thread's id, not yet given), or the fixed
# address of the page Windows shares with every process was taken,
# "err:virtual:virtual_alloc_first_teb ..." (with WINEDEBUG=-all,err+virtual;
# wine runs here without its preloader, which keeps that address free). Such a
# run is reported and made once more; a program that ran and failed never is.
set -eu
source_dir=$1 output=$2 compiler=$3
shift 3

command=$(awk '/^#/ { inside = ($0 == "### Without CMake"); next }
               inside && /^    g\+\+ / { sub(/^    /, ""); print }' "$source_dir/README.md" |
          grep -e " -o $output\$" || true)
if [ -z "$command" ] || [ "$(printf '%s\n' "$command" | wc -l)" -ne 1 ]; then
    echo "README.md: no single g++ command ending in -o $output under \"### Without CMake\"" >&2
    exit 1
fi
case " $command " in
*" -std=c++17 -pedantic-errors "*) ;;
*) echo "README.md: the command does not ask for -std=c++17 -pedantic-errors: $command" >&2; exit 1 ;;
esac

scratch=$(mktemp -d "${TMPDIR:-/tmp}/voci-readme.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
cp -R "$source_dir/src" "$source_dir/console" "$scratch"
cd "$scratch"
echo "$compiler ${command#g++ }"
eval "\"\$compiler\" ${command#g++ }"

failed=0
for input in "$source_dir"/tests/transcripts/*.in; do
    name=${input%.in}
    name=${name##*/}
    for attempt in 1 2; do
        status=0
        "$@" "./$output" < "$input" > actual 2> errors || status=$?
        [ "$attempt" -eq 1 ] && [ "$status" -eq 1 ] && [ ! -s actual ] && [ "$(wc -l < errors)" -eq 1 ] &&
            grep -qe '^wine client error:0: ' -e '^err:virtual:virtual_alloc_first_teb ' errors || break
        echo "transcript $name: wine did not start the program, run again: $(cat errors)" >&2
    done
    if [ "$status" -ne 0 ] && [ ! -s errors ]; then
        echo "transcript $name: status $status, nothing on standard error" >&2
        failed=1
        continue
    fi
    if [ "$status" -ne 0 ] || [ -s errors ]; then
        echo "transcript $name: status $status, standard error:" >&2
        cat errors >&2
        failed=1
        continue
    fi
    if [ "$output" = voci.exe ]; then
        perl -pe 's/\n/\r\n/g' "${input%.in}.out" > expected
    else
        cp "${input%.in}.out" expected
    fi
    if ! cmp -s expected actual; then
        echo "transcript $name: the output differs" >&2
        cmp expected actual >&2 || true
        failed=1
    fi
done
exit $failed

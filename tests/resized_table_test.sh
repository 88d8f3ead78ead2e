#!/bin/sh
# A student's first experiment: the table made 7 rows of 40 bytes by changing
# the two numbers where the table's size is written, and nothing else. The
# copy must build, and its dialogue must run at the new size: 7 entries, a
# word of 39 bytes kept whole, a longer one cut to 39.
#
# With "page", the copy is built as the browser page instead (its native
# dialogue is the test without "page"), and the page's picture of the table
# must follow the change with no other edit: the picture's cases whose outcome
# depends on the table's shape run against it, for 7 rows of 40 bytes. The
# environment names the tools: VOCI_NODE, VOCI_CHROMIUM, VOCI_WEB_MODULES, and
# CMAKE.
#
#   resized_table_test.sh SOURCE_DIR COMPILER [page]
set -eu
source_dir=$1 compiler=$2 page=${3:-}

scratch=$(mktemp -d "${TMPDIR:-/tmp}/voci-resized.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
cp -R "$source_dir/src" "$source_dir/console" "$scratch"
cd "$scratch"

# Each number is written once: the line that names it, and nowhere else in the
# exercise.
change() {
    if [ "$(grep -c -x -F "$1" src/voci.cpp)" -ne 1 ]; then
        echo "src/voci.cpp: no single line \"$1\"" >&2
        exit 1
    fi
    sed "s/^$1\$/$2/" src/voci.cpp > voci.cpp.new
    mv voci.cpp.new src/voci.cpp
}
change 'constexpr int righe = 5;' 'constexpr int righe = 7;'
change 'constexpr int larghezza = 30;' 'constexpr int larghezza = 40;'
if grep -n -w -e 5 -e 29 -e 30 src/*.cpp src/*.h; then
    echo "the table's size is written again elsewhere in src/ (above)" >&2
    exit 1
fi

if [ "$page" = page ]; then
    # The page, from the same changed copy, with the project's own build.
    cp -R "$source_dir/CMakeLists.txt" "$source_dir/LICENSE" "$source_dir/cmake" "$source_dir/doc" "$scratch"
    "$CMAKE" -S "$scratch" -B "$scratch/build" -G Ninja -DBUILD_TESTING=OFF -DVOCI_WEB=ON \
        -DVOCI_WEB_MODULES="$VOCI_WEB_MODULES" > "$scratch/configure.log" 2>&1 || {
        cat "$scratch/configure.log" >&2
        exit 1
    }
    "$CMAKE" --build "$scratch/build" --target voci_html
    VOCI_PAGE="$scratch/build/voci.html" VOCI_TABLE_SHAPE=7x40 \
        "$VOCI_NODE" --test-reporter=spec "$source_dir/tests/web/tabella.test.mjs"
    exit 0
fi

"$compiler" -std=c++17 -pedantic-errors -Wall -Werror -O2 -Isrc -Iconsole \
    src/*.cpp console/*.cpp console/posix/*.cpp -o voci

a39=$(printf '%039d' 0 | tr 0 a)
b39=$(printf '%039d' 0 | tr 0 b)
printf '9\n%s %sccc tre quattro cinque sei sette\nn\n' "$a39" "$b39" > input
./voci < input > actual

clear=$(printf '\f')
{
    printf '%s\n\t\tCaricamento di un array presente nel main,\n\n\t\t\t attraverso una funzione\n\n\n\t' "$clear"
    printf 'Digita il nunmero delle voci che vuoi inserire : '
    printf '%s\n\n\t\t Inserimento dati \n\n' "$clear"
    for i in 1 2 3 4 5 6 7; do
        printf '\n\t Inserisci il %s dato : ' $i
    done
    printf '\n\nPremere un tasto per continuare . . . \n'
    printf '%s\n\n\t\tVisualizzazione dati \n\n' "$clear"
    i=0
    for word in "$a39" "$b39" tre quattro cinque sei sette; do
        i=$((i + 1))
        printf '\n\t dato %s : %s' $i "$word"
    done
    printf '\n\n\tVuoi riprovare ? < s / n >'
    printf '%s\n\n\t\t\tProgramma terminato\n\n\n\n' "$clear"
    printf "\t\tPelgarto Demorsio 3 AS INF 6-2-'10\n\n\n"
    printf '\t\t I.T.I.S. Nevaro Quarzeti - Torvea\n\n\n\t\t'
    printf 'Premere un tasto per continuare . . . \n'
} > expected
if ! cmp expected actual >&2; then
    echo "the dialogue at 7 rows of 40 bytes differs from the expected one" >&2
    exit 1
fi


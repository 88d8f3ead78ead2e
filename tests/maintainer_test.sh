#!/bin/sh
# A packager's own Maintainer, set at configure, is the one in the Debian
# package's control file: the program is configured in a scratch folder with
# VOCI_PACKAGE_MAINTAINER set to a name other than the default, built, and
# packaged with CPack's DEB generator alone.
#
#   maintainer_test.sh CMAKE CPACK SOURCE_DIR GENERATOR MAKE_PROGRAM CXX
set -eu
cmake=$1 cpack=$2 source_dir=$3 generator=$4 make_program=$5 cxx=$6
scratch=$(mktemp -d "${TMPDIR:-/tmp}/voci-maintainer-XXXXXX")
trap 'rm -rf "$scratch"' EXIT

maintainer='Anna Verdi <anna.verdi@scuola.example>'
"$cmake" -S "$source_dir" -B "$scratch/build" -G "$generator" -DCMAKE_MAKE_PROGRAM="$make_program" \
    -DCMAKE_CXX_COMPILER="$cxx" -DBUILD_TESTING=OFF "-DVOCI_PACKAGE_MAINTAINER=$maintainer" >"$scratch/log" 2>&1 ||
    { cat "$scratch/log"; exit 1; }
"$cmake" --build "$scratch/build" >"$scratch/log" 2>&1 || { cat "$scratch/log"; exit 1; }
(cd "$scratch/build" && "$cpack" -G DEB) >"$scratch/log" 2>&1 || { cat "$scratch/log"; exit 1; }
set -- "$scratch"/build/voci_*.deb
[ -f "$1" ] || { echo "FAIL: no .deb in $scratch/build" >&2; exit 1; }
found=$(dpkg-deb -f "$1" Maintainer)
if [ "$found" != "$maintainer" ]; then
    echo "FAIL: Maintainer is \"$found\", not the configured \"$maintainer\"" >&2
    exit 1
fi
echo "Maintainer: $found"

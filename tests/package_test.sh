#!/bin/sh
# Checks the Debian package and the Windows zip that the package preset's
# package steps made: unpacks both without root, and checks what they hold:
# the Linux program from the package runs a transcript byte for byte, with its
# manual page, licence and changelog beside it, and lintian finds no error and
# no warning in it; the zip holds the Windows program, the text on how to run
# it and the licence at its top, and nothing else. A package older than the
# program it should hold is a package from an earlier build, and fails.
#
#   package_test.sh CMAKE PACKAGES_DIR BUILD_DIR WINDOWS_BUILD_DIR TRANSCRIPT VERSION MAINTAINER
set -eu
cmake=$1 packages=$2 build=$3 windows=$4 transcript=$5 version=$6 maintainer=$7
scratch=$(mktemp -d "${TMPDIR:-/tmp}/voci-package-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

deb=$packages/voci_${version}_amd64.deb
zip=$packages/voci-$version-win64.zip
for package in "$deb" "$zip"; do
    [ -f "$package" ] || fail "no $package: the package steps make it (cmake --workflow --preset package)"
done
[ -n "$(find "$deb" -newer "$build/voci")" ] || fail "$deb is older than $build/voci: make the packages again"
[ -n "$(find "$zip" -newer "$windows/voci.exe")" ] || fail "$zip is older than $windows/voci.exe: make the packages again"

# The Debian package.
[ "$(dpkg-deb -f "$deb" Package)" = voci ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version"
[ "$(dpkg-deb -f "$deb" Maintainer)" = "$maintainer" ] ||
    fail "Maintainer is \"$(dpkg-deb -f "$deb" Maintainer)\", not VOCI_PACKAGE_MAINTAINER's \"$maintainer\""
dpkg-deb -f "$deb" Depends | grep -q 'libc6' || fail "no dependency on libc6: $(dpkg-deb -f "$deb" Depends)"
dpkg-deb -x "$deb" "$scratch/root"
files=$(cd "$scratch/root" && find . -type f | sort | tr '\n' ' ')
[ "$files" = "./usr/bin/voci ./usr/share/doc/voci/changelog.gz ./usr/share/doc/voci/copyright ./usr/share/man/man1/voci.1.gz " ] ||
    fail "package files: $files"
"$scratch/root/usr/bin/voci" <"$transcript.in" >"$scratch/out" 2>"$scratch/err" || fail "exit status $?"
cmp "$transcript.out" "$scratch/out" || fail "transcript differs"
[ ! -s "$scratch/err" ] || fail "standard error: $(cat "$scratch/err")"
source=$(dirname "$0")/..
gzip -dc "$scratch/root/usr/share/man/man1/voci.1.gz" | cmp - "$source/doc/voci.1" || fail "manual page"
cmp "$scratch/root/usr/share/doc/voci/copyright" "$source/doc/debian/copyright" || fail "copyright"
gzip -dc "$scratch/root/usr/share/doc/voci/changelog.gz" >"$scratch/changelog"
[ "$(dpkg-parsechangelog -l "$scratch/changelog" -S Version)" = "$version" ] ||
    fail "the changelog's latest entry is not $version"
# The copyright file's stand-alone License paragraph (after a blank line) holds
# the text of LICENSE.
awk 'licence { sub(/^ /, ""); sub(/^\.$/, ""); print } /^License: Expat$/ && !/^ / { licence = previous == "" } { previous = $0 }' \
    "$source/doc/debian/copyright" >"$scratch/licence"
tail -n +5 "$source/LICENSE" | cmp - "$scratch/licence" || fail "the copyright file's licence differs from LICENSE"
# Informational tags are shown but pass; the README says which remain and why.
lintian --fail-on error,warning --display-info --tag-display-limit 0 "$deb" >"$scratch/lintian" 2>&1 ||
    { cat "$scratch/lintian"; fail "lintian"; }
cat "$scratch/lintian"

# The browser page, beside the packages and inside the zip, the same file.
page=$packages/voci.html
[ -f "$page" ] || fail "no $page: the package workflow makes it"
head -c 15 "$page" | grep -q '<!DOCTYPE html>' || fail "$page is not a page"
[ "$(wc -c <"$page")" -le 1048576 ] || fail "$page is larger than 1 MiB"

# The Windows zip.
mkdir "$scratch/unzipped"
(cd "$scratch/unzipped" && "$cmake" -E tar xf "$zip")
files=$(cd "$scratch/unzipped" && find . | sort | tr '\n' ' ')
# No folder inside the zip: the folder is the one Windows's "Extract all" makes,
# named after the zip, and the class's text names it.
top=.
[ "$files" = ". ./LEGGIMI.txt ./LICENSE.txt ./voci.exe ./voci.html " ] || fail "zip files: $files"
grep -qF "cartella voci-$version-win64" "$scratch/unzipped/LEGGIMI.txt" ||
    fail "LEGGIMI.txt does not name the folder voci-$version-win64 that extracting the zip makes"
tr -d '\r' <"$scratch/unzipped/$top/LICENSE.txt" | cmp - "$source/LICENSE" || fail "LICENSE.txt differs from LICENSE"
[ "$(grep -c "$(printf '\r$')" "$scratch/unzipped/$top/LICENSE.txt")" = "$(wc -l <"$source/LICENSE")" ] ||
    fail "LICENSE.txt lines do not all end with CR LF"
[ "$(head -c 2 "$scratch/unzipped/$top/voci.exe")" = MZ ] || fail "voci.exe is not a Windows executable"
cmp "$page" "$scratch/unzipped/$top/voci.html" || fail "the zip's voci.html differs from the one beside the packages"
grep -q "voci $version per Windows" "$scratch/unzipped/$top/LEGGIMI.txt" || fail "LEGGIMI.txt"
# The class's text names every file it is handed out with.
for file in $(ls "$scratch/unzipped/$top"); do
    [ "$file" = LEGGIMI.txt ] || grep -qF "$file" "$scratch/unzipped/$top/LEGGIMI.txt" ||
        fail "LEGGIMI.txt does not name $file"
done
[ "$(head -n 1 "$scratch/unzipped/$top/LEGGIMI.txt" | od -An -c | tr -d ' \n' | tail -c 4)" = '\r\n' ] ||
    fail "LEGGIMI.txt lines do not end with CR LF"
echo "both packages hold what they should"

#!/usr/bin/env bash
# Builds a Release tree, installs it under a prefix and packs the Debian package and the tarball,
# then checks each layout, runs the unpacked program on the example file, renders the manual
# page and has lintian check the package, failing on any error or warning (informational tags
# are printed). Needs dpkg-dev, man-db and lintian besides the build tools.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build-package
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DHOLDING_VALUE_BENCHMARKS=OFF
cmake --build "$build" --parallel "$(getconf _NPROCESSORS_ONLN)"
(cd "$build" && cpack -G DEB && cpack -G TGZ)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "test-packages: $*"; exit 1; }

expectLayout() {  # ROOT PREFIX
  for file in bin/holding-value share/doc/holding-value/README.md \
              share/doc/holding-value/holdings.txt share/doc/holding-value/copyright \
              share/doc/holding-value/changelog.gz share/doc/holding-value/CHANGELOG.md \
              share/man/man1/holding-value.1.gz; do
    [ -f "$1/$2/$file" ] || fail "$file is missing under $2 in $1"
  done
}

cmake --install "$build" --prefix "$work/installed" > /dev/null
expectLayout "$work/installed" .

deb=$(ls "$build"/holding-value_*.deb)
dpkg-deb -x "$deb" "$work/deb"
expectLayout "$work/deb" usr
dpkg-deb -f "$deb" Package Version Maintainer Description Depends | tee "$work/control"
grep -q '^Depends: .*libc6' "$work/control" || fail "the package does not depend on the C library"
grep -q '^Depends: .*libstdc++6' "$work/control" || fail "the package does not depend on libstdc++"

tarball=$(ls "$build"/holding-value-*.tar.gz)
mkdir "$work/tgz" && tar -xzf "$tarball" -C "$work/tgz"
expectLayout "$work/tgz" "$(basename "$tarball" .tar.gz)"

# The unpacked program on the example file.
printf '%s\nKO\n' "$work/deb/usr/share/doc/holding-value/holdings.txt" |
  "$work/deb/usr/bin/holding-value" > "$work/report" 2> "$work/errors" || fail "status $?"
[ ! -s "$work/errors" ] || fail "the program wrote to standard error"
cat > "$work/expected" <<'REPORT'
Company Name:                     The Coca-Cola Company
Number of Shares:                                   400
Current Price (per share):                        61.08
Current Value:                                 24432.00
REPORT
grep -A3 '^Company Name:' "$work/report" | diff "$work/expected" - || fail "wrong report"

# The manual page renders, and groff has nothing to warn about.
man --warnings -l "$work/deb/usr/share/man/man1/holding-value.1.gz" > "$work/man" 2> "$work/man-warnings"
[ ! -s "$work/man-warnings" ] || { cat "$work/man-warnings"; fail "the manual page has warnings"; }
grep -q 'EXIT STATUS' "$work/man" || fail "the manual page did not render"
# The packaged program carries no symbols.
file "$work/deb/usr/bin/holding-value" | grep -q ', stripped' || fail "the packaged program is not stripped"

# Debian's own checker: errors and warnings fail, informational tags are shown.
lintian --display-info "$deb" 2>&1 | grep -v 'running with root privileges' | tee "$work/lintian" || true
if grep -q '^[EW]: ' "$work/lintian"; then fail "lintian reports errors or warnings"; fi
echo "test-packages: the install, the .deb and the tarball are laid out and work; lintian passes"

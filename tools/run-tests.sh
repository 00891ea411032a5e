#!/bin/sh
# Builds Trovik with AddressSanitizer and UndefinedBehaviorSanitizer and runs
# every test: unit tests, and whole sessions in a pseudo-terminal. Builds the
# plain program in build/ as well, so that `cmake --install build --strip` works
# afterwards, and checks the Debian package made from it.
#
# The report is short: the summary, the tests that skipped and why, and the
# output of any test that failed, each line cut to the terminal's width. The
# whole log stays in build-tests/test-log.txt.
set -e
cd "$(dirname "$0")/.."
. tools/needs.sh
# shellcheck disable=SC2086  # one word per package
trovik_needs $trovik_test_packages
jobs=$(nproc)
width=${COLUMNS:-$(tput cols 2>/dev/null || echo 100)}
[ "$width" -ge 40 ] 2>/dev/null || width=100

echo "Building the tests in build-tests/ ..."
cmake -S . -B build-tests -DTROVIK_SANITIZE=ON -DBUILD_TESTING=ON -DTROVIK_WERROR=ON >/dev/null
cmake --build build-tests -j"$jobs" >/dev/null
# sjasmplus, which the disassembler's tests assemble with (no Debian package):
# built from its public source once; without network its tests skip.
sh tools/sjasmplus.sh build-tests/sjasmplus
echo "Building the program in build/ ..."
cmake -S . -B build -DBUILD_TESTING=OFF -DTROVIK_WERROR=ON >/dev/null
cmake --build build -j"$jobs" >/dev/null

log=build-tests/test-log.txt
status=0
ctest --test-dir build-tests --output-on-failure -j"$jobs" >"$log" 2>&1 || status=$?
# The output of failing tests and the summary; passing tests say nothing.
awk -v width="$width" '
  function cut(line) { return length(line) > width ? substr(line, 1, width - 1) "~" : line }
  /^ *[0-9]+\/[0-9]+ Test +#[0-9]+: / { failing = $0 ~ /\*\*\*/ && $0 !~ /Skipped/ }
  /^ *Start +[0-9]+:/ { next }
  # Skipped tests are told once, below, each with its reason.
  /The following tests did not run|\(Skipped\)$/ { next }
  failing || /tests passed|tests failed|Total Test time|The following tests|^[ \t]+[0-9]+ - / { print cut($0) }
' "$log"
# Each skipped test, once, with the reason it gave.
sed -n 's/^[ \t]*[0-9]* - \(.*\) (Skipped)$/\1/p' "$log" | while read -r name; do
  reason=$(ctest --test-dir build-tests -R "^$name\$" -V 2>&1 | sed -n '/: Skipped$/{n;s/^[0-9]*: //;p;q}')
  echo "  skipped $name: $reason" | cut -c1-"$width"
done
[ "$status" -eq 0 ] || exit "$status"

# The Debian package: built from build/, unpacked into a scratch directory,
# and the program run from there.
echo "Checking the Debian package ..."
(cd build && cpack -G DEB >/dev/null)
scratch=build/package-check
rm -rf "$scratch"
mkdir -p "$scratch"
dpkg-deb -x build/trovik_*.deb "$scratch"
for part in usr/bin/trovik usr/share/man/man1/trovik.1.gz usr/share/bash-completion/completions/trovik \
  usr/lib/mc/extfs.d/trovik usr/share/doc/trovik/copyright usr/share/doc/trovik/changelog.gz; do
  [ -e "$scratch/$part" ] || { echo "The package lacks /$part" >&2; exit 1; }
done
"$scratch/usr/bin/trovik" --version
# The picture module is found where the package puts it: a SCREEN$ of the
# demo image becomes a PNG.
"$scratch/usr/bin/trovik" view --png "$scratch/screen.png" build/demo.trd screen.C
[ -s "$scratch/screen.png" ] || { echo "The packaged program made no PNG" >&2; exit 1; }
dpkg-deb -f build/trovik_*.deb Depends
# The completion it installs needs bash-completion to be loaded.
dpkg-deb -f build/trovik_*.deb Recommends | grep -q -w bash-completion ||
  { echo "The package does not recommend bash-completion" >&2; exit 1; }
# The changelog's newest entry is the version packaged.
packaged=$(dpkg-deb -f build/trovik_*.deb Version)
logged=$(dpkg-parsechangelog -l tools/package/changelog -S Version)
[ "$packaged" = "$logged" ] || { echo "The package is $packaged, its changelog's newest entry $logged" >&2; exit 1; }
# Debian's own checks: no error, no warning, and the hardening and stripping
# that Debian's own builds give (lintian tells those as information).
if command -v lintian >/dev/null 2>&1; then
  echo "Checking the package with lintian ..."
  findings=$(lintian --allow-root --info build/trovik_*.deb 2>&1) || true
  [ -z "$findings" ] || echo "$findings" >&2
  if echo "$findings" | grep -q -E '^[EW]: |: (hardening-[a-z-]*|binary-has-unneeded-section)( |$)'; then
    echo "lintian finds faults in the package" >&2
    exit 1
  fi
fi

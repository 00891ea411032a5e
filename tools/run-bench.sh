#!/bin/sh
# Builds Trovik as it ships (RelWithDebInfo, no sanitizers) in build/ and runs
# the benchmarks against build/trovik: bytes sent to the terminal per key,
# start and exit times, extraction of a full disk beside cp, memory and heap
# allocations, and the key decoder's speed; then opening every image format
# beside read(2) of its bytes, and the viewer's memory on the largest images;
# then the command line: list --json over 10,000 images beside a floor, the
# same through xargs -P N, and extract beside cp; list --json over 3,000
# images packed in 30 zip files beside the same unpacked and beside a program
# that reads only the central directories, the peak memory of one listing,
# of 100,000 and of a 10,000-member zip beside a C++ program that prints a
# line, and extract refusing archives of thousands of images; then list
# --json over 3,000 copies of the shared sample images beside a floor that
# reads only what a catalog needs, list of one TRD beside a plain C program
# printing its catalog, --version beside /bin/true, and the peak memory of
# both (interleaved rounds, median and spread: skipped, saying so, without
# ../shared/images); and trovik add beside cp, onto a fresh disk and onto a
# full one; view --as asm of 48 KB of code beside z80dasm; and trovik basic
# beside zmakebas on 9,999 lines. Prints each bench's tables, then one table
# of every figure the goals speak of, its floor measured in the same run and
# their ratio; asserts nothing.
# Arguments go to the first bench: --runs N (timing runs, 21), --extract-runs
# N (7), --per-key (every key's bytes). TROVIK_BUILD_DIR builds elsewhere
# than build/.
set -e
cd "$(dirname "$0")/.."
. tools/needs.sh
# shellcheck disable=SC2086  # one word per package
trovik_needs $trovik_test_packages
build="${TROVIK_BUILD_DIR:-build}"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTROVIK_SANITIZE=OFF -DBUILD_TESTING=ON >/dev/null
jobs=$(nproc)
[ "$jobs" -gt 6 ] && jobs=6
cmake --build "$build" -j"$jobs" --target trovikbench imagebench clibench archivebench speedbench writebench \
  asmbench basicbench tapebench >/dev/null
summary=$(mktemp /tmp/trovik-bench-summary-XXXXXX)
trap 'rm -f "$summary"' EXIT
export TROVIK_BENCH_SUMMARY="$summary"
"$build/bench/trovikbench" "$@"
echo
"$build/bench/imagebench"
echo
"$build/bench/clibench"
echo
"$build/bench/archivebench"
echo
"$build/bench/speedbench"
echo
"$build/bench/writebench"
echo
"$build/bench/asmbench"
echo
"$build/bench/basicbench"
echo
"$build/bench/tapebench"
echo
echo "Every figure beside its floor, measured in this run"
awk -F '\t' '
  { printf "  %-62s %10.2f %-2s %10.2f %-2s", $1, $2, $4, $3, $4
    if ($3 > 0) printf " %7.2fx", $2 / $3; else printf " %8s", ""
    printf "  goal %s\n", $5 }' "$summary"

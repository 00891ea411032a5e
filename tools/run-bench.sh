#!/bin/sh
# Builds Trovik as it ships (RelWithDebInfo, no sanitizers) in build/ and runs
# the benchmarks against build/trovik: bytes sent to the terminal per key,
# start and exit times, extraction of a full disk beside cp, memory and heap
# allocations, and the key decoder's speed; then opening every image format
# beside read(2) of its bytes, and the viewer's memory on the largest images;
# then the command line: list --json over 10,000 images beside a floor, the
# same through xargs -P N, and extract beside cp; and list --json over 3,000
# images packed in 30 zip files beside the same unpacked; then list --json
# over 3,000 copies of the shared sample images beside a floor that reads only
# what a catalog needs, list of one TRD beside a plain C program printing its
# catalog, --version beside /bin/true, and the peak memory of both (interleaved
# rounds, median and spread); and trovik add beside cp, onto a fresh disk and
# onto a full one; view --as asm of 48 KB of code beside z80dasm; and trovik basic beside
# zmakebas on 9,999 lines. Prints the tables, each
# figure beside its floor measured in the same run; asserts nothing.
# Arguments go to the bench: --runs N (timing runs, 21), --extract-runs N (7),
# --per-key (every key's bytes). TROVIK_BUILD_DIR builds elsewhere than build/.
set -e
cd "$(dirname "$0")/.."
. tools/needs.sh
# shellcheck disable=SC2086  # one word per package
trovik_needs $trovik_test_packages
build="${TROVIK_BUILD_DIR:-build}"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTROVIK_SANITIZE=OFF -DBUILD_TESTING=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target trovikbench imagebench clibench archivebench speedbench writebench \
  asmbench basicbench >/dev/null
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

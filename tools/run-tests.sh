#!/bin/sh
# Builds Trovik with AddressSanitizer and UndefinedBehaviorSanitizer and runs
# every test: unit tests, and whole sessions in a pseudo-terminal.
set -e
cd "$(dirname "$0")/.."
. tools/needs.sh
trovik_needs cmake g++ make pkg-config googletest libgtest-dev libvterm-dev libdsk4-dev libssl-dev
cmake -S . -B build-tests -DTROVIK_SANITIZE=ON -DBUILD_TESTING=ON >/dev/null
cmake --build build-tests -j"$(nproc)"
ctest --test-dir build-tests --output-on-failure -j"$(nproc)"

#!/bin/sh
# Builds Trovik and runs it on the bundled demo image.
set -e
cd "$(dirname "$0")/.."
. tools/needs.sh
trovik_needs cmake g++ make zlib1g-dev
echo "Building Trovik in build/ ..."
cmake -S . -B build -DBUILD_TESTING=OFF >/dev/null
cmake --build build -j"$(nproc)" >/dev/null
exec build/trovik build/demo.trd

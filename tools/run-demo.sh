#!/bin/sh
# Builds Trovik and runs it on the bundled demo image, in a scratch directory
# under build/, where the files it extracts go.
set -e
cd "$(dirname "$0")/.."
. tools/needs.sh
# shellcheck disable=SC2086  # one word per package
trovik_needs $trovik_build_packages
echo "Building Trovik in build/ ..."
cmake -S . -B build -DBUILD_TESTING=OFF >/dev/null
cmake --build build -j"$(nproc)" >/dev/null
scratch=build/demo-run
mkdir -p "$scratch"
cp build/demo.trd "$scratch/demo.trd"
cd "$scratch"
status=0
../trovik demo.trd || status=$?
echo "Files extracted in the demo are in $(pwd)"
exit "$status"

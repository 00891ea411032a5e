#!/bin/sh
# Builds the sjasmplus assembler, which the disassembler's tests use as an
# independent reader of `trovik view --as asm` (Debian has no package of it).
# Its public source is cloned at a fixed release tag into DIR (default
# build-tests/sjasmplus) and built without Lua; the program ends up as
# DIR/sjasmplus, where tests/unit/z80reassembly_test.cpp looks for it (or
# wherever TROVIK_SJASMPLUS names). Where the source cannot be reached (no
# network), this says so and stops with status 0: those tests then skip with
# a reason. TROVIK_SJASMPLUS_SOURCE may name another clone or mirror of it.
set -e
cd "$(dirname "$0")/.."
dir=${1:-build-tests/sjasmplus}
source=${TROVIK_SJASMPLUS_SOURCE:-https://github.com/z00m128/sjasmplus.git}
tag=v1.23.1.1
[ -x "$dir/sjasmplus" ] && exit 0
. tools/needs.sh
trovik_needs git g++ make
rm -rf "$dir.src"
if ! GIT_TERMINAL_PROMPT=0 git -c advice.detachedHead=false clone -q --depth 1 --branch "$tag" "$source" "$dir.src" 2>/dev/null; then
  echo "sjasmplus: its source $source could not be cloned; the tests that assemble with it skip" >&2
  rm -rf "$dir.src"
  exit 0
fi
echo "Building sjasmplus $tag in $dir ..."
make -s -C "$dir.src" USE_LUA=0 -j4 >/dev/null 2>&1 || {
  echo "sjasmplus: the build failed in $dir.src" >&2
  exit 1
}
mkdir -p "$dir"
cp "$dir.src/sjasmplus" "$dir/sjasmplus"
rm -rf "$dir.src"

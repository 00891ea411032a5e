#!/bin/sh
# Fails when clang-format (14, as Debian 12 ships it) would change a C++ file
# of the tree: the style is the root's .clang-format. Run
#   git ls-files '*.cpp' '*.h' | xargs clang-format -i
# to put a tree in that style.
set -e
cd "$(dirname "$0")/.."
. tools/needs.sh
trovik_needs clang-format
git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run -Werror

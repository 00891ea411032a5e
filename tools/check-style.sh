#!/bin/sh
# Fails when clang-format (14, as Debian 12 ships it) would change a C++ file
# of the tree: the style is the root's .clang-format. Run
#   git ls-files '*.cpp' '*.h' | xargs clang-format -i
# to put a tree in that style.
#
# Fails too when a text the program shows is cut across string literals in
# the middle of a sentence: what a user reads is found with grep only when
# each sentence is one literal. A literal may end and the next begin only
# after a sentence's end (". ", "? ", "! ") or a line's ("\n").
set -e
cd "$(dirname "$0")/.."
. tools/needs.sh
trovik_needs clang-format
git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run -Werror
git ls-files 'app/*' 'base/*' 'browser/*' 'cli/*' 'image/*' 'archive/*' 'platform/*' 'screen/*' 'views/*' |
  grep -E '\.(cpp|h)$' | xargs awk '
  FNR == 1 { previous = "" }
  previous ~ /"$/ && $0 ~ /^[ \t]*"/ && previous !~ /([.!?] |\\n|\\x[0-9A-Fa-f][0-9A-Fa-f])"$/ {
    print FILENAME ":" FNR - 1 ": a sentence cut across string literals (make it one literal)"
    cut = 1
  }
  { previous = $0 }
  END { exit cut }'

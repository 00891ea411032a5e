#!/bin/sh
# Fails when an #include "room/file.h" in the program's sources reaches up or
# sideways: each room (top-level folder) may include itself and the rooms its
# row below names, nothing else. The rows are the layering of HACKING.md:
#
#   app, cli            on top (app's main() picks the command line or the viewer)
#   browser             below app
#   views, screen, image  below those
#   archive             image's level, reading images out of archives: above image
#   platform            the terminal, signals, the file writer and lock, below those
#   base                facts every room shares (words, hex, CP437): the bottom
#
# A new room is one more row; a room of image's level names the rooms below
# it, as image does. tests/, fuzz/, bench/ and tools/
# reach into every room and are not checked, but no room may include them.
# The script also fails when two rows name each other, and when a source file
# lies in a folder that has no row.
set -e
cd "$(dirname "$0")/.."

rooms='
app      cli browser screen views archive image platform base
cli      views archive image platform base
browser  screen views image platform base
screen   platform base
views    base
archive  image base
image    base
platform base
base
'
# Folders whose files may include anything, and which no room includes.
free='tests fuzz bench tools'

allowed() {  # allowed ROOM: the rooms ROOM may include, or "-" for no such room
  printf '%s\n' "$rooms" | awk -v room="$1" '
    NF > 0 && $1 == room { found = 1; for (i = 2; i <= NF; i++) printf "%s ", $i }
    END { if (!found) printf "-" }'
}

list=$(mktemp)
trap 'rm -f "$list"' EXIT
failed=0
complain() {
  echo "check-includes: $*" >&2
  failed=1
}

# Two rooms that include each other.
for room in $(printf '%s\n' "$rooms" | awk 'NF > 0 { print $1 }'); do
  for other in $(allowed "$room"); do
    case " $(allowed "$other") " in
      *" $room "*) complain "the rows of $room and $other name each other" ;;
    esac
  done
done

for file in $(find . -path ./build -prune -o -path './build-*' -prune -o -path ./.git -prune -o \
  \( -name '*.cpp' -o -name '*.h' \) -print | sed 's|^\./||' | sort); do
  case "$file" in
    */*) room=${file%%/*} ;;
    *) complain "$file: a source file outside every room"; continue ;;
  esac
  case " $free " in *" $room "*) continue ;; esac
  may=$(allowed "$room")
  if [ "$may" = "-" ]; then
    complain "$file: $room/ has no row in tools/check-includes.sh"
    continue
  fi
  # Each quoted include as "LINE TARGET".
  grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" |
    sed 's/^\([0-9]*\):[^"]*"\([^"]*\)".*/\1 \2/' >"$list" || true
  while read -r line target; do
    case "$target" in
      */*) to=${target%%/*} ;;
      *) complain "$file:$line: \"$target\" names no room (write \"$room/$target\")"; continue ;;
    esac
    [ "$to" = "$room" ] && continue
    case " $may " in
      *" $to "*) ;;
      *) complain "$file:$line: $room/ may not include $target (it may include: ${may:-nothing but itself})" ;;
    esac
  done <"$list"
done
[ "$failed" -eq 0 ] && echo "check-includes: every include points down"
exit "$failed"

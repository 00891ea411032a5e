#!/bin/sh
# Builds every libFuzzer target (fuzz/*_fuzz.cpp) with clang under
# AddressSanitizer and UndefinedBehaviorSanitizer and runs each for the given
# number of seconds (default 60): the format dispatcher for all of them,
# each other target for a quarter. The inputs that reach new code are kept in
# build-fuzz/corpus/TARGET for the next run; the seeds are made afresh in
# build-fuzz/seeds/TARGET. Inputs that once stopped a target are kept in
# fuzz/regressions/TARGET and run first, every time. A crash, a timeout or a
# leak fails the run; the input that caused it is left in build-fuzz/crashes.
#
#   sh tools/run-fuzz.sh [seconds]
set -e
cd "$(dirname "$0")/.."

seconds=${1:-60}
case "$seconds" in
  '' | *[!0-9]*)
    echo "usage: sh tools/run-fuzz.sh [seconds]" >&2
    exit 2
    ;;
esac

. tools/needs.sh
# shellcheck disable=SC2086  # one word per package
trovik_needs $trovik_build_packages clang libclang-rt-14-dev

root=$(pwd)
build="$root/build-fuzz"
# A build directory configured for another compiler is configured afresh.
if [ -f "$build/CMakeCache.txt" ] && ! grep -q '^CMAKE_CXX_COMPILER:[A-Z]*=.*clang++' "$build/CMakeCache.txt"; then
  rm -rf "$build/CMakeCache.txt" "$build/CMakeFiles"
fi
CC=clang CXX=clang++ cmake -S . -B "$build" -DTROVIK_FUZZ=ON -DBUILD_TESTING=OFF -DTROVIK_WERROR=ON >/dev/null

targets=""
for source in fuzz/*_fuzz.cpp; do
  targets="$targets $(basename "$source" .cpp)"
done
# shellcheck disable=SC2086  # one word per target
cmake --build "$build" -j"$(nproc)" --target $targets >/dev/null

# Seeds: the image targets write their own small disk images (asked for by
# TROVIK_FUZZ_SEEDS, the directory to write them in); the key decoder
# starts from a few terminal sequences, each behind its chunk byte (the low
# six bits give the length of the bytes that follow, the top two a wait); the
# graphics reply reader from terminals' answers; the file views from a small
# program with a variable, and a text; the disassembler from a little code.
make_seeds() {
  rm -rf "$2"
  mkdir -p "$2"
  case "$1" in
    image_fuzz | fdi_fuzz | open_fuzz | udi_fuzz | scl_fuzz | hobeta_fuzz | td0_fuzz | cli_fuzz | tap_fuzz | tzx_fuzz | pzx_fuzz | archive_fuzz | edit_fuzz | hostedit_fuzz)
      TROVIK_FUZZ_SEEDS="$2" "$build/fuzz/$1"
      ;;
    basic_fuzz)
      # Six parameter bytes (program length, program and variables length,
      # text width, type), then the file: 10 STOP, a = 1, autostart 10.
      printf '\006\000\014\000\050\102\000\012\002\000\342\015\141\000\000\001\000\000\200\252\012\000' \
        >"$2/program"
      # 10 PRINT "a";1 with its hidden number, and a colour control.
      printf '\023\000\023\000\000\102\000\012\017\000\365\042\141\042\073\061\016\000\000\001\000\000\021\002\015' \
        >"$2/numbers"
      printf '\000\000\000\000\020\164Hello, world\r\n\tSecond line\n' >"$2/text"
      ;;
    z80disassembly_fuzz)
      # Origin 0x8000, one entry point at 0x8004, then code: ld a,2; jr to
      # a RST 0x28 with stk-one and end-calc; RST 0x08 with report B.
      printf '\000\200\001\004\200\076\002\030\000\357\241\070\317\012\311' >"$2/code"
      ;;
    basictokeniser_fuzz)
      # A flags byte (bit 0: the 128K keywords), then a text.
      printf '\000 10 PRINT AT 1,2;"x=";0.5: GO TO 10\n20 DEF FN a(x)=x*2: REM \\a\\:.\n' >"$2/text"
      printf '\001 10 PLAY "a"«INK 2»: LET a=1«=5»+BIN 101«#»\n' >"$2/forms"
      ;;
    keydecoder_fuzz)
      printf '\003\033[A' >"$2/up"
      printf '\006\033[1;3B' >"$2/alt-down"
      printf '\003\033OS' >"$2/f4"
      printf '\005\033[15~\002\033x' >"$2/f5-alt-x"
      printf '\001\033\300\001\033\001\033' >"$2/lone-esc-waits"
      printf '\015hello, world!\0012\002\015\012' >"$2/typing"
      ;;
    screenquery_fuzz)
      printf '\033_Gi=31;OK\033\\\033[?62;c' >"$2/kitty"
      printf '\033[?64;1;2;4;6;9;15;18;21;22c' >"$2/xterm-sixel"
      printf 'x\033[>1;10;0c\033[?65:4;1c\033[B' >"$2/keys-around"
      printf '\033_Gi=31;ENOTSUPPORTED\033\\\033[?1;2' >"$2/cut-short"
      ;;
  esac
}

mkdir -p "$build/crashes" "$build/logs"
failed=""
for target in $targets; do
  corpus="$build/corpus/$target"
  seeds="$build/seeds/$target"
  log="$build/logs/$target.log"
  mkdir -p "$corpus"
  make_seeds "$target" "$seeds"
  # Images need room for an FDI header and a catalog behind it.
  maxlen=""
  case "$target" in
    image_fuzz | fdi_fuzz) maxlen="-max_len=30000" ;;
    open_fuzz | cli_fuzz | edit_fuzz | hostedit_fuzz) maxlen="-max_len=200000" ;;
  esac
  # Absolute paths: the image target runs each input in a scratch directory.
  # The program's own output is closed off; libFuzzer and the sanitizers
  # report on a copy of standard error.
  # The format dispatcher, which every reader sits behind, gets the whole
  # time; each other target a quarter of it.
  time=$seconds
  if [ "$target" != open_fuzz ]; then
    time=$((seconds / 4))
    [ "$time" -ge 1 ] || time=1
  fi
  regressions=""
  [ -d "$root/fuzz/regressions/$target" ] && regressions="$root/fuzz/regressions/$target"
  status=0
  # shellcheck disable=SC2086  # no word when the target has no regressions
  "$build/fuzz/$target" -max_total_time="$time" -timeout=30 -rss_limit_mb=2048 -close_fd_mask=3 \
    -print_final_stats=1 -artifact_prefix="$build/crashes/$target-" $maxlen "$corpus" "$seeds" $regressions >"$log" 2>&1 ||
    status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
  kept=$(find "$corpus" -type f | wc -l)
  if [ "$status" -eq 0 ]; then
    echo "$target: ${runs:-0} runs in ${time} s (${rate:-0}/s), corpus of $kept inputs"
  else
    echo "$target: FAILED with status $status; the end of $log:" >&2
    tail -n 60 "$log" >&2
    failed="$failed $target"
  fi
done

if [ -n "$failed" ]; then
  echo "Fuzzing found faults in:$failed (inputs in $build/crashes)" >&2
  exit 1
fi

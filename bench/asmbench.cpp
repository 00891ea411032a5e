// trovik view --as asm beside z80dasm: 48 KB of code (a code file of 49,152
// bytes on a TRD) disassembled by `trovik view --as asm` and by `z80dasm -l`
// (with labels, as the view has them) and plain `z80dasm` of the same bytes,
// each into /dev/null, rounds interleaved; the medians and their ratios,
// measured in the same run. Also the disassembly alone in this process. The code is made
// here: instructions of the main, CB and DD tables with random operands, none
// that always leaves (JP, JR, RET, JP (HL)), so that following it from its
// start reads it all as code. Nothing is asserted.
//
//   asmbench [--runs N]   (N: 11)
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench/timing.h"
#include "tools/diskbuilder.h"
#include "views/z80disassembly.h"

namespace {

using bench::Clock;
using bench::Median;
using Bytes = std::vector<uint8_t>;

constexpr std::size_t codeBytes = 48 * 1024;
constexpr uint16_t origin = 0x4000;

bool Leaves(uint8_t op) {
  return op == 0x18 || op == 0xC3 || op == 0xC9 || op == 0xE9 || op == 0xCB || op == 0xDD || op == 0xED || op == 0xFD ||
         op == 0xEF || op == 0xCF;
}

Bytes Code() {
  std::mt19937 random(2026);
  Bytes code;
  while (code.size() < codeBytes - 8) {
    unsigned pick = random() % 16;
    if (pick == 0) {
      code.push_back(0xCB);
      code.push_back(static_cast<uint8_t>(random()));
    } else if (pick == 1) {
      code.insert(code.end(), {0xDD, 0x7E, static_cast<uint8_t>(random())});  // ld a,(ix+d)
    } else {
      uint8_t op = 0;
      do {
        op = static_cast<uint8_t>(random());
      } while (Leaves(op));
      code.push_back(op);
      // Operands enough for any of them: a byte or a word.
      code.push_back(static_cast<uint8_t>(random()));
      code.push_back(static_cast<uint8_t>(0x40 + random() % 0xC0));
    }
  }
  code.resize(codeBytes, 0x00);
  return code;
}

double Timed(const std::vector<std::string>& argv) {
  bench::Timed run = bench::TimeProgram(argv);
  if (!run.Ok()) {
    std::fprintf(stderr, "asmbench: %s failed\n", argv[0].c_str());
    std::exit(1);
  }
  return run.ms;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 11;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--runs") == 0) runs = std::max(1, std::atoi(argv[i + 1]));
  }
  if (std::system("command -v z80dasm >/dev/null 2>&1") != 0) {
    std::printf("asmbench: z80dasm (Debian package z80dasm) is not installed\n");
    return 0;
  }
  char pattern[] = "/tmp/trovik-asmbench-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return 1;
  std::string directory = pattern;
  Bytes code = Code();
  diskbuilder::Disk disk = diskbuilder::EmptyDisk();
  diskbuilder::AddFile(disk, "code", 'C', origin, static_cast<uint16_t>(code.size()), code);
  std::string image = directory + "/code.trd";
  std::string raw = directory + "/code.bin";
  diskbuilder::WriteFileBytes(image, diskbuilder::TrdBytes(disk));
  diskbuilder::WriteFileBytes(raw, code);

  std::vector<std::string> trovik = {TROVIK_BINARY, "view", "--as", "asm", image, "code.C"};
  std::vector<std::string> z80dasm = {"z80dasm", "-l", "-g", "0x4000", raw};
  std::vector<std::string> plain = {"z80dasm", "-g", "0x4000", raw};
  std::vector<double> ours, theirs, theirsPlain;
  Timed(trovik);
  Timed(z80dasm);
  for (int run = 0; run < runs; ++run) {
    ours.push_back(Timed(trovik));
    theirs.push_back(Timed(z80dasm));
    theirsPlain.push_back(Timed(plain));
  }
  std::vector<double> inProcess;
  std::size_t lines = 0;
  for (int run = 0; run < runs; ++run) {
    Clock::time_point start = Clock::now();
    views::Lines listing = views::AsmListing(views::Disassemble(code, origin, {}));
    inProcess.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    lines = listing.size();
  }
  std::printf("Disassembling 48 KB of code (%zu lines), medians of %d interleaved runs:\n", lines, runs);
  std::printf("   %-40s %10s %10s %8s\n", "", "trovik", "z80dasm", "ratio");
  std::printf("   %-40s %8.1f ms %7.1f ms %8.2f\n", "view --as asm / z80dasm -l", Median(ours), Median(theirs),
              Median(ours) / Median(theirs));
  std::printf("   %-40s %8.1f ms %7.1f ms %8.2f\n", "view --as asm / z80dasm (no labels)", Median(ours),
              Median(theirsPlain), Median(ours) / Median(theirsPlain));
  std::printf("   %-40s %8.1f ms\n", "the disassembly alone, in process", Median(inProcess));
  std::remove(image.c_str());
  std::remove(raw.c_str());
  rmdir(directory.c_str());
  return 0;
}

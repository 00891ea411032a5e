// Arbitrary bytes read as a TAP tape: its files and the disk they make; each
// file written as a tape again reads back with the same header (or flag) and data, and
// the disk is written as a TRD, an SCL and an FDI and read back.
// TROVIK_FUZZ_SEEDS=DIR writes seeds there and exits.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "fuzz/seeds.h"
#include "image/tap.h"
#include "tools/diskbuilder.h"
#include "tools/tapbuilder.h"
#include "writecheck.h"

namespace {

void WriteSeeds(const std::string& dir) {
  std::vector<uint8_t> tape = diskbuilder::TapFile(0, "boot", {0, 10, 2, 0, 0xEA, 0x0D, 0x80}, 10, 6);
  std::vector<uint8_t> code = diskbuilder::TapFile(3, "screen", std::vector<uint8_t>(300, 0x55), 16384, 32768);
  std::vector<uint8_t> array = diskbuilder::TapFile(2, "names", {1, 2, 0, 'a', 'b'}, 0xC161, 32768);
  std::vector<uint8_t> alone = diskbuilder::TapBlock(0xFF, {1, 2, 3, 4});
  for (const std::vector<uint8_t>* more : {&code, &array, &alone}) tape.insert(tape.end(), more->begin(), more->end());
  diskbuilder::WriteFileBytes(dir + "/files.tap", tape);
  std::vector<uint8_t> cut(tape.begin(), tape.end() - 3);
  diskbuilder::WriteFileBytes(dir + "/cut.tap", cut);
  diskbuilder::WriteFileBytes(dir + "/lonely.tap", diskbuilder::TapHeader(3, "lonely", 10, 0, 0));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzseeds::WriteWhenAsked(WriteSeeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::span<const uint8_t> bytes(data, size);
  image::Tape tape = image::ReadTape(bytes);
  fuzzcheck::Check(tape.files.size() <= static_cast<std::size_t>(tape.blocks));
  for (const image::TapeFile& file : tape.files) {
    if (file.data.size() > 0xFFFD) continue;
    // A headerless block of flag 0x00 (a header cut short) is written back as
    // it was, and may then read as the header it looks like.
    if (file.facts.headerless && file.facts.flag == image::tapHeaderFlag) continue;
    std::vector<uint8_t> again = image::TapBytes(std::span<const image::TapeFile>(&file, 1));
    image::Tape back = image::ReadTape(again);
    fuzzcheck::Check(back.warnings.empty() && back.files.size() == 1 && back.files[0].data == file.data);
    fuzzcheck::Check(back.files[0].facts.type == file.facts.type && back.files[0].facts.param1 == file.facts.param1 &&
                     back.files[0].facts.param2 == file.facts.param2);
  }
  image::Opened opened = image::ReadTap(bytes);
  fuzzcheck::Check(opened.Ok());
  fuzzcheck::Check(opened.disk.tapeFiles.size() == opened.disk.info.fileCount);
  fuzzcheck::CheckDisk(opened.disk);
  fuzzcheck::CheckWriters(opened.disk);
  return 0;
}

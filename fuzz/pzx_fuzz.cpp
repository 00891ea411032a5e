// Arbitrary bytes read as a PZX tape: its blocks, its files and the disk
// they make. Every block lies inside the file, a file's bytes are a block's,
// and the disk is written as a TRD, an SCL and an FDI and read back.
// TROVIK_FUZZ_SEEDS=DIR writes seeds there and exits.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "fuzz/seeds.h"
#include "image/pzx.h"
#include "tools/diskbuilder.h"
#include "tools/pzxbuilder.h"
#include "tools/tapbuilder.h"
#include "writecheck.h"

namespace {

using diskbuilder::PzxBytes;

void Add(PzxBytes& to, const PzxBytes& more) { to.insert(to.end(), more.begin(), more.end()); }

PzxBytes Content(uint8_t flag, const PzxBytes& data) {
  PzxBytes block = diskbuilder::TapBlock(flag, data);
  return PzxBytes(block.begin() + 2, block.end());
}

void WriteSeeds(const std::string& dir) {
  using namespace diskbuilder;
  PzxBytes tape = PzxHeader("Title", {{"Author", "Me"}});
  PzxBytes header = TapHeader(3, "code", 3, 32768, 32768);
  Add(tape, PzxRomBlock(PzxBytes(header.begin() + 2, header.end())));
  Add(tape, PzxRomBlock(Content(0xFF, {1, 2, 3})));
  Add(tape, PzxPulses({{10, 1000}, {1, 70000}}));
  Add(tape, PzxData(Content(0x11, {4}), 20, {800, 800}, {1600, 1600}));
  Add(tape, PzxBrowse("here"));
  Add(tape, PzxStop(1));
  Add(tape, PzxBlock("ZZZZ", {1}));
  WriteFileBytes(dir + "/every.pzx", tape);
  PzxBytes cut(tape.begin(), tape.end() - 12);
  WriteFileBytes(dir + "/cut.pzx", cut);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzseeds::WriteWhenAsked(WriteSeeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::span<const uint8_t> bytes(data, size);
  image::Tape tape = image::ReadPzxTape(bytes);
  int last = 0;
  for (const image::TapeBlock& block : tape.list) {
    fuzzcheck::Check(block.number == last + 1);
    last = block.number;
    fuzzcheck::Check(block.offset >= 0 && static_cast<uint64_t>(block.offset) + block.size <= size);
    if (block.carriesBytes) {
      fuzzcheck::Check(block.dataOffset >= block.offset &&
                       static_cast<uint64_t>(block.dataOffset) + block.dataLength <= block.offset + block.size);
    }
  }
  fuzzcheck::Check(tape.files.size() <= tape.list.size());
  image::Opened opened = image::ReadPzx(bytes);
  fuzzcheck::Check(opened.Ok());
  fuzzcheck::Check(opened.disk.tapeFiles.size() == opened.disk.info.fileCount);
  fuzzcheck::CheckDisk(opened.disk);
  fuzzcheck::CheckWriters(opened.disk);
  return 0;
}

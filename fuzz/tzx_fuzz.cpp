// Arbitrary bytes read as a TZX tape: its blocks, its files and the disk
// they make. Every block lies inside the file, the blocks are numbered in
// order, a file's bytes are a block's, and the disk is written as a TRD, an
// SCL and an FDI and read back. TROVIK_FUZZ_SEEDS=DIR writes seeds there and exits.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "fuzz/seeds.h"
#include "image/tzx.h"
#include "tools/diskbuilder.h"
#include "tools/tapbuilder.h"
#include "tools/tzxbuilder.h"
#include "writecheck.h"

namespace {

using diskbuilder::TzxBytes;

void Add(TzxBytes& to, const TzxBytes& more) { to.insert(to.end(), more.begin(), more.end()); }

TzxBytes Content(uint8_t flag, const TzxBytes& data) {
  TzxBytes block = diskbuilder::TapBlock(flag, data);
  return TzxBytes(block.begin() + 2, block.end());
}

void WriteSeeds(const std::string& dir) {
  using namespace diskbuilder;
  TzxBytes tape = TzxOfTapBlocks(TapFile(3, "code", {1, 2, 3}, 32768, 32768));
  Add(tape, TzxArchiveInfo({{0, "Title"}, {2, "Author"}}));
  Add(tape, TzxTurbo(Content(0xFF, {4, 5}), TzxTiming{}, 0));
  Add(tape, TzxPureTone(2168, 100));
  Add(tape, TzxPulses({667, 735}));
  Add(tape, TzxPureData(Content(0x42, {6}), 855, 1710, 8, 1000));
  Add(tape, TzxGeneralized(0, 2168, 10, {{855, 855}, {1710, 1710}}, 24, Content(0xFF, {7})));
  Add(tape, TzxLoopStart(3));
  Add(tape, TzxJump(-1));
  Add(tape, TzxLoopEnd());
  Add(tape, TzxCall({1, -1}));
  Add(tape, TzxReturn());
  Add(tape, TzxSelect({{1, "a"}}));
  Add(tape, TzxText("text"));
  Add(tape, TzxMessage(1, "m"));
  Add(tape, TzxCsw(0, 44100, 1, 1, {1}));
  Add(tape, TzxCustom("x", {1}));
  Add(tape, TzxGlue());
  Add(tape, TzxRaw(0x4B, {0, 0, 0, 0}));
  WriteFileBytes(dir + "/every.tzx", tape);
  TzxBytes cut(tape.begin(), tape.end() - 30);
  WriteFileBytes(dir + "/cut.tzx", cut);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzseeds::WriteWhenAsked(WriteSeeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::span<const uint8_t> bytes(data, size);
  image::Tape tape = image::ReadTzxTape(bytes);
  int last = 0;
  for (const image::TapeBlock& block : tape.list) {
    fuzzcheck::Check(block.number > last && block.repeats >= 1);
    last = block.number + block.repeats - 1;
    fuzzcheck::Check(block.offset >= 0 && static_cast<uint64_t>(block.offset) + block.size <= size);
    if (block.carriesBytes) {
      fuzzcheck::Check(block.dataOffset >= block.offset &&
                       static_cast<uint64_t>(block.dataOffset) + block.dataLength <= block.offset + block.size);
    }
  }
  fuzzcheck::Check(tape.list.size() <= static_cast<std::size_t>(image::maxTapeBlocks));
  fuzzcheck::Check(tape.files.size() <= tape.list.size());
  image::Opened opened = image::ReadTzx(bytes);
  fuzzcheck::Check(opened.Ok());
  fuzzcheck::Check(opened.disk.tapeFiles.size() == opened.disk.info.fileCount);
  fuzzcheck::CheckDisk(opened.disk);
  fuzzcheck::CheckWriters(opened.disk);
  return 0;
}

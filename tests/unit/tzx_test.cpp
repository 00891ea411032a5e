// TZX and PZX tapes: tapes of every block the builders lay out byte by byte
// from the formats' descriptions, read here and by Fuse's tzxlist
// (fuse-emulator-utils), which must agree on every block's kind, lengths,
// checksums, pauses, timings and texts; TZX files tapeconv writes from the
// shared TAPs, whose files must be the TAP's; and the faults of a hostile
// tape, each a warning naming the block, never a loop.
#include "image/tzx.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "image/open.h"
#include "image/pzx.h"
#include "image/tap.h"
#include "tools/diskbuilder.h"
#include "tools/pzxbuilder.h"
#include "tools/tapbuilder.h"
#include "tools/tzxbuilder.h"
#include "support/run.h"

namespace {

using Bytes = std::vector<uint8_t>;
using namespace diskbuilder;

// mkdtemp writes the chosen name into the X's, so pattern has to be a writable array and not a
// pointer to a literal. A failure comes back as an empty string. Whoever calls this removes the
// directory.
std::string TempDir() {
  char pattern[] = "/tmp/trovik-tzx-XXXXXX";
  return mkdtemp(pattern) != nullptr ? pattern : "";
}

// The two arguments must be different vectors: insert may not take its range from the vector it
// grows.
void Append(Bytes& to, const Bytes& more) { to.insert(to.end(), more.begin(), more.end()); }

// A TAP block's content: flag, bytes, checksum.
Bytes Content(uint8_t flag, const Bytes& data) {
  // TapBlock puts a two-byte length in front, which a TZX or PZX block has no use for, so it is
  // cut off. Content(0xFF, {1, 2, 3}) is thus 5 bytes: the flag, the three bytes and the checksum.
  Bytes block = TapBlock(flag, data);
  return Bytes(block.begin() + 2, block.end());
}

// Gives the header block as it stands inside a tape block, without the TAP's two length bytes.
// That is 19 bytes, the length the listing test expects: the flag 0x00, 17 bytes of header and the
// checksum.
Bytes HeaderContent(uint8_t type, const std::string& name, uint16_t length, uint16_t param1, uint16_t param2) {
  Bytes block = TapHeader(type, name, length, param1, param2);
  return Bytes(block.begin() + 2, block.end());
}

// A block as tzxlist lists it.
struct Listed {
  // In the numeric fields -1 stands for a value that tzxlist did not print, so the comparisons can
  // tell "not said" from 0. A 0 is a real answer, as for a failed checksum.
  int id = -1;
  long pause = -1;
  long length = -1;   // "Block length" of a standard block, "Data length" of the others
  int checksum = -1;  // 1 PASS, 0 FAIL
  long pilotPulses = -1, pilot = -1, sync1 = -1, sync2 = -1, zero = -1, one = -1, usedBits = -1;
  long count = -1, offset = -1;
  std::string text;
};

// Writes the tape to a temporary file, runs tzxlist on it and gathers the printed lines into one
// entry for each block heading. The patterns are tried on each line in turn, and one whose leading
// text does not match leaves its field as it was.
std::vector<Listed> Tzxlist(const Bytes& tape, const char* extension) {
  std::string dir = TempDir();
  std::string path = dir + "/t." + extension;
  WriteFileBytes(path, tape);
  std::istringstream lines(testsupport::ShellOutput("tzxlist '" + path + "' 2>&1"));
  // The output already sits in the string stream, so the file can go before it is parsed. The file
  // goes first because rmdir removes only an empty directory.
  unlink(path.c_str());
  rmdir(dir.c_str());
  std::vector<Listed> blocks;
  std::string line;
  while (std::getline(lines, line)) {
    // A heading opens a new entry, and the lines after it fill that entry until the next heading.
    if (line.rfind("--= Block #", 0) == 0) blocks.emplace_back();
    // What comes before the first heading belongs to no block, and back() on an empty vector would
    // be undefined.
    if (blocks.empty()) continue;
    Listed& b = blocks.back();
    unsigned id;
    if (std::sscanf(line.c_str(), "  Block type 0x%x", &id) == 1) b.id = static_cast<int>(id);
    std::sscanf(line.c_str(), "  Pause length: %ld ms", &b.pause);
    // sscanf stores the number before it compares the text after it, so "  Length: 5 bytes" would
    // also set the pause to 5. The search for " ms" first keeps lengths in other units out.
    if (line.find(" ms") != std::string::npos) std::sscanf(line.c_str(), "  Length: %ld ms", &b.pause);
    std::sscanf(line.c_str(), "  Block length: %ld bytes", &b.length);
    // The second number is stored only where the line goes on with a bit count. Otherwise usedBits
    // stays -1 and is not compared.
    std::sscanf(line.c_str(), "  Data length: %ld bytes (%ld bits", &b.length, &b.usedBits);
    std::sscanf(line.c_str(), "  %ld pilot pulses of %ld tstates", &b.pilotPulses, &b.pilot);
    std::sscanf(line.c_str(), "  Sync pulses of %ld and %ld tstates", &b.sync1, &b.sync2);
    std::sscanf(line.c_str(), "  Data bits are %ld (reset) and %ld (set) tstates", &b.zero, &b.one);
    std::sscanf(line.c_str(), "  Count: %ld", &b.count);
    std::sscanf(line.c_str(), "  Offset: %ld", &b.offset);
    // The comparison yields 1 or 0. A block with no checksum line keeps its -1.
    if (line.find("Checksum: ") != std::string::npos) b.checksum = line.find("(PASS)") != std::string::npos;
    for (const char* lead : {"  Comment: ", "  Name: ", "  Description: "}) {
      if (line.rfind(lead, 0) == 0) b.text = line.substr(std::string(lead).size());
    }
  }
  return blocks;
}

// A TZX of every block tzxlist reads (it knows no 0x18, 0x26 or 0x27, and
// lists no glue block).
Bytes EveryBlockTape() {
  // The order matters to the tests that use this tape. The glue block is number 23 of 24, the
  // names in the kinds table follow the same sequence, and the files are checked by their index.
  Bytes tape = TzxHeader();
  Bytes data = Content(0xFF, {1, 2, 3});
  Append(tape, TzxArchiveInfo({{0x00, "Game"}, {0x01, "Pub"}, {0x02, "Me"}, {0x03, "1987"}}));
  Append(tape, TzxStandard(HeaderContent(3, "code", 3, 32768, 32768), 900));
  Append(tape, TzxStandard(data));
  // The values set here differ from the builder's defaults (pilot 2168, bits 855 and 1710, 8 used
  // bits), so a reader that filled in the usual timing instead of reading it would be caught. The
  // sync pulses keep their defaults.
  TzxTiming timing;
  timing.pilot = 2000;
  timing.pilotPulses = 4000;
  timing.zero = 600;
  timing.one = 1200;
  timing.usedBits = 6;
  Append(tape, TzxTurbo(data, timing, 500));
  Append(tape, TzxPureTone(2168, 3223));
  Append(tape, TzxPulses({667, 735}));
  Append(tape, TzxPureData(Content(0x42, {9, 9}), 800, 1600, 7, 300));
  Append(tape, TzxDirect(79, 100, 8, {0xF0, 0x0F}));
  // With an alphabet of two symbols each symbol takes one bit, so 40 symbols are 40 / 8 = 5 bytes,
  // just the length of data: flag, 1, 2, 3 and checksum.
  Append(tape, TzxGeneralized(250, 2168, 100, {{855, 855}, {1710, 1710}}, 40, data));
  Append(tape, TzxPause(1234));
  Append(tape, TzxGroupStart("Grp"));
  Append(tape, TzxGroupEnd());
  Append(tape, TzxJump(-1));
  Append(tape, TzxLoopStart(65535));
  Append(tape, TzxLoopEnd());
  Append(tape, TzxSelect({{1, "one"}, {2, "two"}}));
  Append(tape, TzxStopIf48K());
  Append(tape, TzxSetLevel(1));
  Append(tape, TzxText("a text"));
  Append(tape, TzxMessage(5, "msg"));
  Append(tape, TzxHardware({{0, 1, 0}}));
  Append(tape, TzxCustom("POKEs", {1, 2, 3, 4}));
  Append(tape, TzxGlue());
  // Flipping one bit of the last byte makes the checksum wrong whatever its value was, so the
  // comparison also meets a FAIL. The reader still makes a file of the block, the fifth one.
  Bytes bad = Content(0xFF, {5, 6});
  bad.back() ^= 1;
  Append(tape, TzxStandard(bad));
  return tape;
}

TEST(TzxReading, AgreesWithTzxlistOnEveryBlock) {
  if (!testsupport::HaveTool("tzxlist")) GTEST_SKIP() << "tzxlist (Debian fuse-emulator-utils) is not installed";
  Bytes tzx = EveryBlockTape();
  std::vector<Listed> listed = Tzxlist(tzx, "tzx");
  image::Tape tape = image::ReadTzxTape(tzx);
  // These are pointers into tape.list, so the tape has to stay alive and unchanged while they are
  // used. Leaving out the glue block makes index i mean the same block on both sides: index 21 is
  // block 22, and index 22 is block 24.
  std::vector<const image::TapeBlock*> ours;
  for (const image::TapeBlock& block : tape.list) {
    if (block.kind != image::BlockKind::Glue) ours.push_back(&block);
  }
  // The tape has 24 blocks and the glue block is not listed, which leaves 23. Both sizes are
  // asserted and not just expected, because the loop indexes the two vectors together.
  ASSERT_EQ(listed.size(), 23u);
  ASSERT_EQ(ours.size(), listed.size());
  for (std::size_t i = 0; i < listed.size(); ++i) {
    const image::TapeBlock& block = *ours[i];
    const Listed& theirs = listed[i];
    SCOPED_TRACE("tzxlist block #" + std::to_string(i) + ", ours " + std::to_string(block.number));
    // tzxlist's #N is our N+1, and it skips the glue block, which we number.
    EXPECT_EQ(block.number, static_cast<int>(i) + 1 + (i >= 22 ? 1 : 0));
    EXPECT_EQ(static_cast<int>(block.id), theirs.id);
    // Here and below a value is compared only where tzxlist gave one. value_or(-1) makes a pause
    // the reader missed fail against any printed pause, 0 included.
    if (theirs.pause >= 0) {
      EXPECT_EQ(block.pause.value_or(-1), theirs.pause);
    }
    // A length is compared only for blocks the reader takes to carry bytes. For other blocks
    // dataLength is left unchecked.
    if (theirs.length >= 0 && block.carriesBytes) {
      EXPECT_EQ(block.dataLength, theirs.length);
    }
    if (theirs.checksum >= 0) {
      EXPECT_EQ(block.checksumOk, theirs.checksum == 1);
    }
    if (theirs.pilot >= 0) {
      // The timing may be absent, so it is asserted before it is dereferenced. A missing one then
      // ends the test with a failure message.
      ASSERT_TRUE(block.timing);
      EXPECT_EQ(block.timing->pilot, theirs.pilot);
      EXPECT_EQ(block.timing->pilotPulses, theirs.pilotPulses);
      EXPECT_EQ(block.timing->sync1, theirs.sync1);
      EXPECT_EQ(block.timing->sync2, theirs.sync2);
    }
    if (theirs.zero >= 0) {
      ASSERT_TRUE(block.timing);
      EXPECT_EQ(block.timing->zero, theirs.zero);
      EXPECT_EQ(block.timing->one, theirs.one);
    }
    if (theirs.usedBits >= 0) {
      EXPECT_EQ(block.timing->usedBits, theirs.usedBits);
    }
    if (!theirs.text.empty()) {
      // Trailing spaces are stripped on both sides, so a name padded to a fixed width, such as
      // "POKEs" followed by spaces, equals the same name without padding.
      std::string text = block.text;
      while (!text.empty() && text.back() == ' ') text.pop_back();
      std::string said = theirs.text;
      while (!said.empty() && said.back() == ' ') said.pop_back();
      EXPECT_EQ(text, said);
    }
    if (theirs.offset != -1) {
      EXPECT_NE(block.detail.find("jump " + std::to_string(theirs.offset)), std::string::npos);
    }
    // The detail is a sentence and not a number, so the count is only searched for in it: 65535 is
    // found in "repeat 65535 times".
    if (theirs.count >= 0) {
      EXPECT_NE(block.detail.find(std::to_string(theirs.count)), std::string::npos);
    }
  }
  // The kinds, by the names list --json gives them.
  const char* kinds[] = {"archive info", "standard",         "standard",    "turbo",  "pure tone",   "pulses",
                         "pure data",    "direct recording", "generalized", "pause",  "group start", "group end",
                         "jump",         "loop start",       "loop end",    "select", "stop if 48K", "set level",
                         "text",         "message",          "hardware",    "custom", "standard"};
  for (std::size_t i = 0; i + 1 < sizeof kinds / sizeof *kinds; ++i) {
    EXPECT_EQ(image::BlockKindName(ours[i]->kind), kinds[i]) << i;
  }
  // The files: the header and its data, then every other block of bytes,
  // the pure data's flag 0x42 kept.
  ASSERT_EQ(tape.files.size(), 5u);
  // Only the first file has a header, from blocks 2 and 3. The files after it come from data
  // blocks that no header precedes.
  EXPECT_FALSE(tape.files[0].facts.headerless);
  // A file's data is the content without its flag and checksum, so the 5 bytes of block 3 give 3.
  EXPECT_EQ(tape.files[0].data, Bytes({1, 2, 3}));
  EXPECT_EQ(tape.files[1].facts.dataKind, image::BlockKind::Turbo);
  EXPECT_EQ(tape.files[2].facts.flag, 0x42);
  EXPECT_EQ(tape.files[2].facts.dataKind, image::BlockKind::PureData);
  EXPECT_EQ(tape.files[3].facts.dataKind, image::BlockKind::Generalized);
  EXPECT_EQ(tape.files[3].data, Bytes({1, 2, 3}));
  // The text IDs come back as names in the tape's order: 0x00 as "title", 0x02 as "authors".
  ASSERT_EQ(tape.info.size(), 4u);
  EXPECT_EQ(tape.info[0], (std::pair<std::string, std::string>{"title", "Game"}));
  EXPECT_EQ(tape.info[2], (std::pair<std::string, std::string>{"authors", "Me"}));
}

TEST(TzxReading, TapeconvsTapesGiveTheTapsFiles) {
  if (!testsupport::HaveTool("tapeconv")) GTEST_SKIP() << "tapeconv (Debian fuse-emulator-utils) is not installed";
  const std::string shared = std::string(TROVIK_SOURCE_DIR) + "/../shared/tapes";
  if (access(shared.c_str(), R_OK) != 0) GTEST_SKIP() << "../shared/tapes is absent";
  std::string dir = TempDir();
  int tapes = 0;
  for (const char* name : {"dogmole", "hello", "code", "moley_christmas", "z80bltst", "auto", "zilogdma"}) {
    SCOPED_TRACE(name);
    std::string tap = shared + "/" + name + ".tap";
    std::string tzx = dir + "/" + name + ".tzx";
    ASSERT_EQ(std::system(("tapeconv '" + tap + "' '" + tzx + "' >/dev/null 2>&1").c_str()), 0);
    image::Tape fromTap = image::ReadTape(ReadFileBytes(tap));
    image::Tape fromTzx = image::ReadTzxTape(ReadFileBytes(tzx));
    EXPECT_TRUE(fromTzx.warnings.empty());
    // Asserted, since the loop below uses the TAP's file count to index the TZX's files too.
    ASSERT_EQ(fromTzx.files.size(), fromTap.files.size());
    for (std::size_t f = 0; f < fromTap.files.size(); ++f) {
      EXPECT_EQ(fromTzx.files[f].data, fromTap.files[f].data);
      // The name is a field of ten bytes with no terminator to rely on, so the string is built
      // with an explicit length. Padding takes part in the comparison.
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(fromTzx.files[f].facts.name), 10),
                std::string(reinterpret_cast<const char*>(fromTap.files[f].facts.name), 10));
    }
    // The TAP has no pauses to pass on, so tapeconv puts 1000 ms after each block. A block read
    // without a pause would show as -1.
    for (const image::TapeBlock& block : fromTzx.list) EXPECT_EQ(block.pause.value_or(-1), 1000);
    // Each TZX is removed once compared, so that the rmdir after the loop finds the directory
    // empty.
    unlink(tzx.c_str());
    ++tapes;
  }
  rmdir(dir.c_str());
  EXPECT_EQ(tapes, 7);
}

TEST(TzxReading, ListsWhatTzxlistDoesNotRead) {
  // Blocks 4 to 8 are of old or unknown kinds and have to be stepped over by their lengths. The
  // standard block at the end is the check: one wrong length and it would not be found as block 9
  // with its file.
  Bytes tape = TzxHeader();
  Append(tape, TzxCall({2, -3}));
  Append(tape, TzxReturn());
  Append(tape, TzxCsw(200, 44100, 1, 10, {1, 2, 3}));
  // The first four bytes are the length, low byte first: 2, then the two bytes it counts. The
  // block 0x17 below has length 0 and nothing after it.
  Append(tape, TzxRaw(0x16, {2, 0, 0, 0, 9, 9}));
  Append(tape, TzxRaw(0x17, {0, 0, 0, 0}));
  Append(tape, TzxRaw(0x34, {0, 0, 0, 0, 0, 0, 0, 0}));
  // Here the length takes three bytes and follows a type byte: type 0, length 3, then 1, 2, 3.
  Append(tape, TzxRaw(0x40, {0, 3, 0, 0, 1, 2, 3}));
  Append(tape, TzxRaw(0x4B, {2, 0, 0, 0, 9, 9}));
  Append(tape, TzxStandard(Content(0xFF, {7})));
  image::Tape read = image::ReadTzxTape(tape);
  ASSERT_EQ(read.list.size(), 9u);
  const image::BlockKind kinds[] = {
      image::BlockKind::Call,     image::BlockKind::Return,   image::BlockKind::Csw,
      image::BlockKind::C64Rom,   image::BlockKind::C64Turbo, image::BlockKind::EmulationInfo,
      image::BlockKind::Snapshot, image::BlockKind::Unknown,  image::BlockKind::Standard};
  for (std::size_t i = 0; i < 9; ++i) EXPECT_EQ(read.list[i].kind, kinds[i]) << i;
  // The offsets are signed and are shown with their sign, so a backward call reads as -3 and not
  // as a large positive number.
  EXPECT_EQ(read.list[0].detail, "2 calls: +2 -3");
  EXPECT_EQ(read.list[2].pause.value_or(-1), 200);
  ASSERT_EQ(read.files.size(), 1u);
  EXPECT_EQ(read.files[0].facts.dataBlock, 9);
  // One warning for each of blocks 4 to 8. The call, return and CSW blocks are known kinds and
  // give none.
  ASSERT_EQ(read.warnings.size(), 5u);
  EXPECT_EQ(read.warnings[0].text,
            "block 4: ID 0x16 (c64 rom) belongs to old revisions of the format: skipped by its length");
  EXPECT_EQ(read.warnings[4].text,
            "block 8: ID 0x4B is of no TZX revision this reader knows: skipped by its length (2 bytes)");
}

TEST(TzxReading, HostileTapesEndInAWarningNeverInALoop) {
  Bytes data = TzxStandard(Content(0xFF, {1, 2, 3}));
  // Each case holds a tape and what must be left of it: the blocks listed, the files made, whether
  // the reading was cut off, and the first warning. A null warning means that there may be none at
  // all.
  struct Case {
    const char* what;
    Bytes tape;
    std::size_t blocks, files;
    bool cut;
    const char* warning;  // the first
  };
  Bytes cut = TzxHeader();
  Append(cut, data);
  // The content is 102 bytes (flag, 100 bytes, checksum), and the ID, pause and length add 1 + 2 +
  // 2, so the block needs 107. Taking 50 off the end leaves the 57 that the warning names.
  Bytes cutBlock = TzxStandard(Content(0xFF, Bytes(100, 7)));
  Append(cut, Bytes(cutBlock.begin(), cutBlock.end() - 50));
  Bytes past = TzxHeader();
  Append(past, data);
  // The length is 0x7FFFFFFF, or 2147483647. With the ID and the four length bytes the block needs
  // 2147483652, which no longer fits a signed 32-bit integer, so the sum has to be made in a wider
  // type. The tape holds 7: the ID and these six bytes.
  Append(past, TzxRaw(0x19, {0xFF, 0xFF, 0xFF, 0x7F, 0, 0}));
  Bytes unknown = TzxHeader();
  // An unknown ID is taken to be followed by a four-byte length, here 1, and then that many bytes.
  // The block is still listed, and the data after it still gives its file.
  Append(unknown, TzxRaw(0x77, {1, 0, 0, 0, 0}));
  Append(unknown, data);
  // The reader lists blocks in the order they stand and does not play them. The loop therefore
  // gives its data once and not 65535 times, and the jump to itself does not hold the reading up.
  Bytes loops = TzxHeader();
  Append(loops, TzxLoopStart(65535));
  Append(loops, data);
  Append(loops, TzxLoopEnd());
  Append(loops, TzxJump(0));
  Bytes manySymbols = TzxHeader();
  // Two symbols take one bit each, so 1000 of them fill 125 bytes. Four symbols, as in the next
  // block, take two bits each and fill 250. The round brackets matter: Bytes(125, 0) is 125 zeros,
  // while braces would make two bytes.
  Append(manySymbols, TzxGeneralized(0, 0, 0, {{855, 855}, {1710, 1710}}, 1000, Bytes(125, 0)));
  Append(manySymbols, TzxGeneralized(0, 0, 0, {{500}, {600}, {700}, {800}}, 1000, Bytes(250, 0)));
  Bytes version = TzxHeader(2, 0);
  Append(version, data);
  const Case cases[] = {
      {"a block cut short", cut, 1, 1, true,
       "block 2 (ID 0x10, standard) is cut short: it needs 107 bytes, the tape holds 57: the reading ends there"},
      {"a length past the end", past, 1, 1, true,
       "block 2 (ID 0x19, generalized) is cut short: it needs 2147483652 bytes, the tape holds 7: the reading ends "
       "there"},
      {"an unknown ID", unknown, 2, 1, false,
       "block 1: ID 0x77 is of no TZX revision this reader knows: skipped by its length (1 bytes)"},
      {"a loop of 65,535 and a jump to itself", loops, 4, 1, false, nullptr},
      {"a 0x19 of a thousand symbols", manySymbols, 2, 1, false, nullptr},
      {"the header alone", TzxHeader(), 0, 0, false, "the tape is empty: it holds the TZX header and no block"},
      {"version 2.0", version, 1, 1, false, "the tape says TZX version 2.00: read as 1.20"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    image::Tape tape = image::ReadTzxTape(c.tape);
    EXPECT_EQ(tape.list.size(), c.blocks);
    EXPECT_EQ(tape.files.size(), c.files);
    EXPECT_EQ(tape.cut, c.cut);
    // For the cases without a warning the list must be empty. For the others it must not be, and
    // that is asserted before its first entry is read.
    if (c.warning == nullptr) {
      EXPECT_TRUE(tape.warnings.empty());
    } else {
      ASSERT_FALSE(tape.warnings.empty());
      EXPECT_EQ(tape.warnings[0].text, c.warning);
    }
  }
  image::Tape loop = image::ReadTzxTape(loops);
  EXPECT_EQ(loop.list[0].detail, "repeat 65535 times");
  // An offset of 0 counts from the jump block itself, which is number 4 here, so the target named
  // is the jump.
  EXPECT_EQ(loop.list[3].detail, "jump +0 (to block 4)");
  image::Tape symbols = image::ReadTzxTape(manySymbols);
  EXPECT_TRUE(symbols.list[0].carriesBytes);
  EXPECT_EQ(symbols.list[0].dataLength, 125u);
  // Bits can be read as bytes only where a symbol stands for one bit. The block of four symbols is
  // listed, but it carries no bytes and makes no file.
  EXPECT_FALSE(symbols.list[1].carriesBytes);
}

TEST(TzxReading, IsKnownByItsSignatureAndItsName) {
  Bytes tzx = EveryBlockTape();
  EXPECT_EQ(image::FormatByContent(tzx), image::Format::Tzx);
  // The extension is matched without regard to case.
  EXPECT_EQ(image::FormatFromExtension("GAME.TZX"), image::Format::Tzx);
  EXPECT_EQ(image::FormatFromExtension("game.pzx"), image::Format::Pzx);
  image::Opened opened = image::ReadImage(tzx, "game.tzx");
  ASSERT_TRUE(opened.Ok());
  EXPECT_EQ(opened.disk.format, image::Format::Tzx);
  EXPECT_EQ(opened.disk.tapeFiles.size(), 5u);
  // All 24 blocks are kept here, the glue block too, unlike in the comparison with tzxlist.
  EXPECT_EQ(opened.disk.tapeBlocks.size(), 24u);
  // The content is recognised as TZX, but a name that says otherwise is an error and is not
  // quietly overruled.
  image::Opened wrong = image::ReadImage(tzx, "game.tap");
  EXPECT_FALSE(wrong.Ok());
  EXPECT_EQ(wrong.error.detail, "the name says TAP but the content is a TZX tape");
}

// ---------------------------------------------------------------- PZX

Bytes EveryPzxTape() {
  // The reader lists 11 blocks for this tape. The header is one, each of the two ROM blocks is
  // laid out as three (pulses, data, pause), and the last four calls add one each. The indexes in
  // the tests below follow from this.
  Bytes tape = PzxHeader("Title", {{"Author", "Me"}, {"Year", "1999"}});
  Append(tape, PzxRomBlock(HeaderContent(3, "code", 3, 32768, 32768)));
  Append(tape, PzxRomBlock(Content(0xFF, {1, 2, 3})));
  Append(tape, PzxPulses({{100, 1000}, {1, 500}}));
  // The content is 4 bytes, or 32 bits, but only 28 are declared: three whole bytes and 4 bits of
  // the last. This is the usedBits of 4 that the test expects.
  Append(tape, PzxData(Content(0x33, {4, 5}), 28, {800, 800}, {1600, 1600}));
  Append(tape, PzxBrowse("here"));
  Append(tape, PzxStop(1));
  return tape;
}

TEST(PzxReading, AgreesWithTzxlist) {
  if (!testsupport::HaveTool("tzxlist")) GTEST_SKIP() << "tzxlist (Debian fuse-emulator-utils) is not installed";
  Bytes pzx = EveryPzxTape();
  std::vector<Listed> listed = Tzxlist(pzx, "pzx");
  image::Tape tape = image::ReadPzxTape(pzx);
  EXPECT_TRUE(tape.warnings.empty());
  // tzxlist lists PULS, DATA and PAUS as its own blocks, PZXT as archive info, BRWS as a comment.
  std::vector<long> theirLengths, ourLengths;
  // Blocks without a length are passed over on this side, and blocks without bytes on the other,
  // so the two lists should match entry by entry.
  for (const Listed& block : listed) {
    if (block.length >= 0) theirLengths.push_back(block.length);
  }
  for (const image::TapeBlock& block : tape.list) {
    if (block.carriesBytes) ourLengths.push_back(block.dataLength);
  }
  EXPECT_EQ(ourLengths, theirLengths);
  EXPECT_EQ(listed.size(), tape.list.size());
  // The stop block of a PZX is shown by tzxlist under the TZX number for "stop the tape if in 48K
  // mode".
  EXPECT_EQ(listed.back().id, 0x2A);
  ASSERT_EQ(tape.files.size(), 2u);
  EXPECT_EQ(tape.files[0].data, Bytes({1, 2, 3}));
  EXPECT_EQ(tape.files[1].facts.flag, 0x33);
  // Index 0 is the PZX header, so 1 and 2 are the pulses and the data of the first ROM block.
  // Index 8 is the data block with bit pulses of 800 and 1600, which are not the ROM's.
  EXPECT_TRUE(tape.list[1].romTiming);
  EXPECT_TRUE(tape.list[2].romTiming);
  EXPECT_FALSE(tape.list[8].romTiming);
  EXPECT_EQ(tape.list[8].timing->usedBits, 4);
  ASSERT_EQ(tape.info.size(), 3u);
  EXPECT_EQ(tape.info[1], (std::pair<std::string, std::string>{"authors", "Me"}));
}

TEST(PzxReading, HostileTapesEndInAWarning) {
  Bytes cut = EveryPzxTape();
  // The stop block is 10 bytes: a tag of 4, a length of 4 and 2 of data. Without the last 3 only 7
  // are left, too few for the tag and length. Both files come before it and are kept.
  cut.resize(cut.size() - 3);
  image::Tape tape = image::ReadPzxTape(cut);
  EXPECT_TRUE(tape.cut);
  EXPECT_EQ(tape.files.size(), 2u);
  ASSERT_FALSE(tape.warnings.empty());
  EXPECT_EQ(tape.warnings[0].text, "block 11 is cut short: the tape ends inside its tag and length");
  Bytes unknown = PzxHeader("x");
  Append(unknown, PzxBlock("ZZZZ", {1, 2, 3}));
  // A good block after the unknown one shows that the skip ended at the right byte, as its file is
  // still found.
  Append(unknown, PzxRomBlock(Content(0xFF, {1})));
  image::Tape skipped = image::ReadPzxTape(unknown);
  EXPECT_EQ(skipped.files.size(), 1u);
  ASSERT_EQ(skipped.warnings.size(), 1u);
  EXPECT_EQ(skipped.warnings[0].text,
            "block 2: the tag \"ZZZZ\" is of no PZX version this reader knows: skipped by its length (3 bytes)");
}

// ---------------------------------------------------------------- TAP faults of real tapes

TEST(TapFaults, AFileOfZerosGivesAFewWarningsAndOneBlock) {
  // Each pair of zeros reads as a block of length 0, so 6,500,000 bytes are 3,250,000 faulty
  // blocks. They are counted, but the list and the warnings have to stay small. Sizes 0 and 2 are
  // the ends of the range: no block, and one.
  for (std::size_t size : {std::size_t{0}, std::size_t{2}, std::size_t{6500000}}) {
    SCOPED_TRACE(size);
    Bytes zeros(size, 0);
    image::Tape tape = image::ReadTape(zeros);
    EXPECT_EQ(tape.blocks, static_cast<int>(size / 2));
    EXPECT_LE(tape.list.size(), 1u);
    // At most warningsOfAKind warnings of one sort are kept, and one more that sums up the rest.
    EXPECT_LE(tape.warnings.size(), static_cast<std::size_t>(image::warningsOfAKind + 1));
    // Only the large tape has enough faults to need the closing line, which gives the total less
    // those already named.
    if (size > 10) {
      EXPECT_EQ(tape.warnings.back().text, "and " + std::to_string(size / 2 - image::warningsOfAKind) +
                                               " more like it (too few bytes for a flag and a checksum)");
    }
  }
}

TEST(TapFaults, HeaderlessFlagsAndNamesOfByteOneAreKept) {
  // This lone data block is block 1 of the tape, and the header and data of the next file are
  // blocks 2 and 3. The messages below use these numbers.
  Bytes tap = TapBlock(0x07, {1, 2, 3});
  // The escape \x01 ends at the n because n is not a hex digit. A name starting with a to f would
  // be taken into the escape.
  Append(tap, TapFile(3, "\x01name", {4, 5}, 32768, 32768));
  image::Opened opened = image::ReadImage(tap, "real.tap");
  ASSERT_TRUE(opened.Ok());
  ASSERT_EQ(opened.disk.tapeFiles.size(), 2u);
  EXPECT_EQ(opened.disk.tapeFiles[0].flag, 0x07);
  // On the disk the name's 0x01 (a deleted file there) is '_', and the file is live.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(opened.disk.catalog[1].name), 8), "_name   ");
  EXPECT_FALSE(image::IsDeleted(opened.disk.catalog[1]));
  std::vector<std::string> left = image::LeftOnDisk(opened.disk);
  // One message for each thing the disk form loses. The second names block 3, the file's data
  // block, not its header.
  ASSERT_EQ(left.size(), 2u);
  EXPECT_EQ(left[0], "block 1 (\"block1\"): its flag 0x07 is not kept: a TR-DOS file has no flag");
  EXPECT_EQ(left[1],
            "block 3 (\"\\x01name\"): its name begins with byte 0x01, which a disk's catalog reads as a deleted file "
            "or its end: it is _ there");
  // Written back as a tape, the flag and the name's first byte are the tape's.
  std::vector<int> both{1, 2};
  // Only the catalog's copy of the name was changed. The tape's own flag and name are kept with
  // the file, so the two files come back as the same bytes that were read.
  image::Written back = image::TapOfFiles(opened.disk, both);
  EXPECT_EQ(back.bytes, tap);
}

}  // namespace

// ---------------------------------------------------------------- list

namespace {

// A directory for one test. The destructor removes it with whatever the test left there, also when
// a failed ASSERT returns early.
struct Place {
  std::string dir = TempDir();
  ~Place() { std::system(("rm -rf '" + dir + "'").c_str()); }
  std::string Put(const std::string& name, const Bytes& bytes) const {
    WriteFileBytes(dir + "/" + name, bytes);
    return dir + "/" + name;
  }
};

TEST(TapeListing, BlocksOneALineAndInJson) {
  Place place;
  Bytes tape = TzxHeader();
  Append(tape, TzxArchiveInfo({{0x00, "Game"}, {0x03, "1987"}}));
  Append(tape, TzxStandard(HeaderContent(3, "code", 3, 32768, 32768), 900));
  TzxTiming timing;
  // Only the pulse count is set. The other figures in the expected turbo line, 2168, 667/735 and
  // 855/1710, are the builder's defaults.
  timing.pilotPulses = 4000;
  Append(tape, TzxTurbo(Content(0xFF, {1, 2, 3}), timing, 500));
  Append(tape, TzxLoopStart(65535));
  // The carriage return inside the text has to come out as \x0D, otherwise it would break the rule
  // of one line for each block.
  Append(tape, TzxText("a\rb"));
  std::string path = place.Put("t.tzx", tape);
  testsupport::RunResult blocks = testsupport::RunProgram({"list", "--blocks", path});
  EXPECT_EQ(blocks.status, 0) << blocks.err;
  // The archive block's own line says only how many texts it has. The texts themselves follow
  // after the last block, under their names.
  EXPECT_EQ(blocks.out, path +
                            ": TZX, 5 blocks\n"
                            "  1       0x32 archive info      2 texts\n"
                            "  2       0x10 standard          flag 0x00, 19 bytes, checksum PASS; pause 900 ms\n"
                            "  3       0x11 turbo             flag 0xFF, 5 bytes, checksum PASS, pilot 4000 x 2168, "
                            "sync 667/735, bits 855/1710; pause 500 ms\n"
                            "  4       0x24 loop start        repeat 65535 times\n"
                            "  5       0x30 text              \"a\\x0Db\"\n"
                            "  title: Game\n"
                            "  year: 1987\n");
  testsupport::RunResult json = testsupport::RunProgram({"list", "--json", path});
  EXPECT_EQ(json.status, 0);
  // JSON gives the IDs and flags in decimal: 0x32 is 50, 0x11 is 17 and the flag 0xFF is 255. The
  // timing object appears for the turbo block and not for the standard one.
  EXPECT_NE(json.out.find("\"blocks\":[{\"number\":1,\"id\":50,\"kind\":\"archive info\",\"detail\":\"2 texts\"},"
                          "{\"number\":2,\"id\":16,\"kind\":\"standard\",\"pause\":900,\"flag\":0,\"dataLength\":19,"
                          "\"checksumOk\":true},{\"number\":3,\"id\":17,\"kind\":\"turbo\",\"pause\":500,\"flag\":255,"
                          "\"dataLength\":5,\"checksumOk\":true,\"timing\":{\"pilot\":2168,\"pilotPulses\":4000,"
                          "\"sync1\":667,\"sync2\":735,\"zero\":855,\"one\":1710,\"usedBits\":8}},"),
            std::string::npos)
      << json.out;
  EXPECT_NE(json.out.find("\"tapeInfo\":{\"title\":\"Game\",\"year\":\"1987\"}"), std::string::npos);
  // A standard header may be followed by data of another kind. The file pairs header block 2 with
  // the turbo block 3 and takes its kind and flag from the data.
  EXPECT_NE(json.out.find("\"headerBlock\":2,\"dataBlock\":3,\"kind\":\"turbo\",\"flag\":255}"), std::string::npos);
  // A tape cut short: the blocks before it, a warning, status 1.
  Bytes cut(tape.begin(), tape.end() - 2);
  std::string cutPath = place.Put("cut.tzx", cut);
  testsupport::RunResult listed = testsupport::RunProgram({"list", "--blocks", cutPath});
  EXPECT_EQ(listed.status, 1);
  EXPECT_NE(listed.out.find(": TZX, 4 blocks\n"), std::string::npos);
  EXPECT_EQ(listed.err, "trovik: " + cutPath +
                            ": block 5 (ID 0x30, text) is cut short: it needs 5 bytes, the tape holds 3: the reading "
                            "ends there\n");
}

}  // namespace

// ---------------------------------------------------------------- conversion

namespace {

std::string Shared() { return std::string(TROVIK_SOURCE_DIR) + "/../shared/tapes"; }

bool HaveShared() { return access(Shared().c_str(), R_OK) == 0; }

std::string FileText(const std::string& path) {
  Bytes bytes = ReadFileBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

TEST(TapeConversion, TapeconvsTapesConvertBothWaysAsTapeconvConverts) {
  if (!testsupport::HaveTool("tapeconv") || !testsupport::HaveTool("tape2pulses") ||
      !testsupport::HaveTool("listbasic")) {
    GTEST_SKIP() << "tapeconv, tape2pulses or listbasic (Debian fuse-emulator-utils) is not installed";
  }
  if (!HaveShared()) GTEST_SKIP() << "../shared/tapes is absent";
  Place place;
  for (const char* name : {"dogmole", "hello", "auto", "moley_christmas"}) {
    SCOPED_TRACE(name);
    std::string tap = Shared() + "/" + name + ".tap";
    std::string theirs = place.dir + "/theirs.tzx";
    ASSERT_EQ(std::system(("tapeconv '" + tap + "' '" + theirs + "' >/dev/null 2>&1").c_str()), 0);
    // tapeconv's TZX to a TAP: the bytes tapeconv gives, which are the TAP's.
    std::string ours = place.dir + "/ours.tap";
    std::string back = place.dir + "/back.tap";
    // The file names are the same for each tape in the loop, so --force is needed from the second
    // round on to write over the files of the round before.
    testsupport::RunResult toTap = testsupport::RunProgram({"convert", "--force", theirs, ours});
    EXPECT_EQ(toTap.status, 0) << toTap.err;
    // Nothing of these tapes is lost in a TAP, so there must be no message, not even a note.
    EXPECT_EQ(toTap.err, "");
    ASSERT_EQ(std::system(("tapeconv '" + theirs + "' '" + back + "' >/dev/null 2>&1").c_str()), 0);
    // This has to be compared now, because back.tap is written again below from our own TZX.
    EXPECT_EQ(ReadFileBytes(ours), ReadFileBytes(back));
    EXPECT_EQ(ReadFileBytes(ours), ReadFileBytes(tap));
    // The TAP to a TZX: the pulses of tapeconv's TZX, and tapeconv gives the TAP back.
    std::string written = place.dir + "/ours.tzx";
    testsupport::RunResult toTzx = testsupport::RunProgram({"convert", "--force", tap, written});
    EXPECT_EQ(toTzx.status, 0) << toTzx.err;
    ASSERT_EQ(std::system(("tapeconv '" + written + "' '" + back + "' >/dev/null 2>&1").c_str()), 0);
    EXPECT_EQ(ReadFileBytes(back), ReadFileBytes(tap));
    std::string ourPulses = place.dir + "/ours.pulses", theirPulses = place.dir + "/theirs.pulses";
    ASSERT_EQ(std::system(("tape2pulses '" + written + "' '" + ourPulses + "' >/dev/null 2>&1").c_str()), 0);
    ASSERT_EQ(std::system(("tape2pulses '" + theirs + "' '" + theirPulses + "' >/dev/null 2>&1").c_str()), 0);
    // The pulses are compared and not the TZX files, since tapes that play the same may be laid
    // out differently.
    EXPECT_EQ(FileText(ourPulses), FileText(theirPulses));
    // listbasic lists the programs of the TZX as those of the TAP.
    EXPECT_EQ(testsupport::ShellOutput("listbasic '" + written + "' 2>&1"),
              testsupport::ShellOutput("listbasic '" + tap + "' 2>&1"));
  }
}

// A tape of what a TAP cannot keep, its files and blocks without bytes between.
Bytes TurboTape() {
  // The messages and file names in the tests below use these block numbers: 1 text, 2 and 3 the
  // loader's header and data, 4 turbo, 5 tone, 6 pulses, 7 pure data. There are three files: the
  // loader and the headerless blocks 4 and 7.
  Bytes tape = TzxHeader();
  Append(tape, TzxText("Side A"));
  Append(tape, TzxStandard(HeaderContent(3, "loader", 2, 32768, 32768)));
  Append(tape, TzxStandard(Content(0xFF, {1, 2})));
  TzxTiming timing;
  // A pilot of 1500 in place of the default 2168 is the only change to the timing.
  timing.pilot = 1500;
  Append(tape, TzxTurbo(Content(0xFF, {3, 4, 5}), timing, 100));
  Append(tape, TzxPureTone(2168, 500));
  Append(tape, TzxPulses({667, 735}));
  Append(tape, TzxPureData(Content(0x42, {6}), 855, 1710, 8, 0));
  return tape;
}

TEST(TapeConversion, WhatATapCannotKeepIsRefusedUnlessLossy) {
  Place place;
  std::string tzx = place.Put("turbo.tzx", TurboTape());
  std::string tap = place.dir + "/out.tap";
  testsupport::RunResult refused = testsupport::RunProgram({"convert", tzx, tap});
  EXPECT_EQ(refused.status, 1);
  // Each block that stands in the way gets its own line, so the user sees the whole list at once.
  // The text, block 1, is not among them: losing it alone is no reason to refuse.
  EXPECT_EQ(refused.err,
            "trovik: " + tap +
                ": not written: block 4: turbo speed data: a TAP keeps its bytes, not its timing; --lossy writes the "
                "bytes\n"
                "trovik: " +
                tap + ": not written: block 5: pure tone: a TAP keeps data blocks only; --lossy leaves it out\n" +
                "trovik: " + tap +
                ": not written: block 6: pulses: a TAP keeps data blocks only; --lossy leaves it out\n" +
                "trovik: " + tap +
                ": not written: block 7: pure data: a TAP keeps its bytes, not its timing; --lossy writes the bytes\n");
  EXPECT_NE(access(tap.c_str(), F_OK), 0) << "nothing is written";
  testsupport::RunResult lossy = testsupport::RunProgram({"convert", "--lossy", tzx, tap});
  EXPECT_EQ(lossy.status, 0) << lossy.err;
  EXPECT_NE(lossy.err.find(": not kept: block 4: turbo speed data: a TAP keeps its bytes, not its timing\n"),
            std::string::npos)
      << lossy.err;
  EXPECT_NE(lossy.err.find(": 1 block without bytes (texts, pauses, groups, archive information and the like) is not "
                           "kept: a TAP has no place for them\n"),
            std::string::npos);
  // Every data block's bytes, the pure data's flag 0x42 as it was.
  Bytes expected = TapHeader(3, "loader", 2, 32768, 32768);
  // The data blocks are written in tape order, each with its flag and a two-byte length. The text,
  // tone and pulses leave no trace between them.
  Append(expected, TapBlock(0xFF, {1, 2}));
  Append(expected, TapBlock(0xFF, {3, 4, 5}));
  Append(expected, TapBlock(0x42, {6}));
  EXPECT_EQ(ReadFileBytes(tap), expected);
  // A TZX converted to a TZX keeps every block as it was.
  std::string again = place.dir + "/again.tzx";
  // No --lossy is needed, because a TZX has a place for each of these blocks. The result is the
  // input byte for byte.
  testsupport::RunResult toTzx = testsupport::RunProgram({"convert", tzx, again});
  EXPECT_EQ(toTzx.status, 0) << toTzx.err;
  EXPECT_EQ(ReadFileBytes(again), TurboTape());
  // A tape cut short: refused, and with --lossy the blocks before it.
  Bytes cutBytes = TurboTape();
  // This cuts into block 7, the last one, so the six blocks before it are whole.
  cutBytes.resize(cutBytes.size() - 2);
  std::string cut = place.Put("cut.tzx", cutBytes);
  std::string cutOut = place.dir + "/cut.tzx.tap";
  EXPECT_EQ(testsupport::RunProgram({"convert", cut, cutOut}).status, 1);
  EXPECT_NE(access(cutOut.c_str(), F_OK), 0);
  EXPECT_EQ(testsupport::RunProgram({"convert", "--lossy", cut, place.dir + "/cut2.tzx"}).status, 0);
  // The size is found by building the block again, so these arguments must stay the same as in
  // TurboTape. The expected tape is short by the whole block and not by 2 bytes: a block that is
  // cut is dropped entirely.
  std::size_t lastBlock = TzxPureData(Content(0x42, {6}), 855, 1710, 8, 0).size();
  Bytes before = TurboTape();
  before.resize(before.size() - lastBlock);
  EXPECT_EQ(ReadFileBytes(place.dir + "/cut2.tzx"), before);
}

TEST(TapeConversion, APeersSilentTurboConversionIsRefusedHere) {
  // tapeconv writes a TAP of a turbo tape that cannot load and exits 0.
  if (!testsupport::HaveTool("tapeconv")) GTEST_SKIP() << "tapeconv (Debian fuse-emulator-utils) is not installed";
  Place place;
  std::string tzx = place.Put("turbo.tzx", TurboTape());
  EXPECT_EQ(std::system(("tapeconv '" + tzx + "' '" + place.dir + "/theirs.tap' >/dev/null 2>&1").c_str()), 0);
  EXPECT_EQ(testsupport::RunProgram({"convert", tzx, place.dir + "/ours.tap"}).status, 1);
}

TEST(TapeConversion, ExtractTzxTakesEachFileWithTheBlocksBeforeIt) {
  Place place;
  std::string tzx = place.Put("turbo.tzx", TurboTape());
  std::string out = place.dir + "/chosen.tzx";
  // A file without a header has no name of its own and is called after the number of its data
  // block, here 7.
  testsupport::RunResult extracted = testsupport::RunProgram({"extract", "--tzx", out, tzx, "block7.C"});
  EXPECT_EQ(extracted.status, 0) << extracted.err;
  // The pure data block and the tone and pulses it loads after; not the turbo block before them.
  Bytes expected = TzxHeader();
  // Blocks 5 and 6 carry no file themselves and stand between the turbo block and block 7, so they
  // go with block 7. The turbo block belongs to another file and ends the search backwards.
  Append(expected, TzxPureTone(2168, 500));
  Append(expected, TzxPulses({667, 735}));
  Append(expected, TzxPureData(Content(0x42, {6}), 855, 1710, 8, 0));
  EXPECT_EQ(ReadFileBytes(out), expected);
  // From a disk: each file as a header and a data block, 0x10 with 1000 ms after each.
  std::string disk = place.dir + "/d.trd";
  // A disk keeps neither the timing nor the flag, hence --lossy. The loader's bytes and addresses
  // survive, and they are what the next step builds its two blocks from.
  ASSERT_EQ(testsupport::RunProgram({"convert", "--lossy", tzx, disk}).status, 0);
  std::string fromDisk = place.dir + "/disk.tzx";
  EXPECT_EQ(testsupport::RunProgram({"extract", "--tzx", fromDisk, disk, "loader.C"}).status, 0);
  EXPECT_EQ(ReadFileBytes(fromDisk), TzxOfTapBlocks(TapFile(3, "loader", {1, 2}, 32768, 32768)));
}

TEST(TapeConversion, CopyNamesWhatADiskDoesNotKeep) {
  Place place;
  std::string tzx = place.Put("turbo.tzx", TurboTape());
  std::string disk = place.dir + "/d.trd";
  ASSERT_EQ(testsupport::RunProgram({"new", disk}).status, 0);
  // Unlike convert, copy needs no --lossy here: it copies the files, ends with status 0 and says
  // on the error output what was lost.
  testsupport::RunResult copied = testsupport::RunProgram({"copy", tzx, disk});
  EXPECT_EQ(copied.status, 0) << copied.err;
  // The order is part of what is checked: first the flag, then the timings, then the count of what
  // stayed behind. The 3 are blocks 1, 5 and 6: the text, the tone and the pulses.
  EXPECT_EQ(copied.err,
            "trovik: " + tzx + ": block 7 (\"block7\"): its flag 0x42 is not kept: a TR-DOS file has no flag\n" +
                "trovik: " + tzx + ": block 4 (turbo): its timing is not kept, its bytes are\n" + "trovik: " + tzx +
                ": block 7 (pure data): its timing is not kept, its bytes are\n" + "trovik: " + tzx +
                ": 3 blocks without a file (tones, pauses, texts and the like) left on the tape\n");
  testsupport::RunResult listed = testsupport::RunProgram({"list", disk});
  EXPECT_NE(listed.out.find("block7.C"), std::string::npos);
}

}  // namespace

// Tapes: TAP files that zmakebas and this test's own writer make, read here
// and by Fuse's tzxlist (fuse-emulator-utils), which must agree on every
// file's header and data; the broken ones with a warning naming the block;
// a tape as the disk its files make; and the tapes written here from a
// disk, which tzxlist reads with every checksum sound and whose programs
// listbasic lists as it lists zmakebas's.
#include "image/tap.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "files.h"
#include "image/disk.h"
#include "run.h"
#include "image/open.h"
#include "tools/diskbuilder.h"
#include "tools/tapbuilder.h"

namespace {

using Bytes = std::vector<uint8_t>;

// ---------------------------------------------------------------- our writer

Bytes Block(uint8_t flag, const Bytes& data) { return diskbuilder::TapBlock(flag, data); }

// The types are 0 for a program, 1 for a number array, 2 for a character array and 3 for code. The
// length is only what the header claims for the next block; nothing here makes the two agree,
// which lets a test build a header that is wrong.
Bytes Header(uint8_t type, const std::string& name, uint16_t length, uint16_t param1, uint16_t param2) {
  return diskbuilder::TapHeader(type, name, length, param1, param2);
}

// The same count and seed give the same bytes again, so a test can rebuild the data it expects.
// Different seeds keep one file's data from passing for another's.
Bytes Pattern(std::size_t count, int seed) { return testsupport::CountingBytes(count, seed); }

void Append(Bytes& to, const Bytes& more) { to.insert(to.end(), more.begin(), more.end()); }

// ---------------------------------------------------------------- tools

std::string TempDir() {
  // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not a
  // pointer to a literal.
  char pattern[] = "/tmp/trovik-tap-XXXXXX";
  return mkdtemp(pattern) != nullptr ? pattern : "";
}

// A block as tzxlist lists it.
struct ListedBlock {
  // The fields start at values that no sound block has, so a line that tzxlist did not print, or
  // that failed to parse, shows up as a mismatch.
  bool header = false;
  int type = -1;
  std::string name;  // the 10 bytes
  long length = -1, param1 = -1, param2 = -1;
  long dataLength = -1;
  bool checksumPasses = false;
};

// Runs tzxlist on the bytes and gathers its report line by line: a "--= Block #" line opens a new
// block, and each later line fills in fields of the newest one.
std::vector<ListedBlock> Tzxlist(const Bytes& tap) {
  std::string dir = TempDir();
  std::string path = dir + "/t.tap";
  diskbuilder::WriteFileBytes(path, tap);
  // The error output is merged in, but text before the first block line is skipped below, so a
  // tzxlist that fails outright yields an empty list.
  std::istringstream lines(testsupport::ShellOutput("tzxlist '" + path + "' 2>&1"));
  unlink(path.c_str());
  rmdir(dir.c_str());
  std::vector<ListedBlock> blocks;
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind("--= Block #", 0) == 0) blocks.emplace_back();
    if (blocks.empty()) continue;
    ListedBlock& block = blocks.back();
    // sscanf returns how many values it stored, so only a line with all three marks the block as a
    // header. A blank in the format matches any run of blanks, including none.
    if (std::sscanf(line.c_str(), "  Block header, zxlength: %ld, parameter1: %ld, parameter2: %ld", &block.length,
                    &block.param1, &block.param2) == 3) {
      block.header = true;
    }
    // One hex value for the type and ten for the name's bytes. %x stores an unsigned int, so they
    // are narrowed to char afterwards.
    unsigned raw[11];
    if (std::sscanf(line.c_str(), "  Raw header: %x | %x %x %x %x %x %x %x %x %x %x", &raw[0], &raw[1], &raw[2],
                    &raw[3], &raw[4], &raw[5], &raw[6], &raw[7], &raw[8], &raw[9], &raw[10]) == 11) {
      block.type = static_cast<int>(raw[0]);
      for (int i = 1; i <= 10; ++i) block.name.push_back(static_cast<char>(raw[i]));
    }
    // The result needs no check: on any other line the literal text fails to match first and
    // dataLength keeps its value.
    std::sscanf(line.c_str(), "  Datablock length: %ld", &block.dataLength);
    if (line.find("Checksum: ") != std::string::npos) block.checksumPasses = line.find("(PASS)") != std::string::npos;
  }
  return blocks;
}

// What tzxlist's blocks make as files: a header and the block after it, or
// a data block alone.
struct ListedFile {
  // For a headerless file this stays at its defaults and must not be compared.
  ListedBlock header;
  ListedBlock data;
  bool headerless = false;
};

// Pairs blocks by the rule the reader is held to, so that both lists of files can be compared
// index by index.
std::vector<ListedFile> FilesOf(const std::vector<ListedBlock>& blocks) {
  std::vector<ListedFile> files;
  for (std::size_t k = 0; k < blocks.size(); ++k) {
    ListedFile file;
    if (blocks[k].header && k + 1 < blocks.size() && !blocks[k + 1].header) {
      file.header = blocks[k];
      // The increment consumes the data block as well, so the loop does not count it again as a
      // headerless file.
      file.data = blocks[++k];
    } else if (!blocks[k].header) {
      file.data = blocks[k];
      file.headerless = true;
    } else {
      // A header followed by another header or by the end of the tape makes no file.
      continue;
    }
    files.push_back(file);
  }
  return files;
}

// Compares ReadTape with tzxlist file by file, then checks the checksum warnings in both
// directions. An ASSERT that fails here leaves only this helper, and the calling test goes on.
void ExpectAgreesWithTzxlist(const Bytes& tap) {
  std::vector<ListedFile> listed = FilesOf(Tzxlist(tap));
  image::Tape tape = image::ReadTape(tap);
  // Without this, a tzxlist that printed nothing would agree with a reader that found nothing.
  ASSERT_FALSE(listed.empty()) << "tzxlist listed nothing";
  ASSERT_EQ(tape.files.size(), listed.size());
  for (std::size_t i = 0; i < listed.size(); ++i) {
    const image::TapeFacts& facts = tape.files[i].facts;
    SCOPED_TRACE("file " + std::to_string(i + 1));
    EXPECT_EQ(facts.headerless, listed[i].headerless);
    // This is the data really held, not the length the header claims: the "short" file of
    // MixedTape declares 100 bytes and has 90.
    EXPECT_EQ(static_cast<long>(tape.files[i].data.size()), listed[i].data.dataLength);
    if (listed[i].headerless) continue;
    EXPECT_EQ(static_cast<int>(facts.type), listed[i].header.type);
    // The name is ten bytes with no terminator, so the length has to be given.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(facts.name), 10), listed[i].header.name);
    EXPECT_EQ(facts.length, listed[i].header.length);
    EXPECT_EQ(facts.param1, listed[i].header.param1);
    EXPECT_EQ(facts.param2, listed[i].header.param2);
  }
  // Every block tzxlist finds unsound is named in a checksum warning, and no other.
  std::vector<ListedBlock> blocks = Tzxlist(tap);
  std::size_t unsound = 0;
  for (std::size_t k = 0; k < blocks.size(); ++k) {
    if (blocks[k].checksumPasses) continue;
    ++unsound;
    // Warnings count blocks from 1. The colon after the number keeps "block 1" from matching a
    // warning about block 10.
    std::string named = "block " + std::to_string(k + 1) + ": the checksum";
    bool found = false;
    for (const image::Warning& warning : tape.warnings) found = found || warning.text.rfind(named, 0) == 0;
    EXPECT_TRUE(found) << named;
  }
  // The loop above proves that no unsound block goes unnamed; the equal count proves that no sound
  // block is blamed.
  std::size_t checksumWarnings = 0;
  for (const image::Warning& warning : tape.warnings)
    checksumWarnings += warning.text.find(": the checksum") != std::string::npos;
  EXPECT_EQ(checksumWarnings, unsound);
}

// zmakebas's tape of the program text; empty when it fails.
Bytes Zmakebas(const std::string& program, const std::string& options) {
  std::string dir = TempDir();
  std::string source = dir + "/p.bas";
  std::string tap = dir + "/p.tap";
  std::vector<uint8_t> text(program.begin(), program.end());
  diskbuilder::WriteFileBytes(source, text);
  Bytes bytes;
  // Any status but 0 leaves bytes empty, which the callers assert against. The tape has to be read
  // before the unlink below.
  if (std::system(("zmakebas " + options + " -o '" + tap + "' '" + source + "' >/dev/null 2>&1").c_str()) == 0) {
    bytes = diskbuilder::ReadFileBytes(tap);
  }
  unlink(source.c_str());
  unlink(tap.c_str());
  // rmdir removes only an empty directory, so both files must go first.
  rmdir(dir.c_str());
  return bytes;
}

std::string Listbasic(const Bytes& tap) {
  std::string dir = TempDir();
  std::string path = dir + "/l.tap";
  diskbuilder::WriteFileBytes(path, tap);
  std::string out = testsupport::ShellOutput("listbasic '" + path + "' 2>&1");
  unlink(path.c_str());
  rmdir(dir.c_str());
  return out;
}

const char* const programText =
    "10 REM a tape game\n20 LET a=5: LET b$=\"hi\"\n30 DIM c(3)\n40 PRINT AT 1,2;\"SCORE \";a\n50 GO TO 40\n";

// ---------------------------------------------------------------- reading

TEST(TapReading, AgreesWithTzxlistOnZmakebasTapes) {
  if (!testsupport::HaveTool("tzxlist") || !testsupport::HaveTool("zmakebas"))
    GTEST_SKIP() << "tzxlist or zmakebas (Debian) is not installed";
  // With -a the tape has an autostart line, and the second case leaves it out. "ten chars!" fills
  // all ten bytes of the name, so no blanks pad it.
  for (const char* options : {"-a 20 -n game", "-n noline", "-a 9999 -n \"ten chars!\""}) {
    SCOPED_TRACE(options);
    Bytes tap = Zmakebas(programText, options);
    ASSERT_FALSE(tap.empty());
    ExpectAgreesWithTzxlist(tap);
  }
}

// Every kind of file, a data block with no header, a header whose data is
// not of the length it says, and a checksum gone wrong.
Bytes MixedTape() {
  // The order matters to other tests: the headerless block is the seventh on the tape, and
  // LaysEachFileWithTrdosFields expects it under the name "block7".
  Bytes tap;
  Append(tap, Header(3, "screen", 6912, 16384, 32768));
  Append(tap, Block(0xFF, Pattern(6912, 1)));
  Append(tap, Header(1, "numbers", 16, 0x8100 | 'a', 32768));
  Append(tap, Block(0xFF, Pattern(16, 2)));
  Append(tap, Header(2, "chars", 5, 0xC100 | 'b', 32768));
  Append(tap, Block(0xFF, Pattern(5, 3)));
  Append(tap, Block(0xFF, Pattern(300, 4)));
  Append(tap, Header(3, "short", 100, 32768, 32768));
  Append(tap, Block(0xFF, Pattern(90, 5)));
  Bytes bad = Header(3, "badsum", 3, 40000, 32768);
  Append(bad, Block(0xFF, Pattern(3, 6)));
  // The last byte of a block is its checksum, so the data stays intact and the file is still read,
  // with a warning.
  bad.back() ^= 0x55;
  Append(tap, bad);
  return tap;
}

TEST(TapReading, AgreesWithTzxlistOnTheTestsOwnTapes) {
  if (!testsupport::HaveTool("tzxlist")) GTEST_SKIP() << "tzxlist (Debian fuse-emulator-utils) is not installed";
  ExpectAgreesWithTzxlist(MixedTape());
}

TEST(TapReading, NamesTheBlockOfEachFault) {
  struct Case {
    const char* what;
    Bytes tap;
    std::size_t files;
    const char* warning;
  };
  Bytes whole = Header(3, "cut", 100, 0, 32768);
  Append(whole, Block(0xFF, Pattern(100, 1)));
  // The header block takes 21 bytes and the data block 104, 125 in all. Less 40 that is 85, and
  // after the header and the second length field 62 remain: the flag and 61 bytes of data.
  Bytes cut(whole.begin(), whole.end() - 40);
  Bytes lonely = Header(0, "lonely", 10, 10, 10);
  Bytes twoHeaders = Header(3, "first", 1, 0, 0);
  Append(twoHeaders, Header(3, "second", 1, 0, 0));
  Append(twoHeaders, Block(0xFF, {7}));
  Bytes oddLength = Block(0xFF, Pattern(10, 1));
  // A single byte after a complete block can only be the first half of a length field.
  oddLength.push_back(0x05);
  // A length of zero with nothing after it; the reader has to step over it and still find the
  // block that follows.
  Bytes empty{0, 0};
  Append(empty, Block(0xFF, {1, 2}));
  const Case cases[] = {
      {"a block cut short", cut, 1, "block 2 is cut short: it declares 102 bytes, the tape holds 62"},
      {"a header without its data", lonely, 0,
       "block 1 is the header of \"lonely\", and no data block follows it: left out"},
      {"a header followed by a header", twoHeaders, 1,
       "block 1 is the header of \"first\", and no data block follows it: left out"},
      {"a length cut after one byte", oddLength, 1, "the tape ends inside the length of block 2"},
      {"a block of no bytes", empty, 1, "block 1 holds 0 bytes, too few for a flag and a checksum"},
  };
  for (const Case& c : cases) {
    image::Tape tape = image::ReadTape(c.tap);
    EXPECT_EQ(tape.files.size(), c.files) << c.what;
    ASSERT_FALSE(tape.warnings.empty()) << c.what;
    // Only the first warning is compared, so a case may raise more after it.
    EXPECT_EQ(tape.warnings.front().text, c.warning) << c.what;
  }
  // The cut block keeps what the tape holds of it.
  image::Tape tape = image::ReadTape(cut);
  ASSERT_EQ(tape.files.size(), 1u);
  Bytes data = Pattern(100, 1);
  EXPECT_EQ(tape.files[0].data, Bytes(data.begin(), data.begin() + 61));
}

TEST(TapReading, IsKnownByItsFirstBlock) {
  Bytes tap = MixedTape();
  EXPECT_TRUE(image::LooksLikeTape(tap));
  EXPECT_EQ(image::FormatByContent(tap), image::Format::Tap);
  EXPECT_TRUE(image::LooksLikeTape(Block(0xFF, Pattern(20, 1))));
  // The first block is two bytes of length, the flag at 2, the 17 header bytes at 3 to 19 and the
  // checksum at 20.
  Bytes broken = tap;
  broken[20] ^= 1;  // inside the first header: its checksum no longer holds
  EXPECT_FALSE(image::LooksLikeTape(broken));
  // The length declares 19 bytes, as a header block has, but only one follows.
  EXPECT_FALSE(image::LooksLikeTape(Bytes{0x13, 0x00, 0x00}));
  // The flag is neither 0x00, for a header, nor 0xFF, for data.
  EXPECT_FALSE(image::LooksLikeTape(Block(0x42, Pattern(20, 1))));
}

// ---------------------------------------------------------------- as a disk

TEST(TapAsDisk, LaysEachFileWithTrdosFields) {
  Bytes tap = MixedTape();
  // A program with autostart line 20 and 6 bytes of variables after 30 of program.
  Append(tap, Header(0, "prog", 36, 20, 30));
  Bytes program = Pattern(36, 9);
  Append(tap, Block(0xFF, program));
  image::Opened opened = image::ReadImage(tap, "game.tap");
  ASSERT_TRUE(opened.Ok()) << opened.error.detail;
  const image::Disk& disk = opened.disk;
  EXPECT_EQ(disk.format, image::Format::Tap);
  ASSERT_EQ(disk.tapeFiles.size(), 7u);
  struct Expected {
    const char* name;
    uint8_t type;
    uint16_t start, length;
    uint8_t sectors;
  };
  // Sectors are the data rounded up to 256 bytes: 6912 gives 27 and 300 gives 2. For the program,
  // start holds the 36 bytes with variables and length the 30 without. "short" gets the 90 bytes
  // held, not the 100 declared.
  const Expected expected[] = {
      {"screen  ", 'C', 16384, 6912, 27}, {"numbers ", 'D', 0x8161, 16, 1}, {"chars   ", 'D', 0xC162, 5, 1},
      {"block7  ", 'C', 0, 300, 2},       {"short   ", 'C', 32768, 90, 1},  {"badsum  ", 'C', 40000, 3, 1},
      {"prog    ", 'B', 36, 30, 1},
  };
  // Track 0 is the disk's own, so files begin at sector 16 counted from the start of the disk,
  // each right behind the one before.
  uint32_t sector = 16;
  for (std::size_t i = 0; i < 7; ++i) {
    const image::CatalogEntry& entry = disk.catalog[i];
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(entry.name), 8), expected[i].name);
    EXPECT_EQ(entry.type, expected[i].type);
    EXPECT_EQ(entry.start, expected[i].start);
    EXPECT_EQ(entry.length, expected[i].length);
    EXPECT_EQ(entry.sectorCount, expected[i].sectors);
    EXPECT_EQ(entry.firstTrack * 16u + entry.firstSector, sector);
    sector += entry.sectorCount;
  }
  // The program's sectors: program and variables, 0x80, 0xAA, line 20.
  const uint8_t* placed = disk.data.data() + image::DataAreaPosition(disk.catalog[6]);
  EXPECT_EQ(Bytes(placed, placed + 36), program);
  // The line number is stored low byte first, so 20 is 20, 0. These four bytes lie past the 36
  // that the catalog counts.
  EXPECT_EQ(Bytes(placed + 36, placed + 40), (Bytes{0x80, 0xAA, 20, 0}));
  EXPECT_EQ(disk.info.fileCount, 7);
  // 2544 is 159 tracks of 16 sectors. The seven files take 34, which leaves 2510.
  EXPECT_EQ(disk.info.freeSectors, 2544 - (sector - 16));
}

TEST(TapAsDisk, LeavesOffWhatNoTrdosFileHolds) {
  // A block of 65,535 bytes: 65,533 of data, more than 255 sectors.
  Bytes tap = Header(3, "huge", 65533, 0, 32768);
  Append(tap, Block(0xFF, Pattern(65533, 1)));
  Append(tap, Header(3, "after", 2, 0, 32768));
  Append(tap, Block(0xFF, {1, 2}));
  image::Opened opened = image::ReadImage(tap, "big.tap");
  ASSERT_TRUE(opened.Ok());
  EXPECT_EQ(opened.disk.tapeFiles.size(), 1u);
  // The file left off uses up no catalog entry, so the next one moves into the first.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(opened.disk.catalog[0].name), 8), "after   ");
  ASSERT_FALSE(opened.disk.warnings.empty());
  EXPECT_EQ(opened.disk.warnings[0].text,
            "block 2 (\"huge\"): its 65533 bytes are more than a TR-DOS file holds (65280): left off the disk");
}

// ---------------------------------------------------------------- writing

TEST(TapWriting, IsReadByTzxlistAndListbasicAsZmakebasWroteIt) {
  if (!testsupport::HaveTool("tzxlist") || !testsupport::HaveTool("zmakebas") || !testsupport::HaveTool("listbasic")) {
    GTEST_SKIP() << "tzxlist, listbasic or zmakebas (Debian) is not installed";
  }
  Bytes original = Zmakebas(programText, "-a 40 -n game");
  ASSERT_FALSE(original.empty());
  Append(original, Header(3, "screen", 6912, 16384, 32768));
  Append(original, Block(0xFF, Pattern(6912, 1)));
  // Through a disk and back: each TR-DOS file as a tape file.
  image::Opened disk = image::ReadImage(original, "game.tap");
  ASSERT_TRUE(disk.Ok());
  std::vector<image::TapeFile> files;
  for (int i = 0; i < disk.disk.info.fileCount; ++i) {
    const image::CatalogEntry& entry = disk.disk.catalog[static_cast<std::size_t>(i)];
    // A program's start field is its size with variables, while length stops before them; using
    // length would lose the variables.
    std::size_t length = entry.type == 'B' ? entry.start : entry.length;
    const uint8_t* at = disk.disk.data.data() + image::DataAreaPosition(entry);
    // Two views of the same place: the file's own bytes, and its whole sectors, where a program's
    // autostart line stands behind the data.
    files.push_back(image::TapeFileOf(entry, std::span<const uint8_t>(at, length),
                                      std::span<const uint8_t>(at, entry.sectorCount * 256u)));
  }
  Bytes written = image::TapBytes(files);
  std::vector<ListedBlock> theirs = Tzxlist(original);
  std::vector<ListedBlock> ours = Tzxlist(written);
  ASSERT_EQ(ours.size(), theirs.size());
  for (std::size_t k = 0; k < ours.size(); ++k) {
    SCOPED_TRACE("block " + std::to_string(k));
    EXPECT_TRUE(ours[k].checksumPasses);
    EXPECT_EQ(ours[k].header, theirs[k].header);
    EXPECT_EQ(ours[k].type, theirs[k].type);
    EXPECT_EQ(ours[k].length, theirs[k].length);
    EXPECT_EQ(ours[k].param1, theirs[k].param1);
    EXPECT_EQ(ours[k].param2, theirs[k].param2);
    EXPECT_EQ(ours[k].dataLength, theirs[k].dataLength);
    // The names: the disk keeps 8 of the 10 bytes.
    if (ours[k].header) {
      // The two bytes that the disk could not keep come back as blanks.
      EXPECT_EQ(ours[k].name, theirs[k].name.substr(0, 8) + "  ");
    }
  }
  std::string listing = Listbasic(written);
  EXPECT_NE(listing.find("GO TO 40"), std::string::npos) << listing;
  EXPECT_EQ(listing, Listbasic(original));
}

TEST(TapWriting, ArraysKeepTheirKindAndName) {
  // The bit 0x4000 tells the kinds apart: 0x8161 lacks it and is a number array, 0xC17A has it and
  // is a character array.
  for (uint16_t start : {static_cast<uint16_t>(0x8100 | 'a'), static_cast<uint16_t>(0xC100 | 'z')}) {
    image::CatalogEntry entry{};
    std::memcpy(entry.name, "array   ", 8);
    entry.type = 'D';
    entry.start = start;
    entry.length = 3;
    entry.sectorCount = 1;
    Bytes data{1, 2, 3};
    // An array has nothing stored behind its data, so the three bytes serve for the sectors too.
    image::TapeFile file = image::TapeFileOf(entry, data, data);
    EXPECT_EQ(file.facts.type, (start & 0x4000) ? image::TapeType::CharacterArray : image::TapeType::NumberArray);
    EXPECT_EQ(file.facts.param1, start);
    Bytes expected = Header((start & 0x4000) ? 2 : 1, "array", 3, start, 32768);
    Append(expected, Block(0xFF, data));
    EXPECT_EQ(image::TapBytes(std::span<const image::TapeFile>(&file, 1)), expected);
  }
}

}  // namespace

// TeleDisk images: built ones (every data encoding, both packings, the
// comment block, sectors out of order, missing or flagged, wrong CRCs, PC
// disks, images cut short), the unpackers on their own, libdsk reading what
// the builder writes, and the shared images of real Teledisk disks.
#include "image/td0.h"

#include <gtest/gtest.h>
#include <libdsk.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "image/open.h"
#include "image/td0unpack.h"
#include "tools/diskbuilder.h"
#include "tools/td0builder.h"

namespace {

using Bytes = std::vector<uint8_t>;
using diskbuilder::Td0Layout;
using diskbuilder::Td0Method;
using diskbuilder::Td0Packing;
using diskbuilder::Td0SectorPlan;
using diskbuilder::Td0TrackPlan;
using Tracks = std::vector<Td0TrackPlan>;

// ---------------------------------------------------------------- helpers

// A failing case of a table is named, not dumped byte by byte.
template <typename Case>
requires requires(const Case& c) { c.name; }
// Googletest finds PrintTo through the argument's namespace. The requires clause keeps this
// template to types with a name, so that it does not compete for the others printed here.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

// Four tracks of a few files: a BASIC loader, a screen running into track
// 2, and a file of zeros that RLE and patterns make small.
diskbuilder::Disk SmallDisk() {
  diskbuilder::Disk disk = diskbuilder::EmptyDisk("TELEDISK", 4);
  diskbuilder::AddFile(disk, "boot", 'B', 10, 300);
  // 6912 bytes are 27 sectors of 256, more than the 16 of a track, so the file has to cross a
  // track boundary.
  diskbuilder::AddFile(disk, "screen", 'C', 16384, 6912);
  diskbuilder::AddFile(disk, "zeros", 'C', 32768, 1024, Bytes(1024, 0));
  return disk;
}

// A whole disk of 160 tracks with files over all of it.
diskbuilder::Disk FullDisk() {
  diskbuilder::Disk disk = diskbuilder::EmptyDisk("FULL TD0");
  // Each file of 50000 bytes takes 196 sectors, the twelve together 2352 of the disk's 2560.
  for (int k = 0; k < 12; ++k) diskbuilder::AddFile(disk, diskbuilder::NumberedName("part", k), 'C', 24576, 50000);
  return disk;
}

// Opens by content and name together. The name counts when the bytes alone tell no format, as with
// the wrong header CRC further down; tests that want the TeleDisk reader itself call ReadTd0.
image::Opened Read(const Bytes& bytes) { return image::ReadImage(bytes, "disk.td0"); }

// A warning cut down to what the tests compare. The offset is a place in the image file, or -1
// where the place lies in unpacked data and has no byte of the file to point at.
struct Said {
  std::string text;
  int64_t offset;
  bool operator==(const Said&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Said& said) { return out << said.text << " @" << said.offset; }

// One warning a line, its offset on the line before.
void PrintTo(const std::vector<Said>& said, std::ostream* out) {
  for (const Said& one : said) *out << "\nat " << one.offset << ":\n" << one.text;
}

// Equal bytes, or where they first differ: no dump of either.
::testing::AssertionResult SameBytes(std::span<const uint8_t> got, std::span<const uint8_t> expected) {
  // Counts how far the two agree. Equal means both end there: 100 bytes against 256 that start
  // alike fail with "first unlike at 100".
  std::size_t at = 0;
  while (at < got.size() && at < expected.size() && got[at] == expected[at]) ++at;
  if (at == got.size() && at == expected.size()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << got.size() << " bytes against " << expected.size() << ", first unlike at "
                                       << at;
}

std::vector<Said> Warnings(const std::vector<image::Warning>& warnings) {
  std::vector<Said> said;
  for (const image::Warning& warning : warnings) said.push_back(Said{warning.text, warning.offset});
  return said;
}

// Catalog entries are compared in the form they have on the disk, so one comparison covers all the
// encoded fields.
Bytes Encoded(const image::CatalogEntry& entry) {
  Bytes bytes(image::catalogEntryBytes);
  image::EncodeCatalogEntry(entry, bytes.data());
  return bytes;
}

// The disk opened with every sector held, the data area and the catalog
// those of the builder's disk, and nothing to warn of.
void ExpectWholeDisk(const image::Opened& opened, const diskbuilder::Disk& disk, int heads = 2) {
  // ASSERT in a helper leaves only the helper, not the test that called it. It is needed here
  // because the lines below read the disk, which a failed open does not give.
  ASSERT_TRUE(opened.Ok()) << opened.error.detail;
  Bytes area = diskbuilder::TrdBytes(disk);
  EXPECT_EQ(opened.disk.format, image::Format::Td0);
  // A logical track is one side of a cylinder, 16 sectors of 256 bytes or 4096. The small disk's
  // 16384 bytes make 4.
  EXPECT_EQ(opened.disk.logicalTracks, static_cast<int>(area.size() / 4096));
  EXPECT_EQ(opened.disk.geometry.heads, heads);
  EXPECT_EQ(opened.disk.geometry.sectorsPerTrack, 16);
  EXPECT_EQ(opened.disk.geometry.sectorBytes, 256);
  EXPECT_TRUE(SameBytes(opened.disk.data, area));
  // held has one number for each sector, the bytes of it that are known. Counting the entries
  // equal to 256 shows that no sector is missing or partly filled: 64 of them on the small disk.
  EXPECT_EQ(std::count(opened.disk.held.begin(), opened.disk.held.end(), 256), static_cast<long>(area.size() / 256));
  EXPECT_EQ(Warnings(opened.disk.warnings), std::vector<Said>{});
  // Goes by the builder's entries, so catalog slots after its last file are compared only as part
  // of the data area above.
  for (std::size_t k = 0; k < disk.entries.size(); ++k) {
    EXPECT_TRUE(SameBytes(Encoded(opened.disk.catalog[k]), Encoded(disk.entries[k]))) << "entry " << k;
  }
}

// A linear congruential generator, not a random source: the same seed gives the same bytes in each
// run, and a shorter count gives the start of a longer one. The tables rely on this when they call
// it again for the expected bytes.
Bytes Noise(std::size_t count, uint32_t seed) {
  Bytes bytes;
  for (std::size_t i = 0; i < count; ++i) {
    // Unsigned 32-bit arithmetic wraps by definition, which the generator needs. The byte is taken
    // from bits 16 to 23, as the low bits of such a generator repeat after short periods.
    seed = seed * 1103515245u + 12345u;
    bytes.push_back(static_cast<uint8_t>(seed >> 16));
  }
  return bytes;
}

// Takes two bytes from word whatever they are and does not look for a terminator, so "\0\xE5" is a
// valid word. The count is in words: 128 of them fill a sector.
Bytes Words(const char* word, std::size_t count) {
  Bytes bytes;
  for (std::size_t i = 0; i < count; ++i) bytes.insert(bytes.end(), word, word + 2);
  return bytes;
}

Bytes Times(const Bytes& unit, std::size_t count) {
  Bytes bytes;
  for (std::size_t i = 0; i < count; ++i) bytes.insert(bytes.end(), unit.begin(), unit.end());
  return bytes;
}

// from + count must not pass the end of bytes; nothing here checks it.
Bytes Slice(const Bytes& bytes, std::size_t from, std::size_t count) {
  return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(from),
               bytes.begin() + static_cast<std::ptrdiff_t>(from + count));
}

// Each part may be a vector or a braced list. {0} is one byte of value 0 and not a length, while
// Bytes(128, 7) with round brackets is 128 bytes of 7; the tables use both.
Bytes Joined(std::initializer_list<Bytes> parts) {
  Bytes bytes;
  for (const Bytes& part : parts) bytes.insert(bytes.end(), part.begin(), part.end());
  return bytes;
}

// Track 0 of a disk alone, its sector 12 (outside the system sectors) as given.
Tracks TrackZeroWith(const Td0SectorPlan& twelfth) {
  Tracks tracks = diskbuilder::Td0TracksOf(SmallDisk());
  tracks.resize(1);
  // Index 11 is sector number 12, as the plans run from 1 to 16 in order. The sectors before it
  // stay as built, so the catalog can still be read and the disk opens.
  tracks[0].sectors[11] = twelfth;
  return tracks;
}

// Tests start from the builder's own plan for this sector and change one or two fields, which
// leaves its ID right for the place it goes back to.
Td0SectorPlan SectorTwelve() { return diskbuilder::Td0TracksOf(SmallDisk())[0].sectors[11]; }

std::string Sha256(std::span<const uint8_t> bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
  std::string text;
  // Two hex digits and the terminator that snprintf adds.
  char two[3];
  for (unsigned i = 0; i < length; ++i) {
    std::snprintf(two, sizeof two, "%02x", digest[i]);
    text += two;
  }
  return text;
}

// Four upper-case digits after 0x, filled up with zeros, as the reader's CRC warnings print them.
// The text must match these to the letter.
std::string Hex4(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%04X", value);
  return text;
}

// ---------------------------------------------------------------- data blocks

struct BlockCase {
  const char* name;
  Bytes data;
  Td0Method method;
  Bytes block;  // what the builder writes
};

// The first byte is the method. After 1 come a count, low byte first, and the word: 128 times AB
// is 256 bytes. After 2 come fragments: 0, a length and that many bytes, or 1, a count and a word.
// RleMixed thus gives 8 + 124 * 2 = 256. RleNoise needs two literal fragments, 254 and 2 bytes.
const BlockCase blockCases[] = {
    {"Raw", Noise(256, 1), Td0Method::Raw, Joined({{0}, Noise(256, 1)})},
    {"Pattern", Words("AB", 128), Td0Method::Pattern, {1, 128, 0, 'A', 'B'}},
    {"RleRun", Words("AB", 128), Td0Method::Rle, {2, 1, 128, 'A', 'B'}},
    {"RleMixed",
     Joined({Bytes{'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H'}, Words("\0\xE5", 124)}),
     Td0Method::Rle,
     {2, 0, 8, 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 1, 124, 0, 0xE5}},
    // Runs of three words are not worth a fragment of their own.
    {"RleShortRun",
     Joined({Words("XY", 3), Words("\0\0", 125)}),
     Td0Method::Rle,
     {2, 0, 6, 'X', 'Y', 'X', 'Y', 'X', 'Y', 1, 125, 0, 0}},
    {"RleNoise", Noise(256, 2), Td0Method::Rle,
     Joined({{2, 0, 254}, Slice(Noise(256, 2), 0, 254), {0, 2}, Slice(Noise(256, 2), 254, 2)})},
    {"BestPattern", Words("AB", 128), Td0Method::Best, {1, 128, 0, 'A', 'B'}},
    {"BestRle",
     Joined({Bytes{'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H'}, Words("\0\xE5", 124)}),
     Td0Method::Best,
     {2, 0, 8, 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 1, 124, 0, 0xE5}},
    {"BestRaw", Noise(256, 1), Td0Method::Best, Joined({{0}, Noise(256, 1)})},
};

class Blocks : public ::testing::TestWithParam<BlockCase> {};

// Pins the builder's bytes exactly. Best is expected to take the shortest block: for noise, raw is
// 257 bytes against 261 for RLE. For 128 times AB, pattern and RLE are both 5 bytes, and the tie
// goes to pattern.
TEST_P(Blocks, Written) {
  const BlockCase& c = GetParam();
  EXPECT_TRUE(SameBytes(diskbuilder::Td0Block(c.data, c.method), c.block));
}

// The same blocks on their way back, inside a whole image: the decoder has to give the sector's
// data again, plain and from the packed stream, with no CRC complaint.
TEST_P(Blocks, Expand) {
  const BlockCase& c = GetParam();
  Td0SectorPlan sector = SectorTwelve();
  sector.data = c.data;
  sector.method = c.method;
  for (Td0Packing packing : {Td0Packing::None, Td0Packing::Lzhuf}) {
    Td0Layout layout;
    layout.packing = packing;
    image::Td0Contents contents = image::DecodeTd0(diskbuilder::Td0Bytes(TrackZeroWith(sector), layout));
    // One track only is in the image, hence 16 sectors. Fatal, as index 11 is read next.
    ASSERT_EQ(contents.sectors.size(), 16u);
    EXPECT_TRUE(contents.sectors[11].hasData);
    EXPECT_TRUE(SameBytes(contents.sectors[11].data, c.data));
    EXPECT_EQ(Warnings(contents.warnings), std::vector<Said>{});
  }
}

// The lambda makes the name in the table part of the test's name. Googletest accepts only letters,
// digits and underscores there, and no name twice in one suite.
INSTANTIATE_TEST_SUITE_P(Td0, Blocks, ::testing::ValuesIn(blockCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Blocks the builder would not write: fragments of 2^n bytes, what Teledisk
// ignores, and blocks that cannot be expanded.
struct ReadBlockCase {
  // The name of the test, under the same limits as in the other tables.
  const char* name;
  Bytes block;
  Bytes data;  // what the sector holds after
  // Whether the block gives the sector its full 256 bytes and no error. If not, hasData is
  // expected false even where some bytes came out.
  bool whole;
};

// A fragment code n above 0 stands for 2^n bytes: code 2 with count 64 is 4 * 64 = 256. Bytes
// behind a block that already filled the sector do no harm. Blocks that overshoot, such as 200
// words for 128, keep the 256 that fit but count as not whole. A literal fragment promising 200
// bytes with 10 there gives none of them.
const ReadBlockCase readBlockCases[] = {
    {"FourByteFragments", {2, 2, 64, 1, 2, 3, 4}, Times({1, 2, 3, 4}, 64), true},
    {"Literals", Joined({{2, 0, 128}, Bytes(128, 7), {0, 128}, Bytes(128, 9)}), Joined({Bytes(128, 7), Bytes(128, 9)}),
     true},
    {"PatternThenResidue", {1, 128, 0, 'A', 'B', 'x', 'y', 'z'}, Words("AB", 128), true},
    {"RawShort", Joined({{0}, Bytes(100, 5)}), Bytes(100, 5), false},
    {"RawLong", Joined({{0}, Bytes(300, 5)}), Bytes(256, 5), false},
    {"PatternTooLong", {1, 200, 0, 'A', 'B'}, Words("AB", 128), false},
    {"PatternCut", {1, 128}, {}, false},
    {"LiteralOverrun", Joined({{2, 0, 200}, Bytes(10, 1)}), {}, false},
    {"FragmentCut", {2, 1}, {}, false},
    {"HugeFragment", {2, 15, 1, 0}, {}, false},
    {"UnknownMethod", {3, 0, 0}, {}, false},
    {"Empty", {}, {}, false},
};

class ReadBlocks : public ::testing::TestWithParam<ReadBlockCase> {};

TEST_P(ReadBlocks, Read) {
  const ReadBlockCase& c = GetParam();
  const Bytes& data = c.data;
  Td0SectorPlan sector = SectorTwelve();
  // A block set by hand is written as it stands, in place of one the builder would make from data
  // and method.
  sector.block = c.block;
  // What the block should expand to goes in as the sector's data. The expected list below has room
  // for the expansion warning alone, so a CRC warning would fail the test.
  sector.data = data;
  Bytes bytes = diskbuilder::Td0Bytes(TrackZeroWith(sector));
  image::Td0Contents contents = image::DecodeTd0(bytes);
  ASSERT_EQ(contents.sectors.size(), 16u);
  const image::Td0Sector& read = contents.sectors[11];
  EXPECT_EQ(read.hasData, c.whole);
  EXPECT_TRUE(SameBytes(
      read.data, data.empty() ? Bytes{} : Bytes(data.begin(), data.begin() + std::min<std::size_t>(data.size(), 256))));
  // One warning for each block that is not whole, placed at the sector's header and not at its
  // data.
  std::vector<Said> expected;
  if (!c.whole) {
    expected.push_back(
        {"1 sector's data block does not expand to its size, at cylinder 0 head 0 sector 12", read.offset});
  }
  EXPECT_EQ(Warnings(contents.warnings), expected);
  // The disk holds what was expanded, and nothing of a block that gave nothing.
  image::Opened opened = image::ReadTd0(bytes);
  ASSERT_TRUE(opened.Ok()) << opened.error.detail;
  // held tells how much of the sector is known and is no mere flag: the raw block of 100 bytes
  // leaves 100 here, and a block that gave nothing leaves 0.
  EXPECT_EQ(opened.disk.held[11], std::min<std::size_t>(data.size(), 256));
  // Opening the disk passes the decoder's warning on and adds none of its own for the same sector.
  EXPECT_EQ(Warnings(opened.disk.warnings), expected);
}

INSTANTIATE_TEST_SUITE_P(Td0, ReadBlocks, ::testing::ValuesIn(readBlockCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- whole disks

struct DiskCase {
  const char* name;
  Td0Packing packing;
  // The version byte as the header has it, 21 for Teledisk 2.1.
  uint8_t version;
  Td0Method method;
};

// LZHUF goes with version 21 and LZW with 11 throughout these tests. Both packings begin with the
// same small t, so the version is what tells them apart; a new case has to keep the pairs.
const DiskCase diskCases[] = {
    {"Plain", Td0Packing::None, 21, Td0Method::Best},   {"PlainRaw", Td0Packing::None, 21, Td0Method::Raw},
    {"PlainRle", Td0Packing::None, 21, Td0Method::Rle}, {"PlainVersion1", Td0Packing::None, 11, Td0Method::Best},
    {"Lzhuf", Td0Packing::Lzhuf, 21, Td0Method::Best},  {"LzhufRaw", Td0Packing::Lzhuf, 21, Td0Method::Raw},
    {"Lzw", Td0Packing::Lzw, 11, Td0Method::Best},      {"LzwRaw", Td0Packing::Lzw, 11, Td0Method::Raw},
};

class WholeDisks : public ::testing::TestWithParam<DiskCase> {};

TEST_P(WholeDisks, Read) {
  const DiskCase& c = GetParam();
  Td0Layout layout;
  layout.packing = c.packing;
  layout.version = c.version;
  layout.method = c.method;
  // The small disk tests a short image, the full one a stream long enough to take the unpackers
  // well past their first tables.
  for (const diskbuilder::Disk& disk : {SmallDisk(), FullDisk()}) {
    Bytes bytes = diskbuilder::Td0Bytes(disk, layout);
    ASSERT_GE(bytes.size(), 12u);
    // A capital T marks a plain image and a small t a packed one. The 12-byte header itself is
    // never packed, so this can be read directly.
    EXPECT_EQ(bytes[0], c.packing == Td0Packing::None ? 'T' : 't');
    EXPECT_EQ(image::FormatByContent(bytes), image::Format::Td0);
    image::Opened opened = Read(bytes);
    ExpectWholeDisk(opened, disk);
    // A cylinder of two sides is 2 * 4096 = 8192 bytes.
    EXPECT_EQ(opened.disk.geometry.cylinders, static_cast<int>(disk.dataArea.size() / 8192));
    // The size of the file as given, packed or not, rather than that of the unpacked image.
    EXPECT_EQ(opened.disk.fileSize, static_cast<int64_t>(bytes.size()));
  }
}

INSTANTIATE_TEST_SUITE_P(Td0, WholeDisks, ::testing::ValuesIn(diskCases),
                         [](const auto& info) { return std::string(info.param.name); });

// With one side, each of the four logical tracks is a cylinder of its own: 4 cylinders with 1
// head, where the same data on two sides gives 2. The data area must come out the same either way.
TEST(Td0, OneSidedImageHasOneHead) {
  Td0Layout layout;
  layout.sides = 1;
  diskbuilder::Disk disk = SmallDisk();
  image::Opened opened = Read(diskbuilder::Td0Bytes(disk, layout));
  ExpectWholeDisk(opened, disk, 1);
  EXPECT_EQ(opened.disk.geometry.cylinders, 4);
}

TEST(Td0, SideOneOfAOneSidedImageIsSkipped) {
  Td0Layout layout;
  layout.sides = 1;
  diskbuilder::Disk disk = SmallDisk();
  Tracks tracks = diskbuilder::Td0TracksOf(disk, layout);
  // A track for side 1 that the header says cannot be there. It goes behind the four regular ones
  // and repeats data the disk has, so only the warning and an unchanged data area show that it was
  // left out.
  Td0TrackPlan other = tracks[1];
  other.cylinder = 1;
  other.head = 1;
  tracks.push_back(other);
  Bytes bytes = diskbuilder::Td0Bytes(tracks, layout);
  image::Opened opened = Read(bytes);
  ASSERT_TRUE(opened.Ok());
  EXPECT_TRUE(SameBytes(opened.disk.data, diskbuilder::TrdBytes(disk)));
  // The four regular tracks hold sectors 0 to 63, so 64 is the first of the added track.
  int64_t at = image::DecodeTd0(bytes).sectors[64].offset;
  EXPECT_EQ(
      Warnings(opened.disk.warnings),
      (std::vector<Said>{
          {"16 sectors on side 1 of a one-sided image are skipped, the first at cylinder 1 head 1 sector 1", at}}));
}

// ---------------------------------------------------------------- comment block

TEST(Td0, CommentBlockIsReadAndSkipped) {
  // Run through each packing because the comment block lies behind the header, inside what gets
  // packed.
  const std::string comment = "Trovik test disk\nmade by its own builder\n";
  for (Td0Packing packing : {Td0Packing::None, Td0Packing::Lzhuf, Td0Packing::Lzw}) {
    Td0Layout layout;
    layout.packing = packing;
    layout.version = packing == Td0Packing::Lzw ? 11 : 21;
    layout.withComment = true;
    layout.comment = comment;
    diskbuilder::Disk disk = SmallDisk();
    Bytes bytes = diskbuilder::Td0Bytes(disk, layout);
    // The top bit of header byte 7 announces the comment block. Without it a reader would take the
    // block for the first track.
    EXPECT_EQ(bytes[7] & 0x80, 0x80);
    image::Td0Contents contents = image::DecodeTd0(bytes);
    EXPECT_TRUE(contents.hasComment);
    EXPECT_EQ(contents.comment, comment);
    ExpectWholeDisk(Read(bytes), disk);
  }
}

TEST(Td0, CommentBlockWithAWrongCrcIsToldOf) {
  Td0Layout layout;
  layout.withComment = true;
  layout.comment = "a comment\n";
  layout.wrongCommentCrc = true;
  diskbuilder::Disk disk = SmallDisk();
  Bytes bytes = diskbuilder::Td0Bytes(disk, layout);
  // The CRC covers the block from its length word to the end of its text.
  unsigned stored = bytes[12] | (bytes[13] << 8);
  // The block starts at 12 with its CRC. From 14 on the CRC covers 8 bytes ahead of the text, the
  // length word first, and then the 10 bytes of "a comment\n".
  unsigned computed = diskbuilder::Td0Crc(std::span<const uint8_t>(bytes).subspan(14, 8 + 10));
  // Makes certain the builder did spoil the CRC; otherwise the warning expected below would be
  // tested against nothing.
  EXPECT_NE(stored, computed);
  image::Opened opened = Read(bytes);
  ASSERT_TRUE(opened.Ok());
  EXPECT_TRUE(SameBytes(opened.disk.data, diskbuilder::TrdBytes(disk)));
  const std::vector<Said> expected{
      {"the comment block's CRC is " + Hex4(stored) + ", its bytes give " + Hex4(computed), 12}};
  EXPECT_EQ(Warnings(opened.disk.warnings), expected);
}

TEST(Td0, ImageEndingInItsCommentIsMalformed) {
  Td0Layout layout;
  layout.withComment = true;
  layout.comment = "a comment\n";
  Bytes bytes = diskbuilder::Td0Bytes(SmallDisk(), layout);
  // The block runs from 12 to 31: 2 bytes of CRC, 8 more before the text, 10 of text. The cuts
  // fall in the CRC, in the rest of the block's header, inside the text and one byte before its
  // end.
  for (std::size_t cut : {13u, 21u, 25u, 31u}) {
    image::Opened opened = Read(Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut)));
    EXPECT_EQ(opened.error.what, image::Problem::Malformed) << cut;
    EXPECT_EQ(opened.error.detail, "the image ends inside its comment block") << cut;
    EXPECT_EQ(opened.error.offset, 12) << cut;
  }
}

// ---------------------------------------------------------------- placement

struct OrderCase {
  const char* name;
  // Changes the order or the IDs of the plan in place. The data must stay with its sector, as each
  // case has to open as the same disk.
  std::function<void(Tracks&)> change;
};

const OrderCase orderCases[] = {
    {"Reversed",
     [](Tracks& tracks) {
       for (Td0TrackPlan& track : tracks) std::reverse(track.sectors.begin(), track.sectors.end());
     }},
    {"Interleaved",
     [](Tracks& tracks) {
       // Sector numbers in the order they pass the head, not indexes; hence the minus one where
       // they are looked up.
       static const int order[16] = {1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15, 8, 16};
       for (Td0TrackPlan& track : tracks) {
         std::vector<Td0SectorPlan> sectors;
         for (int number : order) sectors.push_back(track.sectors[static_cast<std::size_t>(number - 1)]);
         track.sectors = sectors;
       }
     }},
    {"TracksReversed", [](Tracks& tracks) { std::reverse(tracks.begin(), tracks.end()); }},
    {"SideOneHeadOne",
     [](Tracks& tracks) {
       for (Td0TrackPlan& track : tracks) {
         // The builder's sector IDs name head 0 on both sides. Here side 1 names head 1 instead,
         // and the reader has to put the sectors in the same places.
         for (Td0SectorPlan& sector : track.sectors) sector.head = track.head;
       }
     }},
};

class SectorOrder : public ::testing::TestWithParam<OrderCase> {};

// Sectors have to go where their numbers and their track say, whatever their order in the file. A
// reader that simply appended them would fail on the reversed cases.
TEST_P(SectorOrder, ByIds) {
  diskbuilder::Disk disk = SmallDisk();
  Tracks tracks = diskbuilder::Td0TracksOf(disk);
  GetParam().change(tracks);
  ExpectWholeDisk(Read(diskbuilder::Td0Bytes(tracks)), disk);
}

INSTANTIATE_TEST_SUITE_P(Td0, SectorOrder, ::testing::ValuesIn(orderCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Td0, MissingSectorsAreToldOf) {
  diskbuilder::Disk disk = SmallDisk();
  Tracks tracks = diskbuilder::Td0TracksOf(disk);
  tracks[1].sectors.erase(tracks[1].sectors.begin() + 11);  // cylinder 0 head 1 sector 12
  tracks[3].sectors.erase(tracks[3].sectors.begin() + 2);   // cylinder 1 head 1 sector 3
  Bytes bytes = diskbuilder::Td0Bytes(tracks);
  image::Opened opened = Read(bytes);
  ASSERT_TRUE(opened.Ok());
  Bytes area = diskbuilder::TrdBytes(disk);
  for (uint32_t sector = 0; sector < 64; ++sector) {
    // Logical tracks are 16 sectors each: track 1 starts at 16 and track 3 at 48, and the second
    // term is the index of the erased sector.
    bool gone = sector == 16 + 11 || sector == 48 + 2;
    EXPECT_EQ(opened.disk.held[sector], gone ? 0 : 256) << sector;
    if (!gone) {
      std::span<const uint8_t> held = std::span(opened.disk.data).subspan(sector * 256, 256);
      EXPECT_TRUE(SameBytes(held, std::span(area).subspan(sector * 256, 256))) << sector;
    }
  }
  // Both gaps are told of in one warning with a count. Its place is the header of the first track
  // with a gap, because a missing sector has no header to point at.
  int64_t at = image::DecodeTd0(bytes).tracks[1].offset;
  const std::vector<Said> expected{
      {"2 sectors of the tracks listed are missing, the first at cylinder 0 head 1 sector 12", at}};
  EXPECT_EQ(Warnings(opened.disk.warnings), expected);
}

TEST(Td0, TracksNotListedAreNotOnTheDisk) {
  diskbuilder::Disk disk = SmallDisk();
  Tracks tracks = diskbuilder::Td0TracksOf(disk);
  // Drops cylinder 1 head 1. A track that is not listed shortens the disk without a word, while a
  // sector missing from a listed track is warned of.
  tracks.resize(3);
  image::Opened opened = Read(diskbuilder::Td0Bytes(tracks));
  ASSERT_TRUE(opened.Ok());
  EXPECT_EQ(opened.disk.logicalTracks, 3);
  // The second argument cuts the expected area to 12288 bytes, the three tracks left.
  EXPECT_TRUE(SameBytes(opened.disk.data, diskbuilder::TrdBytes(disk, 3 * 4096)));
  EXPECT_EQ(Warnings(opened.disk.warnings), std::vector<Said>{});
}

struct FlagCase {
  const char* name;
  uint8_t flags;
  // Whether the disk keeps the sector's data in spite of the flag.
  bool held;
  std::vector<std::string> warnings;  // each at sector 12's header
};

// A CRC error or a deleted mark keeps the data and warns; no data or a skipped sector warns and
// holds nothing; a duplicate says nothing at all. Without an ID the sector cannot be placed, so
// two warnings follow: the sector is skipped, and number 12 is then missing from its track.
const FlagCase flagCases[] = {
    {"NoData", image::td0NoData, false, {"1 sector comes without data, at cylinder 0 head 0 sector 12"}},
    {"Skipped", image::td0Skipped, false, {"1 sector comes without data, at cylinder 0 head 0 sector 12"}},
    {"CrcError",
     image::td0CrcError,
     true,
     {"1 sector was read from the disk with a CRC error, at cylinder 0 head 0 sector 12"}},
    {"Deleted", image::td0Deleted, true, {"1 sector has a deleted-data mark, at cylinder 0 head 0 sector 12"}},
    {"Duplicate", image::td0Duplicate, true, {}},
    {"NoId",
     image::td0NoId,
     false,
     {"1 sector has no ID or a number outside 1 to 16 and is skipped, at cylinder 0 head 0 sector 12",
      "1 sector of the tracks listed is missing, at cylinder 0 head 0 sector 12"}},
};

class Flags : public ::testing::TestWithParam<FlagCase> {};

TEST_P(Flags, Held) {
  const FlagCase& c = GetParam();
  Td0SectorPlan sector = SectorTwelve();
  sector.flags = c.flags;
  Bytes bytes = diskbuilder::Td0Bytes(TrackZeroWith(sector));
  image::Td0Contents contents = image::DecodeTd0(bytes);
  // Decoding alone has no complaint about flags. The warnings checked below come from turning the
  // sectors into a disk.
  EXPECT_EQ(Warnings(contents.warnings), std::vector<Said>{});
  image::Opened opened = Read(bytes);
  ASSERT_TRUE(opened.Ok());
  EXPECT_EQ(opened.disk.held[11], c.held ? 256 : 0);
  std::vector<Said> expected;
  for (const std::string& text : c.warnings) {
    // The missing sector is told of at its track's header.
    expected.push_back({text, text.find("missing") != std::string::npos ? 12 : contents.sectors[11].offset});
  }
  EXPECT_EQ(Warnings(opened.disk.warnings), expected);
}

INSTANTIATE_TEST_SUITE_P(Td0, Flags, ::testing::ValuesIn(flagCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct OddSectorCase {
  const char* name;
  // Turns a copy of sector 12 into one that cannot be placed. The original stays on the track.
  std::function<void(Td0SectorPlan&)> change;
  std::string warning;
};

// The repeated sector gets bytes of 0xAA so that it would show in the data area if the later of
// the two won; the first one has to stay.
const OddSectorCase oddSectorCases[] = {
    {"RepeatedNumber", [](Td0SectorPlan& sector) { sector.data.assign(256, 0xAA); },
     "1 sector repeats a number on its track and is skipped, at cylinder 0 head 0 sector 12"},
    {"NumberSeventeen", [](Td0SectorPlan& sector) { sector.number = 17; },
     "1 sector has no ID or a number outside 1 to 16 and is skipped, at cylinder 0 head 0 sector 17"},
    {"NumberZero", [](Td0SectorPlan& sector) { sector.number = 0; },
     "1 sector has no ID or a number outside 1 to 16 and is skipped, at cylinder 0 head 0 sector 0"},
    {"OtherSize",
     [](Td0SectorPlan& sector) {
       // The size is 128 shifted left by the code: 1 is the 256 of TR-DOS, 2 is 512. Code and data
       // are changed together so that the sector is sound in itself and is refused for its size
       // alone.
       sector.sizeCode = 2;
       sector.data.assign(512, 0xAA);
     },
     "1 sector is not of 256 bytes and is skipped, at cylinder 0 head 0 sector 12"},
};

class OddSectors : public ::testing::TestWithParam<OddSectorCase> {};

TEST_P(OddSectors, Skipped) {
  diskbuilder::Disk disk = SmallDisk();
  Tracks tracks = diskbuilder::Td0TracksOf(disk);
  Td0SectorPlan extra = tracks[0].sectors[11];
  GetParam().change(extra);
  // Appended as the seventeenth sector of the first track, which makes it number 16 in the decoded
  // list used for the offset below.
  tracks[0].sectors.push_back(extra);
  Bytes bytes = diskbuilder::Td0Bytes(tracks);
  image::Opened opened = Read(bytes);
  ASSERT_TRUE(opened.Ok());
  EXPECT_TRUE(SameBytes(opened.disk.data, diskbuilder::TrdBytes(disk)));
  const std::vector<Said> expected{{GetParam().warning, image::DecodeTd0(bytes).sectors[16].offset}};
  EXPECT_EQ(Warnings(opened.disk.warnings), expected);
}

INSTANTIATE_TEST_SUITE_P(Td0, OddSectors, ::testing::ValuesIn(oddSectorCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Td0, SectorsArePlacedByTheCylinderOfTheirIds) {
  diskbuilder::Disk disk = SmallDisk();
  Tracks tracks = diskbuilder::Td0TracksOf(disk);
  // Only the IDs change. The track header goes on saying cylinder 1, so the two disagree for all
  // 16 sectors.
  for (Td0SectorPlan& sector : tracks[2].sectors) sector.cylinder = 5;  // the track of cylinder 1 head 0
  Bytes bytes = diskbuilder::Td0Bytes(tracks);
  image::Opened opened = Read(bytes);
  ASSERT_TRUE(opened.Ok());
  // Cylinder 5 head 0 is logical track 5 * 2 + 0 = 10, and the disk has to reach that far: 11
  // tracks.
  EXPECT_EQ(opened.disk.logicalTracks, 11);
  Bytes area = diskbuilder::TrdBytes(disk);
  // What the builder had on track 2 has to turn up on track 10.
  EXPECT_TRUE(SameBytes(std::span(opened.disk.data).subspan(10 * 4096, 4096), std::span(area).subspan(2 * 4096, 4096)));
  // Sectors 32 to 47 are logical track 2, where the track header would have put them. Nothing may
  // be held there.
  EXPECT_EQ(std::count(opened.disk.held.begin() + 32, opened.disk.held.begin() + 48, 0), 16);
  image::Td0Contents contents = image::DecodeTd0(bytes);
  // The order matters, as the vectors are compared in full: first the sectors that name another
  // cylinder, then the gap they leave in their own track. Tracks 4 to 9 are not listed and bring
  // no warning.
  const std::vector<Said> expected{
      {"16 sectors' IDs name another cylinder than their track's, the first at cylinder 1 "
       "head 0 sector 1",
       contents.sectors[32].offset},
      {"16 sectors of the tracks listed are missing, the first at cylinder 1 head 0 sector 1",
       contents.tracks[2].offset}};
  EXPECT_EQ(Warnings(opened.disk.warnings), expected);
}

// ---------------------------------------------------------------- CRCs

TEST(Td0, WrongHeaderCrcIsToldOf) {
  Td0Layout layout;
  layout.wrongHeaderCrc = true;
  diskbuilder::Disk disk = SmallDisk();
  Bytes bytes = diskbuilder::Td0Bytes(disk, layout);
  // A wrong CRC is enough for the content test to turn the image down. It opens all the same
  // below, where the name disk.td0 goes with it, and then only warns.
  EXPECT_EQ(image::FormatByContent(bytes), std::nullopt);
  unsigned stored = bytes[10] | (bytes[11] << 8);
  // The CRC is the last two of the header's 12 bytes, low byte first, and covers the 10 before it.
  unsigned computed = diskbuilder::Td0Crc(std::span<const uint8_t>(bytes).first(10));
  image::Opened opened = Read(bytes);
  ASSERT_TRUE(opened.Ok());
  EXPECT_TRUE(SameBytes(opened.disk.data, diskbuilder::TrdBytes(disk)));
  const std::vector<Said> expected{{"the header CRC is " + Hex4(stored) + ", its bytes give " + Hex4(computed), 10}};
  EXPECT_EQ(Warnings(opened.disk.warnings), expected);
}

struct CrcCase {
  const char* name;
  // Spoils CRCs through the plan, for a single track or sector, or through the layout, for all of
  // them.
  std::function<void(Tracks&, Td0Layout&)> change;
  std::vector<std::string> warnings;  // the first at the first track's header or sector header
  std::size_t atSector;               // the sector told of first, or 99 for the first track
};

// Sector 38 is 2 * 16 + 6: track 2, the seventh sector. EveryTrack and EverySector show that many
// wrong CRCs are told of once, with a count and the first place. The last case has two faults in
// one sector, and the CRC is named before the absent data.
const CrcCase crcCases[] = {
    {"EveryTrack",
     [](Tracks&, Td0Layout& layout) { layout.wrongTrackCrcs = true; },
     {"4 track headers do not match their CRC, the first at cylinder 0 head 0"},
     99},
    {"OneTrack",
     [](Tracks& tracks, Td0Layout&) { tracks[0].wrongCrc = true; },
     {"1 track header does not match its CRC, at cylinder 0 head 0"},
     99},
    {"EverySector",
     [](Tracks&, Td0Layout& layout) { layout.wrongSectorCrcs = true; },
     {"64 sectors do not match their CRC, the first at cylinder 0 head 0 sector 1"},
     0},
    {"OneSector",
     [](Tracks& tracks, Td0Layout&) { tracks[2].sectors[6].wrongCrc = true; },
     {"1 sector does not match its CRC, at cylinder 1 head 0 sector 7"},
     38},
    {"SectorWithoutData",
     [](Tracks& tracks, Td0Layout&) {
       tracks[2].sectors[6].flags = image::td0NoData;
       tracks[2].sectors[6].wrongCrc = true;
     },
     {"1 sector does not match its CRC, at cylinder 1 head 0 sector 7",
      "1 sector comes without data, at cylinder 1 head 0 sector 7"},
     38},
};

class Crcs : public ::testing::TestWithParam<CrcCase> {};

TEST_P(Crcs, Told) {
  const CrcCase& c = GetParam();
  diskbuilder::Disk disk = SmallDisk();
  Tracks tracks = diskbuilder::Td0TracksOf(disk);
  Td0Layout layout;
  c.change(tracks, layout);
  Bytes bytes = diskbuilder::Td0Bytes(tracks, layout);
  image::Opened opened = Read(bytes);
  ASSERT_TRUE(opened.Ok());
  image::Td0Contents contents = image::DecodeTd0(bytes);
  // 99 is no index but a mark for the first track's header. The sectors here end at 63, so it
  // cannot clash with one.
  int64_t at = c.atSector == 99 ? contents.tracks[0].offset : contents.sectors[c.atSector].offset;
  std::vector<Said> expected;
  // All warnings of a case share one offset; a case whose warnings lie in different places would
  // need more than atSector.
  for (const std::string& text : c.warnings) expected.push_back({text, at});
  EXPECT_EQ(Warnings(opened.disk.warnings), expected);
  Bytes area = diskbuilder::TrdBytes(disk);
  // A CRC that does not match costs no data. Only the case with two warnings is left out, since
  // its sector comes without data and cannot equal the builder's.
  if (c.warnings.size() == 1) {
    EXPECT_TRUE(SameBytes(opened.disk.data, area));
  }
}

INSTANTIATE_TEST_SUITE_P(Td0, Crcs, ::testing::ValuesIn(crcCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- not TR-DOS

TEST(Td0, PcDiskIsRefused) {
  // 41 cylinders of two sides with 9 sectors of 512 bytes. The refusal has to be the same for each
  // packing, so it comes after unpacking.
  Tracks tracks = diskbuilder::PcTracks();
  for (auto [packing, version] : {std::pair{Td0Packing::None, 21}, {Td0Packing::Lzhuf, 21}, {Td0Packing::Lzw, 11}}) {
    Td0Layout layout;
    layout.packing = packing;
    layout.version = static_cast<uint8_t>(version);
    Bytes bytes = diskbuilder::Td0Bytes(tracks, layout);
    image::Opened opened = Read(bytes);
    EXPECT_EQ(opened.error.what, image::Problem::NotTrdos);
    EXPECT_EQ(opened.error.detail, "a PC disk: 9 sectors of 512 bytes a track, not TR-DOS");
    // Decoding knows nothing of TR-DOS and gives the sectors of any disk. It is the step to a
    // TR-DOS disk that refuses this one.
    image::Td0Contents contents = image::DecodeTd0(bytes);
    ASSERT_EQ(contents.sectors.size(), 41u * 2 * 9);
    for (std::size_t k = 0; k < contents.sectors.size(); ++k) {
      // The sectors come in file order, so sector k is the k % 9th of track k / 9: number 20 is
      // the third of track 2.
      ASSERT_TRUE(SameBytes(contents.sectors[k].data, tracks[k / 9].sectors[k % 9].data)) << k;
    }
    EXPECT_EQ(Warnings(contents.warnings), std::vector<Said>{});
  }
}

TEST(Td0, DiskOfOtherSectorsIsRefused) {
  // Starts from PC tracks and changes them to 5 sectors of 1024 bytes. The message has to name
  // those figures and not call it a PC disk.
  Tracks tracks = diskbuilder::PcTracks(2, 2);
  for (Td0TrackPlan& track : tracks) {
    track.sectors.resize(5);
    for (Td0SectorPlan& sector : track.sectors) {
      // Size code 3 is 128 << 3 = 1024 bytes. The data grows to match, its new half filled with
      // 0xE5.
      sector.sizeCode = 3;
      sector.data.resize(1024, 0xE5);
    }
  }
  image::Opened opened = Read(diskbuilder::Td0Bytes(tracks));
  EXPECT_EQ(opened.error.what, image::Problem::NotTrdos);
  EXPECT_EQ(opened.error.detail, "a disk of 5 sectors of 1024 bytes a track, not TR-DOS");
}

// ---------------------------------------------------------------- cut short

// A plain image of SmallDisk cut inside a track: the sectors before the cut
// are held, the track and its missing sectors told of.
struct CutCase {
  const char* name;
  // Counted from 0 as a logical track: 2 is cylinder 1 head 0.
  int track;  // cut inside this track
  // Also from 0, so slot 5 is sector 6 and the five before it survive.
  int slot;   // at the header of this sector slot
  int into;   // and this many bytes into it
  image::Problem problem;
  std::vector<std::string> warnings;
};

// Cutting before a sector, in its header or in its data comes to the same: the sector is lost
// whole, and 16 - 5 = 11 are missing. In the last case only sectors 1 to 4 of the system track
// remain. The TR-DOS catalog takes up sectors 1 to 8, so the disk cannot be opened.
const CutCase cutCases[] = {
    {"AtASector",
     2,
     5,
     0,
     image::Problem::None,
     {"the image ends inside the track of cylinder 1 head 0",
      "11 sectors of the tracks listed are missing, the first at cylinder 1 head 0 sector 6"}},
    {"InASectorHeader",
     2,
     5,
     3,
     image::Problem::None,
     {"the image ends inside the track of cylinder 1 head 0",
      "11 sectors of the tracks listed are missing, the first at cylinder 1 head 0 sector 6"}},
    {"InADataBlock",
     2,
     5,
     9,
     image::Problem::None,
     {"the image ends inside the track of cylinder 1 head 0",
      "11 sectors of the tracks listed are missing, the first at cylinder 1 head 0 sector 6"}},
    {"InTheCatalog",
     0,
     4,
     0,
     image::Problem::CatalogCut,
     {"the image ends inside the track of cylinder 0 head 0",
      "12 sectors of the tracks listed are missing, the first at cylinder 0 head 0 sector 5"}},
};

class Cuts : public ::testing::TestWithParam<CutCase> {};

TEST_P(Cuts, Kept) {
  const CutCase& c = GetParam();
  diskbuilder::Disk disk = SmallDisk();
  Bytes whole = diskbuilder::Td0Bytes(disk);
  image::Td0Contents contents = image::DecodeTd0(whole);
  // The uncut image is decoded first to learn where the sector's header lies. Block lengths depend
  // on the data, so the place cannot be worked out from track and slot.
  std::size_t cut =
      static_cast<std::size_t>(contents.sectors[static_cast<std::size_t>(c.track * 16 + c.slot)].offset + c.into);
  image::Opened opened = Read(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut)));
  EXPECT_EQ(opened.error.what, c.problem);
  int64_t trackAt = contents.tracks[static_cast<std::size_t>(c.track)].offset;
  // Both warnings point at the header of the track that was cut, not at the cut itself.
  const std::vector<Said> expected{{c.warnings[0], trackAt}, {c.warnings[1], trackAt}};
  EXPECT_EQ(Warnings(opened.disk.warnings), expected);
  // A disk without its catalog has no data area to compare.
  if (c.problem != image::Problem::None) return;
  Bytes area = diskbuilder::TrdBytes(disk, 3 * 4096);
  // Sectors after the cut read as zeros: from (2 * 16 + 5) * 256 = 9472 to the end of the third
  // track at 12288. The 2 is written out, so a new case that opens has to be cut in track 2.
  std::fill(area.begin() + (2 * 16 + c.slot) * 256, area.end(), 0);
  // The track cut short still counts in full, while the one behind it is gone.
  EXPECT_EQ(opened.disk.logicalTracks, 3);
  EXPECT_TRUE(SameBytes(opened.disk.data, area));
  EXPECT_EQ(std::count(opened.disk.held.begin(), opened.disk.held.end(), 256), 2 * 16 + c.slot);
}

INSTANTIATE_TEST_SUITE_P(Td0, Cuts, ::testing::ValuesIn(cutCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Td0, ImageEndingInItsHeaderIsMalformed) {
  Bytes bytes = diskbuilder::Td0Bytes(SmallDisk());
  // One byte less than the header. ReadTd0 is called directly, so the error is the TeleDisk
  // reader's own and does not hang on the format being recognised first.
  image::Opened opened = image::ReadTd0(Bytes(bytes.begin(), bytes.begin() + 11));
  EXPECT_EQ(opened.error.what, image::Problem::Malformed);
  EXPECT_EQ(opened.error.detail, "the image ends inside its 12-byte header");
  EXPECT_EQ(opened.error.offset, 0);
}

TEST(Td0, ImageOfAHeaderAloneHasNoCatalog) {
  Bytes bytes = diskbuilder::Td0Bytes(SmallDisk());
  // The header is complete and its CRC right, so the image is well formed up to there. It fails
  // for having no catalog, with the absent end mark as a warning.
  image::Opened opened = Read(Bytes(bytes.begin(), bytes.begin() + 12));
  EXPECT_EQ(opened.error.what, image::Problem::CatalogCut);
  const std::vector<Said> expected{{"the image ends before its end mark (a track of 255 sectors)", 12}};
  EXPECT_EQ(Warnings(opened.disk.warnings), expected);
}

TEST(Td0, TheEndMarkIsLookedFor) {
  diskbuilder::Disk disk = SmallDisk();
  Bytes bytes = diskbuilder::Td0Bytes(disk);
  // The offset just past the complete image, taken before the trailing bytes are added at the end
  // of the test.
  std::size_t end = bytes.size();
  // Without it: told of. With only its first byte: enough.
  image::Opened without = Read(Bytes(bytes.begin(), bytes.end() - 4));
  ASSERT_TRUE(without.Ok());
  EXPECT_TRUE(SameBytes(without.disk.data, diskbuilder::TrdBytes(disk)));
  const std::vector<Said> unmarked{
      {"the image ends before its end mark (a track of 255 sectors)", static_cast<int64_t>(end - 4)}};
  EXPECT_EQ(Warnings(without.disk.warnings), unmarked);
  // The mark is the last four bytes. Leaving its first, the 255 in the place of a sector count,
  // must satisfy the reader, which here may not warn at all.
  ExpectWholeDisk(Read(Bytes(bytes.begin(), bytes.end() - 3)), disk);
  // Bytes behind the mark are not read as tracks. They are counted and told of, at the place where
  // the image ended.
  bytes.insert(bytes.end(), 10, 0x1A);
  image::Opened trailing = Read(bytes);
  ASSERT_TRUE(trailing.Ok());
  const std::vector<Said> followed{{"10 bytes follow the end of the image", static_cast<int64_t>(end)}};
  EXPECT_EQ(Warnings(trailing.disk.warnings), followed);
}

TEST(Td0, LaterVolumeOfASetIsRefused) {
  Bytes bytes = diskbuilder::Td0Bytes(SmallDisk());
  // Header byte 2 counts volumes from 0, so 1 is the second. The change also puts the header CRC
  // out; the volume is still what has to be reported.
  bytes[2] = 1;
  image::Opened opened = image::ReadTd0(bytes);
  EXPECT_EQ(opened.error.what, image::Problem::Malformed);
  EXPECT_EQ(opened.error.detail, "it is volume 2 of a TeleDisk set, which is read only from its first volume on");
  EXPECT_EQ(opened.error.offset, 2);
}

TEST(Td0, PackedImagesCutShortKeepWhatCameBefore) {
  diskbuilder::Disk disk = SmallDisk();
  Bytes area = diskbuilder::TrdBytes(disk);
  for (auto [packing, version] : {std::pair{Td0Packing::Lzhuf, 21}, {Td0Packing::Lzw, 11}}) {
    Td0Layout layout;
    layout.packing = packing;
    layout.version = static_cast<uint8_t>(version);
    Bytes bytes = diskbuilder::Td0Bytes(disk, layout);
    // Three quarters of the file: enough to keep the catalog, so that the disk still opens.
    Bytes cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() * 3 / 4));
    image::Opened opened = Read(cut);
    ASSERT_TRUE(opened.Ok()) << opened.error.detail;
    std::vector<Said> said = Warnings(opened.disk.warnings);
    // Fatal because said is indexed below; the LZW case reads two entries.
    ASSERT_GE(said.size(), 2u);
    std::size_t next = 0;
    // LZW blocks say how long they are; the end of an LZHUF stream is not known.
    if (packing == Td0Packing::Lzw) {
      // 12 is where the packed data begins and, as the expected warning shows, where the
      // unfinished block starts.
      EXPECT_EQ(said[next++], (Said{"the packed data ends inside a block", 12}));
    }
    // rfind from position 0 finds the text only at the very start, so this is a test for the
    // prefix. What follows it depends on where the stream broke off.
    EXPECT_EQ(said[next].text.rfind("the image ends inside ", 0), 0u) << said[next];
    // The break lies in the unpacked image, which has no offset in the file.
    EXPECT_EQ(said[next].offset, -1);
    // What is held is what the disk has.
    for (std::size_t sector = 0; sector < opened.disk.held.size(); ++sector) {
      // Each sector is compared for as many bytes as it holds. One that holds nothing compares two
      // empty spans and passes, which leaves the lost part of the disk out of the test.
      ASSERT_TRUE(SameBytes(std::span(opened.disk.data).subspan(sector * 256, opened.disk.held[sector]),
                            std::span(area).subspan(sector * 256, opened.disk.held[sector])))
          << sector;
    }
  }
}

TEST(Td0, LzwCodeOfNoStringEndsTheImage) {
  Td0Layout layout;
  layout.packing = Td0Packing::Lzw;
  layout.version = 11;
  // No tracks and no end mark leave a bare 12-byte header, so that the block made by hand below is
  // all the packed data there is.
  layout.endMark = false;
  Bytes bytes = diskbuilder::Td0Bytes(Tracks{}, layout);
  ASSERT_EQ(bytes.size(), 12u);
  // After one code the highest that can be named is 256, the string being defined. 0x300 is 768
  // and names nothing.
  Bytes block = diskbuilder::LzwBlock({1, 0x300});
  bytes.insert(bytes.end(), block.begin(), block.end());
  image::Opened opened = Read(bytes);
  EXPECT_EQ(opened.error.what, image::Problem::CatalogCut);
  // Codes are 12 bits, so the second begins in the block's second byte of codes: 12 of header, 2
  // of length and 1 make 15. The first code did unpack, to a single byte, and that byte is taken
  // for the start of a track header that never ends.
  const std::vector<Said> expected{{"the packed data holds a code that names no string; the rest is lost", 15},
                                   {"the image ends inside a track header", -1}};
  EXPECT_EQ(Warnings(opened.disk.warnings), expected);
}

// ---------------------------------------------------------------- the unpackers

struct PackCase {
  const char* name;
  Bytes bytes;
};

Bytes Repeated(std::string_view text, std::size_t times) {
  Bytes bytes;
  for (std::size_t i = 0; i < times; ++i) bytes.insert(bytes.end(), text.begin(), text.end());
  return bytes;
}

// Only five letters occur, a to e, so strings repeat often and the LZW table fills. Noise alone
// would hardly pack.
Bytes SmallAlphabet(std::size_t count) {
  Bytes bytes = Noise(count, 7);
  for (uint8_t& byte : bytes) byte = static_cast<uint8_t>('a' + byte % 5);
  return bytes;
}

// The 256 values in order, four times over: each is met once as new and then again in matches.
Bytes EveryValue() {
  Bytes bytes;
  for (int round = 0; round < 4; ++round) {
    for (int value = 0; value < 256; ++value) bytes.push_back(static_cast<uint8_t>(value));
  }
  return bytes;
}

const PackCase packCases[] = {
    {"Empty", {}},
    {"OneByte", {0x42}},
    {"Blanks", Bytes(100, ' ')},     // the ring buffer's first content
    {"LongRun", Bytes(10000, 'x')},  // matches longer than the look-ahead, overlapping copies
    {"Repeats", Repeated("abcabd", 700)},
    {"EveryValue", EveryValue()},
    {"SmallAlphabet", SmallAlphabet(60000)},  // LZW blocks and full tables, LZHUF tree rebuilds
    {"Noise", Noise(30000, 3)},
    {"FarMatches", Joined({Noise(4090, 4), Noise(100, 5), Noise(4090, 4)})},  // distances near the ring's size
};

class Packings : public ::testing::TestWithParam<PackCase> {};

TEST_P(Packings, RoundTrip) {
  const Bytes& bytes = GetParam().bytes;
  // The limit of 1048576 bytes is far above the longest input of 60000. Whole therefore means the
  // unpacker found the end of the stream by itself.
  image::Unpacked lzhuf = image::UnpackLzhuf(diskbuilder::PackLzhuf(bytes), 1 << 20);
  EXPECT_EQ(lzhuf.end, image::UnpackEnd::Whole);
  EXPECT_TRUE(SameBytes(lzhuf.bytes, bytes));
  image::Unpacked lzw = image::UnpackLzw(diskbuilder::PackLzw(bytes), 1 << 20);
  EXPECT_EQ(lzw.end, image::UnpackEnd::Whole);
  EXPECT_TRUE(SameBytes(lzw.bytes, bytes));
}

INSTANTIATE_TEST_SUITE_P(Td0, Packings, ::testing::ValuesIn(packCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Td0Unpack, LzhufPaddingIsNoSymbol) {
  // Whatever the bits left in the last byte, they unpack to nothing more.
  for (std::size_t count = 0; count < 300; ++count) {
    // Length and seed both change, so the packed streams end at differing bits of their last byte.
    // An unpacker that took the bits left over for a symbol would give a byte too many.
    Bytes bytes = Noise(count, static_cast<uint32_t>(count) + 11);
    image::Unpacked unpacked = image::UnpackLzhuf(diskbuilder::PackLzhuf(bytes), 1 << 20);
    ASSERT_TRUE(SameBytes(unpacked.bytes, bytes)) << count;
  }
}

// Reaching the limit is an end of its own kind, and the bytes before it are kept: exactly 1000,
// not rounded to the end of a match or string.
TEST(Td0Unpack, StopsAtTheLimit) {
  Bytes bytes = Noise(5000, 9);
  image::Unpacked lzhuf = image::UnpackLzhuf(diskbuilder::PackLzhuf(bytes), 1000);
  EXPECT_EQ(lzhuf.end, image::UnpackEnd::Limit);
  EXPECT_TRUE(SameBytes(lzhuf.bytes, Bytes(bytes.begin(), bytes.begin() + 1000)));
  image::Unpacked lzw = image::UnpackLzw(diskbuilder::PackLzw(bytes), 1000);
  EXPECT_EQ(lzw.end, image::UnpackEnd::Limit);
  EXPECT_TRUE(SameBytes(lzw.bytes, Bytes(bytes.begin(), bytes.begin() + 1000)));
  // A run packs into matches that copy many bytes at once. 1001 checks that copying stops part of
  // the way through one if need be.
  image::Unpacked run = image::UnpackLzhuf(diskbuilder::PackLzhuf(Bytes(10000, 'x')), 1001);
  EXPECT_TRUE(SameBytes(run.bytes, Bytes(1001, 'x')));
}

TEST(Td0Unpack, GoesOnFromWhereALimitStoppedIt) {
  // Limits that fall inside matches and strings: each unpacking taken on
  // from the last gives the bytes, the end and the place one unpacking to
  // that limit gives, and the last the whole.
  const Bytes inputs[] = {SmallAlphabet(30000), Noise(3000, 5), Bytes(9000, 'x')};
  for (const Bytes& bytes : inputs) {
    // The packed bytes get names of their own because the unpackers go on reading them over
    // several calls. Declared first, they are also destroyed last.
    Bytes lzhufPacked = diskbuilder::PackLzhuf(bytes);
    Bytes lzwPacked = diskbuilder::PackLzw(bytes);
    image::LzhufUnpacker lzhuf(lzhufPacked);
    image::LzwUnpacker lzw(lzwPacked);
    // Limits are totals from the start of the output and not amounts to add, so they must rise.
    // The last is beyond each input and brings the stream to its end.
    for (std::size_t limit : {std::size_t{1}, std::size_t{7}, std::size_t{61}, std::size_t{1000}, std::size_t{4097},
                              std::size_t{8000}, std::size_t{20001}, std::size_t{1} << 20}) {
      image::Unpacked once = image::UnpackLzhuf(lzhufPacked, limit);
      // A reference to the unpacker's own result, which the next call extends. It is compared
      // before the limit is raised again.
      const image::Unpacked& onward = lzhuf.UnpackTo(limit);
      EXPECT_TRUE(SameBytes(onward.bytes, once.bytes)) << "LZHUF " << limit;
      EXPECT_EQ(onward.end, once.end) << "LZHUF " << limit;
      EXPECT_EQ(onward.at, once.at) << "LZHUF " << limit;
      image::Unpacked lzwOnce = image::UnpackLzw(lzwPacked, limit);
      const image::Unpacked& lzwOnward = lzw.UnpackTo(limit);
      EXPECT_TRUE(SameBytes(lzwOnward.bytes, lzwOnce.bytes)) << "LZW " << limit;
      EXPECT_EQ(lzwOnward.end, lzwOnce.end) << "LZW " << limit;
      EXPECT_EQ(lzwOnward.at, lzwOnce.at) << "LZW " << limit;
    }
    // After the last limit the collected result has to be the whole input, so nothing was lost or
    // doubled at the stops.
    EXPECT_TRUE(SameBytes(lzhuf.Result().bytes, bytes));
    EXPECT_TRUE(SameBytes(lzw.Result().bytes, bytes));
  }
}

TEST(Td0Unpack, LzwBlocksCutShortGiveTheirWholeCodes) {
  Bytes bytes = SmallAlphabet(60000);
  Bytes packed = diskbuilder::PackLzw(bytes);
  // The first block holds 4096 codes in 6144 bytes behind its header.
  ASSERT_EQ(packed[0] | (packed[1] << 8), 4096 * 3);
  // The length word counts half bytes, three to a code of 12 bits: 4096 * 3 = 12288, which is 6144
  // bytes. With the 2 bytes of the length word the next block starts at 6146.
  std::size_t secondBlock = 2 + 6144;
  image::Unpacked first = image::UnpackLzw(std::span<const uint8_t>(packed).first(secondBlock), 1 << 20);
  // Data that ends between two blocks is not seen as cut, since no length word promises more.
  EXPECT_EQ(first.end, image::UnpackEnd::Whole);
  // The second block's length word and 301 bytes of its codes. 301 bytes are 602 half bytes, or
  // 200 codes with 2 half bytes over; the broken code must give nothing.
  image::Unpacked cut = image::UnpackLzw(std::span<const uint8_t>(packed).first(secondBlock + 2 + 301), 1 << 20);
  EXPECT_EQ(cut.end, image::UnpackEnd::Cut);
  // The place reported is the start of the unfinished block, its length word, and not the end of
  // the data.
  EXPECT_EQ(cut.at, secondBlock);
  // 301 bytes hold 200 whole codes of the second block, each of a byte or more.
  EXPECT_GE(cut.bytes.size(), first.bytes.size() + 200);
  EXPECT_TRUE(SameBytes(cut.bytes, std::span(bytes).first(cut.bytes.size())));
  // Only half of the length word is there. That too is a cut, and the output stops with the first
  // block.
  image::Unpacked header = image::UnpackLzw(std::span<const uint8_t>(packed).first(secondBlock + 1), 1 << 20);
  EXPECT_EQ(header.end, image::UnpackEnd::Cut);
  EXPECT_EQ(header.at, secondBlock);
  EXPECT_TRUE(SameBytes(header.bytes, first.bytes));
}

TEST(Td0Unpack, LzwCodesMustNameAString) {
  // The first code of a block names a byte; a later one at most the string
  // being defined.
  struct Case {
    std::vector<uint16_t> codes;
    image::UnpackEnd end;
    Bytes bytes;
  };
  // Each code after the first defines the next string from 256 on: the string before plus the
  // first byte of the present one. After a and b, 256 is ab; 257 is used while being defined, so
  // it is b and its own first byte, bb; then 256 gives ab, together abbbab. In the failing cases
  // the bytes unpacked before the bad code are kept.
  const Case cases[] = {
      {{'a', 256}, image::UnpackEnd::Whole, {'a', 'a', 'a'}},
      {{'a', 'b', 257, 256}, image::UnpackEnd::Whole, {'a', 'b', 'b', 'b', 'a', 'b'}},
      {{256}, image::UnpackEnd::BadCode, {}},
      {{'a', 257}, image::UnpackEnd::BadCode, {'a'}},
      {{'a', 'b', 4095}, image::UnpackEnd::BadCode, {'a', 'b'}},
  };
  for (const Case& c : cases) {
    image::Unpacked unpacked = image::UnpackLzw(diskbuilder::LzwBlock(c.codes), 1 << 20);
    EXPECT_EQ(unpacked.end, c.end) << c.codes.size();
    EXPECT_TRUE(SameBytes(unpacked.bytes, c.bytes)) << c.codes.size();
  }
}

// Noise in place of packed data may unpack to anything. What is tested is that the unpackers
// return, keep to the limit and report no place beyond the input.
TEST(Td0Unpack, ArbitraryBytesStayInBounds) {
  for (uint32_t seed = 1; seed <= 20; ++seed) {
    Bytes bytes = Noise(2000 + seed * 97, seed);
    image::Unpacked lzhuf = image::UnpackLzhuf(bytes, 50000);
    EXPECT_LE(lzhuf.bytes.size(), 50000u);
    // An LZHUF stream carries no lengths, so it has nothing by which to know that it was cut.
    EXPECT_NE(lzhuf.end, image::UnpackEnd::Cut);
    image::Unpacked lzw = image::UnpackLzw(bytes, 50000);
    EXPECT_LE(lzw.bytes.size(), 50000u);
    EXPECT_LE(lzw.at, bytes.size());
  }
}

// ---------------------------------------------------------------- libdsk

// libdsk's TeleDisk driver, an independent reader, reads what the builder
// writes (plain, and packed with LZHUF; it has no LZW) to the same sectors.
class TempDir {
 public:
  TempDir() {
    // TMPDIR chooses where the folder goes; an empty value counts as not set.
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && *base != 0 ? base : "/tmp") + "/trovik-td0-XXXXXX";
    // mkdtemp changes the name in place, so it gets a writable copy with a terminator of its own.
    std::vector<char> path(pattern.begin(), pattern.end());
    path.push_back(0);
    // path_ is set only if the folder was made, which keeps the destructor from removing one that
    // is not its own.
    if (mkdtemp(path.data()) != nullptr) path_ = path.data();
  }
  ~TempDir() {
    // The files go first, as rmdir takes only an empty folder. Those written by other means than
    // Write are not in the list and would leave the folder behind.
    for (const std::string& file : files_) unlink(file.c_str());
    if (!path_.empty()) rmdir(path_.c_str());
  }
  std::string Write(const std::string& name, const Bytes& bytes) {
    std::string file = path_ + "/" + name;
    diskbuilder::WriteFileBytes(file, bytes);
    files_.push_back(file);
    return file;
  }

 private:
  std::string path_;
  std::vector<std::string> files_;
};

// Every sector of cylinders x heads x sectors of size bytes, numbered from
// 1, read by libdsk with the head its ID has.
Bytes LibdskSectors(const std::string& file, int cylinders, int heads, int sectors, int size, bool sideIdsZero) {
  DSK_PDRIVER driver = nullptr;
  // A failure of any kind gives an empty vector, which cannot equal the sectors a test expects.
  // The comparison then fails with 0 bytes against the full size.
  if (dsk_open(&driver, file.c_str(), "tele", nullptr) != DSK_ERR_OK) return {};
  DSK_GEOMETRY geometry;
  // Fills in the fields not set below, so that none is left undefined; the shape of the disk is
  // then the caller's and not what libdsk makes of the image.
  dsk_getgeom(driver, &geometry);
  geometry.dg_cylinders = static_cast<dsk_pcyl_t>(cylinders);
  geometry.dg_heads = static_cast<dsk_phead_t>(heads);
  geometry.dg_sectors = static_cast<dsk_psect_t>(sectors);
  geometry.dg_secbase = 1;
  geometry.dg_secsize = static_cast<size_t>(size);
  Bytes bytes(static_cast<std::size_t>(cylinders * heads * sectors * size));
  for (int cylinder = 0; cylinder < cylinders; ++cylinder) {
    for (int head = 0; head < heads; ++head) {
      for (int sector = 0; sector < sectors; ++sector) {
        // Asks for ordinary data rather than sectors with a deleted mark. libdsk writes its answer
        // to the same variable, so it is set again for each read.
        int deleted = 0;
        // Cylinder, then head, then sector, the order of the builder's data area. With 2 heads and
        // 16 sectors of 256 bytes, cylinder 1 head 0 begins at (1 * 2 + 0) * 16 * 256 = 8192.
        uint8_t* at = bytes.data() + static_cast<std::size_t>(((cylinder * heads + head) * sectors + sector) * size);
        dsk_err_t error =
            dsk_xread(driver, &geometry, at, static_cast<dsk_pcyl_t>(cylinder), static_cast<dsk_phead_t>(head),
                      static_cast<dsk_pcyl_t>(cylinder), static_cast<dsk_phead_t>(sideIdsZero ? 0 : head),
                      static_cast<dsk_psect_t>(sector + 1), static_cast<size_t>(size), &deleted);
        if (error != DSK_ERR_OK) {
          // Closed on this way out as well, since libdsk's handle is not released by itself.
          dsk_close(&driver);
          return {};
        }
      }
    }
  }
  dsk_close(&driver);
  return bytes;
}

TEST(Td0Libdsk, ReadsWhatTheBuilderWrites) {
  TempDir dir;
  diskbuilder::Disk disk = FullDisk();
  Bytes area = diskbuilder::TrdBytes(disk);
  struct Case {
    const char* name;
    Td0Method method;
    Td0Packing packing;
    bool withComment;
  };
  // Each way of writing a block that fills a sector, then the packed stream, and a comment block
  // in two of the four. The comment text is set for all but written only where withComment asks
  // for it.
  for (const Case& c : {Case{"best.td0", Td0Method::Best, Td0Packing::None, false},
                        Case{"raw.td0", Td0Method::Raw, Td0Packing::None, false},
                        Case{"rle.td0", Td0Method::Rle, Td0Packing::None, true},
                        Case{"lzhuf.td0", Td0Method::Best, Td0Packing::Lzhuf, true}}) {
    Td0Layout layout;
    layout.method = c.method;
    layout.packing = c.packing;
    layout.withComment = c.withComment;
    layout.comment = "read by libdsk\n";
    std::string file = dir.Write(c.name, diskbuilder::Td0Bytes(disk, layout));
    // 80 * 2 * 16 * 256 = 655360 bytes, the whole disk and not a sample.
    EXPECT_TRUE(SameBytes(LibdskSectors(file, 80, 2, 16, 256, true), area)) << c.name;
  }
  Tracks pc = diskbuilder::PcTracks();
  Bytes pcSectors;
  for (const Td0TrackPlan& track : pc) {
    // The expected bytes are the plan's sectors one after the other, which fits the order
    // LibdskSectors reads them in.
    for (const Td0SectorPlan& sector : track.sectors)
      pcSectors.insert(pcSectors.end(), sector.data.begin(), sector.data.end());
  }
  std::string file = dir.Write("pc.td0", diskbuilder::Td0Bytes(pc));
  EXPECT_TRUE(SameBytes(LibdskSectors(file, 41, 2, 9, 512, false), pcSectors));
}

// ---------------------------------------------------------------- real images

std::string SharedImage(const char* name) { return std::string(TROVIK_SHARED_IMAGES) + "/" + name; }

// One file answers for the whole folder. If it is there and another is not, the tests run and fail
// instead of being skipped.
bool SharedImagesPresent() {
  struct stat status;
  return stat(SharedImage("zxtune-UFO1.TD0").c_str(), &status) == 0;
}

// zxtune-UFO1.TD0 (Teledisk 2.1, plain) and retro-UFO1-adv.td0, the same
// disk packed with LZHUF by another program: the facts of EXPECTED.json and
// DETAILS.json.
TEST(Td0Shared, UfoDiskGivesItsCatalogAndData) {
  if (!SharedImagesPresent()) GTEST_SKIP() << "the shared images are absent at " << TROVIK_SHARED_IMAGES;
  for (const char* name : {"zxtune-UFO1.TD0", "retro-UFO1-adv.td0"}) {
    Bytes bytes = diskbuilder::ReadFileBytes(SharedImage(name));
    image::Td0Contents contents = image::DecodeTd0(bytes);
    // Of the two names only the packed image's begins with r.
    EXPECT_EQ(contents.advanced, name[0] == 'r') << name;
    EXPECT_EQ(contents.version, 21) << name;
    EXPECT_FALSE(contents.hasComment) << name;
    image::Opened opened = image::ReadImage(bytes, name);
    ASSERT_TRUE(opened.Ok()) << name << ": " << opened.error.detail;
    const image::Disk& disk = opened.disk;
    EXPECT_EQ(Warnings(disk.warnings), std::vector<Said>{}) << name;
    EXPECT_EQ(disk.logicalTracks, 160) << name;
    EXPECT_EQ(disk.geometry.cylinders, 80) << name;
    EXPECT_EQ(disk.geometry.heads, 2) << name;
    // 160 tracks of 16 sectors, all of them full.
    EXPECT_EQ(std::count(disk.held.begin(), disk.held.end(), 256), 2560) << name;
    // The same digest for both files: plain or packed, they have to give the same disk to the last
    // byte.
    EXPECT_EQ(Sha256(disk.data), "5339016999f5dd28e5bd2659ed308af0f5ad8cf5ba8c8fdcd7d8bb4cbd1bd88f") << name;
    // 558 bytes need 3 sectors, as two hold only 512.
    EXPECT_TRUE(SameBytes(Encoded(disk.catalog[0]), Encoded(diskbuilder::MakeEntry("boot", 'B', 558, 558, 3, 9, 0))))
        << name;
    EXPECT_TRUE(image::IsCatalogEnd(disk.catalog[1])) << name;
    // DataAreaPosition turns the entry's first sector and track into an offset in the data area;
    // from there the file's three sectors are taken.
    std::span<const uint8_t> data(disk.data.data() + image::DataAreaPosition(disk.catalog[0]), 3 * 256);
    EXPECT_EQ(Sha256(data), "39daec80e8a4e2e92e7578161a077434ce6eff85299e4a8f44c1b7c386a3688e") << name;
    // The file's 558 bytes without what fills its last sector. A wrong length and a wrong position
    // can thus be told apart by which digest fails.
    EXPECT_EQ(Sha256(data.first(558)), "3c7ae16f797b999ec188d082c18a4f0e7a65faa4aa7e33c680561b7bdee2a29c") << name;
    EXPECT_EQ(disk.info.firstFreeSector, 0) << name;
    EXPECT_EQ(disk.info.firstFreeTrack, 0) << name;
    EXPECT_EQ(disk.info.diskType, 22) << name;
    // The disk counts no files although its catalog has one. The reader must hand these fields
    // over as they stand and not put them right from the catalog.
    EXPECT_EQ(disk.info.fileCount, 0) << name;
    EXPECT_EQ(disk.info.freeSectors, 0) << name;
    EXPECT_EQ(disk.info.unused[0], 16) << name;
    EXPECT_EQ(disk.info.deletedCount, 0) << name;
    EXPECT_TRUE(SameBytes(Bytes(disk.info.diskLabel, disk.info.diskLabel + 8), Bytes{0x10, 0, 0, 0, 0, 0, 0, 0}))
        << name;
  }
}

// The four Teledisk images of one PC disk (1.05 and 2.15, plain and packed
// with LZW and LZHUF) decode to the same 41 x 2 x 9 sectors of 512 bytes,
// and are refused as not TR-DOS.
TEST(Td0Shared, PcDisksDecodeAlikeAndAreRefused) {
  if (!SharedImagesPresent()) GTEST_SKIP() << "the shared images are absent at " << TROVIK_SHARED_IMAGES;
  struct Case {
    const char* name;
    bool advanced;
    uint8_t version;
  };
  // The version decides how the packed images are read: 11 goes with LZW and 21 with LZHUF, while
  // the advanced flag says only that there is a packing.
  for (const Case& c : {Case{"teledisk105-norm.td0", false, 11}, Case{"teledisk105-adv.td0", true, 11},
                        Case{"teledisk215-norm.td0", false, 21}, Case{"teledisk215-adv.td0", true, 21}}) {
    Bytes bytes = diskbuilder::ReadFileBytes(SharedImage(c.name));
    image::Td0Contents contents = image::DecodeTd0(bytes);
    EXPECT_EQ(contents.advanced, c.advanced) << c.name;
    EXPECT_EQ(contents.version, c.version) << c.name;
    EXPECT_EQ(Warnings(contents.warnings), std::vector<Said>{}) << c.name;
    // 41 cylinders of two sides.
    EXPECT_EQ(contents.tracks.size(), 82u) << c.name;
    ASSERT_EQ(contents.sectors.size(), 41u * 2 * 9) << c.name;
    Bytes sectors;
    for (const image::Td0Sector& sector : contents.sectors) {
      // Size code 2 is 512 bytes. Sectors without data would shorten the bytes that are hashed
      // below, and this says so more plainly than a wrong digest.
      EXPECT_TRUE(sector.hasData && sector.sizeCode == 2) << c.name;
      sectors.insert(sectors.end(), sector.data.begin(), sector.data.end());
    }
    // One digest for all four files ties both unpackers and the plain reader to the same result on
    // images that the builder had no part in.
    EXPECT_EQ(Sha256(sectors), "78aeb21cc1ed07c53b5fbf48a1ec8a578086284613236705e6031821f14f674a") << c.name;
    image::Opened opened = image::ReadImage(bytes, c.name);
    EXPECT_EQ(opened.error.what, image::Problem::NotTrdos) << c.name;
    EXPECT_EQ(opened.error.detail, "a PC disk: 9 sectors of 512 bytes a track, not TR-DOS") << c.name;
  }
}

}  // namespace

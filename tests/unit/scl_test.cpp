// SCL archives shown as the disk they become on a freshly formatted
// 80-track two-sided disk: archives built here from disks built here, the
// broken ones, the shared real archives, and the TRD that Fuse's scl2trd
// writes from the same archive.
#include "image/scl.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "image/disk.h"
#include "image/freshdisk.h"
#include "image/open.h"
#include "image/records.h"
#include "image/write.h"
#include "imagecompare.h"
#include "sharedimages.h"
#include "tools/diskbuilder.h"
#include "tools/sclbuilder.h"

namespace {

using Bytes = std::vector<uint8_t>;
using diskbuilder::AddFile;

// ---------------------------------------------------------------- helpers

// The TRD of the built disk as a freshly formatted one holds it: FORMAT's
// nine blanks at 0xEA..0xF2, the name of eight blanks, 0 after it.
Bytes FreshTrd(diskbuilder::Disk disk) {
  // The disk comes in by value, so blanking these fields leaves the caller's copy as it was. An
  // archive is built from files alone, so whatever the builder put in these fields cannot come
  // back out of it.
  std::memset(disk.info.unused + 3, ' ', 9);
  std::memset(disk.info.diskLabel, ' ', 8);
  std::memset(disk.info.diskLabel + 8, 0, 3);
  return diskbuilder::TrdBytes(disk);
}

// Only the files of the disk go into the archive. Default options give a sound one; the options
// let a case spoil the signature, the count byte, the checksum or the end without touching the
// disk that the result is compared with.
Bytes SclOf(const diskbuilder::Disk& disk, const diskbuilder::SclOptions& options = {}) {
  return diskbuilder::SclBytes(diskbuilder::ArchiveFilesOf(disk), options);
}

// The disk read from the archive, as the image a TRD of it holds.
Bytes TrdOfScl(const Bytes& scl) {
  image::Opened opened = image::ReadScl(scl);
  // An archive that does not open gives no bytes. Scl2TrdDifference then sees two different sizes
  // and reports a difference, so the failure is not lost.
  if (!opened.Ok()) return {};
  return image::TrdBytes(opened.disk).bytes;
}

// One line per warning, in the order they were given, so a single string comparison checks text,
// offset, number and order at once. No warnings give "". A warning tied to no place in the archive
// shows as "@-1".
std::string Shown(const std::vector<image::Warning>& warnings) {
  std::string text;
  for (const image::Warning& warning : warnings) {
    text += warning.text + " @" + std::to_string(warning.offset) + "\n";
  }
  return text;
}

std::string Hex8(uint32_t value) {
  // Eleven characters are "0x", eight digits and the closing 0.
  char text[11];
  std::snprintf(text, sizeof text, "0x%08X", value);
  return text;
}

// A plain sum modulo 2^32, kept apart from image::SclSum so that the expected values do not come
// from the code under test. The count must not be over the size of the bytes.
uint32_t Sum(const Bytes& bytes, std::size_t count) {
  uint32_t sum = 0;
  for (std::size_t i = 0; i < count; ++i) sum += bytes[i];
  return sum;
}

// ---------------------------------------------------------------- disks

diskbuilder::Disk Empty() { return diskbuilder::EmptyDisk(); }

diskbuilder::Disk OneFile() {
  diskbuilder::Disk disk = diskbuilder::EmptyDisk();
  // 300 bytes take two sectors, so the archive holds 512 bytes of data for this file.
  AddFile(disk, "boot", 'B', 10, 300);
  return disk;
}

// Files running over into the next tracks, a three-letter extension, a
// file of no sectors.
diskbuilder::Disk Crossing() {
  // The files take 2, 27, 20, 0, 3 and 157 sectors, 209 in all. Later tests count on this order:
  // "boot" with 512 bytes and "screen" with 6912 come first, and "big" with 40192 is the sixth and
  // last.
  diskbuilder::Disk disk = diskbuilder::EmptyDisk();
  AddFile(disk, "boot", 'B', 10, 300);
  AddFile(disk, "screen", 'C', 16384, 6912);
  AddFile(disk, "code", 'C', 32768, 5000);
  AddFile(disk, "empty", 'C', 0, 0);
  // The second and third letters of the extension sit in the field that otherwise holds the start
  // address, low byte first: 't', then 'x', then 't'.
  AddFile(disk, "readme", 't', static_cast<uint16_t>('x' | ('t' << 8)), 700);
  AddFile(disk, "big", 'C', 24000, 40000);
  return disk;
}

// Three live and three deleted files of one sector each. A deleted file keeps its entry and its
// sector, so the archive carries all six.
diskbuilder::Disk Deleted() { return diskbuilder::DiskOfPattern("LDLLDD"); }

// 128 files, as many as a catalog holds.
diskbuilder::Disk Full() { return diskbuilder::DiskOfPattern(std::string(128, 'L'), 4600); }

// Every one of the 2544 free sectors used: first free track 160.
diskbuilder::Disk Packed() {
  // Nine files of 255 sectors make 2295, and the last one of 249 brings them to 2544. With the 16
  // sectors of track 0 that is 2560, or 160 whole tracks, so the first free position lies just
  // past the disk.
  diskbuilder::Disk disk = diskbuilder::EmptyDisk();
  for (int k = 0; k < 9; ++k) AddFile(disk, diskbuilder::NumberedName("part", k), 'C', 0, 0, {}, 255);
  AddFile(disk, "last", 'C', 0, 0, {}, 249);
  return disk;
}

// The case holds a function and not a disk, so each test builds its own copy when it runs and may
// change it freely.
struct GoodCase {
  const char* name;
  std::function<diskbuilder::Disk()> disk;
};

// GoogleTest finds this by argument type and prints the case by its name; without it a failure
// would show the raw bytes of the struct.
void PrintTo(const GoodCase& good, std::ostream* out) { *out << good.name; }

const GoodCase goodCases[] = {
    {"empty", Empty},     {"one", OneFile}, {"crossing", Crossing},
    {"deleted", Deleted}, {"full", Full},   {"packed", Packed},
};

// ---------------------------------------------------------------- sound archives

class SclGood : public ::testing::TestWithParam<GoodCase> {};

// The round trip: a disk is built, packed into an archive, read back and written as a TRD, which
// must match the freshly formatted disk byte for byte. The format stays Scl although the contents
// are laid out as a disk.
TEST_P(SclGood, IsTheDiskTrdosWrites) {
  diskbuilder::Disk disk = GetParam().disk();
  Bytes scl = SclOf(disk);
  image::Opened opened = image::ReadScl(scl);
  ASSERT_TRUE(opened.Ok()) << opened.error.detail;
  EXPECT_EQ(Shown(opened.disk.warnings), "");
  EXPECT_EQ(opened.disk.format, image::Format::Scl);
  EXPECT_EQ(opened.disk.logicalTracks, 160);
  EXPECT_EQ(opened.disk.geometry.cylinders, 80);
  EXPECT_EQ(opened.disk.geometry.heads, 2);
  EXPECT_EQ(testsupport::FirstDifference(image::TrdBytes(opened.disk).bytes, FreshTrd(disk)), "");
  // A formatted disk holds every sector.
  EXPECT_EQ(image::HeldRun(opened.disk, 0, static_cast<uint32_t>(opened.disk.data.size())), opened.disk.data.size());
}

// The names become part of the test names, so each must be unique in its table and made of
// letters, digits and underscores only.
INSTANTIATE_TEST_SUITE_P(Scl, SclGood, ::testing::ValuesIn(goodCases),
                         [](const ::testing::TestParamInfo<GoodCase>& info) { return std::string(info.param.name); });

TEST(Scl, TheDiskInformationOfAFreshDisk) {
  image::Opened opened = image::ReadScl(SclOf(Deleted()));
  ASSERT_TRUE(opened.Ok());
  const image::DiskInfo& info = opened.disk.info;
  EXPECT_EQ(info.diskType, 0x16);
  EXPECT_EQ(info.unused[0], 0x10);
  // Deleted files count here too: six entries, three of them deleted.
  EXPECT_EQ(info.fileCount, 6);
  EXPECT_EQ(info.deletedCount, 3);
  EXPECT_EQ(info.freeSectors, 2544 - 6);
  // Track 0 takes 16 sectors and the files six more, so the next free one is number 22: track 1,
  // sector 6.
  EXPECT_EQ(info.firstFreeTrack, 1);
  EXPECT_EQ(info.firstFreeSector, 6);
  // The length 11 is given because the string holds zeros; built from the literal alone it would
  // end after the eighth blank.
  EXPECT_EQ(std::string(info.diskLabel, info.diskLabel + 11), std::string("        \0\0\0", 11));
}

// ---------------------------------------------------------------- checksum and end

struct EndCase {
  const char* name;
  diskbuilder::SclOptions options;
  // The warnings expected, given the archive as written and the sum of its
  // bytes before the checksum.
  std::function<std::string(const Bytes&, std::size_t dataEnd)> warnings;
};

void PrintTo(const EndCase& end, std::ostream* out) { *out << end.name; }

// The cut is the number of bytes dropped from the end: 4 removes the whole checksum, 3 leaves one
// byte of it. Trailing bytes follow the checksum.
diskbuilder::SclOptions Options(bool wrong, std::size_t cut, Bytes trailing = {}) {
  diskbuilder::SclOptions options;
  options.wrongChecksum = wrong;
  options.cut = cut;
  options.trailing = trailing;
  return options;
}

// Every offset is worked out from the end of the data. Faults of the checksum are reported at its
// first byte, and bytes after it at end + 4, the first byte that does not belong to the archive.
const EndCase endCases[] = {
    {"sound", Options(false, 0), [](const Bytes&, std::size_t) { return std::string(); }},
    {"wrong", Options(true, 0),
     [](const Bytes& scl, std::size_t end) {
       // A wrong checksum is written as the true sum plus one, so both numbers in the message can
       // be worked out from the archive itself.
       return "the checksum is " + Hex8(Sum(scl, end) + 1) + ", the bytes before it sum to " + Hex8(Sum(scl, end)) +
              " @" + std::to_string(end) + "\n";
     }},
    {"missing", Options(false, 4),
     [](const Bytes&, std::size_t end) {
       return "the archive ends before the checksum after its data @" + std::to_string(end) + "\n";
     }},
    {"cut", Options(false, 3),
     [](const Bytes&, std::size_t end) {
       return "the archive ends inside the checksum after its data (1 of its 4 bytes) @" + std::to_string(end) + "\n";
     }},
    {"trailing", Options(false, 0, Bytes(4, 0x1A)),
     [](const Bytes&, std::size_t end) { return "4 bytes follow the checksum @" + std::to_string(end + 4) + "\n"; }},
    {"both", Options(true, 0, Bytes{0}),
     [](const Bytes& scl, std::size_t end) {
       // Two faults give two warnings, the checksum first and then the trailing byte. The order is
       // part of what is checked.
       return "the checksum is " + Hex8(Sum(scl, end) + 1) + ", the bytes before it sum to " + Hex8(Sum(scl, end)) +
              " @" + std::to_string(end) + "\n1 bytes follow the checksum @" + std::to_string(end + 4) + "\n";
     }},
};

class SclEnd : public ::testing::TestWithParam<EndCase> {};

// A checksum wrong, cut or missing, or bytes after it: the files open all the same.
TEST_P(SclEnd, WarnsAndOpens) {
  diskbuilder::Disk disk = Crossing();
  Bytes scl = SclOf(disk, GetParam().options);
  // Taken from a sound archive of the same disk, less its 4-byte checksum, so it is right whatever
  // the options cut from the end or add to it.
  std::size_t dataEnd = SclOf(disk).size() - 4;
  image::Opened opened = image::ReadScl(scl);
  ASSERT_TRUE(opened.Ok()) << opened.error.detail;
  EXPECT_EQ(Shown(opened.disk.warnings), GetParam().warnings(scl, dataEnd));
  EXPECT_EQ(testsupport::FirstDifference(image::TrdBytes(opened.disk).bytes, FreshTrd(disk)), "");
}

INSTANTIATE_TEST_SUITE_P(Scl, SclEnd, ::testing::ValuesIn(endCases),
                         [](const ::testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

TEST(Scl, ChecksumIsTheSumOfEveryByteBeforeIt) {
  Bytes scl = SclOf(Crossing());
  // SclSum adds up whatever it is given, here the four checksum bytes as well. Leaving them out is
  // up to the caller.
  EXPECT_EQ(image::SclSum(scl), Sum(scl, scl.size()));
  // The checksum is stored low byte first. The top byte is made unsigned before its shift, since
  // 24 bits to the left could reach the sign bit of an int.
  uint32_t stored = scl[scl.size() - 4] | scl[scl.size() - 3] << 8 | scl[scl.size() - 2] << 16 |
                    static_cast<uint32_t>(scl[scl.size() - 1]) << 24;
  EXPECT_EQ(stored, Sum(scl, scl.size() - 4));
}

// Data that ends inside the last file: the files before it whole, the last
// one held as far as the archive goes. (The choice: a user still reads every
// whole file and the part of the last one; extracting it stops where the
// bytes stop.)
TEST(Scl, DataEndingInsideTheLastFileOpensWhatIsThere) {
  diskbuilder::Disk disk = Crossing();
  Bytes whole = SclOf(disk);
  // Takes away the 4 bytes of the checksum and then 1000 bytes of "big.C", the last file, leaving
  // 39192 of its 40192.
  Bytes scl(whole.begin(), whole.end() - 4 - 1000);
  image::Opened opened = image::ReadScl(scl);
  ASSERT_TRUE(opened.Ok()) << opened.error.detail;
  EXPECT_EQ(Shown(opened.disk.warnings),
            "the archive ends inside the data of file 6 of 6 (\"big.C\"), which lacks 1000 of its 40192 bytes, "
            "and before the checksum @" +
                std::to_string(scl.size()) + "\n");
  const image::CatalogEntry& last = opened.disk.catalog[5];
  // HeldRun counts the bytes held without a gap from a position on, so it stops at the first lost
  // byte and not at the end of the file's sectors.
  EXPECT_EQ(image::HeldRun(opened.disk, image::DataAreaPosition(last), 40192), 40192u - 1000u);
  Bytes trd = image::TrdBytes(opened.disk).bytes;
  Bytes wanted = FreshTrd(disk);
  // The position of the first lost byte. The TRD is compared only up to here, because what stands
  // in for the lost bytes is not the file's data.
  std::size_t end = image::DataAreaPosition(last) + 40192 - 1000;
  EXPECT_EQ(
      testsupport::FirstDifference(Bytes(trd.begin(), trd.begin() + end), Bytes(wanted.begin(), wanted.begin() + end)),
      "");
  // The rest of the cut file is not held; the free sectors after it are.
  EXPECT_EQ(image::HeldRun(opened.disk, static_cast<uint32_t>(end), 256), 0u);
  EXPECT_EQ(image::HeldRun(opened.disk, image::DataAreaPosition(last) + 40192, 256), 256u);
}

// Files of no sectors after the cut one have lost nothing.
TEST(Scl, DataEndingBeforeFilesOfNoSectorsIsTheLastFileCut) {
  diskbuilder::Disk disk = OneFile();
  AddFile(disk, "none", 'C', 0, 0);
  Bytes whole = SclOf(disk);
  // Drops the checksum and the last 10 bytes of "boot". The file "none" has no data to lose, so
  // "boot" still counts as the last file with data: the archive opens with a warning, where the
  // "files" case below is refused.
  Bytes scl(whole.begin(), whole.end() - 4 - 10);
  image::Opened opened = image::ReadScl(scl);
  ASSERT_TRUE(opened.Ok()) << opened.error.detail;
  EXPECT_EQ(Shown(opened.disk.warnings),
            "the archive ends inside the data of file 1 of 2 (\"boot.B\"), which lacks 10 of its 512 bytes, "
            "and before the checksum @" +
                std::to_string(scl.size()) + "\n");
  EXPECT_EQ(opened.disk.info.fileCount, 2);
}

// ---------------------------------------------------------------- broken archives

struct BadCase {
  const char* name;
  std::function<Bytes()> bytes;
  std::string detail;
  // Where the reading stopped. For an archive that was cut this is its size; for a bad count it is
  // the position of the count byte.
  int64_t offset;
};

void PrintTo(const BadCase& bad, std::ostream* out) { *out << bad.name; }

// Only for shortening: a size above the present one would make resize add zeros instead.
Bytes Cut(Bytes bytes, std::size_t keep) {
  bytes.resize(keep);
  return bytes;
}

// Changes the count byte alone and leaves the headers and data of six files, so the refusal has to
// come from the count itself.
Bytes WithCount(int count) {
  diskbuilder::SclOptions options;
  options.countByte = count;
  return SclOf(Crossing(), options);
}

Bytes Signed(const char* signature) {
  diskbuilder::SclOptions options;
  options.signature = signature;
  return SclOf(OneFile(), options);
}

// An archive is 8 bytes of signature, the count at 8, headers of 14 bytes from 9 on, the data and
// the checksum. So 9 + 5 * 14 + 13 = 92 ends one byte short of the sixth header. In "files" the
// archive ends at 9 + 84 + 512 + 100 = 705: "boot" is whole, "screen" has 100 of its 6912 bytes,
// and the files after it have lost everything, which makes the archive malformed and not just
// short.
const BadCase badCases[] = {
    {"nothing", [] { return Bytes(); }, "the archive does not begin with \"SINCLAIR\"", 0},
    {"short", [] { return Cut(SclOf(OneFile()), 7); }, "the archive does not begin with \"SINCLAIR\"", 0},
    {"lower", [] { return Signed("sinclair"); }, "the archive does not begin with \"SINCLAIR\"", 0},
    {"other", [] { return Signed("SINCLAIX"); }, "the archive does not begin with \"SINCLAIR\"", 0},
    {"nocount", [] { return Cut(SclOf(OneFile()), 8); }, "the archive ends before its file count", 8},
    {"count129", [] { return WithCount(129); }, "the file count 129 is over 128", 8},
    {"count255", [] { return WithCount(255); }, "the file count 255 is over 128", 8},
    {"noheader", [] { return Cut(SclOf(Crossing()), 9); }, "the archive ends inside the header of file 1 of 6", 9},
    {"header", [] { return Cut(SclOf(Crossing()), 9 + 5 * 14 + 13); },
     "the archive ends inside the header of file 6 of 6", 9 + 5 * 14 + 13},
    {"files", [] { return Cut(SclOf(Crossing()), 9 + 6 * 14 + 512 + 100); },
     "the archive ends inside the data of file 2 of 6 (\"screen.C\"), which lacks 6812 of its 6912 bytes, "
     "and no file after it has its data",
     9 + 6 * 14 + 512 + 100},
    {"nodata", [] { return Cut(SclOf(Crossing()), 9 + 6 * 14); },
     "the archive ends inside the data of file 1 of 6 (\"boot.B\"), which lacks 512 of its 512 bytes, "
     "and no file after it has its data",
     9 + 6 * 14},
};

class SclBad : public ::testing::TestWithParam<BadCase> {};

TEST_P(SclBad, IsMalformed) {
  Bytes scl = GetParam().bytes();
  image::Opened opened = image::ReadScl(scl);
  // The kind of problem, its text and its offset are all fixed, so a reworded message needs a
  // change in the table as well.
  EXPECT_EQ(opened.error.what, image::Problem::Malformed);
  EXPECT_EQ(opened.error.detail, GetParam().detail);
  EXPECT_EQ(opened.error.offset, GetParam().offset);
}

INSTANTIATE_TEST_SUITE_P(Scl, SclBad, ::testing::ValuesIn(badCases),
                         [](const ::testing::TestParamInfo<BadCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- beyond a disk

// Each file of 255 sectors, laid after sectorsBefore sectors.
std::vector<diskbuilder::ArchiveFile> BigFiles(int count) {
  std::vector<diskbuilder::ArchiveFile> files;
  for (int k = 0; k < count; ++k) {
    // File k is told that k * 255 sectors lie before it, the same place where ExpectFilesLaid
    // looks for it.
    files.push_back(diskbuilder::MakeArchiveFile(diskbuilder::NumberedName("big", k), 'C', 0, 0, 255, {},
                                                 static_cast<uint32_t>(k) * 255));
  }
  return files;
}

// Checks the first "kept" files, which must not be more than there are files given. They lie one
// after another from track 1 on, so file 1 begins at sector 16 + 255 = 271, byte 69376.
void ExpectFilesLaid(const image::Disk& disk, const std::vector<diskbuilder::ArchiveFile>& files, std::size_t kept) {
  for (std::size_t k = 0; k < kept; ++k) {
    const image::CatalogEntry& entry = disk.catalog[k];
    uint32_t position = (16 + static_cast<uint32_t>(k) * 255) * 256;
    EXPECT_EQ(image::DataAreaPosition(entry), position) << k;
    // An ASSERT, so that the comparison below never reads bytes the disk does not hold. It leaves
    // this helper only; the calling test goes on.
    ASSERT_EQ(image::HeldRun(disk, position, 255 * 256), 255u * 256u) << k;
    EXPECT_TRUE(std::equal(files[k].data.begin(), files[k].data.end(), disk.data.begin() + position)) << k;
  }
}

// More than the 2544 free sectors: every file is shown, on more tracks
// than a real disk has; nothing is free.
TEST(Scl, FilesBeyondTheDiskAreLaidOnMoreTracks) {
  // Eleven files of 255 sectors make 2805. With track 0 that is 2821 sectors, which need 177
  // tracks, the last one partly filled, and 89 cylinders, as an odd track still takes a cylinder.
  // The first free position is track 176, sector 5.
  std::vector<diskbuilder::ArchiveFile> files = BigFiles(11);
  image::Opened opened = image::ReadScl(diskbuilder::SclBytes(files));
  ASSERT_TRUE(opened.Ok()) << opened.error.detail;
  EXPECT_EQ(Shown(opened.disk.warnings),
            "the files take 2805 sectors, more than the 2544 free on an 80-track two-sided disk: "
            "they are laid on 177 tracks @-1\n");
  EXPECT_EQ(opened.disk.logicalTracks, 177);
  EXPECT_EQ(opened.disk.geometry.cylinders, 89);
  EXPECT_EQ(opened.disk.info.fileCount, 11);
  // 2544 - 2805 is below zero, so the count of free sectors stays at 0.
  EXPECT_EQ(opened.disk.info.freeSectors, 0);
  EXPECT_EQ(opened.disk.info.firstFreeTrack, (16 + 2805) / 16);
  EXPECT_EQ(opened.disk.info.firstFreeSector, (16 + 2805) % 16);
  ExpectFilesLaid(opened.disk, files, 11);
  // The TRD has 177 tracks of 4096 bytes; it is not filled up to the two sides of the last
  // cylinder.
  EXPECT_EQ(image::TrdBytes(opened.disk).bytes.size(), 177u * 4096u);
}

// A file that would begin past track 255 cannot be named by a catalog entry.
TEST(Scl, FilesBeginningPastTrack255AreLeftOut) {
  // Sixteen files take 4080 sectors, which with track 0 fill exactly 256 tracks, so the
  // seventeenth would begin at track 256. Counts of 17 and 19 leave out one and three files and
  // cover both wordings of the message.
  for (int count : {17, 19}) {
    std::vector<diskbuilder::ArchiveFile> files = BigFiles(count);
    image::Opened opened = image::ReadScl(diskbuilder::SclBytes(files));
    ASSERT_TRUE(opened.Ok()) << opened.error.detail;
    std::string left = count == 17 ? "the last file would begin" : "the last 3 files would begin";
    EXPECT_EQ(Shown(opened.disk.warnings),
              "the files take 4080 sectors, more than the 2544 free on an 80-track two-sided disk: "
              "they are laid on 256 tracks @-1\n" +
                  left + " past track 255, where no catalog entry can point: left out @-1\n");
    EXPECT_EQ(opened.disk.info.fileCount, 16);
    // The entry after the sixteenth must end the catalog, so that no trace of a left-out file is
    // listed.
    EXPECT_TRUE(image::IsCatalogEnd(opened.disk.catalog[16]));
    ExpectFilesLaid(opened.disk, files, 16);
  }
}

TEST(Scl, ANameBeginningWithByte0EndsTheCatalog) {
  diskbuilder::Disk disk = Crossing();
  // The third file, "code". The archive opens with a warning, and the TRD still has this entry,
  // those after it and all their data, just as the disk that was built.
  disk.entries[2].name[0] = 0;
  image::Opened opened = image::ReadScl(SclOf(disk));
  ASSERT_TRUE(opened.Ok());
  EXPECT_EQ(Shown(opened.disk.warnings),
            "the name of file 3 begins with byte 0, which ends the catalog: TR-DOS lists no file from there on @-1\n");
  EXPECT_EQ(testsupport::FirstDifference(image::TrdBytes(opened.disk).bytes, FreshTrd(disk)), "");
}

// ---------------------------------------------------------------- through the opener

TEST(Scl, OpensByNameAndContent) {
  Bytes scl = SclOf(Crossing());
  EXPECT_EQ(image::FormatByContent(scl), image::Format::Scl);
  // The case of the extension does not matter, and only the part after the last dot counts.
  for (const char* name : {"game.scl", "GAME.SCL", "a.b.Scl"}) {
    image::Opened opened = image::ReadImage(scl, name);
    ASSERT_TRUE(opened.Ok()) << name;
    EXPECT_EQ(opened.disk.format, image::Format::Scl);
    EXPECT_EQ(opened.disk.fileSize, static_cast<int64_t>(scl.size()));
  }
  // A name that promises a TRD does not win over the content: the archive is refused, not read as
  // a disk.
  image::Opened asTrd = image::ReadImage(scl, "game.trd");
  EXPECT_EQ(asTrd.error.what, image::Problem::ContentMismatch);
}

// ---------------------------------------------------------------- scl2trd

// Fuse's scl2trd, when this machine has it (Debian fuse-emulator-utils).
std::string Scl2Trd() {
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
  std::size_t from = 0;
  // Looks at the parts of PATH in order and takes the first executable. After the last part "from"
  // becomes the size plus one, which ends the loop before substr could be given a start beyond the
  // string.
  while (from <= dirs.size()) {
    std::size_t colon = dirs.find(':', from);
    if (colon == std::string::npos) colon = dirs.size();
    std::string candidate = dirs.substr(from, colon - from) + "/scl2trd";
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    from = colon + 1;
  }
  return "";
}

// The TRD scl2trd writes from the archive; empty when it fails.
Bytes Scl2TrdOf(const std::string& tool, const Bytes& scl) {
  // A writable array, because mkdtemp puts the name it chose in place of the X's.
  char pattern[] = "/tmp/trovik-scl-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return {};
  std::string dir = pattern;
  std::string in = dir + "/in.scl";
  std::string out = dir + "/out.trd";
  diskbuilder::WriteFileBytes(in, scl);
  std::string command = "'" + tool + "' '" + in + "' '" + out + "' >/dev/null 2>&1";
  int status = std::system(command.c_str());
  Bytes trd;
  // The output is read only after a success, so an unfinished file is never compared; callers take
  // an empty result as a failure.
  if (status == 0) trd = diskbuilder::ReadFileBytes(out);
  // The files go first, since rmdir removes only an empty directory. If the tool wrote no output,
  // the second unlink does nothing.
  unlink(in.c_str());
  unlink(out.c_str());
  rmdir(dir.c_str());
  return trd;
}

// Where our TRD of the archive may differ from scl2trd's, and must differ
// as said:
// - the name: scl2trd writes "Fuse    ", a fresh disk here has 8 blanks;
// - track 0, sector 9, bytes 0 and 1: scl2trd's template of sector 8 runs
//   two bytes over into it ("FU"), which FORMAT does not write;
// - the deleted count: scl2trd leaves it 0 whatever the archive holds;
//   TR-DOS counts deleted files there, and so does the disk here.
// Every other byte, the catalog, the data area and the rest of the disk
// information, is the same.
std::string Scl2TrdDifference(const Bytes& ours, Bytes theirs, int deletedFiles) {
  constexpr std::size_t name = 0x8F5;
  constexpr std::size_t spill = 0x900;
  constexpr std::size_t deleted = 0x8F4;
  // Both images must have the same size and at least one track of 4096 bytes, or the fixed offsets
  // below could lie outside them. Otherwise the plain comparison reports the difference.
  if (theirs.size() != ours.size() || theirs.size() < 0x1000) return testsupport::FirstDifference(ours, theirs);
  std::string text;
  if (std::string(theirs.begin() + name, theirs.begin() + name + 8) != "Fuse    ") text += "scl2trd's name moved; ";
  if (std::string(ours.begin() + name, ours.begin() + name + 11) != std::string("        \0\0\0", 11)) {
    text += "our name is not 8 blanks; ";
  }
  if (theirs[spill] != 'F' || theirs[spill + 1] != 'U') text += "scl2trd's spill moved; ";
  if (theirs[deleted] != 0) text += "scl2trd counts deleted files now; ";
  if (ours[deleted] != deletedFiles) text += "our deleted count is " + std::to_string(ours[deleted]) + "; ";
  // Only now, with the known differences checked, are they evened out in the local copy of the
  // other TRD. The last comparison then covers every byte that is left, including the three zeros
  // after the name.
  std::copy(ours.begin() + name, ours.begin() + name + 8, theirs.begin() + name);
  theirs[spill] = ours[spill];
  theirs[spill + 1] = ours[spill + 1];
  theirs[deleted] = ours[deleted];
  return text + testsupport::FirstDifference(ours, theirs);
}

int DeletedIn(const diskbuilder::Disk& disk) {
  int count = 0;
  for (const image::CatalogEntry& entry : disk.entries) count += image::IsDeleted(entry) ? 1 : 0;
  return count;
}

TEST(Scl2Trd, WritesTheSameDiskFromArchivesBuiltHere) {
  std::string tool = Scl2Trd();
  if (tool.empty()) GTEST_SKIP() << "scl2trd (Debian fuse-emulator-utils) is not installed";
  for (const GoodCase& good : goodCases) {
    diskbuilder::Disk disk = good.disk();
    // A sound archive, a wrong checksum, a missing one and four bytes after it: none of these
    // touches the files, so both programs must give the same disk each time.
    for (const diskbuilder::SclOptions& options :
         {Options(false, 0), Options(true, 0), Options(false, 4), Options(false, 0, Bytes(4, 0))}) {
      Bytes scl = SclOf(disk, options);
      Bytes theirs = Scl2TrdOf(tool, scl);
      ASSERT_FALSE(theirs.empty()) << good.name << ": scl2trd failed";
      EXPECT_EQ(Scl2TrdDifference(TrdOfScl(scl), theirs, DeletedIn(disk)), "") << good.name;
    }
  }
}

// Deleted entries in a shared archive, counted from its headers.
int DeletedInArchive(const Bytes& scl) {
  int count = 0;
  // The count is at byte 8 and the 14-byte headers begin at 9. A first name byte of 1 marks a
  // deleted file. Reading the raw bytes keeps the expected number apart from the reader under
  // test.
  for (int k = 0; k < scl[8]; ++k) count += scl[9 + static_cast<std::size_t>(k) * 14] == 1 ? 1 : 0;
  return count;
}

TEST(Scl2Trd, WritesTheSameDiskFromTheSharedArchives) {
  std::string tool = Scl2Trd();
  if (tool.empty()) GTEST_SKIP() << "scl2trd (Debian fuse-emulator-utils) is not installed";
  if (!testsupport::SharedImagesPresent()) GTEST_SKIP() << "the shared images (../shared/images) are absent";
  std::vector<std::string> names = testsupport::SharedImagesEndingIn({"scl"});
  // Once the images are there, finding no archive among them is a failure and not a reason to
  // skip.
  ASSERT_FALSE(names.empty());
  for (const std::string& name : names) {
    Bytes scl = diskbuilder::ReadFileBytes(testsupport::SharedImagePath(name));
    Bytes theirs = Scl2TrdOf(tool, scl);
    ASSERT_FALSE(theirs.empty()) << name << ": scl2trd failed";
    EXPECT_EQ(Scl2TrdDifference(TrdOfScl(scl), theirs, DeletedInArchive(scl)), "") << name;
  }
}

// ---------------------------------------------------------------- the shared archives

TEST(SclShared, EveryEntryAndItsDataAsTheFactsGiveThem) {
  if (!testsupport::SharedImagesPresent()) GTEST_SKIP() << "the shared images (../shared/images) are absent";
  nlohmann::json expected = testsupport::SharedFacts("EXPECTED.json");
  nlohmann::json details = testsupport::SharedFacts("DETAILS.json");
  int checked = 0;
  for (const std::string& name : testsupport::SharedImagesEndingIn({"scl"})) {
    // Archives without facts are passed over; the count checked at the end keeps the test from
    // passing when too few were compared.
    if (!expected.contains(name)) continue;
    SCOPED_TRACE(name);
    ++checked;
    image::Opened opened = image::OpenImage(testsupport::SharedImagePath(name).c_str());
    ASSERT_TRUE(opened.Ok()) << opened.error.detail;
    const image::Disk& disk = opened.disk;
    const nlohmann::json& facts = details.at(name);
    const nlohmann::json& scl = facts.at("scl");
    EXPECT_EQ(disk.format, image::Format::Scl);
    EXPECT_EQ(disk.fileSize, facts.at("size").get<int64_t>());
    // Every real archive here has a sound checksum and nothing after it.
    ASSERT_TRUE(scl.at("checksumOK").get<bool>());
    ASSERT_EQ(scl.at("trailing").get<int>(), 0);
    EXPECT_EQ(Shown(disk.warnings), "");
    const nlohmann::json& entries = expected.at(name);
    std::vector<std::string> wanted;
    for (const nlohmann::json& entry : entries) {
      wanted.push_back(testsupport::EntryLine(testsupport::EntryFromFacts(entry)));
    }
    EXPECT_EQ(testsupport::CatalogLines(disk), wanted);
    ASSERT_EQ(entries.size(), scl.at("count").get<std::size_t>());
    EXPECT_EQ(disk.info.fileCount, entries.size());
    EXPECT_EQ(disk.info.freeSectors, 2544 - scl.at("totalSectors").get<int>());
    int deleted = 0;
    for (std::size_t k = 0; k < entries.size(); ++k) {
      const image::CatalogEntry& entry = disk.catalog[k];
      const nlohmann::json& data = facts.at("entries").at(k);
      EXPECT_EQ(image::IsDeleted(entry), data.at("deleted").get<bool>()) << "entry " << k;
      deleted += image::IsDeleted(entry) ? 1 : 0;
      uint32_t position = image::DataAreaPosition(entry);
      uint32_t bytes = data.at("dataBytes").get<uint32_t>();
      // The data covers whole sectors, as many as the entry names, not only the length of the
      // file.
      ASSERT_EQ(bytes, entry.sectorCount * 256u) << "entry " << k;
      ASSERT_EQ(image::HeldRun(disk, position, bytes), bytes) << "entry " << k;
      std::span<const uint8_t> sectors(disk.data.data() + position, bytes);
      EXPECT_EQ(testsupport::Sha256Hex(sectors), data.at("dataSha256").get<std::string>()) << "entry " << k;
      if (data.contains("lengthBytesSha256")) {
        // The length in an entry can be more than its sectors hold, so it is limited to their
        // bytes before the span is taken.
        EXPECT_EQ(testsupport::Sha256Hex(sectors.first(std::min<uint32_t>(entry.length, bytes))),
                  data.at("lengthBytesSha256").get<std::string>())
            << "entry " << k;
      }
    }
    EXPECT_EQ(disk.info.deletedCount, deleted);
    // A catalog of 128 files is full and has no end entry to look at.
    if (entries.size() < 128) {
      EXPECT_TRUE(image::IsCatalogEnd(disk.catalog[entries.size()]));
    }
  }
  EXPECT_GE(checked, 8);
}

}  // namespace

namespace {

// The sum is taken eight bytes a step: every length and offset, and bytes of
// 0xFF that fill its lanes to the brim, give what a byte-by-byte sum gives.
TEST(SclSum, AgreesWithAByteByByteSumAtEveryLengthAndOffset) {
  std::vector<uint8_t> bytes(4200);
  // A fixed seed gives the same bytes in every run, so a failure can be repeated. The top byte is
  // used because the low bits of such a generator repeat after a short while.
  uint32_t seed = 12345;
  for (uint8_t& byte : bytes) {
    seed = seed * 1103515245u + 12345u;
    byte = static_cast<uint8_t>(seed >> 24);
  }
  // 70000 bytes of 0xFF sum to 17850000, far more than 16 bits hold, so a carry lost between
  // partial sums would show.
  std::vector<uint8_t> full(70000, 0xFF);
  for (const std::vector<uint8_t>* source : {&bytes, &full}) {
    for (std::size_t offset : {0u, 1u, 3u, 7u}) {
      // The lengths lie on both sides of 8 and of 1024, with an empty one too. The farthest end is
      // 7 + 4000 = 4007, inside the smaller source of 4200 bytes.
      for (std::size_t length : {0u, 1u, 7u, 8u, 9u, 1023u, 1024u, 1025u, 2049u, 4000u}) {
        std::span<const uint8_t> part(source->data() + offset, length);
        uint32_t plain = 0;
        for (uint8_t byte : part) plain += byte;
        EXPECT_EQ(image::SclSum(part), plain) << offset << "+" << length;
      }
    }
    std::span<const uint8_t> whole(source->data(), source->size());
    uint32_t plain = 0;
    for (uint8_t byte : whole) plain += byte;
    EXPECT_EQ(image::SclSum(whole), plain);
  }
}

}  // namespace

// The UDI reader: images built track by track from a disk, with the faults
// real files have, and the real UDI files of the shared images.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <functional>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "image/open.h"
#include "image/trd.h"
#include "image/udi.h"
#include "sharedimages.h"
#include "tools/diskbuilder.h"
#include "tools/udibuilder.h"

namespace {

using Bytes = std::vector<uint8_t>;
using diskbuilder::UdiFault;
using diskbuilder::UdiLayout;

// A plain track record of the builder: type and length, 6250 bytes, 782 of bitmap.
constexpr std::size_t plainRecordBytes = 3 + 6250 + 782;
// A 16-byte header, 160 track records and the 4-byte CRC: 16 + 160 * 7035 + 4 = 1125620 bytes. It
// holds only for a default layout of 160 plain tracks; the cut and offset tests count from it.
constexpr std::size_t plainImageBytes = 16 + 160 * plainRecordBytes + 4;

// Files from track 1 on, each sector of them different.
diskbuilder::Disk SourceDisk(int tracks = diskbuilder::standardTracks) {
  // The same disk is built on every call, so a test can build the image from one copy and compare
  // with another. Rounded up to whole 256-byte sectors the lengths take 2 + 27 + 6 + 157 = 192
  // sectors, twelve tracks' worth.
  diskbuilder::Disk disk = diskbuilder::EmptyDisk("UDI TEST", tracks);
  diskbuilder::AddFile(disk, "boot", 'B', 10, 300);
  diskbuilder::AddFile(disk, "screen", 'C', 16384, 6912);
  diskbuilder::AddFile(disk, "old", 'C', 32768, 1500);
  diskbuilder::AddFile(disk, "big", 'C', 24000, 40000);
  diskbuilder::DeleteFile(disk, 3);
  return disk;
}

// Numbers of the sectors on tracks first to last, both ends included, counted through the whole
// disk from 0: TrackSectors(5, 5) gives 80 to 95.
std::vector<uint32_t> TrackSectors(int first, int last) {
  std::vector<uint32_t> sectors;
  for (int track = first; track <= last; ++track) {
    for (int k = 0; k < image::sectorsPerTrack; ++k) sectors.push_back(static_cast<uint32_t>(track * 16 + k));
  }
  return sectors;
}

// Keeps the order and drops the offsets. Comparing the whole list makes an unexpected extra
// warning fail a test as surely as a lacking one.
std::vector<std::string> Texts(const std::vector<image::Warning>& warnings) {
  std::vector<std::string> texts;
  for (const image::Warning& warning : warnings) texts.push_back(warning.text);
  return texts;
}

// "" when the disk holds the data area of source with the sectors absent
// left out and the sectors partial held only so far, else the first sector
// that differs.
std::string DataDifference(const image::Disk& disk, const diskbuilder::Disk& source,
                           const std::vector<uint32_t>& absent,
                           const std::vector<std::pair<uint32_t, int>>& partial = {}) {
  Bytes area = diskbuilder::TrdBytes(source);
  // Each sector is first expected whole; absent then sets it to 0 and partial to its count.
  // Partial comes last, so it would win for a sector named in both lists. A sector number beyond
  // the disk throws from at().
  std::vector<uint16_t> held(area.size() / image::sectorBytes, image::sectorBytes);
  for (uint32_t sector : absent) held.at(sector) = 0;
  for (const auto& [sector, count] : partial) held.at(sector) = static_cast<uint16_t>(count);
  // The sizes are compared first because the loops below index disk.data without a bounds check.
  if (disk.data.size() != area.size()) return "the data area has " + std::to_string(disk.data.size()) + " bytes";
  for (std::size_t sector = 0; sector < held.size(); ++sector) {
    // The held count is judged apart from the bytes, since a sector of zeros and a sector that was
    // never read have the same content.
    if (disk.held[sector] != held[sector]) {
      return "sector " + std::to_string(sector) + " holds " + std::to_string(disk.held[sector]) + " bytes";
    }
    for (std::size_t k = 0; k < image::sectorBytes; ++k) {
      // What is not held must read as zero. With a count of 187, bytes 0 to 186 must match the
      // source and bytes 187 to 255 must be 0.
      uint8_t wanted = k < held[sector] ? area[sector * image::sectorBytes + k] : 0;
      if (disk.data[sector * image::sectorBytes + k] != wanted) return "sector " + std::to_string(sector) + " differs";
    }
  }
  return "";
}

// Goes through the same EntryLine text as the shared-image checks, so that the result can be
// compared line by line with CatalogLines of the disk read.
std::vector<std::string> SourceCatalog(const diskbuilder::Disk& source) {
  std::vector<std::string> lines;
  for (const image::CatalogEntry& entry : source.entries) lines.push_back(testsupport::EntryLine(entry));
  return lines;
}

// ------------------------------------------------------------ built images

struct BuiltCase {
  // Also becomes the last part of the test's name, so it must be unique in the table and made of
  // letters, digits or underscores.
  std::string name;
  UdiLayout layout;
  // The full list in the order the reader gives it; empty means the reader must be silent.
  std::vector<std::string> warnings;
  std::vector<uint32_t> absent;  // sectors the disk must not hold
  // Logical tracks of the source disk, which must agree with the layout's cylinders and heads: 86
  // cylinders with two heads need 172 here.
  int tracks = diskbuilder::standardTracks;
  // Cylinders, heads, sectors per track and bytes per sector, in that order. One head turns the
  // same 160 tracks into {160, 1, 16, 256}.
  image::Geometry geometry{80, 2, 16, 256};
};

// A failing case is named, not dumped.
void PrintTo(const BuiltCase& c, std::ostream* out) { *out << c.name; }

// Holds nothing of its own; it only ties the parameter type to the test below.
class BuiltUdi : public testing::TestWithParam<BuiltCase> {};

TEST_P(BuiltUdi, GivesTheDiskItWasBuiltFrom) {
  const BuiltCase& c = GetParam();
  diskbuilder::Disk source = SourceDisk(c.tracks);
  // The source carries no faults; they live in the layout alone. So the source stays the measure
  // of what a damaged image should still give.
  image::Opened opened = image::ReadUdi(diskbuilder::UdiBytes(source, c.layout));
  ASSERT_TRUE(opened.Ok()) << opened.error.detail;
  const image::Disk& disk = opened.disk;
  EXPECT_EQ(disk.format, image::Format::Udi);
  EXPECT_EQ(Texts(disk.warnings), c.warnings);
  EXPECT_EQ(disk.logicalTracks, c.tracks);
  EXPECT_EQ(disk.geometry.cylinders, c.geometry.cylinders);
  EXPECT_EQ(disk.geometry.heads, c.geometry.heads);
  EXPECT_EQ(disk.geometry.sectorsPerTrack, c.geometry.sectorsPerTrack);
  EXPECT_EQ(disk.geometry.sectorBytes, c.geometry.sectorBytes);
  // Rows with a bad ID CRC, a bad data CRC or a deleted mark list no absent sectors, so here the
  // reader must have kept the data of those sectors and matched it to the source.
  EXPECT_EQ(DataDifference(disk, source, c.absent), "");
  // The full catalog is expected even in the rows with faults, because none of them touches track
  // 0: the lowest faulty sector in the table is 17 and the lowest faulty track is 5.
  EXPECT_EQ(testsupport::CatalogLines(disk), SourceCatalog(source));
  // Both sides are encoded back to their bytes and compared in that form, so the check covers what
  // EncodeDiskInfo writes without naming the fields one by one.
  uint8_t info[image::diskInfoBytes];
  uint8_t sourceInfo[image::diskInfoBytes];
  image::EncodeDiskInfo(disk.info, info);
  image::EncodeDiskInfo(source.info, sourceInfo);
  EXPECT_TRUE(std::equal(info, info + sizeof info, sourceInfo)) << "the disk information differs";
}

// Faults are given by sector number through the whole disk, track * 16 + index. Sectors 17 and 18
// lie on track 1 and sector 40 on track 2, hence "3 sectors are missing from 2 tracks".
std::vector<BuiltCase> BuiltCases() {
  // Text placed after the tracks must pass without a warning, whereas bytes behind the CRC, as in
  // the Trailing row, must give one.
  const std::string trx2x = "\r\nCreated by a converter\r\n";
  // The decoy rows with marks expect 17 sectors per track, as the extra ID counts in the geometry
  // although the data stays that of the source. An unknown type in a plain image loses that track
  // and all behind it, 150 to 159, while in a compressed image only track 150 is lost and reading
  // goes on.
  return {
      {"Plain", {}, {}, {}},
      {"Compressed", {.compressed = true}, {}, {}},
      {"InOrder", {.interleaved = false}, {}, {}},
      {"EmptyBitmap", {.clockMarks = false}, {}, {}},
      {"CompressedEmptyBitmap", {.compressed = true, .clockMarks = false}, {}, {}},
      {"HeadZero", {.headZero = true}, {}, {}},
      {"OneSide", {.heads = 1}, {}, {}, 160, {160, 1, 16, 256}},
      {"Cylinders86", {.cylinders = 86}, {}, {}, 172, {86, 2, 16, 256}},
      {"Cylinders86Compressed", {.cylinders = 86, .compressed = true}, {}, {}, 172, {86, 2, 16, 256}},
      {"ExtraHeader", {.extraHeader = Bytes(37, 0xE5)}, {}, {}},
      {"UnusedByte", {.unusedByte = 0x01}, {}, {}},
      {"TextAfterTracks", {.afterTracks = Bytes(trx2x.begin(), trx2x.end())}, {}, {}},
      {"ShortTracks", {.trackBytes = 6100}, {}, {}},
      {"Trailing", {.trailing = Bytes(5, 0x1A)}, {"5 bytes follow the CRC at the end"}, {}},
      {"BadIdCrc", {.faults = {{20, UdiFault::BadIdCrc}}}, {"1 sector ID has a bad CRC"}, {}},
      {"BadIdCrcs",
       {.compressed = true, .faults = {{20, UdiFault::BadIdCrc}, {21, UdiFault::BadIdCrc}}},
       {"2 sector IDs have a bad CRC"},
       {}},
      {"BadDataCrc", {.faults = {{30, UdiFault::BadDataCrc}}}, {"1 sector has a bad data CRC"}, {}},
      {"DeletedMark", {.faults = {{31, UdiFault::DeletedMark}}}, {}, {}},
      {"Missing",
       {.faults = {{17, UdiFault::Missing}, {18, UdiFault::Missing}, {40, UdiFault::Missing}}},
       {"3 sectors are missing from 2 tracks"},
       {17, 18, 40}},
      {"MissingCompressed",
       {.compressed = true, .faults = {{2000, UdiFault::Missing}}},
       {"1 sector is missing from 1 track"},
       {2000}},
      {"NoData",
       {.faults = {{33, UdiFault::NoData}}},
       {"1 sector is missing from 1 track", "1 sector ID has no data field behind it"},
       {33}},
      {"Size512",
       {.faults = {{50, UdiFault::Size512}}},
       {"1 sector is missing from 1 track", "1 sector is not a 256-byte sector numbered 1 to 16 and is skipped"},
       {50}},
      {"OtherCylinder",
       {.faults = {{60, UdiFault::OtherCylinder}}},
       {"1 sector names another cylinder in its ID than the one it lies on"},
       {}},
      {"DecoyBadId",
       {.faults = {{61, UdiFault::DecoyBadId}}},
       {"1 sector ID has a bad CRC"},
       {},
       160,
       {80, 2, 17, 256}},
      {"DecoyCylinder", {.faults = {{62, UdiFault::DecoyCylinder}}}, {}, {}, 160, {80, 2, 17, 256}},
      // Bytes that look like a sector but are not marks: no ID to a controller.
      {"DecoyUnmarked", {.faults = {{63, UdiFault::DecoyUnmarked}}}, {}, {}},
      {"BlankTrack", {.blankTracks = {7}}, {"16 sectors are missing from 1 track"}, TrackSectors(7, 7)},
      {"FmTrack",
       {.trackTypes = {{5, 0x01}}},
       {"1 track is not MFM and is not read; it has type 0x01"},
       TrackSectors(5, 5)},
      {"FmTracksCompressed",
       {.compressed = true, .trackTypes = {{5, 0x01}, {9, 0x01}}},
       {"2 tracks are not MFM and are not read; the first has type 0x01"},
       [] {
         // Two separate runs, 80 to 95 and 144 to 159, which one call of TrackSectors cannot give.
         std::vector<uint32_t> sectors = TrackSectors(5, 5);
         for (uint32_t sector : TrackSectors(9, 9)) sectors.push_back(sector);
         return sectors;
       }()},
      {"UnknownTypeStops",
       {.trackTypes = {{150, 0x83}}},
       {"track 150 (cylinder 75, head 0) has type 0x83, which is not read: from it on, 10 of the 160 tracks are "
        "missing"},
       TrackSectors(150, 159)},
      {"UnknownTypeCompressed",
       {.compressed = true, .trackTypes = {{150, 0x02}}},
       {"1 track is not MFM and is not read; it has type 0x02"},
       TrackSectors(150, 150)},
  };
}

// The generator names each test after its row instead of its index, so that one row can be picked
// with a filter.
INSTANTIATE_TEST_SUITE_P(Udi, BuiltUdi, testing::ValuesIn(BuiltCases()),
                         [](const testing::TestParamInfo<BuiltCase>& info) { return info.param.name; });

TEST(Udi, ATrackWithAnEmptyBitmapIsSearchedByTheBytesAlone) {
  // Without marks the copy before sector 16 of track 3 is the first found.
  diskbuilder::Disk source = SourceDisk();
  // The decoy belongs to sector 63, which is index 15 of track 3 and so carries the number 16. The
  // DecoyUnmarked row above has the same fault with marks present and expects 16 sectors; here the
  // bitmap is empty and the copy counts as a 17th.
  image::Opened opened =
      image::ReadUdi(diskbuilder::UdiBytes(source, {.clockMarks = false, .faults = {{63, UdiFault::DecoyUnmarked}}}));
  ASSERT_TRUE(opened.Ok());
  EXPECT_EQ(Texts(opened.disk.warnings), std::vector<std::string>{});
  EXPECT_EQ(opened.disk.geometry.sectorsPerTrack, 17);
  Bytes area = diskbuilder::TrdBytes(source);
  for (std::size_t k = 0; k < image::sectorBytes; ++k) {
    // The copy holds the complement of the real sector, so the data itself shows which of the two
    // was taken. ASSERT stops at the first wrong byte instead of reporting up to 256.
    ASSERT_EQ(opened.disk.data[63 * 256 + k], static_cast<uint8_t>(~area[63 * 256 + k])) << k;
  }
}

TEST(Udi, ABadFileCrcIsWarnedOfWithBothValues) {
  Bytes bytes = diskbuilder::UdiBytes(SourceDisk(), {.badCrc = true});
  // Ties plainImageBytes to what the builder really writes. If the builder's layout changes, this
  // fails first and explains wrong offsets in the tests that count from the constant.
  ASSERT_EQ(bytes.size(), plainImageBytes);
  // The CRC covers everything before its own four bytes.
  uint32_t computed = image::UdiCrc(std::span<const uint8_t>(bytes).first(bytes.size() - 4));
  char text[80];
  // The builder's bad CRC is expected to be the right one plus 1, so both values in the message
  // can be worked out here.
  std::snprintf(text, sizeof text, "the CRC is 0x%08X, the bytes give 0x%08X", computed + 1, computed);
  image::Opened opened = image::ReadUdi(bytes);
  ASSERT_TRUE(opened.Ok());
  ASSERT_EQ(opened.disk.warnings.size(), 1u);
  EXPECT_EQ(opened.disk.warnings[0].text, text);
  // The offset is that of the stored CRC, 1125616, not of the end of the file.
  EXPECT_EQ(opened.disk.warnings[0].offset, static_cast<int64_t>(plainImageBytes - 4));
}

TEST(Udi, TrailingBytesAreWarnedOfWhereTheyStart) {
  image::Opened opened = image::ReadUdi(diskbuilder::UdiBytes(SourceDisk(), {.trailing = Bytes(3, 0)}));
  ASSERT_TRUE(opened.Ok());
  ASSERT_EQ(opened.disk.warnings.size(), 1u);
  // The first byte behind the CRC, which is the length the file would have without the three extra
  // bytes.
  EXPECT_EQ(opened.disk.warnings[0].offset, static_cast<int64_t>(plainImageBytes));
}

TEST(Udi, SectorWarningsPointAtTheirIdInAPlainFile) {
  // Track 1 (cylinder 0, head 1), interleaved: sector 2 is the third on it.
  image::Opened opened = image::ReadUdi(diskbuilder::UdiBytes(SourceDisk(), {.faults = {{17, UdiFault::BadIdCrc}}}));
  ASSERT_TRUE(opened.Ok());
  ASSERT_EQ(opened.disk.warnings.size(), 1u);
  // Each sector takes 372 bytes of the track, so this comes to 146 + 744 + 12 = 902.
  constexpr int64_t sectorAt = 146 + 2 * 372 + 12;  // index gap, two sectors, the zeros before the ID
  // Skips the header, the whole record of track 0 and the 3 bytes of type and length of track 1:
  // 16 + 7035 + 3 + 902 = 7956. Such a position exists only in a plain file, where track bytes lie
  // in the file as they are.
  EXPECT_EQ(opened.disk.warnings[0].offset, static_cast<int64_t>(16 + plainRecordBytes + 3) + sectorAt);
}

TEST(Udi, ReadImageKnowsItByNameAndContent) {
  Bytes bytes = diskbuilder::UdiBytes(SourceDisk(), {.compressed = true});
  // The name is in capitals on purpose, so the extension has to be recognised whatever its case.
  image::Opened opened = image::ReadImage(bytes, "GAME.UDI");
  ASSERT_TRUE(opened.Ok()) << opened.error.detail;
  EXPECT_EQ(opened.disk.format, image::Format::Udi);
  // The length of the file as given, which for a compressed image is not the length of its
  // unpacked tracks.
  EXPECT_EQ(opened.disk.fileSize, static_cast<int64_t>(bytes.size()));
}

// ------------------------------------------------------------ cut files

TEST(Udi, AFileCutInsideATrackKeepsWhatItHolds) {
  diskbuilder::Disk source = SourceDisk();
  Bytes bytes = diskbuilder::UdiBytes(source);
  // Into track 100: seven sectors whole (1, 9, 2, 10, 3, 11, 4) and 187
  // bytes of sector 12.
  std::size_t size = 16 + 100 * plainRecordBytes + 3 + 2997;
  // The 2997 bytes are 146 of gap, 7 * 372 = 2604 of whole sectors, 60 that lie before the data of
  // the eighth sector, and 187 of that data.
  bytes.resize(size);
  image::Opened opened = image::ReadUdi(bytes);
  ASSERT_TRUE(opened.Ok()) << opened.error.detail;
  EXPECT_EQ(
      Texts(opened.disk.warnings),
      (std::vector<std::string>{
          "the header gives the file " + std::to_string(plainImageBytes) + " bytes, it has " + std::to_string(size),
          "the file ends inside track 100 (cylinder 50, head 0): 60 of the 160 tracks are missing in whole or in "
          "part"}));
  // The warning points at the place where the file stops, not at the start of the track that was
  // cut.
  EXPECT_EQ(opened.disk.warnings[1].offset, static_cast<int64_t>(size));
  std::vector<uint32_t> absent;
  for (uint32_t sector : TrackSectors(100, 159)) {
    int number = static_cast<int>(sector % 16) + 1;
    // Track 100 holds sectors 1600 to 1615, so the first test keeps the rule to that track. Of it,
    // numbers 1 to 4 and 9 to 11 are whole, because the interleave put them before the cut.
    bool kept = sector < 1616 && (number <= 4 || (number >= 9 && number <= 11));
    // Sector 1611 is number 12, the one cut in its data. It goes into the partial list below and
    // must not be listed as absent.
    if (!kept && sector != 1600 + 11) absent.push_back(sector);
  }
  EXPECT_EQ(DataDifference(opened.disk, source, absent, {{1600 + 11, 187}}), "");
}

TEST(Udi, AFileCutBetweenTracksLacksTheRest) {
  diskbuilder::Disk source = SourceDisk();
  Bytes bytes = diskbuilder::UdiBytes(source);
  // Two of the three bytes of type and length remain, so the record of track 100 cannot even be
  // opened. That is why the text says "before" this track and not "inside" it.
  bytes.resize(16 + 100 * plainRecordBytes + 2);
  image::Opened opened = image::ReadUdi(bytes);
  ASSERT_TRUE(opened.Ok());
  // The second warning. In the test above the first is the one on the file's size, and it is not
  // repeated here.
  EXPECT_EQ(opened.disk.warnings.at(1).text,
            "the file ends before track 100 (cylinder 50, head 0): 60 of the 160 tracks are missing");
  EXPECT_EQ(DataDifference(opened.disk, source, TrackSectors(100, 159)), "");
}

TEST(Udi, AFileCutInsideItsCrcIsWarnedOf) {
  diskbuilder::Disk source = SourceDisk();
  Bytes bytes = diskbuilder::UdiBytes(source);
  // Half of the CRC is left. All the tracks lie before it, so no sector may be lost, and this one
  // warning must stand alone, without a second one about the file's size.
  bytes.resize(bytes.size() - 2);
  image::Opened opened = image::ReadUdi(bytes);
  ASSERT_TRUE(opened.Ok());
  EXPECT_EQ(Texts(opened.disk.warnings), std::vector<std::string>{"the file ends inside its CRC"});
  EXPECT_EQ(DataDifference(opened.disk, source, {}), "");
}

TEST(Udi, ACompressedFileCutInsideATrackInflatesWhatItHolds) {
  diskbuilder::Disk source = SourceDisk();
  Bytes bytes = diskbuilder::UdiBytes(source, {.compressed = true});
  // Walk to track 3: each record is 7 bytes more than its zlib length field.
  std::size_t at = 16;
  for (int track = 0; track < 3; ++track) at += 7 + (bytes[at + 1] | (bytes[at + 2] << 8));
  // The field holds one less than the length of the zlib data, which begins 6 bytes into the
  // record. The difference does not matter here, as only about half of the data is wanted.
  std::size_t packed = bytes[at + 1] | (bytes[at + 2] << 8);
  bytes.resize(at + 6 + packed / 2);
  image::Opened opened = image::ReadUdi(bytes);
  ASSERT_TRUE(opened.Ok());
  // Track 3 itself is counted, so tracks 3 to 159 make 157.
  EXPECT_EQ(opened.disk.warnings.at(1).text,
            "the file ends inside track 3 (cylinder 1, head 1): 157 of the 160 tracks are missing in whole or in part");
  // Some of track 3 came out; nothing after it.
  int heldOnTrack3 = 0;
  // Track 3 begins at sector 3 * 16 = 48.
  for (int k = 0; k < 16; ++k) heldOnTrack3 += opened.disk.held[static_cast<std::size_t>(48 + k)];
  // How many sectors come out of half a zlib stream depends on how it was packed, so only the
  // bounds are checked: more than nothing and less than the full 4096 bytes.
  EXPECT_GT(heldOnTrack3, 0);
  EXPECT_LT(heldOnTrack3, 16 * 256);
  // No byte of track 4 or later is in the cut file, so any held count there would be made up.
  for (uint32_t sector : TrackSectors(4, 159)) ASSERT_EQ(opened.disk.held[sector], 0) << sector;
}

TEST(Udi, ABrokenCompressedTrackIsWarnedOfAndTheNextOnesRead) {
  diskbuilder::Disk source = SourceDisk();
  Bytes bytes = diskbuilder::UdiBytes(source, {.compressed = true});
  std::size_t at = 16;
  // Leaves at on the first byte of track 3's record. The offset check at the end needs it there,
  // so it must not be moved on to the zlib data.
  for (int track = 0; track < 3; ++track) at += 7 + (bytes[at + 1] | (bytes[at + 2] << 8));
  // The zlib header of track 3 spoilt: nothing inflates.
  bytes[at + 6] ^= 0xFF;
  image::Opened opened = image::ReadUdi(bytes);
  ASSERT_TRUE(opened.Ok());
  std::vector<std::string> texts = Texts(opened.disk.warnings);
  ASSERT_EQ(texts.size(), 2u);
  // Changing a byte also makes the file's CRC wrong, so this warning comes along. Only its
  // beginning is compared, since the values depend on how the tracks were packed.
  EXPECT_EQ(texts[0].substr(0, 11), "the CRC is ");
  EXPECT_EQ(texts[1], "1 compressed track does not inflate whole; sectors are missing from it");
  // The offset is the start of the track's record, not of the zlib data 6 bytes further on.
  EXPECT_EQ(opened.disk.warnings[1].offset, static_cast<int64_t>(at));
  // Only track 3 may be lost: its length field is untouched, so the reader can still step over the
  // record to track 4.
  EXPECT_EQ(DataDifference(opened.disk, source, TrackSectors(3, 3)), "");
}

// A compressed track's zlib header is judged as zlib judges it; the Adler-32
// at the end of its data decides nothing, for what inflates is kept.
struct ZlibCase {
  std::string name;
  int method = -1;  // the header's two bytes put in place of the writer's; -1 keeps them
  // Used only when method is set, so the two bytes are replaced together or not at all.
  int flags = -1;
  // Flips a bit in the last byte of the zlib data, which belongs to the Adler-32.
  bool adlerOff = false;
  // Whether track 3 must come out whole; when false, all 16 of its sectors are expected to be
  // absent and a second warning to appear.
  bool inflates = true;
};

void PrintTo(const ZlibCase& c, std::ostream* out) { *out << c.name; }

class CompressedTrack : public testing::TestWithParam<ZlibCase> {};

TEST_P(CompressedTrack, InflatesWhenZlibWould) {
  const ZlibCase& c = GetParam();
  diskbuilder::Disk source = SourceDisk();
  Bytes bytes = diskbuilder::UdiBytes(source, {.compressed = true});
  std::size_t at = 16;
  for (int track = 0; track < 3; ++track) at += 7 + (bytes[at + 1] | (bytes[at + 2] << 8));
  // The length field is one less than the length of the zlib data, so 1 is added to get the full
  // count. Without it the Adler-32 case below would flip the byte before the last.
  std::size_t packed = (bytes[at + 1] | (bytes[at + 2] << 8)) + 1u;
  if (c.method >= 0) {
    bytes[at + 6] = static_cast<uint8_t>(c.method);
    bytes[at + 7] = static_cast<uint8_t>(c.flags);
  }
  if (c.adlerOff) bytes[at + 6 + packed - 1] ^= 1;
  image::Opened opened = image::ReadUdi(bytes);
  ASSERT_TRUE(opened.Ok()) << opened.error.detail;
  std::vector<std::string> texts = Texts(opened.disk.warnings);
  // Every row changes the file, so the CRC warning is there even when the track inflates. A row
  // whose two bytes equalled the writer's own would change nothing and fail here.
  ASSERT_EQ(texts.size(), c.inflates ? 1u : 2u);
  EXPECT_EQ(texts[0].substr(0, 11), "the CRC is ");
  if (!c.inflates) {
    EXPECT_EQ(texts[1], "1 compressed track does not inflate whole; sectors are missing from it");
  }
  EXPECT_EQ(DataDifference(opened.disk, source, c.inflates ? std::vector<uint32_t>{} : TrackSectors(3, 3)), "");
}

// A zlib header is valid when its two bytes, read as a big-endian number, divide by 31: 0x7801 =
// 30721 = 31 * 991, while 0x789D leaves 1. The other refused rows pass that check and fail for one
// reason each: 0x77 names method 7 instead of 8, 0x88 asks for a window above 32K, and 0xBB has
// the preset dictionary bit 0x20 set.
INSTANTIATE_TEST_SUITE_P(Udi, CompressedTrack,
                         testing::Values(ZlibCase{"AdlerOff", -1, -1, true, true},
                                         ZlibCase{"FastestLevel", 0x78, 0x01, false, true},
                                         ZlibCase{"SmallWindow", 0x08, 0x1D, false, true},
                                         ZlibCase{"HeaderCheck", 0x78, 0x9D, false, false},
                                         ZlibCase{"NotDeflate", 0x77, 0x09, false, false},
                                         ZlibCase{"WindowOver32K", 0x88, 0x1C, false, false},
                                         ZlibCase{"PresetDictionary", 0x78, 0xBB, false, false}),
                         [](const testing::TestParamInfo<ZlibCase>& info) { return info.param.name; });

// ------------------------------------------------------------ failures

struct FailureCase {
  std::string name;
  // A function and not the bytes, so that an image is built when its test runs and not for the
  // whole table when the tests are registered.
  std::function<Bytes()> bytes;
  image::Problem what;
  std::string detail;
  // A position in the file, or -1 in the rows where the catalog or the disk information is lacking
  // from the disk that was read.
  int64_t offset;
};

void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

class UdiFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(UdiFailure, SaysWhatIsWrong) {
  const FailureCase& c = GetParam();
  // ReadUdi must return its failure here and not throw. The checks are EXPECT, so a wrong problem,
  // text and offset all show up in one run.
  image::Opened opened = image::ReadUdi(c.bytes());
  EXPECT_EQ(opened.error.what, c.what);
  EXPECT_EQ(opened.error.detail, c.detail);
  EXPECT_EQ(opened.error.offset, c.offset);
}

// The CRC is not worked out anew, so it no longer fits the changed byte. The rows using this still
// expect the header's own fault, which must therefore be reported in preference to the CRC.
Bytes Changed(UdiLayout layout, std::size_t at, uint8_t value) {
  Bytes bytes = diskbuilder::UdiBytes(SourceDisk(), layout);
  bytes.at(at) = value;
  return bytes;
}

// Puts the same fault on all 16 sectors of track 0, so that no usable one is left there to fall
// back on.
std::vector<diskbuilder::UdiSectorFault> WholeTrack0(UdiFault fault) {
  std::vector<diskbuilder::UdiSectorFault> faults;
  for (uint32_t sector = 0; sector < 16; ++sector) faults.push_back({sector, fault});
  return faults;
}

std::vector<FailureCase> FailureCases() {
  using image::Problem;
  // Header fields are patched by position with the low byte first. Byte 15 is the top byte of the
  // extra header's length, so 0x01 there means 0x01000000 = 16777216 bytes; byte 10 holds the last
  // head, so 2 means three heads. Offset 16 in the track 0 rows is where the first record begins.
  return {
      {"Short", [] { return Bytes{'U', 'D', 'I', '!', 0, 0}; }, Problem::Malformed,
       "the file ends inside its 16-byte header", 6},
      {"NoSignature", [] { return Changed({}, 3, '?'); }, Problem::Malformed, "it does not begin with UDI!", 0},
      {"CompressedWhole",
       [] {
         Bytes bytes = diskbuilder::UdiBytes(SourceDisk());
         // Only the four letters change; the rest stays a plain image, so the failure must come
         // from the signature alone.
         std::copy_n("udi!", 4, bytes.begin());
         return bytes;
       },
       Problem::Malformed, "it begins with udi!, a UDI compressed as a whole, which is not read", 0},
      {"ThreeHeads", [] { return Changed({}, 10, 2); }, Problem::Malformed,
       "the last head is 2, but a disk has two at most", 10},
      {"SizeInsideHeader",
       [] {
         Bytes bytes = Changed({}, 4, 15);
         // The size field is four bytes from offset 4. Changed set the lowest to 15, and the other
         // three must be cleared for the whole value to be 15.
         std::fill_n(bytes.begin() + 5, 3, 0);
         return bytes;
       },
       Problem::Malformed, "the header gives the file 15 bytes, fewer than the header's own", 4},
      {"ExtraPastTheEnd", [] { return Changed({}, 15, 0x01); }, Problem::Malformed,
       "the extra header data of 16777216 bytes runs past the end of the file", 12},
      {"Track0UnknownType",
       [] {
         return diskbuilder::UdiBytes(SourceDisk(), {.trackTypes = {{0, 0x83}}});
       },
       Problem::Malformed, "track 0 has type 0x83, which is not read", 16},
      {"Track0UnknownInside",
       [] {
         return diskbuilder::UdiBytes(SourceDisk(), {.compressed = true, .trackTypes = {{0, 0x80}}});
       },
       Problem::Malformed, "track 0 has type 0x80 in its compressed record, which is not read", 16},
      {"Track0NotInflating",
       [] {
         Bytes bytes = diskbuilder::UdiBytes(SourceDisk(), {.compressed = true});
         // The first record starts at 16 and its zlib data 6 bytes later. Unlike the same damage
         // on track 3, which is only warned of, this leaves no catalog to read and must fail.
         bytes[16 + 6] ^= 0xFF;
         return bytes;
       },
       Problem::Malformed, "the compressed data of track 0 does not inflate", 16},
      {"Track0Fm",
       [] {
         return diskbuilder::UdiBytes(SourceDisk(), {.trackTypes = {{0, 0x01}}});
       },
       Problem::NotTrdos, "track 0 is recorded in FM, which TR-DOS does not use", 16},
      {"Track0Blank", [] { return diskbuilder::UdiBytes(SourceDisk(), {.blankTracks = {0}}); }, Problem::NotTrdos,
       "track 0 holds no sector", 16},
      {"Track0Of512", [] { return diskbuilder::UdiBytes(SourceDisk(), {.faults = WholeTrack0(UdiFault::Size512)}); },
       Problem::NotTrdos,
       "track 0 holds 16 sector IDs and no 256-byte sector numbered 1 to 16 with its data (the first ID: sector 1, "
       "512 bytes)",
       16},
      {"Track0IdsAlone", [] { return diskbuilder::UdiBytes(SourceDisk(), {.faults = WholeTrack0(UdiFault::NoData)}); },
       Problem::NotTrdos,
       "track 0 holds 16 sector IDs and no 256-byte sector numbered 1 to 16 with its data (the first ID: sector 1, "
       "256 bytes)",
       16},
      {"CatalogSectorMissing",
       [] {
         // Sectors are counted from 0 here and from 1 in the message, so index 2 is reported as
         // sector 3.
         return diskbuilder::UdiBytes(SourceDisk(), {.faults = {{2, UdiFault::Missing}}});
       },
       Problem::CatalogCut, "track 0 has no readable sector 3, part of the catalog", -1},
      {"DiskInfoMissing",
       [] {
         // Index 8 is sector 9, just behind the eight catalog sectors, hence a different problem
         // from the row above.
         return diskbuilder::UdiBytes(SourceDisk(), {.faults = {{8, UdiFault::Missing}}});
       },
       Problem::DiskInfoCut, "track 0 has no readable sector 9, part of the disk information", -1},
      {"CutInsideTrack0",
       [] {
         Bytes bytes = diskbuilder::UdiBytes(SourceDisk());
         // The cut leaves sectors 1, 9, 2, 10, 3, 11 and 4 whole, as 146 + 7 * 372 = 2750, and
         // part of 12. Sectors 5 to 8 of the catalog are gone although 9 with the disk information
         // is there.
         bytes.resize(16 + 3 + 3000);
         return bytes;
       },
       Problem::CatalogCut, "the image ends inside the catalog (track 0, sectors 0 to 7)", -1},
      {"NoTrack",
       [] {
         Bytes bytes = diskbuilder::UdiBytes(SourceDisk());
         // A header and nothing else, so not one track record can be read.
         bytes.resize(16);
         return bytes;
       },
       Problem::CatalogCut, "the image ends inside the catalog (track 0, sectors 0 to 7)", -1},
  };
}

INSTANTIATE_TEST_SUITE_P(Udi, UdiFailure, testing::ValuesIn(FailureCases()),
                         [](const testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

// ------------------------------------------------------------ shared images

// What a file's DETAILS.json entry and EXPECTED.json catalog say, against
// what the reader gives.
void CheckAgainstFacts(const std::string& name, const image::Disk& disk, const Bytes& bytes) {
  nlohmann::json expected = testsupport::SharedFacts("EXPECTED.json");
  nlohmann::json details = testsupport::SharedFacts("DETAILS.json");
  // ASSERT leaves only this function, not the test that called it, so the call should stay the
  // last step there.
  ASSERT_TRUE(expected.contains(name) && details.contains(name)) << name << " is not in the JSON files";
  const nlohmann::json& facts = details[name];
  // Size and hash show first that the file is the one the facts were taken from; otherwise every
  // later difference would say nothing about the reader.
  EXPECT_EQ(static_cast<int64_t>(bytes.size()), facts["size"].get<int64_t>());
  EXPECT_EQ(testsupport::Sha256Hex(bytes), facts["sha256"].get<std::string>());

  std::vector<std::string> catalog;
  for (const nlohmann::json& entry : expected[name]) {
    // The JSON entry is turned into a catalog entry and then printed by the same EntryLine, so
    // both lists have one format.
    catalog.push_back(testsupport::EntryLine(testsupport::EntryFromFacts(entry)));
  }
  EXPECT_EQ(testsupport::CatalogLines(disk), catalog);

  const nlohmann::json& udi = facts["udi"];
  EXPECT_EQ(disk.geometry.cylinders, udi["cylinders"].get<int>());
  EXPECT_EQ(disk.geometry.heads, udi["sides"].get<int>());
  EXPECT_EQ(disk.logicalTracks, udi["tracksRead"].get<int>());
  // One hash over the whole data area, which also covers the sectors that belong to no file.
  EXPECT_EQ(testsupport::Sha256Hex(disk.data), facts["sectorImageSha256"].get<std::string>());

  // The CRC: the UDI 1.0 text's, not zlib's crc32.
  std::span<const uint8_t> covered = std::span<const uint8_t>(bytes).first(bytes.size() - 4);
  EXPECT_EQ(image::UdiCrc(covered), udi["crcStored"].get<uint32_t>());
  // Checks the stated zlib value too, so that the inequality below compares two values which are
  // both known to be right.
  EXPECT_EQ(crc32(0, covered.data(), static_cast<uInt>(covered.size())), udi["crcStdZlib"].get<uint32_t>());
  EXPECT_FALSE(udi["crcMatchesZlibCrc32"].get<bool>());
  EXPECT_NE(image::UdiCrc(covered), crc32(0, covered.data(), static_cast<uInt>(covered.size())));

  const nlohmann::json& info = facts["disk"];
  EXPECT_EQ(disk.info.firstFreeSector, info["firstFreeSector"].get<int>());
  EXPECT_EQ(disk.info.firstFreeTrack, info["firstFreeTrack"].get<int>());
  EXPECT_EQ(disk.info.diskType, info["diskType"].get<int>());
  EXPECT_EQ(disk.info.fileCount, info["fileCount"].get<int>());
  EXPECT_EQ(disk.info.freeSectors, info["freeSectors"].get<int>());
  EXPECT_EQ(disk.info.unused[0], info["trdosId"].get<int>());
  EXPECT_EQ(disk.info.deletedCount, info["deletedCount"].get<int>());
  std::string label = info["label"].get<std::string>();
  // Built with an explicit length, so the label field needs no terminating zero.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(disk.info.diskLabel), label.size()), label);

  for (const nlohmann::json& entry : facts["entries"]) {
    const image::CatalogEntry& catalogEntry = disk.catalog.at(entry["index"].get<std::size_t>());
    uint32_t position = image::DataAreaPosition(catalogEntry);
    uint32_t count = entry["dataBytes"].get<uint32_t>();
    // This has to be an ASSERT: subspan below does not check its bounds, so the run must be known
    // to be there before it is hashed.
    ASSERT_EQ(image::HeldRun(disk, position, count), count) << name << " entry " << entry["index"];
    EXPECT_EQ(testsupport::Sha256Hex(std::span<const uint8_t>(disk.data).subspan(position, count)),
              entry["dataSha256"].get<std::string>())
        << name << " entry " << entry["index"];
    EXPECT_EQ(image::IsDeleted(catalogEntry), entry["deleted"].get<bool>());
  }
}

class SharedUdi : public testing::TestWithParam<std::string> {};

TEST_P(SharedUdi, GivesTheCatalogAndDataTheJsonFilesState) {
  const std::string& name = GetParam();
  std::optional<Bytes> bytes = testsupport::ReadSharedFile(name);
  // A missing file skips the test instead of failing it, so the suite can run where the shared
  // images are not installed.
  if (!bytes)
    GTEST_SKIP() << name << " is not in " << testsupport::SharedImagesDir() << ": the shared images are absent";
  image::Opened opened = image::ReadImage(*bytes, name);
  ASSERT_TRUE(opened.Ok()) << opened.error.detail;
  // Files from real programs must read without a single warning, which guards against checks that
  // are too strict.
  EXPECT_EQ(Texts(opened.disk.warnings), std::vector<std::string>{});
  EXPECT_EQ(opened.disk.geometry.sectorsPerTrack, 16);
  EXPECT_EQ(opened.disk.geometry.sectorBytes, 256);
  CheckAgainstFacts(name, opened.disk, *bytes);
}

INSTANTIATE_TEST_SUITE_P(Udi, SharedUdi,
                         testing::Values("fuse-sjtest.udi", "fuse-sjtest-plain.udi", "unrealng-beta128-empty.udi",
                                         "unrealng-Zvezdnoe_Nasledie.udi"),
                         [](const testing::TestParamInfo<std::string>& info) {
                           std::string name;
                           // Drops the four characters of ".udi" and then whatever is not a letter
                           // or digit, as test names may not hold hyphens: "fuse-sjtest-plain.udi"
                           // becomes "fusesjtestplain".
                           for (char c : info.param.substr(0, info.param.size() - 4)) {
                             // The cast is needed because isalnum is undefined for a negative
                             // char.
                             if (std::isalnum(static_cast<unsigned char>(c))) name += c;
                           }
                           return name;
                         });

// success.udi (Fuse's own test fixture, compressed) is in neither JSON file:
// its facts here come from a reading of its tracks made apart from this
// reader, and agree with its CRC.
TEST(SharedUdiFixture, SuccessHoldsOneBasicFile) {
  std::optional<Bytes> bytes = testsupport::ReadSharedFile("success.udi");
  if (!bytes)
    GTEST_SKIP() << "success.udi is not in " << testsupport::SharedImagesDir() << ": the shared images are absent";
  image::Opened opened = image::ReadImage(*bytes, "success.udi");
  ASSERT_TRUE(opened.Ok()) << opened.error.detail;
  const image::Disk& disk = opened.disk;
  EXPECT_EQ(Texts(disk.warnings), std::vector<std::string>{});
  EXPECT_EQ(testsupport::CatalogLines(disk), std::vector<std::string>{"success  B 36 36 1 0 1"});
  EXPECT_EQ(testsupport::Sha256Hex(disk.data), "17f1daf3a65b4f0ce4dbef26f86bc9c43e996f0bce58848533d653ae44e68680");
  EXPECT_EQ(disk.logicalTracks, 160);
  EXPECT_EQ(disk.info.fileCount, 1);
  // 160 tracks of 16 sectors are 2560; less the 16 of track 0 and the one sector of the file, 2543
  // remain.
  EXPECT_EQ(disk.info.freeSectors, 2543);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(disk.info.diskLabel), 8), "Success ");
  EXPECT_EQ(image::UdiCrc(std::span<const uint8_t>(*bytes).first(bytes->size() - 4)), 422110215u);
}

// Fuse wrote both UDI files from sjtest.trd.
TEST(SharedUdiFixture, FuseImagesHoldTheTrdTheyWereMadeFrom) {
  std::optional<Bytes> trd = testsupport::ReadSharedFile("sjtest.trd");
  if (!trd)
    GTEST_SKIP() << "sjtest.trd is not in " << testsupport::SharedImagesDir() << ": the shared images are absent";
  // The TRD reader serves as the measure, so this test also needs it to read its file rightly.
  image::Opened fromTrd = image::ReadTrd(*trd);
  ASSERT_TRUE(fromTrd.Ok());
  for (const char* name : {"fuse-sjtest.udi", "fuse-sjtest-plain.udi"}) {
    std::optional<Bytes> bytes = testsupport::ReadSharedFile(name);
    // A skip ends the whole test and not just this turn of the loop, so if the first file is
    // absent the second is not compared.
    if (!bytes)
      GTEST_SKIP() << name << " is not in " << testsupport::SharedImagesDir() << ": the shared images are absent";
    image::Opened opened = image::ReadUdi(*bytes);
    ASSERT_TRUE(opened.Ok()) << name;
    // Written as EXPECT_TRUE of a comparison so that a mismatch prints the file's name and not
    // both data areas.
    EXPECT_TRUE(opened.disk.data == fromTrd.disk.data) << name;
    // Equal data could still hide a sector that was not read, since it reads as zeros; equal held
    // counts rule that out.
    EXPECT_TRUE(opened.disk.held == fromTrd.disk.held) << name;
    EXPECT_EQ(testsupport::CatalogLines(opened.disk), testsupport::CatalogLines(fromTrd.disk)) << name;
  }
}

}  // namespace

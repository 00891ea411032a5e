// The FDI reader: images built with the FDI builder, read through
// image::ReadImage, compared whole with what the reader must give: the error,
// the geometry, the warnings, which sectors are held and that every byte held
// is the disk's own. Then the real FDI images against their TRDs, and a
// header claiming more tracks than a large sparse file holds.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "headless.h"
#include "image/fdi.h"
#include "image/open.h"
#include "tools/fdibuilder.h"

namespace {

using Bytes = std::vector<uint8_t>;
using diskbuilder::FdiImage;
using diskbuilder::FdiLayout;
using diskbuilder::FdiSector;
using image::Problem;

// ---------------------------------------------------------------- what a read gives

struct Outcome {
  // The defaults are those of a read without error, so a builder of expectations sets only what
  // differs from that.
  Problem what = Problem::None;
  std::string detail;
  int64_t offset = -1;
  std::string geometry;  // cylinders x heads x sectors x bytes
  int tracks = 0;
  std::vector<std::string> warnings;  // "text @offset"
  std::string notHeld;                // sectors not held in whole: "66-71, 73 (100 bytes)"
  std::string wrong;                  // the first sector held with bytes not the disk's, or "catalog"
  // The comparison takes in every field, so a field added here is checked in each case of the
  // table at once.
  bool operator==(const Outcome&) const = default;
};

// GoogleTest prints both sides of a failed comparison with this; without it an Outcome would
// appear as raw bytes. The problem is shown as its number in the enumeration.
std::ostream& operator<<(std::ostream& out, const Outcome& o) {
  out << "\n  problem " << static_cast<int>(o.what) << " @" << o.offset << "\n  detail: " << o.detail << "\n  geometry "
      << o.geometry << ", " << o.tracks << " tracks";
  for (const std::string& warning : o.warnings) out << "\n  warning: " << warning;
  return out << "\n  not held: " << o.notHeld << "\n  wrong: " << o.wrong << "\n";
}

std::string GeometryText(const image::Geometry& g) {
  return std::to_string(g.cylinders) + "x" + std::to_string(g.heads) + "x" + std::to_string(g.sectorsPerTrack) + "x" +
         std::to_string(g.sectorBytes);
}

// Whole sectors are passed over, a partly held one stands alone with its byte count, and
// neighbours with nothing held are joined into a range. An empty result means that no sector in
// the map is short, which is also so when the map itself is empty.
std::string NotHeld(const image::Disk& disk) {
  std::string text;
  auto add = [&text](const std::string& piece) { text += (text.empty() ? "" : ", ") + piece; };
  std::size_t count = disk.held.size();
  // The loop has no step of its own: each branch must move i on, the last one past the whole run
  // it has just written.
  for (std::size_t i = 0; i < count;) {
    if (disk.held[i] == image::sectorBytes) {
      ++i;
    } else if (disk.held[i] != 0) {
      add(std::to_string(i) + " (" + std::to_string(disk.held[i]) + " bytes)");
      ++i;
    } else {
      std::size_t end = i;
      while (end + 1 < count && disk.held[end + 1] == 0) ++end;
      add(end == i ? std::to_string(i) : std::to_string(i) + "-" + std::to_string(end));
      i = end + 1;
    }
  }
  return text;
}

// reference is the data area the disk must hold, zeros beyond its end.
std::string Wrong(const image::Disk& disk, const Bytes& reference, bool decoded) {
  // Only the bytes marked as held are compared, so a sector cut after 100 bytes is checked for
  // those 100 and the rest is left to NotHeld.
  for (std::size_t sector = 0; sector < disk.held.size(); ++sector) {
    for (std::size_t k = 0; k < disk.held[sector]; ++k) {
      std::size_t at = sector * image::sectorBytes + k;
      if (disk.data[at] != (at < reference.size() ? reference[at] : 0)) return "sector " + std::to_string(sector);
    }
  }
  // A failed read is not asked for its catalog. This also keeps the comparisons below away from a
  // reference that is too short for them, such as the empty one of NoSignatureCut.
  if (!decoded) return "";
  // The decoded records are encoded again and compared as bytes with the start of the data area,
  // so a field decoded wrongly shows even when the sector data is right.
  Bytes catalog(image::catalogBytes);
  for (int k = 0; k < image::catalogEntries; ++k) {
    image::EncodeCatalogEntry(disk.catalog[static_cast<std::size_t>(k)], catalog.data() + k * image::catalogEntryBytes);
  }
  if (!std::equal(catalog.begin(), catalog.end(), reference.begin())) return "catalog";
  Bytes info(image::diskInfoBytes);
  image::EncodeDiskInfo(disk.info, info.data());
  if (!std::equal(info.begin(), info.end(), reference.begin() + image::diskInfoOffset)) return "disk information";
  return "";
}

// Everything the reader gave is flattened into text and numbers, in the same form as Opens and
// Fails write it, so that one comparison covers the whole read.
Outcome OutcomeOf(const image::Opened& opened, const Bytes& reference) {
  Outcome o;
  o.what = opened.error.what;
  o.detail = opened.error.detail;
  o.offset = opened.error.offset;
  o.geometry = GeometryText(opened.disk.geometry);
  o.tracks = opened.disk.logicalTracks;
  for (const image::Warning& w : opened.disk.warnings) o.warnings.push_back(w.text + " @" + std::to_string(w.offset));
  o.notHeld = NotHeld(opened.disk);
  o.wrong = Wrong(opened.disk, reference, opened.Ok());
  return o;
}

// The problem stays None and wrong stays empty. The cases cut inside the catalog or the disk
// information also start from this, because there the geometry, warnings and held sectors are
// still given; they then set the problem and detail, and the offset remains -1.
Outcome Opens(const std::string& geometry, int tracks, std::vector<std::string> warnings = {},
              const std::string& notHeld = "") {
  Outcome o;
  o.geometry = geometry;
  o.tracks = tracks;
  o.warnings = std::move(warnings);
  o.notHeld = notHeld;
  return o;
}

// For reads that end before any disk is laid out: no geometry, no tracks, no warnings. notHeld is
// empty because there are no sectors to list, not because all are held.
Outcome Fails(Problem what, const std::string& detail, int64_t offset) {
  Outcome o;
  o.what = what;
  o.detail = detail;
  o.offset = offset;
  o.geometry = "0x0x0x0";
  return o;
}

// The text already ends in its offset, as OutcomeOf writes a warning.
const char* const notSound = "the header is not sound: the data is read from byte 19328 on @0";
// The count goes in front and the offset of the first such sector's entry behind. It is the plural
// form only; OneByteShort spells out the singular.
const char* const cutText = " sectors the header lists lie past the end of the file, in whole or in part @";

// ---------------------------------------------------------------- the images

// Files from track 1 running across tracks 1 to 4, each sector different, a
// deleted one among them.
diskbuilder::Disk SmallDisk(int tracks = 6) {
  // The files take 2, 27, 20, 8 and 4 sectors, 61 in all, so the last ends at sector 12 of track
  // 4. The default 6 tracks make 96 sectors, which is why the ranges in the cases below end at 95.
  diskbuilder::Disk disk = diskbuilder::EmptyDisk("FDI TEST", tracks);
  diskbuilder::AddFile(disk, "boot", 'B', 10, 300);
  diskbuilder::AddFile(disk, "screen", 'C', 16384, 6912);
  diskbuilder::AddFile(disk, "code", 'C', 32768, 5000);
  diskbuilder::DeleteFile(disk, diskbuilder::AddFile(disk, "old", 'C', 0, 2000));
  diskbuilder::AddFile(disk, "table", 'D', 0, 1000);
  return disk;
}

FdiLayout Layout(uint16_t dataOffset, bool interleaved = true, int heads = 2) {
  FdiLayout layout;
  layout.dataOffset = dataOffset;
  layout.interleaved = interleaved;
  layout.heads = heads;
  return layout;
}

// Warnings point at a sector's entry in the track table, not at its data. A table has 7 bytes of
// its own and then 7 per sector, so slot 3 lies 28 bytes past the table's start.
std::string EntryAt(const FdiImage& fdi, int track, int slot) {
  return std::to_string(diskbuilder::FdiTableAt(fdi, track) + 7 + 7 * static_cast<std::size_t>(slot));
}

// In an interleaved image a sector's slot does not follow from its number, so it is searched for.
// Look it up before changing the number, or it is no longer found.
int SlotOf(const FdiImage& fdi, int track, int number) {
  const auto& sectors = fdi.tracks.at(static_cast<std::size_t>(track)).sectors;
  for (std::size_t slot = 0; slot < sectors.size(); ++slot) {
    if (sectors[slot].number == number) return static_cast<int>(slot);
  }
  throw std::runtime_error("no such sector");
}

// The size code doubles from 128 bytes: 1 gives 256, 3 gives 1024, 7 gives 16384. A constant fill
// makes the sector easy to tell from the disk's own data.
FdiSector Filled(uint8_t number, uint8_t sizeCode, uint8_t fill) {
  FdiSector sector;
  sector.number = number;
  sector.sizeCode = sizeCode;
  sector.bytes.assign(static_cast<std::size_t>(128) << sizeCode, fill);
  return sector;
}

// The low byte comes first: 0xFFFFFC18 is stored as 18 FC FF FF.
void PutDoubleWord(Bytes& bytes, std::size_t at, uint32_t value) {
  for (int k = 0; k < 4; ++k) bytes[at + static_cast<std::size_t>(k)] = static_cast<uint8_t>(value >> (8 * k));
}

struct Made {
  Bytes bytes;
  Bytes reference;  // the data area whose bytes the disk must hold
  Outcome expected;
};

// The reference is built from the disk and not from the FDI image, so a change made to the image
// has to show up in expected, or in a reference altered afterwards.
Made Of(const FdiImage& fdi, const diskbuilder::Disk& disk, Outcome expected) {
  return Made{diskbuilder::FdiBytes(fdi), diskbuilder::TrdBytes(disk), std::move(expected)};
}

// A plain function pointer takes only lambdas without captures. It also means that an image is
// built when its own test runs, not when the table is set up.
struct Case {
  const char* name;
  Made (*make)();
};

const Case cases[] = {
    {"Interleaved",
     [] { return Of(diskbuilder::FdiImageOf(SmallDisk(), Layout(1000)), SmallDisk(), Opens("3x2x16x256", 6)); }},
    {"InOrder",
     [] { return Of(diskbuilder::FdiImageOf(SmallDisk(), Layout(0, false)), SmallDisk(), Opens("3x2x16x256", 6)); }},
    {"AsFuseWrites",
     [] { return Of(diskbuilder::FdiImageOf(SmallDisk(160)), SmallDisk(160), Opens("80x2x16x256", 160)); }},
    {"SingleSided",
     [] {
       // With one head the same 6 tracks need 6 cylinders instead of 3; the order of the logical
       // tracks does not change.
       return Of(diskbuilder::FdiImageOf(SmallDisk(), Layout(1000, true, 1)), SmallDisk(), Opens("6x1x16x256", 6));
     }},
    {"OddTracks",
     [] { return Of(diskbuilder::FdiImageOf(SmallDisk(5), Layout(1000)), SmallDisk(5), Opens("3x2x16x256", 6)); }},
    {"ExtraHeader",
     [] {
       // The extra bytes lie between the fixed header and the track tables. With them the tables
       // of 6 tracks end at 14 + 50 + 6 * 119 = 778, still before the data at 1000.
       FdiImage fdi = diskbuilder::FdiImageOf(SmallDisk(), Layout(1000));
       fdi.extra.assign(50, 0xEE);
       return Of(fdi, SmallDisk(), Opens("3x2x16x256", 6));
     }},
    // Placed by the track they are listed under, whatever their IDs say.
    {"LyingIds",
     [] {
       FdiImage fdi = diskbuilder::FdiImageOf(SmallDisk(), Layout(1000));
       for (FdiSector& sector : fdi.tracks[1].sectors) sector.cylinder = 0x50, sector.head = 0;
       // These IDs name cylinder 0, head 1, which is track 1: placed by its IDs, track 2 would
       // land on top of its neighbour.
       for (FdiSector& sector : fdi.tracks[2].sectors) sector.cylinder = 0, sector.head = 1;
       return Of(fdi, SmallDisk(), Opens("3x2x16x256", 6));
     }},
    {"OtherSizes",
     [] {
       FdiImage fdi = diskbuilder::FdiImageOf(SmallDisk(), Layout(1000));
       // Number 17 is out of range as well, but it is counted only under the size warning: a
       // sector's size is judged before its number.
       fdi.tracks[0].sectors.push_back(Filled(17, 3, 0x77));
       FdiSector& five = fdi.tracks[2].sectors[static_cast<std::size_t>(SlotOf(fdi, 2, 5))];
       five.sizeCode = 2;
       // The first 256 bytes remain the disk's own, yet the sector is not used in part: sector 2 *
       // 16 + 4 = 36 is missing altogether.
       five.bytes.resize(512, 0x55);
       std::string first = EntryAt(fdi, 0, 16);
       return Of(fdi, SmallDisk(),
                 Opens("3x2x16x256", 6, {"2 sectors are not of 256 bytes and are skipped @" + first}, "36"));
     }},
    {"Outside1To16",
     [] {
       FdiImage fdi = diskbuilder::FdiImageOf(SmallDisk(), Layout(1000));
       // The slot is kept because the entry's offset is needed again below, when number 4 can no
       // longer be found.
       int four = SlotOf(fdi, 1, 4);
       fdi.tracks[1].sectors[static_cast<std::size_t>(four)].number = 0;
       // Number 4 on track 1 is sector 16 + 3 = 19 and number 16 on track 3 is sector 48 + 15 =
       // 63; both are lost although their data is in the file.
       fdi.tracks[3].sectors[static_cast<std::size_t>(SlotOf(fdi, 3, 16))].number = 0x41;
       std::string first = EntryAt(fdi, 1, four);
       return Of(
           fdi, SmallDisk(),
           Opens("3x2x16x256", 6, {"2 sectors are numbered outside 1 to 16 and are skipped @" + first}, "19, 63"));
     }},
    // The first of a number is read: a copy after it is not, one before it is.
    {"Duplicates",
     [] {
       FdiImage fdi = diskbuilder::FdiImageOf(SmallDisk(), Layout(1000));
       fdi.tracks[1].sectors.push_back(Filled(3, 1, 0xAA));
       auto& two = fdi.tracks[2].sectors;
       // Put in front, this copy is the one read, and the original sector 7 becomes the repeat. On
       // track 1 the added copy is the repeat, in slot 16, and it comes first in the file.
       two.insert(two.begin(), Filled(7, 1, 0xBB));
       Made made = Of(fdi, SmallDisk(),
                      Opens("3x2x16x256", 6,
                            {"2 sectors repeat a number listed before on their track; the first is read @" +
                             EntryAt(fdi, 1, 16)}));
       // The disk must now hold the copy's bytes at sector 2 * 16 + 6 = 38, so the reference is
       // changed to match.
       std::fill_n(made.reference.begin() + (2 * 16 + 6) * 256, 256, 0xBB);
       return made;
     }},
    {"OneByteShort",
     [] {
       FdiImage fdi = diskbuilder::FdiImageOf(SmallDisk(), Layout(1000));
       Made made = Of(fdi, SmallDisk(),
                      Opens("3x2x16x256", 6,
                            {"1 sector the header lists lies past the end of the file, in whole or in part @" +
                             EntryAt(fdi, 5, 15)},
                            "95 (255 bytes)"));
       // The last slot of the last track holds number 16, that is sector 95, which keeps 255 of
       // its bytes.
       made.bytes.pop_back();
       return made;
     }},
    {"CutLastTracks",
     [] {
       FdiImage fdi = diskbuilder::FdiImageOf(SmallDisk(), Layout(1000));
       Made made = Of(
           fdi, SmallDisk(),
           Opens("3x2x16x256", 6, {"29" + std::string(cutText) + EntryAt(fdi, 4, 3)}, "66-71, 73 (100 bytes), 74-95"));
       // Slots 0 to 2 of track 4 hold numbers 1, 9 and 2, so sectors 64, 72 and 65 are whole. The
       // cut falls in slot 3, number 10, sector 73. That leaves 13 sectors of track 4 and 16 of
       // track 5 short, 29 together.
       made.bytes.resize(diskbuilder::FdiSectorAt(fdi, 4, 3) + 100);
       return made;
     }},
    {"WrappingOffset",
     [] {
       FdiImage fdi = diskbuilder::FdiImageOf(SmallDisk(), Layout(1000));
       // 1000 + 0xFFFFFC18 is 0 in 32-bit arithmetic.
       Made made =
           Of(fdi, SmallDisk(), Opens("3x2x16x256", 6, {"16" + std::string(cutText) + EntryAt(fdi, 5, 0)}, "80-95"));
       // The track's offset is overwritten in the finished bytes. A sum that wrapped would read
       // the track from the start of the file and hold the wrong bytes; the right sum lies past
       // the end, so all 16 sectors are missing.
       PutDoubleWord(made.bytes, diskbuilder::FdiTableAt(fdi, 5), 0xFFFFFC18);
       return made;
     }},
    {"CutCatalog",
     [] {
       FdiImage fdi = diskbuilder::FdiImageOf(SmallDisk(), Layout(1000));
       Outcome expected =
           Opens("3x2x16x256", 6, {"93" + std::string(cutText) + EntryAt(fdi, 0, 3)}, "2-7, 9 (10 bytes), 10-95");
       expected.what = Problem::CatalogCut;
       expected.detail = "the image ends inside the catalog (track 0, sectors 0 to 7)";
       Made made = Of(fdi, SmallDisk(), expected);
       // Slots 0 to 2 give sectors 0, 8 and 1, and slot 3 is sector 9, held for 10 bytes. The disk
       // information in sector 8 is there, but the catalog lacks sectors 2 to 7, and 96 - 3 = 93
       // sectors are short.
       made.bytes.resize(diskbuilder::FdiSectorAt(fdi, 0, 3) + 10);
       return made;
     }},
    {"CutDiskInfo",
     [] {
       // Stored in order, the eight catalog sectors come before number 9, so a cut in slot 8
       // spares them. Interleaved, number 9 comes second and a cut there would take most of the
       // catalog too.
       FdiImage fdi = diskbuilder::FdiImageOf(SmallDisk(), Layout(1000, false));
       Outcome expected =
           Opens("3x2x16x256", 6, {"88" + std::string(cutText) + EntryAt(fdi, 0, 8)}, "8 (100 bytes), 9-95");
       expected.what = Problem::DiskInfoCut;
       expected.detail = "the image ends inside the disk information (track 0, sector 8)";
       Made made = Of(fdi, SmallDisk(), expected);
       made.bytes.resize(diskbuilder::FdiSectorAt(fdi, 0, 8) + 100);
       return made;
     }},
    // Tracks enough to be walked, more than a data area reaches.
    {"ManyTracks",
     [] {
       FdiImage fdi = diskbuilder::FdiImageOf(SmallDisk(), Layout(0, true, 1));
       // The added tracks list no sectors. They give no warning, but they do widen the map:
       // everything from sector 96 to its end is not held.
       fdi.tracks.resize(300);
       fdi.cylinders = 300;
       return Of(fdi, SmallDisk(),
                 Opens("300x1x16x256", image::maxLogicalTracks, {},
                       "96-" + std::to_string(image::maxLogicalTracks * 16 - 1)));
     }},
    // From here on the header is not sound.
    {"CutTables",
     [] {
       Made made = Of(diskbuilder::FdiImageOf(SmallDisk(), Layout(1000)), SmallDisk(),
                      Fails(Problem::HeaderCut, "the image ends inside its 19328-byte header", 500));
       // The tables of 6 tracks end at 14 + 6 * 119 = 728, so 500 bytes cut them. The reader then
       // turns to byte 19328, which the file does not reach either, and the error gives the file's
       // size as its offset.
       made.bytes.resize(500);
       return made;
     }},
    {"HugeCountsSmall",
     [] {
       // Four tracks from byte 1000 make 1000 + 4 * 4096 = 17384 bytes, short of 19328, so
       // refusing the header leaves nothing to read.
       FdiImage fdi = diskbuilder::FdiImageOf(diskbuilder::EmptyDisk("SMALL", 4), Layout(1000));
       fdi.cylinders = fdi.heads = 65535;
       Made made = Of(fdi, diskbuilder::EmptyDisk("SMALL", 4), {});
       made.expected = Fails(Problem::HeaderCut, "the image ends inside its 19328-byte header",
                             static_cast<int64_t>(made.bytes.size()));
       return made;
     }},
    {"HugeCounts",
     [] {
       // The data lies in order from byte 19328, just where the reader looks without a header, so
       // the disk comes out right and only the warning tells that the header was refused.
       // Interleaved data would come out shuffled.
       FdiImage fdi = diskbuilder::FdiImageOf(SmallDisk(160), Layout(19328, false));
       fdi.cylinders = fdi.heads = 65535;
       return Of(fdi, SmallDisk(160), Opens("80x2x16x256", 160, {notSound}));
     }},
    {"NoCylinders",
     [] {
       FdiImage fdi = diskbuilder::FdiImageOf(SmallDisk(160), Layout(19328, false));
       fdi.cylinders = 0;
       return Of(fdi, SmallDisk(160), Opens("80x2x16x256", 160, {notSound}));
     }},
    {"NoHeads",
     [] {
       FdiImage fdi = diskbuilder::FdiImageOf(SmallDisk(160), Layout(19328, false));
       fdi.heads = 0;
       return Of(fdi, SmallDisk(160), Opens("80x2x16x256", 160, {notSound}));
     }},
    {"NoSignature",
     [] {
       // Without a header the geometry does not follow the data: it is given as 80x2 though only 6
       // tracks are there.
       return Made{diskbuilder::HeaderlessFdiBytes(SmallDisk()), diskbuilder::TrdBytes(SmallDisk()),
                   Opens("80x2x16x256", 6, {notSound})};
     }},
    {"NoSignatureCut",
     [] {
       return Made{diskbuilder::HeaderlessFdiBytes(SmallDisk(), 10000),
                   {},
                   Fails(Problem::HeaderCut, "the image ends inside its 19328-byte header", 10000)};
     }},
};

// GoogleTest finds this by the argument's type and names the case in its output instead of dumping
// its bytes.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class FdiRead : public testing::TestWithParam<Case> {};

TEST_P(FdiRead, Gives) {
  Made made = GetParam().make();
  image::Opened opened = image::ReadImage(made.bytes, "test.fdi");
  EXPECT_EQ(OutcomeOf(opened, made.reference), made.expected);
  // The format and file size are not part of Outcome and are checked only when the image opens.
  if (opened.Ok()) {
    EXPECT_EQ(opened.disk.format, image::Format::Fdi);
    EXPECT_EQ(opened.disk.fileSize, static_cast<int64_t>(made.bytes.size()));
  }
}

// The case names become test names, so they must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Fdi, FdiRead, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- what track 0 holds

struct TrackZeroCase {
  const char* name;
  std::vector<FdiSector> sectors;
  Problem what;
  std::string detail;
};

// Both ends are included. The sectors hold only zeros, so it is the listing and not the contents
// that decides the cases below.
std::vector<FdiSector> Numbered(int first, int last, uint8_t sizeCode) {
  std::vector<FdiSector> sectors;
  for (int number = first; number <= last; ++number)
    sectors.push_back(Filled(static_cast<uint8_t>(number), sizeCode, 0));
  return sectors;
}

// The first list is taken by value and serves as the result; the others are appended from left to
// right, which keeps the order of the slots.
template <typename... More>
std::vector<FdiSector> Joined(std::vector<FdiSector> sectors, const More&... more) {
  (sectors.insert(sectors.end(), more.begin(), more.end()), ...);
  return sectors;
}

// A disk is TR-DOS's when track 0 lists at least one of the system sectors
// 1..9 at 256 bytes; without any it is refused for what it holds, with some
// the first one missing is named.
TEST(FdiTrackZero, DecidesWhetherTheDiskIsTrdos) {
  // One system sector of 256 bytes is enough to pass as TR-DOS: with sector 5 alone, sector 1 is
  // reported missing. Sectors of one size are described together with their numbers sorted, so 2
  // and 1 read "1, 2"; a longer unbroken run becomes "192 to 196", and scattered numbers stop
  // after four.
  const TrackZeroCase trackZeroCases[] = {
      {"copy-protected", Numbered(9, 9, 3), Problem::NotTrdos,
       "track 0 holds no TR-DOS sectors: one 1024-byte sector numbered 9"},
      {"empty", {}, Problem::NotTrdos, "track 0 holds no sectors"},
      {"two sizes", Joined(Numbered(192, 196, 3), Numbered(2, 2, 7), Numbered(1, 1, 7)), Problem::NotTrdos,
       "track 0 holds no TR-DOS sectors: 5 1024-byte sectors numbered 192 to 196 and 2 sectors of size code 7 "
       "numbered 1, 2"},
      {"data sectors only", Numbered(10, 16, 1), Problem::NotTrdos,
       "track 0 holds no TR-DOS sectors: 7 256-byte sectors numbered 10 to 16"},
      {"scattered",
       Joined(Numbered(20, 20, 1), Numbered(22, 22, 1), Numbered(24, 24, 1), Numbered(26, 26, 1), Numbered(28, 29, 1)),
       Problem::NotTrdos, "track 0 holds no TR-DOS sectors: 6 256-byte sectors numbered 20, 22, 24, 26, ..."},
      {"512-byte system sectors", Numbered(1, 16, 2), Problem::NotTrdos,
       "track 0 holds no TR-DOS sectors: 16 512-byte sectors numbered 1 to 16"},
      {"no sector 4", Joined(Numbered(1, 3, 1), Numbered(5, 16, 1)), Problem::CatalogCut,
       "track 0 has no 256-byte sector 4, part of the catalog"},
      {"sector 5 alone", Numbered(5, 5, 1), Problem::CatalogCut,
       "track 0 has no 256-byte sector 1, part of the catalog"},
      {"a 512-byte sector 9", Joined(Numbered(1, 8, 1), Numbered(9, 9, 2), Numbered(10, 16, 1)), Problem::DiskInfoCut,
       "track 0 has no 256-byte sector 9, the disk information"},
      {"all there", Numbered(1, 16, 1), Problem::None, ""},
  };
  for (const TrackZeroCase& c : trackZeroCases) {
    FdiImage fdi = diskbuilder::FdiImageOf(SmallDisk(), Layout(1000));
    fdi.tracks[0].sectors = c.sectors;
    image::Opened opened = image::ReadImage(diskbuilder::FdiBytes(fdi), "test.fdi");
    EXPECT_EQ(opened.error.what, c.what) << c.name;
    EXPECT_EQ(opened.error.detail, c.detail) << c.name;
    // With no extra header data the table of track 0 begins at byte 14, and that is where these
    // errors point.
    EXPECT_EQ(opened.error.offset, c.what == Problem::None ? -1 : 14) << c.name;
  }
}

// ---------------------------------------------------------------- headers larger than the file

// A header that claims more tracks than a 48 MB file of zeros can hold is
// not walked; one whose tables fit the file, however many, is read by them.
TEST(FdiLargeFile, IsBoundedByItsSize) {
  const std::string path = testsupport::MakeTempDir() + "/sparse.fdi";
  constexpr off_t size = 48 * 1024 * 1024;
  struct Claim {
    uint16_t cylinders;
    uint16_t heads;
    Problem what;
    std::string detail;
    std::vector<std::string> warnings;
  };
  // 100 x 65535 tracks of 7 bytes each fit into 48 MB; 65535 x 65535 do not.
  const Claim claims[] = {
      {65535, 65535, Problem::None, "", {notSound}},
      {100, 65535, Problem::NotTrdos, "track 0 holds no sectors", {}},
  };
  for (const Claim& c : claims) {
    Bytes header = {'F',
                    'D',
                    'I',
                    0,
                    static_cast<uint8_t>(c.cylinders),
                    static_cast<uint8_t>(c.cylinders >> 8),
                    static_cast<uint8_t>(c.heads),
                    static_cast<uint8_t>(c.heads >> 8),
                    0,
                    0,
                    0,
                    0,
                    0,
                    0};
    diskbuilder::WriteFileBytes(path, header);
    // Growing the file leaves a hole that reads as zeros, so 48 MB need hardly any space on disk.
    ASSERT_EQ(truncate(path.c_str(), size), 0);
    image::Opened opened = image::OpenImage(path.c_str());
    EXPECT_EQ(opened.error.what, c.what) << c.cylinders;
    EXPECT_EQ(opened.error.detail, c.detail) << c.cylinders;
    std::vector<std::string> warnings;
    for (const image::Warning& w : opened.disk.warnings) warnings.push_back(w.text + " @" + std::to_string(w.offset));
    EXPECT_EQ(warnings, c.warnings) << c.cylinders;
    // The file size is given even when the disk is refused as not TR-DOS.
    EXPECT_EQ(opened.disk.fileSize, size);
  }
}

// ---------------------------------------------------------------- the real images

std::string SharedImage(const char* name) { return std::string(TROVIK_SHARED_IMAGES) + "/" + name; }

// One absent file is enough for false, and the tests then skip instead of failing on a machine
// without the images.
bool SharedImagesThere(std::initializer_list<const char*> names) {
  struct stat status;
  for (const char* name : names) {
    if (stat(SharedImage(name).c_str(), &status) != 0) return false;
  }
  return true;
}

// The disk information follows directly after the catalog, so both decoded parts can be compared
// in one go.
Bytes CatalogBytes(const image::Disk& disk) {
  Bytes bytes(image::catalogBytes + image::diskInfoBytes);
  for (int k = 0; k < image::catalogEntries; ++k) {
    image::EncodeCatalogEntry(disk.catalog[static_cast<std::size_t>(k)], bytes.data() + k * image::catalogEntryBytes);
  }
  image::EncodeDiskInfo(disk.info, bytes.data() + image::catalogBytes);
  return bytes;
}

TEST(RealFdiImages, HoldTheSameDisksAsTheirTrds) {
  if (!SharedImagesThere({"sjtest.fdi", "sjtest.trd", "z80bltst.fdi", "z80bltst.trd"})) {
    GTEST_SKIP() << "the shared images (" << TROVIK_SHARED_IMAGES << ") are absent";
  }
  for (std::string name : {"sjtest", "z80bltst"}) {
    image::Opened trd = image::OpenImage(SharedImage((name + ".trd").c_str()).c_str());
    image::Opened fdi = image::OpenImage(SharedImage((name + ".fdi").c_str()).c_str());
    ASSERT_TRUE(trd.Ok()) << name << ": " << trd.error.detail;
    ASSERT_TRUE(fdi.Ok()) << name << ": " << fdi.error.detail;
    EXPECT_EQ(fdi.disk.format, image::Format::Fdi);
    // The message is evaluated only when the check fails, and then there is a first warning to
    // show.
    EXPECT_TRUE(fdi.disk.warnings.empty()) << name << ": " << fdi.disk.warnings[0].text;
    EXPECT_EQ(GeometryText(fdi.disk.geometry), "80x2x16x256") << name;
    EXPECT_EQ(GeometryText(fdi.disk.geometry), GeometryText(trd.disk.geometry)) << name;
    EXPECT_EQ(fdi.disk.logicalTracks, trd.disk.logicalTracks) << name;
    EXPECT_TRUE(CatalogBytes(fdi.disk) == CatalogBytes(trd.disk)) << name;
    // Equal maps come before equal data: the data alone could not tell a missing sector from one
    // full of zeros.
    EXPECT_TRUE(fdi.disk.held == trd.disk.held) << name;
    EXPECT_TRUE(fdi.disk.data == trd.disk.data) << name;
    // Files are there: the comparison is not one of two empty disks.
    EXPECT_GE(trd.disk.info.fileCount, 2) << name;
    // Read from bytes, the same.
    image::Opened again =
        image::ReadImage(diskbuilder::ReadFileBytes(SharedImage((name + ".fdi").c_str())), name + ".fdi");
    EXPECT_TRUE(again.Ok() && again.disk.data == fdi.disk.data && CatalogBytes(again.disk) == CatalogBytes(fdi.disk))
        << name;
  }
}

TEST(RealFdiImages, CopyProtectedDiskIsNotTrdos) {
  if (!SharedImagesThere({"RAVEN1.FDI"}))
    GTEST_SKIP() << "the shared images (" << TROVIK_SHARED_IMAGES << ") are absent";
  image::Opened opened = image::OpenImage(SharedImage("RAVEN1.FDI").c_str());
  EXPECT_EQ(opened.error.what, Problem::NotTrdos);
  EXPECT_EQ(opened.error.detail, "track 0 holds no TR-DOS sectors: one 1024-byte sector numbered 9");
  EXPECT_EQ(opened.error.offset, 14);
  // The geometry is given although the disk is refused. Its 5 sectors of 1024 bytes are not those
  // of track 0, which holds only one.
  EXPECT_EQ(GeometryText(opened.disk.geometry), "79x2x5x1024");
}

}  // namespace

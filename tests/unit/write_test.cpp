// A disk written as TRD, SCL and FDI bytes: how many tracks, which files,
// what is refused, and every image read back giving the same files; the
// shared images through SCL and back, and beside the SCL files Fuse wrote.
#include "image/write.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "image/disk.h"
#include "image/fdi.h"
#include "image/open.h"
#include "image/records.h"
#include "image/scl.h"
#include "image/trd.h"
#include "imagecompare.h"
#include "sharedimages.h"
#include "tools/diskbuilder.h"
#include "tools/sclbuilder.h"

namespace {

using Bytes = std::vector<uint8_t>;
using diskbuilder::AddFile;

constexpr std::size_t trackBytes = 4096;

std::string Shown(const std::vector<image::Warning>& warnings) {
  std::string text;
  for (const image::Warning& warning : warnings) {
    text += warning.text + " @" + std::to_string(warning.offset) + "\n";
  }
  return text;
}

image::Disk Read(const Bytes& trd) {
  image::Opened opened = image::ReadTrd(trd);
  EXPECT_TRUE(opened.Ok()) << opened.error.detail;
  return opened.disk;
}

// Files over several tracks, deleted ones among them.
diskbuilder::Disk Mixed() {
  diskbuilder::Disk disk = diskbuilder::EmptyDisk("MIXED");
  AddFile(disk, "boot", 'B', 10, 300);
  AddFile(disk, "old", 'C', 0, 3000);
  AddFile(disk, "screen", 'C', 16384, 6912);
  AddFile(disk, "gone", 'C', 0, 256);
  AddFile(disk, "readme", 't', static_cast<uint16_t>('x' | ('t' << 8)), 700);
  AddFile(disk, "none", 'C', 0, 0);
  AddFile(disk, "big", 'C', 24000, 40000);
  diskbuilder::DeleteFile(disk, 2);
  diskbuilder::DeleteFile(disk, 4);
  return disk;
}

// The archive files of the disk's live entries, in catalog order.
std::vector<diskbuilder::ArchiveFile> LiveFiles(const diskbuilder::Disk& disk) {
  std::vector<diskbuilder::ArchiveFile> files;
  for (const diskbuilder::ArchiveFile& file : diskbuilder::ArchiveFilesOf(disk)) {
    if (!image::IsDeleted(file.entry)) files.push_back(file);
  }
  return files;
}

// Every live file of one disk has its sectors, byte for byte, on the other,
// in the same order.
std::string LiveFilesDifference(const image::Disk& from, const image::Disk& to) {
  std::size_t next = 0;
  for (const image::CatalogEntry& entry : from.catalog) {
    if (image::IsCatalogEnd(entry)) break;
    if (image::IsDeleted(entry)) continue;
    const image::CatalogEntry& copy = to.catalog[next++];
    std::string name = image::EntryTitle(entry);
    if (image::EntryTitle(copy) != name || copy.start != entry.start || copy.length != entry.length ||
        copy.sectorCount != entry.sectorCount) {
      return name + ": the entry differs";
    }
    uint32_t bytes = entry.sectorCount * 256u;
    if (image::HeldRun(to, image::DataAreaPosition(copy), bytes) != bytes) return name + ": not held";
    if (!std::equal(from.data.begin() + image::DataAreaPosition(entry),
                    from.data.begin() + image::DataAreaPosition(entry) + bytes,
                    to.data.begin() + image::DataAreaPosition(copy))) {
      return name + ": the data differs";
    }
  }
  if (next < 128 && !image::IsCatalogEnd(to.catalog[next])) return "more files than live ones";
  return "";
}

// Every entry in use of one disk is on the other, each file's sectors in
// the same place and the same.
std::string FilesInPlaceDifference(const image::Disk& from, const image::Disk& to) {
  for (std::size_t k = 0; k < from.catalog.size(); ++k) {
    const image::CatalogEntry& entry = from.catalog[k];
    if (image::IsCatalogEnd(entry)) break;
    uint8_t a[16];
    uint8_t b[16];
    image::EncodeCatalogEntry(entry, a);
    image::EncodeCatalogEntry(to.catalog[k], b);
    std::string name = image::EntryTitle(entry);
    if (std::memcmp(a, b, 16) != 0) return name + ": the entry differs";
    uint32_t position = image::DataAreaPosition(entry);
    uint32_t held = image::HeldRun(from, position, entry.sectorCount * 256u);
    if (image::HeldRun(to, position, held) != held) return name + ": not held";
    if (!std::equal(from.data.begin() + position, from.data.begin() + position + held, to.data.begin() + position)) {
      return name + ": the data differs";
    }
  }
  return "";
}

// ---------------------------------------------------------------- tracks

struct TracksCase {
  const char* name;
  uint8_t diskType;
  int imageTracks;  // of the TRD the disk is read from
  int farTrack;     // a file of 20 sectors put at this track, sector 0; 0 for none
  int tracks;       // written
};

void PrintTo(const TracksCase& tracks, std::ostream* out) { *out << tracks.name; }

const TracksCase tracksCases[] = {
    {"t16", 0x16, 160, 0, 160},   {"t17", 0x17, 80, 0, 80},    {"t18", 0x18, 80, 0, 80},
    {"t19", 0x19, 40, 0, 40},     {"short", 0x16, 40, 0, 160}, {"long", 0x16, 172, 0, 160},
    {"other", 0x00, 100, 0, 100}, {"far", 0x19, 40, 60, 62},   {"farther", 0x16, 160, 170, 172},
};

class WrittenTracks : public ::testing::TestWithParam<TracksCase> {};

// As many tracks as the disk type says, more when a file reaches further;
// the image's own bytes where it has them, 0 after.
TEST_P(WrittenTracks, AsTheTypeSaysAndTheFilesReach) {
  const TracksCase& c = GetParam();
  diskbuilder::Disk built = diskbuilder::EmptyDisk("TRACKS", c.imageTracks);
  built.info.diskType = c.diskType;
  AddFile(built, "boot", 'B', 10, 300);
  if (c.farTrack > 0) {
    diskbuilder::PutEntry(built, diskbuilder::MakeEntry("far", 'C', 0, 5120, 20, 0, static_cast<uint8_t>(c.farTrack)));
  }
  Bytes trd = diskbuilder::TrdBytes(built);
  image::Disk disk = Read(trd);
  EXPECT_EQ(image::WrittenTracks(disk), c.tracks);
  image::Written written = image::TrdBytes(disk);
  ASSERT_TRUE(written.Ok());
  ASSERT_EQ(written.bytes.size(), static_cast<std::size_t>(c.tracks) * trackBytes);
  Bytes wanted = trd;
  wanted.resize(written.bytes.size(), 0);
  EXPECT_EQ(testsupport::FirstDifference(written.bytes, wanted), "");
  std::string warning = c.farTrack > 0 && c.farTrack + 2 > c.imageTracks
                            ? "file 2 (\"far.C\") not held whole by the disk: the bytes missing are written as 0 @-1\n"
                            : "";
  EXPECT_EQ(Shown(written.warnings), warning);
}

INSTANTIATE_TEST_SUITE_P(Write, WrittenTracks, ::testing::ValuesIn(tracksCases),
                         [](const ::testing::TestParamInfo<TracksCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- TRD

TEST(WriteTrd, GivesBackTheImageRead) {
  Bytes trd = diskbuilder::TrdBytes(Mixed());
  image::Written written = image::TrdBytes(Read(trd));
  ASSERT_TRUE(written.Ok());
  EXPECT_EQ(Shown(written.warnings), "");
  EXPECT_EQ(testsupport::FirstDifference(written.bytes, trd), "");
}

TEST(WriteTrd, BytesNotHeldAreZeroAndSaidSo) {
  Bytes trd = diskbuilder::TrdBytes(Mixed());
  // Cut inside the sectors of "screen" (track 1, sector 14 on).
  std::size_t cut = trackBytes + 15 * 256 + 100;
  image::Written written = image::TrdBytes(Read(Bytes(trd.begin(), trd.begin() + static_cast<std::ptrdiff_t>(cut))));
  ASSERT_TRUE(written.Ok());
  EXPECT_EQ(
      Shown(written.warnings),
      "3 files, the first file 3 (\"screen.C\"), not held whole by the disk: the bytes missing are written as 0 @-1\n");
  Bytes wanted(trd.begin(), trd.begin() + static_cast<std::ptrdiff_t>(cut));
  wanted.resize(trd.size(), 0);
  EXPECT_EQ(testsupport::FirstDifference(written.bytes, wanted), "");
}

TEST(WriteTrd, NeedsTheSystemTrack) {
  Bytes trd = diskbuilder::TrdBytes(Mixed());
  image::Disk disk = Read(trd);
  disk.held[8] = 100;
  EXPECT_EQ(image::TrdBytes(disk).error.what, image::Problem::DiskInfoCut);
  EXPECT_EQ(image::SclBytes(disk).error.what, image::Problem::DiskInfoCut);
  disk.held[3] = 0;
  EXPECT_EQ(image::FdiBytes(disk).error.what, image::Problem::CatalogCut);
}

// ---------------------------------------------------------------- SCL

// The live files in catalog order, each with its sectors, then the sum: the
// archive the builder makes of the same files.
TEST(WriteScl, TheLiveFilesAndTheSum) {
  diskbuilder::Disk built = Mixed();
  image::Written written = image::SclBytes(Read(diskbuilder::TrdBytes(built)));
  ASSERT_TRUE(written.Ok()) << written.error.detail;
  EXPECT_EQ(Shown(written.warnings), "");
  EXPECT_EQ(testsupport::FirstDifference(written.bytes, diskbuilder::SclBytes(LiveFiles(built))), "");
  EXPECT_EQ(written.bytes[8], 5);
}

TEST(WriteScl, ReadsBackSoundWithEveryLiveFile) {
  image::Disk disk = Read(diskbuilder::TrdBytes(Mixed()));
  image::Opened back = image::ReadScl(image::SclBytes(disk).bytes);
  ASSERT_TRUE(back.Ok()) << back.error.detail;
  EXPECT_EQ(Shown(back.disk.warnings), "");
  EXPECT_EQ(LiveFilesDifference(disk, back.disk), "");
  EXPECT_EQ(back.disk.info.deletedCount, 0);
  EXPECT_EQ(back.disk.info.fileCount, 5);
}

// TRD to SCL to TRD: the live files laid afresh from track 1, sector 0.
TEST(WriteScl, ThroughAnArchiveTheLiveFilesAreLaidAfresh) {
  diskbuilder::Disk built = Mixed();
  image::Opened back = image::ReadScl(image::SclBytes(Read(diskbuilder::TrdBytes(built))).bytes);
  ASSERT_TRUE(back.Ok());
  diskbuilder::Disk fresh = diskbuilder::EmptyDisk();
  for (const diskbuilder::ArchiveFile& file : LiveFiles(built)) {
    const image::CatalogEntry& e = file.entry;
    AddFile(fresh, std::string(e.name, e.name + 8), e.type, e.start, e.length,
            file.data.empty() ? Bytes(1, 0) : file.data, e.sectorCount);
  }
  std::memset(fresh.info.unused + 3, ' ', 9);
  std::memset(fresh.info.diskLabel, ' ', 8);
  std::memset(fresh.info.diskLabel + 8, 0, 3);
  EXPECT_EQ(testsupport::FirstDifference(image::TrdBytes(back.disk).bytes, diskbuilder::TrdBytes(fresh)), "");
}

TEST(WriteScl, RefusesAFileTheDiskDoesNotHoldWhole) {
  Bytes trd = diskbuilder::TrdBytes(Mixed());
  std::size_t cut = trackBytes + 15 * 256 + 100;
  image::Written written = image::SclBytes(Read(Bytes(trd.begin(), trd.begin() + static_cast<std::ptrdiff_t>(cut))));
  EXPECT_EQ(written.error.what, image::Problem::Malformed);
  EXPECT_EQ(written.error.detail,
            "file 3 (\"screen.C\") is not whole on the disk: it holds 356 of the 6912 bytes of its 27 sectors");
  EXPECT_TRUE(written.bytes.empty());
}

// A deleted file is not written, so its sectors need not be there.
TEST(WriteScl, ADeletedFileNotHeldIsNoMatter) {
  diskbuilder::Disk built = diskbuilder::DiskOfPattern("LLD");
  Bytes trd = diskbuilder::TrdBytes(built);
  image::Written written = image::SclBytes(Read(Bytes(trd.begin(), trd.begin() + trackBytes + 2 * 256)));
  ASSERT_TRUE(written.Ok()) << written.error.detail;
  EXPECT_EQ(testsupport::FirstDifference(written.bytes, diskbuilder::SclBytes(LiveFiles(built))), "");
}

TEST(WriteScl, AnEmptyDiskIsAnEmptyArchive) {
  image::Written written = image::SclBytes(Read(diskbuilder::TrdBytes(diskbuilder::EmptyDisk())));
  ASSERT_TRUE(written.Ok());
  Bytes wanted = {'S', 'I', 'N', 'C', 'L', 'A', 'I', 'R', 0};
  uint32_t sum = 0;
  for (uint8_t byte : wanted) sum += byte;
  for (int shift = 0; shift < 32; shift += 8) wanted.push_back(static_cast<uint8_t>(sum >> shift));
  EXPECT_EQ(written.bytes, wanted);
}

// ---------------------------------------------------------------- FDI

// Read back, the FDI holds what the disk holds: every sector held, no
// sector more, on as many tracks as a TRD of it.
void ExpectSameSectors(const image::Disk& disk, const image::Disk& back) {
  int tracks = image::WrittenTracks(disk);
  ASSERT_GE(back.logicalTracks, tracks);
  for (int sector = 0; sector < tracks * 16; ++sector) {
    std::size_t s = static_cast<std::size_t>(sector);
    uint16_t held = s < disk.held.size() ? disk.held[s] : 0;
    // A sector held in part is filled up with 0.
    ASSERT_EQ(back.held[s], held == 0 ? 0 : 256) << sector;
    if (held == 0) continue;
    ASSERT_TRUE(std::equal(disk.data.begin() + static_cast<std::ptrdiff_t>(s * 256),
                           disk.data.begin() + static_cast<std::ptrdiff_t>(s * 256 + 256),
                           back.data.begin() + static_cast<std::ptrdiff_t>(s * 256)))
        << sector;
  }
}

TEST(WriteFdi, ReadsBackWithTheSameSectors) {
  for (uint8_t type : {0x16, 0x19}) {
    diskbuilder::Disk built = Mixed();
    built.info.diskType = type;
    image::Disk disk = Read(diskbuilder::TrdBytes(built));
    image::Written written = image::FdiBytes(disk);
    ASSERT_TRUE(written.Ok());
    EXPECT_EQ(Shown(written.warnings), "");
    image::Opened back = image::ReadFdi(written.bytes);
    ASSERT_TRUE(back.Ok()) << back.error.detail;
    EXPECT_EQ(Shown(back.disk.warnings), "");
    EXPECT_EQ(back.disk.geometry.heads, type == 0x19 ? 1 : 2);
    EXPECT_EQ(back.disk.geometry.cylinders, type == 0x19 ? 40 : 80);
    ExpectSameSectors(disk, back.disk);
    EXPECT_EQ(testsupport::FirstDifference(image::TrdBytes(back.disk).bytes, image::TrdBytes(disk).bytes), "");
  }
}

TEST(WriteFdi, ListsOnlyTheSectorsHeld) {
  Bytes trd = diskbuilder::TrdBytes(Mixed());
  std::size_t cut = trackBytes + 15 * 256 + 100;
  image::Disk disk = Read(Bytes(trd.begin(), trd.begin() + static_cast<std::ptrdiff_t>(cut)));
  image::Written written = image::FdiBytes(disk);
  ASSERT_TRUE(written.Ok());
  image::Opened back = image::ReadFdi(written.bytes);
  ASSERT_TRUE(back.Ok());
  ExpectSameSectors(disk, back.disk);
  // The part-held sector: the CRC flag of 256-byte sectors clear; the others set.
  std::size_t tracks = 14 + 7 + 16 * 7;
  std::size_t partEntry = tracks + 7 + 15 * 7;
  EXPECT_EQ(written.bytes[partEntry + 2], 16);
  EXPECT_EQ(written.bytes[partEntry + 4], 0x00);
  EXPECT_EQ(written.bytes[partEntry - 7 + 4], 0x02);
  EXPECT_EQ(written.bytes[partEntry + 7 + 6], 0);  // track 2 lists no sector
}

// ---------------------------------------------------------------- shared images

// Every shared image that opens, through an SCL and back: every live file
// the same; the archive sound.
TEST(WriteShared, EveryLiveFileThroughAnArchive) {
  if (!testsupport::SharedImagesPresent()) GTEST_SKIP() << "the shared images (../shared/images) are absent";
  int checked = 0;
  for (const std::string& name : testsupport::SharedImagesEndingIn({"trd", "fdi", "scl", "$?"})) {
    SCOPED_TRACE(name);
    image::Opened opened = image::OpenImage(testsupport::SharedImagePath(name).c_str());
    // RAVEN1.FDI holds no TR-DOS catalog.
    if (!opened.Ok()) continue;
    image::Written scl = image::SclBytes(opened.disk);
    ASSERT_TRUE(scl.Ok()) << scl.error.detail;
    image::Opened back = image::ReadScl(scl.bytes);
    ASSERT_TRUE(back.Ok()) << back.error.detail;
    EXPECT_EQ(Shown(back.disk.warnings), "");
    EXPECT_EQ(LiveFilesDifference(opened.disk, back.disk), "");
    image::Written trd = image::TrdBytes(opened.disk);
    ASSERT_TRUE(trd.Ok());
    EXPECT_EQ(Shown(trd.warnings), "");
    EXPECT_EQ(FilesInPlaceDifference(opened.disk, Read(trd.bytes)), "");
    ++checked;
  }
  EXPECT_GE(checked, 25);
}

// An SCL as Fuse wrote it, less its deleted files.
Bytes WithoutDeleted(const Bytes& scl) {
  std::vector<diskbuilder::ArchiveFile> files;
  std::size_t data = 9 + scl[8] * 14u;
  for (std::size_t k = 0; k < scl[8]; ++k) {
    const uint8_t* header = scl.data() + 9 + k * 14;
    uint8_t entry[16] = {};
    std::memcpy(entry, header, 14);
    diskbuilder::ArchiveFile file;
    file.entry = image::DecodeCatalogEntry(entry);
    std::size_t bytes = file.entry.sectorCount * 256u;
    file.data.assign(scl.begin() + static_cast<std::ptrdiff_t>(data),
                     scl.begin() + static_cast<std::ptrdiff_t>(data + bytes));
    data += bytes;
    if (!image::IsDeleted(file.entry)) files.push_back(file);
  }
  return diskbuilder::SclBytes(files);
}

// Fuse wrote these SCL files from these TRD files; it keeps deleted files,
// the archive here does not, and is otherwise the same byte for byte. And an
// archive written from a real archive is that archive, less its deleted files.
TEST(WriteShared, TheArchivesFuseWroteLessTheDeletedFiles) {
  if (!testsupport::SharedImagesPresent()) GTEST_SKIP() << "the shared images (../shared/images) are absent";
  struct Pair {
    const char* trd;
    const char* scl;
  };
  for (Pair pair : {Pair{"sjasmplus-trd.trd", "fuse-sjasmplus-trd.scl"},
                    Pair{"sjasmplus-savetrd4.trd", "fuse-sjasmplus-savetrd4.scl"}}) {
    SCOPED_TRACE(pair.trd);
    Bytes fuse = diskbuilder::ReadFileBytes(testsupport::SharedImagePath(pair.scl));
    image::Written written = image::SclBytes(Read(diskbuilder::ReadFileBytes(testsupport::SharedImagePath(pair.trd))));
    ASSERT_TRUE(written.Ok()) << written.error.detail;
    EXPECT_EQ(testsupport::FirstDifference(written.bytes, WithoutDeleted(fuse)), "");
  }
  for (const std::string& name : testsupport::SharedImagesEndingIn({"scl"})) {
    SCOPED_TRACE(name);
    Bytes scl = diskbuilder::ReadFileBytes(testsupport::SharedImagePath(name));
    image::Opened opened = image::ReadScl(scl);
    ASSERT_TRUE(opened.Ok());
    image::Written written = image::SclBytes(opened.disk);
    ASSERT_TRUE(written.Ok()) << written.error.detail;
    EXPECT_EQ(testsupport::FirstDifference(written.bytes, WithoutDeleted(scl)), "");
  }
}

}  // namespace

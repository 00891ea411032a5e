// The catalog reading of every format against the whole reading: the same
// catalog, disk information and geometry from the few pieces it fetches
// (everything else junk); a TRD's geometry from the file's size; list's
// --verify for the container's own sums.
#include <gtest/gtest.h>

#include <cstring>
#include <dirent.h>
#include <string>
#include <vector>

#include "cli/listing.h"
#include "headless.h"
#include "image/catalogreading.h"
#include "image/open.h"
#include "imagebuilder.h"
#include "imagecompare.h"
#include "sharedimages.h"
#include "run.h"
#include "tools/fdibuilder.h"
#include "tools/sclbuilder.h"
#include "tools/td0builder.h"
#include "tools/udibuilder.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The disk information as sector 8 holds it, bytes 0xE1 to 0xFF.
std::vector<int> InfoBytes(const image::DiskInfo& info) {
  uint8_t sector[image::sectorBytes] = {};
  image::EncodeDiskInfo(info, sector);
  return std::vector<int>(sector + 0xE1, sector + image::sectorBytes);
}

// Both readings agree on what list shows: the error, or the catalog, the
// disk information, the format and the geometry's cylinders and heads (a
// TD0 read to its catalog only has the cylinders its disk type names).
void ExpectSameCatalog(const image::Opened& whole, const image::Opened& catalog, const std::string& what) {
  SCOPED_TRACE(what);
  ASSERT_EQ(whole.error.what, catalog.error.what) << whole.error.detail << " / " << catalog.error.detail;
  if (!whole.Ok()) return;
  EXPECT_EQ(whole.disk.format, catalog.disk.format);
  EXPECT_EQ(InfoBytes(whole.disk.info), InfoBytes(catalog.disk.info));
  for (std::size_t k = 0; k < whole.disk.catalog.size(); ++k) {
    EXPECT_EQ(testsupport::EntryLine(whole.disk.catalog[k]), testsupport::EntryLine(catalog.disk.catalog[k])) << k;
  }
  EXPECT_EQ(whole.disk.geometry.heads, catalog.disk.geometry.heads);
  if (whole.disk.format != image::Format::Td0) {
    EXPECT_EQ(whole.disk.geometry.cylinders, catalog.disk.geometry.cylinders);
    EXPECT_EQ(whole.disk.logicalTracks, catalog.disk.logicalTracks);
  }
}

diskbuilder::Disk Files(int count, int tracks = 160) {
  diskbuilder::Disk disk = diskbuilder::EmptyDisk("CATALOG", tracks);
  for (int i = 0; i < count; ++i) diskbuilder::AddFile(disk, diskbuilder::NumberedName("f", i), 'C', 32768, 700);
  return disk;
}

struct Case {
  const char* name;  // with the extension that names its format
  Bytes bytes;
};

std::vector<Case> Cases() {
  diskbuilder::Disk disk = Files(12);
  std::vector<diskbuilder::ArchiveFile> archive = diskbuilder::ArchiveFilesOf(Files(128, 255));
  diskbuilder::SclOptions badSum;
  badSum.wrongChecksum = true;
  diskbuilder::SclOptions cut;
  cut.cut = 300;
  diskbuilder::SclOptions trailing;
  trailing.trailing = {1, 2, 3};
  diskbuilder::UdiLayout compressed;
  compressed.compressed = true;
  diskbuilder::UdiLayout faulty;
  faulty.badCrc = true;
  faulty.faults = {{16 * 5 + 2, diskbuilder::UdiFault::BadDataCrc}, {3, diskbuilder::UdiFault::BadDataCrc}};
  diskbuilder::Td0Layout lzhuf;
  lzhuf.packing = diskbuilder::Td0Packing::Lzhuf;
  diskbuilder::Td0Layout lzw;
  lzw.packing = diskbuilder::Td0Packing::Lzw;
  lzw.version = 11;
  diskbuilder::Td0Layout commented = lzhuf;
  commented.withComment = true;
  commented.comment = "a comment\n";
  Bytes cutTd0 = diskbuilder::Td0Bytes(disk, lzhuf);
  cutTd0.resize(cutTd0.size() / 2);
  Bytes fdi = diskbuilder::FdiBytes(disk);
  Bytes cutFdi = fdi;
  cutFdi.resize(fdi.size() - 5000);
  return {
      {"full.trd", diskbuilder::TrdBytes(disk)},
      {"short.trd", diskbuilder::TrdBytes(disk, 9000)},
      {"cut.trd", diskbuilder::TrdBytes(disk, 2000)},
      {"big.scl", diskbuilder::SclBytes(archive)},
      {"badsum.scl", diskbuilder::SclBytes(archive, badSum)},
      {"cut.scl", diskbuilder::SclBytes(archive, cut)},
      {"trailing.scl", diskbuilder::SclBytes(archive, trailing)},
      {"disk.fdi", fdi},
      {"cut.fdi", cutFdi},
      {"headerless.fdi", diskbuilder::HeaderlessFdiBytes(disk)},
      {"plain.udi", diskbuilder::UdiBytes(disk)},
      {"compressed.udi", diskbuilder::UdiBytes(disk, compressed)},
      {"faulty.udi", diskbuilder::UdiBytes(disk, faulty)},
      {"plain.td0", diskbuilder::Td0Bytes(disk)},
      {"lzhuf.td0", diskbuilder::Td0Bytes(disk, lzhuf)},
      {"lzw.td0", diskbuilder::Td0Bytes(disk, lzw)},
      {"comment.td0", diskbuilder::Td0Bytes(disk, commented)},
      {"cut.td0", cutTd0},
      {"pc.td0", diskbuilder::Td0Bytes(diskbuilder::PcTracks(), lzhuf)},
  };
}

TEST(CatalogReading, GivesWhatTheWholeReadingGivesFromThePiecesItFetches) {
  for (const Case& c : Cases()) {
    image::Opened whole = image::ReadImage(c.bytes, c.name);
    std::optional<image::Format> format = image::FormatFromExtension(c.name);
    ASSERT_TRUE(format);
    // Every byte not fetched is junk to the catalog reading.
    image::SpanSource source(c.bytes);
    ExpectSameCatalog(whole, image::ReadCatalog(*format, source), c.name);
  }
}

TEST(CatalogReading, OfAFileGivesWhatTheWholeReadingGives) {
  std::string dir = testsupport::MakeTempDir();
  for (const Case& c : Cases()) {
    std::string path = dir + "/" + c.name;
    diskbuilder::WriteFileBytes(path, c.bytes);
    image::FetchBuffer buffer;
    image::Opened catalog = image::OpenImage(path.c_str(), image::Reading::CatalogOnly, &buffer);
    ExpectSameCatalog(image::OpenImage(path.c_str()), catalog, c.name);
    EXPECT_EQ(catalog.disk.fileSize, static_cast<int64_t>(c.bytes.size()));
  }
}

TEST(CatalogReading, OfTheSharedImagesGivesWhatTheWholeReadingGives) {
  std::string dir = testsupport::SharedImagePath("");
  DIR* listing = opendir(dir.c_str());
  if (listing == nullptr) GTEST_SKIP() << "no shared images at " << dir;
  image::FetchBuffer buffer;
  int read = 0;
  while (dirent* entry = readdir(listing)) {
    std::string path = dir + "/" + entry->d_name;
    if (entry->d_name[0] == '.' || !image::FormatFromExtension(path)) continue;
    ExpectSameCatalog(image::OpenImage(path.c_str()),
                      image::OpenImage(path.c_str(), image::Reading::CatalogOnly, &buffer), entry->d_name);
    ++read;
  }
  closedir(listing);
  EXPECT_GT(read, 20);
}

// 655,360 bytes are 160 tracks of 16 sectors of 256 bytes; a disk type byte
// TR-DOS does not know leaves two sides: 80 cylinders, as check counts them.
TEST(CatalogReading, TakesATrdsGeometryFromTheFilesSize) {
  diskbuilder::Disk disk = Files(3);
  disk.info.diskType = 0x00;
  std::string path = testsupport::MakeTempDir() + "/untyped.trd";
  diskbuilder::WriteFileBytes(path, diskbuilder::TrdBytes(disk, 655360));
  image::Opened opened = image::OpenImage(path.c_str(), image::Reading::CatalogOnly);
  ASSERT_TRUE(opened.Ok()) << opened.error.detail;
  EXPECT_EQ(opened.disk.geometry.cylinders, 80);
  EXPECT_EQ(opened.disk.geometry.heads, 2);
  testsupport::RunResult listed = testsupport::RunProgram({"list", "--json", path});
  EXPECT_EQ(listed.status, 0) << listed.err;
  EXPECT_NE(listed.out.find("\"cylinders\":80,\"heads\":2,"), std::string::npos) << listed.out;
}

// The sums are checked only when asked: an SCL whose checksum is one off and
// a UDI whose CRC is.
TEST(CatalogReading, ListChecksTheContainersSumsOnlyWithVerify) {
  std::string dir = testsupport::MakeTempDir();
  diskbuilder::SclOptions badSum;
  badSum.wrongChecksum = true;
  diskbuilder::UdiLayout badCrc;
  badCrc.badCrc = true;
  struct Sum {
    const char* name;
    Bytes bytes;
    const char* warning;
  } sums[] = {
      {"sum.scl", diskbuilder::SclBytes(diskbuilder::ArchiveFilesOf(Files(4))), nullptr},
      {"badsum.scl", diskbuilder::SclBytes(diskbuilder::ArchiveFilesOf(Files(4)), badSum), "the checksum is 0x"},
      {"badcrc.udi", diskbuilder::UdiBytes(Files(4), badCrc), "the CRC is 0x"},
  };
  for (const Sum& sum : sums) {
    SCOPED_TRACE(sum.name);
    std::string path = dir + "/" + sum.name;
    diskbuilder::WriteFileBytes(path, sum.bytes);
    testsupport::RunResult quick = testsupport::RunProgram({"list", "--json", path});
    testsupport::RunResult verified = testsupport::RunProgram({"list", "--json", "--verify", path});
    EXPECT_EQ(quick.status, 0) << quick.err;
    EXPECT_EQ(verified.status, 0) << verified.err;
    EXPECT_NE(quick.out.find("\"warnings\":[]"), std::string::npos) << quick.out;
    if (sum.warning == nullptr) {
      EXPECT_EQ(quick.out, verified.out);
    } else {
      EXPECT_NE(verified.out.find(sum.warning), std::string::npos) << verified.out;
    }
    // The lines for people are the same either way.
    EXPECT_EQ(testsupport::RunProgram({"list", path}).out, testsupport::RunProgram({"list", "--verify", path}).out);
  }
}

}  // namespace

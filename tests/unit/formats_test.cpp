// One disk in every container: the same catalog and, for every file, the
// same bytes, whichever format holds it; and each format through the viewer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser/loadeddisk.h"
#include "browser/visiblelist.h"
#include "image/catalogfile.h"
#include "headless.h"
#include "image/open.h"
#include "imagebuilder.h"
#include "tools/hobetabuilder.h"
#include "tools/sclbuilder.h"
#include "tools/td0builder.h"
#include "tools/udibuilder.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Files laid one after another from track 1, sector 0, as TR-DOS and an SCL
// lay them: a BASIC program with variables, a screen, code across tracks, a
// text with its three-letter extension, and a data array.
diskbuilder::Disk CrossDisk() {
  diskbuilder::Disk disk = diskbuilder::EmptyDisk("        ", 160);
  diskbuilder::AddFile(disk, "boot", 'B', 400, 300);
  diskbuilder::AddFile(disk, "screen", 'C', 16384, 6912);
  diskbuilder::AddFile(disk, "code", 'C', 32768, 9000);
  diskbuilder::AddFile(disk, "readme", 't', 'x' | 't' << 8, 700);
  diskbuilder::AddFile(disk, "table", 'D', 0, 1000);
  return disk;
}

diskbuilder::Td0Layout Packed() {
  diskbuilder::Td0Layout layout;
  layout.packing = diskbuilder::Td0Packing::Lzhuf;
  return layout;
}

struct Container {
  const char* name;
  Bytes bytes;
};

std::vector<Container> Containers(const diskbuilder::Disk& disk) {
  return {
      {"disk.trd", diskbuilder::TrdBytes(disk)},
      {"disk.fdi", diskbuilder::FdiBytes(disk)},
      {"disk.scl", diskbuilder::SclBytes(diskbuilder::ArchiveFilesOf(disk))},
      {"disk.udi", diskbuilder::UdiBytes(disk)},
      {"disk.td0", diskbuilder::Td0Bytes(disk)},
      {"packed.td0", diskbuilder::Td0Bytes(disk, Packed())},
  };
}

// What every file of the disk extracts to, raw and as Hobeta bodies.
std::vector<Bytes> FileBytes(const image::Disk& disk) {
  std::vector<Bytes> files;
  for (const image::CatalogEntry& entry : disk.catalog) {
    if (image::IsCatalogEnd(entry)) break;
    for (image::FileMode mode : {image::FileMode::Raw, image::FileMode::Hobeta}) {
      image::FileExtent extent = image::ExtentOf(entry, mode);
      uint32_t held = image::HeldBytes(disk, extent);
      files.emplace_back(disk.data.begin() + extent.position, disk.data.begin() + extent.position + held);
      EXPECT_EQ(held, extent.byteCount) << image::EntryTitle(entry) << " is held whole";
    }
  }
  return files;
}

TEST(Formats, GiveOneCatalogAndTheSameBytesForEveryFile) {
  diskbuilder::Disk built = CrossDisk();
  image::Opened reference = image::ReadImage(diskbuilder::TrdBytes(built), "disk.trd");
  ASSERT_TRUE(reference.Ok()) << reference.error.detail;
  std::vector<Bytes> expected = FileBytes(reference.disk);
  ASSERT_EQ(expected.size(), 10u);
  for (const Container& container : Containers(built)) {
    SCOPED_TRACE(container.name);
    image::Opened opened = image::ReadImage(container.bytes, container.name);
    ASSERT_TRUE(opened.Ok()) << opened.error.detail;
    EXPECT_TRUE(opened.disk.warnings.empty()) << opened.disk.warnings.front().text;
    for (std::size_t k = 0; k < image::catalogEntries; ++k) {
      uint8_t a[image::catalogEntryBytes], b[image::catalogEntryBytes];
      image::EncodeCatalogEntry(opened.disk.catalog[k], a);
      image::EncodeCatalogEntry(reference.disk.catalog[k], b);
      EXPECT_EQ(Bytes(a, a + 16), Bytes(b, b + 16)) << "entry " << k + 1;
    }
    EXPECT_EQ(opened.disk.info.fileCount, reference.disk.info.fileCount);
    EXPECT_EQ(opened.disk.info.freeSectors, reference.disk.info.freeSectors);
    EXPECT_EQ(opened.disk.info.firstFreeTrack, reference.disk.info.firstFreeTrack);
    EXPECT_EQ(opened.disk.info.firstFreeSector, reference.disk.info.firstFreeSector);
    EXPECT_TRUE(FileBytes(opened.disk) == expected);
  }
  // Each file alone as a Hobeta file gives the same bytes again.
  std::vector<diskbuilder::ArchiveFile> files = diskbuilder::ArchiveFilesOf(built);
  for (std::size_t i = 0; i < files.size(); ++i) {
    image::Opened opened = image::ReadImage(diskbuilder::HobetaBytes(files[i]), "file.$c");
    ASSERT_TRUE(opened.Ok()) << opened.error.detail;
    std::vector<Bytes> alone = FileBytes(opened.disk);
    ASSERT_EQ(alone.size(), 2u);
    EXPECT_TRUE(alone[0] == expected[2 * i] && alone[1] == expected[2 * i + 1]) << "file " << i + 1;
  }
}

// The viewer lists every container as the TRD of the same disk, and names
// the container file itself in its panel.
TEST(Formats, OpenInTheViewerAsTheSameList) {
  diskbuilder::Disk built = CrossDisk();
  for (const Container& container : Containers(built)) {
    SCOPED_TRACE(container.name);
    testsupport::StartHeadless(container.bytes, container.name);
    testsupport::RunKeys({});
    EXPECT_EQ(browser::visibleCount, 5);
    EXPECT_EQ(testsupport::RowText(6, 3, 14), "boot    .B  ");
    EXPECT_EQ(testsupport::RowText(10, 3, 14), "table   .D  ");
    std::string file = container.name;
    std::string panelName = file.substr(0, file.find('.')) + file.substr(file.find('.'));
    for (char& c : panelName) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(testsupport::RowText(4, 65, 64 + static_cast<int>(panelName.size())), panelName);
    EXPECT_EQ(browser::LoadedDisk().fileSize, static_cast<int64_t>(container.bytes.size()));
  }
}

}  // namespace

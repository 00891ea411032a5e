// The values of the image and disk panels on the right of the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <unistd.h>

#include "headless.h"
#include "browser/loadeddisk.h"
#include "image/records.h"
#include "imagebuilder.h"
#include "platform/video.h"
#include "screen/console.h"
#include "sharedimages.h"

namespace {

using testsupport::AttributeAt;
using testsupport::CharAt;
using testsupport::RowText;

// Columns 56..77 of a box row: the inside and the right-hand box line, which
// a number too long for its field may cover.
std::string Inside(int row) { return RowText(row, 56, 77); }

// A label line of the frame with a value written over it from a column.
std::string With(std::string line, int column, const std::string& value) {
  line.replace(static_cast<std::size_t>(column - 56), value.size(), value);
  return line;
}

std::string Repeat(const std::string& pair, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += pair;
  return text;
}

// Right-aligned in a field, as the panel writes numbers.
std::string Field(int value, std::size_t width) {
  std::string text = std::to_string(value);
  return text.size() < width ? std::string(width - text.size(), ' ') + text : text;
}

const std::string totalLine = " Total               \xB3";
const std::string deletedLine = " Deleted             \xB3";
const std::string usedLine = " Used                \xB3";
const std::string freeLine = " Free                \xB3";
const std::string onDiskLine = " Sect.on disk:       \xB3";
const std::string firstSectorLine = " 1st Free Sector:    \xB3";
const std::string firstTrackLine = " 1st Free Track:     \xB3";
const std::string kilobytesLine = " Free KBytes:        \xB3";

// A test name from the case's description.
std::string NameOf(const char* what) {
  std::string name;
  for (const char* c = what; *c != 0; ++c) name.push_back(std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_');
  return name;
}

struct PanelCase {
  const char* what;
  uint8_t firstFreeTrack;
  uint8_t firstFreeSector;
  uint16_t freeSectors;
  const char* used;       // from column 72
  const char* onDisk;     // from column 72
  const char* free;       // from column 72
  const char* kilobytes;  // from column 70
};

const PanelCase panelCases[] = {
    {"an empty standard disk", 1, 0, 2544, "   0", "2544", "2544", "636.00"},
    {"one free sector", 1, 0, 1, "   0", "   1", "   1", "0.25"},
    {"three free sectors", 1, 0, 3, "   0", "   3", "   3", "0.75"},
    {"a half kilobyte", 1, 0, 2, "   0", "   2", "   2", "0.50"},
    {"no track of files yet, one used sector", 1, 1, 0, "   1", "   1", "   0", "0.00"},
    // No figure goes below 0 or wraps at 16 bits: used and free add up as
    // numbers do. Numbers wider than the room before the frame show as stars.
    {"a sum above 32767 stays positive", 1, 0, 40000, "   0", "40000", "40000", "*******"},
    {"used and free add beyond 32767", 200, 15, 30000, "3199", "33199", "30000", "7500.00"},
    {"the largest free count", 1, 0, 65535, "   0", "65535", "65535", "*******"},
    {"a free count seen on real disks", 1, 0, 0xFFC5, "   0", "65477", "65477", "*******"},
    {"a first free track of 255", 255, 15, 0, "4079", "4079", "   0", "0.00"},
    {"a first free sector inside track 0 uses none", 0, 5, 100, "   0", " 100", " 100", "25.00"},
    {"the largest sum", 255, 15, 65535, "4079", "69614", "65535", "*******"},
};

class Panel : public ::testing::TestWithParam<PanelCase> {};

TEST_P(Panel, SectorFiguresAndFreeKilobytes) {
  const PanelCase& c = GetParam();
  diskbuilder::Disk disk = diskbuilder::EmptyDisk("PANEL");
  disk.info.firstFreeTrack = c.firstFreeTrack;
  disk.info.firstFreeSector = c.firstFreeSector;
  disk.info.freeSectors = c.freeSectors;
  testsupport::StartHeadless(diskbuilder::TrdBytes(disk), "panel.trd");
  EXPECT_EQ(Inside(14), With(usedLine, 72, c.used));
  EXPECT_EQ(Inside(15), With(freeLine, 72, c.free));
  EXPECT_EQ(Inside(18), With(onDiskLine, 72, c.onDisk));
  EXPECT_EQ(Inside(19), With(firstSectorLine, 74, Field(c.firstFreeSector, 2)));
  EXPECT_EQ(Inside(20), With(firstTrackLine, 73, Field(c.firstFreeTrack, 3)));
  EXPECT_EQ(Inside(21), With(kilobytesLine, 70, c.kilobytes));
}

INSTANTIATE_TEST_SUITE_P(DiskInfo, Panel, ::testing::ValuesIn(panelCases),
                         [](const ::testing::TestParamInfo<PanelCase>& info) { return NameOf(info.param.what); });

TEST(PanelValues, AllZeroDiskInformation) {
  diskbuilder::Disk disk = diskbuilder::EmptyDisk();
  std::memset(&disk.info, 0, sizeof disk.info);
  testsupport::StartHeadless(diskbuilder::TrdBytes(disk), "zero.trd");
  EXPECT_EQ(Inside(10), With(totalLine, 73, "  0"));
  EXPECT_EQ(Inside(11), With(deletedLine, 73, "  0"));
  // Nothing is used before a first free sector inside track 0: never -16.
  EXPECT_EQ(Inside(14), With(usedLine, 72, "   0"));
  EXPECT_EQ(Inside(15), With(freeLine, 72, "   0"));
  EXPECT_EQ(Inside(18), With(onDiskLine, 72, "   0"));
  EXPECT_EQ(Inside(19), With(firstSectorLine, 74, " 0"));
  EXPECT_EQ(Inside(20), With(firstTrackLine, 73, "  0"));
  EXPECT_EQ(Inside(21), With(kilobytesLine, 70, "0.00"));
  // The label: 11 bytes of value 0, each a cell of its own in green.
  for (int column = 64; column <= 74; ++column) {
    EXPECT_EQ(CharAt(column, 8), 0) << column;
    EXPECT_EQ(AttributeAt(column, 8), 0x02) << column;
  }
  EXPECT_EQ(RowText(8, 56, 63), "  Name: ");
  EXPECT_EQ(RowText(8, 75, 76), "  ");
}

// A game disk whose sector 8 counts no file, no free sector and points into
// track 0 (zxtune-UFO1.TD0; NOTICE.md: the catalog holds boot B 558): the
// viewer says the disk information is missing and lists the catalog, as
// list does; no figure is negative.
TEST(PanelValues, ADiskWithoutItsDiskInformationShowsItsCatalog) {
  std::optional<std::vector<uint8_t>> bytes = testsupport::ReadSharedFile("zxtune-UFO1.TD0");
  if (!bytes) GTEST_SKIP() << "zxtune-UFO1.TD0 is not in " << testsupport::SharedImagesDir();
  testsupport::StartHeadless(*bytes, "zxtune-UFO1.TD0");
  EXPECT_EQ(RowText(21, 3, 50), "Status Line Initialized.                        ");
  EXPECT_EQ(RowText(22, 3, 50), "Disk Info is missing: the catalog is listed     ");
  EXPECT_EQ(RowText(23, 3, 50), std::string(48, ' '));
  testsupport::RunKeys({});
  EXPECT_EQ(RowText(6, 2, 15), " boot    .B   ");
  EXPECT_EQ(Inside(10), With(totalLine, 73, "  1"));
  EXPECT_EQ(Inside(14), With(usedLine, 72, "   0"));
  EXPECT_EQ(Inside(18), With(onDiskLine, 72, "   0"));
}

TEST(PanelValues, NamesSizeAndColours) {
  diskbuilder::Disk disk = diskbuilder::EmptyDisk("My Disk");
  diskbuilder::AddFile(disk, "one", 'C', 32768, 300);
  diskbuilder::AddFile(disk, "two", 'B', 10, 10);
  diskbuilder::DeleteFile(disk, 1);
  std::vector<uint8_t> bytes = diskbuilder::TrdBytes(disk, 2304 + 1000);
  testsupport::StartHeadless(bytes, "game.trd");
  EXPECT_EQ(RowText(4, 56, 76), With("Name:                ", 65, "GAME.TRD"));
  EXPECT_EQ(RowText(5, 56, 76), With("Length:         bytes", 65, "3304"));
  EXPECT_EQ(RowText(8, 56, 76), With("  Name:              ", 64, "My Disk    "));
  EXPECT_EQ(Inside(10), With(totalLine, 73, "  2"));
  EXPECT_EQ(Inside(11), With(deletedLine, 73, "  1"));
  EXPECT_EQ(Inside(14), With(usedLine, 72, "   3"));
  // Values in light grey, the label in green; the frame's own cells keep white.
  EXPECT_EQ(testsupport::RowAttributes(4, 55, 77),
            Repeat("0F", 1) + Repeat("07", 5) + Repeat("0F", 4) + Repeat("07", 8) + Repeat("0F", 5));
  EXPECT_EQ(testsupport::RowAttributes(5, 55, 77), Repeat("0F", 1) + Repeat("07", 21) + Repeat("0F", 1));
  EXPECT_EQ(testsupport::RowAttributes(8, 55, 77),
            Repeat("0F", 3) + Repeat("07", 5) + Repeat("0F", 1) + Repeat("02", 11) + Repeat("0F", 3));
  for (int row : {10, 11, 14, 15, 18, 19, 20, 21})
    EXPECT_EQ(testsupport::RowAttributes(row, 55, 77), Repeat("07", 23)) << row;
  EXPECT_EQ(screen::currentAttribute, 0x07);
}

TEST(PanelValues, AnFdiShowsTheSizeOfTheWholeFile) {
  diskbuilder::Disk disk = diskbuilder::EmptyDisk("FDI", 4);
  diskbuilder::FdiLayout layout;
  layout.dataOffset = 19328;
  layout.interleaved = false;
  std::vector<uint8_t> bytes = diskbuilder::FdiBytes(disk, layout);
  ASSERT_EQ(bytes.size(), 19328u + 4 * 16 * 256);
  testsupport::StartHeadless(bytes, "Elite.fdi");
  EXPECT_EQ(RowText(4, 65, 76), "ELITE.FDI   ");
  EXPECT_EQ(RowText(5, 65, 76), "35712  bytes");
  EXPECT_EQ(Inside(15), With(freeLine, 72, "  48"));
}

// The rebuild of the list lowers the file count and fills the panel again:
// the new value covers the old text completely.
TEST(PanelValues, ASecondCallCoversTheOldDigits) {
  diskbuilder::Disk disk = diskbuilder::EmptyDisk();
  disk.info.fileCount = 100;
  disk.info.freeSectors = 12345;
  testsupport::StartHeadless(diskbuilder::TrdBytes(disk), "count.trd");
  browser::diskInfo.fileCount = 100;
  browser::ShowDiskInfo();
  EXPECT_EQ(Inside(10), With(totalLine, 73, "100"));
  EXPECT_EQ(Inside(15), With(freeLine, 72, "12345"));
  browser::diskInfo.fileCount = 99;
  browser::diskInfo.freeSectors = 7;
  browser::ShowDiskInfo();
  EXPECT_EQ(Inside(10), With(totalLine, 73, " 99"));
  // The free count had five digits and now has one: its field is four wide, so
  // the fifth cell keeps the old digit. Numbers run past their fields up to the frame.
  EXPECT_EQ(Inside(15), With(freeLine, 72, "   75"));
}

TEST(PanelValues, ASecondCallChangesNothingWhenNothingChanged) {
  testsupport::StartHeadless(diskbuilder::ReadFileBytes(TROVIK_DEMO_IMAGE), "demo.trd");
  uint8_t before[platform::videoBytes];
  std::copy(platform::videoMemory, platform::videoMemory + platform::videoBytes, before);
  browser::ShowDiskInfo();
  EXPECT_TRUE(std::equal(before, before + platform::videoBytes, platform::videoMemory)) << testsupport::ScreenDump();
}

// A label is bytes from the image: line feed, carriage return, bell and
// backspace are shown as glyphs and cannot move the cursor out of the box.
TEST(PanelValues, ControlBytesInTheLabelStayInsideTheBox) {
  diskbuilder::Disk disk = diskbuilder::EmptyDisk("ABCDEFGHIJK");
  testsupport::StartHeadless(diskbuilder::TrdBytes(disk), "label.trd");
  uint8_t plain[platform::videoBytes];
  std::copy(platform::videoMemory, platform::videoMemory + platform::videoBytes, plain);

  const uint8_t label[11] = {'A', 10, 'B', 13, 'C', 7, 'D', 8, 'E', 0xFF, 0x1B};
  std::memcpy(disk.info.diskLabel, label, 11);
  testsupport::StartHeadless(diskbuilder::TrdBytes(disk), "label.trd");
  for (int i = 0; i < 11; ++i) {
    EXPECT_EQ(CharAt(64 + i, 8), label[i]) << i;
    EXPECT_EQ(AttributeAt(64 + i, 8), 0x02) << i;
  }
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      if (row == 8 && column >= 64 && column <= 74) continue;
      int offset = ((row - 1) * 80 + column - 1) * 2;
      EXPECT_EQ(CharAt(column, row), plain[offset]) << "(" << column << ", " << row << ")";
      EXPECT_EQ(AttributeAt(column, row), plain[offset + 1]) << "(" << column << ", " << row << ")";
    }
  }
}

}  // namespace

namespace {

// Regression: an image that shrank while open showed its new size over the
// old one's digits (655360 then 2304 read "230460 bytes").
TEST(DiskInfoPanel, AShorterImageSizeLeavesNoOldDigits) {
  diskbuilder::Disk disk = diskbuilder::EmptyDisk();
  std::string dir = testsupport::StartHeadless(diskbuilder::TrdBytes(disk));
  EXPECT_EQ(RowText(5, 56, 76), "Length:  655360 bytes");
  ASSERT_EQ(truncate((dir + "/test.trd").c_str(), 2304), 0);
  browser::ShowDiskInfo();
  EXPECT_EQ(RowText(5, 56, 76), "Length:  2304   bytes");
  EXPECT_EQ(AttributeAt(70, 5), 0x07);
  // Seven digits reach the blank before "bytes".
  ASSERT_EQ(truncate((dir + "/test.trd").c_str(), 1044480), 0);
  browser::ShowDiskInfo();
  EXPECT_EQ(RowText(5, 56, 76), "Length:  1044480bytes");
  ASSERT_EQ(truncate((dir + "/test.trd").c_str(), 655360), 0);
  browser::ShowDiskInfo();
  EXPECT_EQ(RowText(5, 56, 76), "Length:  655360 bytes");
}

}  // namespace

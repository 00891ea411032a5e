// One catalog entry as a list row: the six fields at their columns, the
// colours of marked and unmarked rows, and bytes that must stay glyphs.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "browser/marks.h"
#include "browser/navigation.h"
#include "browser/rows.h"
#include "browser/visiblelist.h"
#include "headless.h"
#include "imagebuilder.h"
#include "platform/video.h"
#include "screen/console.h"

namespace {

using testsupport::AttributeAt;
using testsupport::RowText;

// The separator between fields. The cast is needed because 0xB3 does not fit a signed char.
constexpr char line = static_cast<char>(0xB3);

// Columns 2..51 of a window row that shows no file.
std::string EmptyRow() {
  // Index 0 is column 2, so a column becomes an index by taking 2 off: the separator of column 16
  // stands at index 14.
  std::string row(50, ' ');
  for (int column : {16, 24, 32, 40, 46}) row[static_cast<std::size_t>(column - 2)] = line;
  return row;
}

// Overwrites as many characters as the text has, so the row keeps its 50 as long as the text ends
// by column 51.
void Put(std::string& row, int column, const std::string& text) {
  row.replace(static_cast<std::size_t>(column - 2), text.size(), text);
}

// Columns 2..51 of a row showing these field texts, each already right-aligned.
std::string RowOf(const std::string& name, const std::string& start, const std::string& length,
                  const std::string& sectors, const std::string& track, const std::string& sector) {
  // Each text must come padded to its width, as it is placed by its first column. A two-character
  // sector fills 48..49; one of three characters runs on into column 50.
  std::string row = EmptyRow();
  Put(row, 3, name);
  Put(row, 18, start);
  Put(row, 26, length);
  Put(row, 35, sectors);
  Put(row, 42, track);
  Put(row, 48, sector);
  return row;
}

// The cells that take a text colour. Column 50 is not among them, although a three-digit sector
// reaches it.
bool IsFieldColumn(int column) {
  return (column >= 3 && column <= 14) || (column >= 18 && column <= 22) || (column >= 26 && column <= 30) ||
         (column >= 35 && column <= 37) || (column >= 42 && column <= 44) || (column >= 48 && column <= 49);
}

// The attributes of columns 2..51 as hex pairs: text cells in one colour, the frame's in white.
std::string RowAttributesOf(const char* text) {
  std::string attributes;
  for (int column = 2; column <= 51; ++column) attributes += IsFieldColumn(column) ? text : "0F";
  return attributes;
}

// The bar has one colour across the row, separators and blanks included, unlike RowAttributesOf.
std::string BarAttributes(const char* bar) {
  std::string attributes;
  for (int column = 2; column <= 51; ++column) attributes += bar;
  return attributes;
}

// Starts a session on a disk with exactly these entries and paints the list, but leaves out the
// scroll mark, so column 52 still has the frame's colour.
void StartWith(const std::vector<image::CatalogEntry>& entries, bool showDeleted = false) {
  diskbuilder::Disk disk = diskbuilder::EmptyDisk();
  for (const image::CatalogEntry& entry : entries) {
    diskbuilder::PutEntry(disk, entry);
    if (entry.name[0] == image::deletedByte) ++disk.info.deletedCount;
  }
  // Deleted entries are included in this count as well as in deletedCount, since they still take
  // up catalog entries.
  disk.info.fileCount = static_cast<uint8_t>(entries.size());
  testsupport::StartHeadless(diskbuilder::TrdBytes(disk));
  if (showDeleted) {
    // Setting the flag alone does not change the list; it must be rebuilt before the painting
    // below.
    browser::showDeleted = 1;
    browser::RebuildVisibleList();
  }
  browser::scrollMarkCell = 0;
  browser::DrawCursorBar();
  browser::RepaintList();
}

// The sector comes before the track here, while a row shows the track first: 8, 5, 3 at the end
// means 8 sectors, sector 5, track 3, and reads "  8", "  3", " 5".
image::CatalogEntry Entry(std::string_view name, uint8_t type, uint16_t start, uint16_t length, uint8_t sectors,
                          uint8_t sector, uint8_t track) {
  return diskbuilder::MakeEntry(name, type, start, length, sectors, sector, track);
}

TEST(Rows, FieldsStandAtTheirColumnsRightAligned) {
  struct Case {
    std::string description;
    image::CatalogEntry entry;
    std::string displayName;
    std::string row;  // columns 2..51
  };
  // The extension's second and third letters lie in the start field, low byte first. The same
  // value as a number is 0x7069, or 28777, which is what the case with the capital type letter
  // prints.
  const uint16_t zip = 'i' | 'p' << 8;
  // A start value is read as letters when the type and both bytes are small letters, and the start
  // column then shows a dash. The brace case is one past z: 0x617B has 0x7B as its low byte, so it
  // is printed as the number 24955.
  const std::vector<Case> cases = {
      {"boot", Entry("boot", 'B', 0, 100, 1, 0, 1), "boot    .B  ",
       RowOf("boot    .B  ", "    0", "  100", "  1", "  1", " 0")},
      {"readme with the extension zip", Entry("readme", 'z', zip, 2000, 8, 5, 3), "readme  .zip",
       RowOf("readme  .zip", "  -  ", " 2000", "  8", "  3", " 5")},
      {"the extension holds whatever start says", Entry("readme", 'z', 'a' | 'a' << 8, 1, 1, 0, 1), "readme  .zaa",
       RowOf("readme  .zaa", "  -  ", "    1", "  1", "  1", " 0")},
      {"a capital type letter is no extension", Entry("readme", 'B', zip, 1, 1, 0, 1), "readme  .B  ",
       RowOf("readme  .B  ", "28777", "    1", "  1", "  1", " 0")},
      {"a brace just past z is no extension", Entry("data", 'a', 0x7B | 0x61 << 8, 9, 1, 0, 1), "data    .a  ",
       RowOf("data    .a  ", "24955", "    9", "  1", "  1", " 0")},
      {"the largest values fill their fields", Entry("BIGFILE1", 'C', 65535, 65535, 255, 15, 255), "BIGFILE1.C  ",
       RowOf("BIGFILE1.C  ", "65535", "65535", "255", "255", "15")},
      {"a sector of 100 runs on into column 50", Entry("odd", 'C', 1, 1, 1, 100, 1), "odd     .C  ",
       RowOf("odd     .C  ", "    1", "    1", "  1", "  1", "100")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    StartWith({c.entry});
    EXPECT_EQ(RowText(6, 2, 51), c.row);
    // The row below the single file must stay blank with its separators in place.
    EXPECT_EQ(RowText(7, 2, 51), EmptyRow());
    // Rows count from 1. The name has twelve characters, and the length is passed so that the
    // comparison needs no terminator.
    browser::FormatRow(1);
    EXPECT_EQ(std::string(browser::displayName, 12), c.displayName);
  }
}

TEST(Rows, ADeletedFileShowsItsFirstNameByteAsAGlyph) {
  // Fourteen live files keep the window at full height when the deleted one joins them.
  std::vector<image::CatalogEntry> entries = {
      Entry("\x01"
            "ame",
            'B', 10, 20, 1, 2, 3)};
  for (int i = 1; i <= 14; ++i) entries.push_back(Entry("live", 'B', 10, 20, 1, 2, 3));
  // Fifteen entries are then visible, one more than the window holds, with the deleted one first.
  StartWith(entries, true);
  // The literal is split because the a of "ame" is a hex digit and would otherwise become part of
  // the escape.
  EXPECT_EQ(RowText(6, 2, 51), RowOf("\x01"
                                     "ame    .B  ",
                                     "   10", "   20", "  1", "  3", " 2"));
  EXPECT_EQ(RowText(7, 3, 14), "live    .B  ");
}

TEST(Rows, ControlBytesInNamesAndTypesAreShownAsGlyphs) {
  // Bell, backspace, line feed and carriage return: a console that obeyed them would move the
  // cursor or print nothing, instead of filling one cell each.
  for (uint8_t control : {7, 8, 10, 13}) {
    SCOPED_TRACE(static_cast<int>(control));
    // Eight bytes with the control in the middle twice, so a cell lost or skipped would shift the
    // letters after it.
    std::string name = std::string("ab") + static_cast<char>(control) + "cd" + static_cast<char>(control) + "ef";
    StartWith(
        {Entry("first", 'B', 1, 1, 1, 0, 1), Entry(name, control, 2, 2, 1, 1, 1), Entry("third", 'B', 3, 3, 1, 2, 1)});
    // The neighbours are checked too, since an obeyed line feed or return would spill into them.
    EXPECT_EQ(RowText(6, 3, 14), "first   .B  ");
    EXPECT_EQ(RowText(7, 2, 51),
              RowOf(name + "." + static_cast<char>(control) + "  ", "    2", "    2", "  1", "  1", " 1"));
    EXPECT_EQ(RowText(8, 3, 14), "third   .B  ");
  }
}

TEST(Rows, ColumnFiftyIsGivenBackWhenAShorterSectorFollows) {
  // Sector 100 needs three characters and so writes over column 50, which normally belongs to the
  // blank frame part of the row.
  std::vector<image::CatalogEntry> entries = {Entry("odd", 'C', 1, 1, 1, 100, 1)};
  for (int i = 2; i <= 20; ++i) entries.push_back(Entry("file" + std::to_string(i), 'C', 1, 1, 1, 5, 1));
  StartWith(entries);
  EXPECT_EQ(RowText(6, 48, 50), "100");
  // Scrolling by one puts file2, with sector 5, where the wide number stood.
  browser::topOffset = 1;
  browser::RepaintList();
  // The digit stands in column 49 and column 50 is blank again: no zero of the 100 may remain.
  EXPECT_EQ(RowText(6, 47, 51), "  5  ");
  // Colours are checked on row 7 because row 6 is under the bar.
  EXPECT_EQ(AttributeAt(50, 7), 0x0F);
  EXPECT_EQ(testsupport::RowAttributes(7, 2, 51), RowAttributesOf("07"));
}

TEST(Rows, MarkedRowsAreYellowUnmarkedGreyAndTheBarCyan) {
  StartWith({Entry("one", 'B', 1, 1, 1, 0, 1), Entry("two", 'B', 1, 1, 1, 1, 1), Entry("three", 'B', 1, 1, 1, 2, 1)});
  // The list counts from 1, so this is the second file, on screen row 7. The flag is set directly,
  // and CountMarks(true) then brings the screen up to date.
  browser::visibleList[2].marked = true;
  browser::CountMarks(true);
  EXPECT_EQ(screen::currentAttribute, 0x07) << "light grey is current again after a repaint";
  // The bar on the first file covers the separators as well, while the rows below show them in
  // white.
  EXPECT_EQ(testsupport::RowAttributes(6, 2, 51), BarAttributes("30"));
  EXPECT_EQ(testsupport::RowAttributes(7, 2, 51), RowAttributesOf("0E"));
  EXPECT_EQ(testsupport::RowAttributes(8, 2, 51), RowAttributesOf("07"));
  EXPECT_EQ(AttributeAt(1, 7), 0x0F);
  EXPECT_EQ(AttributeAt(52, 7), 0x0F);

  // The bar now enters the marked row, where it must turn to 0x3E, and the row it leaves must go
  // back to grey.
  browser::CursorDown();
  browser::UpdateScrollIndicator();
  EXPECT_EQ(testsupport::RowAttributes(6, 2, 51), RowAttributesOf("07"));
  EXPECT_EQ(testsupport::RowAttributes(7, 2, 51), BarAttributes("3E"));
  EXPECT_EQ(RowText(7, 3, 14), "two     .B  ") << "the bar leaves the characters as they are";

  browser::CursorDown();
  browser::UpdateScrollIndicator();
  // On leaving, the marked row gets its yellow back, so the colour to restore depends on the
  // file's mark.
  EXPECT_EQ(testsupport::RowAttributes(7, 2, 51), RowAttributesOf("0E"));
  EXPECT_EQ(testsupport::RowAttributes(8, 2, 51), BarAttributes("30"));
}

TEST(Rows, AnEmptyWindowPaintsNothing) {
  StartWith(
      {Entry("\x01"
             "gone",
             'B', 1, 1, 1, 0, 1)});
  // The one file is deleted and hidden, so the window has no rows. The test means nothing
  // otherwise, hence the assertion that stops it.
  ASSERT_EQ(browser::pageRows, 0);
  std::vector<uint8_t> before(platform::videoMemory, platform::videoMemory + platform::videoBytes);
  // With zero rows the loop over the window must not run even once; the whole video memory is
  // compared to show it.
  browser::PaintRows();
  EXPECT_TRUE(std::equal(before.begin(), before.end(), platform::videoMemory));
}

}  // namespace

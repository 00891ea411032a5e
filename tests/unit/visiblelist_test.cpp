// The visible list built from the catalog, its two checks against the disk
// information, the window fitted to the list, and the empty list.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "browser/marks.h"
#include "browser/navigation.h"
#include "browser/loadeddisk.h"
#include "browser/visiblelist.h"
#include "headless.h"
#include "image/records.h"
#include "imagebuilder.h"
#include "screen/message.h"

namespace {

using testsupport::AttributeAt;
using testsupport::CharAt;
using testsupport::RowText;

const std::string allFilesError = "Error in Disk Info (All Files)";
const std::string deletedFilesError = "Error in Disk Info (Deleted Files)";

std::string FileName(int number) { return diskbuilder::NumberedName("FILE", number); }

// One file per letter: L a live file, D a deleted one.
diskbuilder::Disk DiskOf(const std::string& pattern) { return diskbuilder::DiskOfPattern(pattern, 300); }

std::string Repeat(char kind, int count) { return std::string(static_cast<std::size_t>(count), kind); }

// Hands the disk over as TRD bytes, so the program reads the catalog and the disk information
// itself. Checks made straight after it see the first build of the list, with deleted files
// hidden.
void Start(const diskbuilder::Disk& disk) { testsupport::StartHeadless(diskbuilder::TrdBytes(disk)); }

// What the key loop does before its first key, and its first pass.
void BeginBrowsing() {
  // Cell 0 is screen row 7, just below the upper arrow. The mark starts there, and the indicator
  // is updated last, after the list is painted.
  browser::scrollMarkCell = 0;
  browser::DrawCursorBar();
  browser::RepaintList();
  browser::UpdateScrollIndicator();
}

// Cuts spaces at the end only, so a blank row becomes an empty string, which MessagesAfter takes
// as no message.
std::string Trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// The message lines below the line that holds the marker (all of them for an empty marker).
std::vector<std::string> MessagesAfter(const std::string& marker) {
  std::vector<std::string> lines;
  bool seen = marker.empty();
  // The rows are read from top to bottom. A marker that is not on them gives an empty result, the
  // same as a marker with nothing after it.
  for (int row = 21; row <= 23; ++row) {
    std::string line = Trimmed(RowText(row, 3, 50));
    // This test comes before the marker is looked for, so the marker's own line is not reported.
    if (seen && !line.empty()) lines.push_back(line);
    if (line == marker) seen = true;
  }
  return lines;
}

std::vector<int> ListedIndices() {
  std::vector<int> indices;
  for (int position = 1; position <= browser::visibleCount; ++position) {
    indices.push_back(browser::visibleList[position].catalogIndex);
  }
  return indices;
}

// Catches entries left behind when the list shrinks: when LDLDL goes from five listed files back
// to three, positions 4 and 5 must hold index 0 and no mark.
bool NoPositionAfterTheListHoldsAnything() {
  for (int position = browser::visibleCount + 1; position <= 128; ++position) {
    if (browser::visibleList[position].catalogIndex != 0 || browser::visibleList[position].marked) return false;
  }
  return true;
}

// Column 2..51 of a window row as the frame draws it when it shows no file.
bool RowIsEmptyFrameRow(int screenRow) {
  for (int column = 2; column <= 51; ++column) {
    // The five columns are the frame's dividers, drawn as 0xB3; every other cell must be a space,
    // and dividers and spaces alike have attribute 0x0F.
    bool line = column == 16 || column == 24 || column == 32 || column == 40 || column == 46;
    if (CharAt(column, screenRow) != (line ? 0xB3 : ' ') || AttributeAt(column, screenRow) != 0x0F) return false;
  }
  return true;
}

// Column 52 holds either the scroll indicator or the frame's own line, so one arrow, track or mark
// cell left on it makes this false.
bool ColumnIsPlainLine() {
  for (int row = 6; row <= 19; ++row) {
    if (CharAt(52, row) != 0xBA || AttributeAt(52, row) != 0x0F) return false;
  }
  return true;
}

// One cell with either bar attribute is enough to fail, so a bar that was only partly wiped is
// found too.
bool NoBarInTheWindow() {
  for (int row = 6; row <= 19; ++row) {
    for (int column = 2; column <= 51; ++column) {
      if (AttributeAt(column, row) == 0x30 || AttributeAt(column, row) == 0x3E) return false;
    }
  }
  return true;
}

bool BarOnScreenRow(int screenRow, uint8_t attribute) {
  for (int column = 2; column <= 51; ++column) {
    if (AttributeAt(column, screenRow) != attribute) return false;
  }
  return true;
}

// A listed file keeps its catalog index, so hiding leaves gaps: LDLDL gives 1, 3, 5. The flag is
// set directly and the list rebuilt, without ToggleDeleted, so the rebuild is tested by itself.
TEST(VisibleList, LiveAndDeletedFilesTakeTheirPositionsInCatalogOrder) {
  struct Case {
    std::string pattern;
    std::vector<int> hidden;  // catalog indices at positions 1.. with deleted files hidden
    std::vector<int> shown;   // and with them shown
  };
  const std::vector<Case> cases = {
      {"LDLDL", {1, 3, 5}, {1, 2, 3, 4, 5}},
      {"DDL", {3}, {1, 2, 3}},
      {"LLD", {1, 2}, {1, 2, 3}},
      {"DLLD", {2, 3}, {1, 2, 3, 4}},
      {"LLLL", {1, 2, 3, 4}, {1, 2, 3, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    diskbuilder::Disk disk = DiskOf(c.pattern);
    Start(disk);
    EXPECT_EQ(ListedIndices(), c.hidden);
    // Deleted files are counted even while they are hidden.
    EXPECT_EQ(browser::deletedTally, disk.info.deletedCount);
    EXPECT_TRUE(NoPositionAfterTheListHoldsAnything());
    EXPECT_EQ(MessagesAfter("Status Line Initialized."), std::vector<std::string>{});

    browser::showDeleted = 1;
    browser::RebuildVisibleList();
    EXPECT_EQ(ListedIndices(), c.shown);
    EXPECT_TRUE(NoPositionAfterTheListHoldsAnything());

    browser::showDeleted = 0;
    browser::RebuildVisibleList();
    EXPECT_EQ(ListedIndices(), c.hidden);
    EXPECT_TRUE(NoPositionAfterTheListHoldsAnything());
  }
}

TEST(VisibleList, OnlyTheFirstNameByteZeroOrOneCountsAsEndOrDeleted) {
  diskbuilder::Disk disk = diskbuilder::EmptyDisk();
  // The third name is the one deleted entry. The length 3 is needed for the last one because a
  // string made from the literal alone would stop at the zero byte and be just B.
  const std::vector<std::string> names = {"\x02ODD", " BLANK", "\x01GONE", "A\x01", std::string("B\0C", 3)};
  for (const std::string& name : names) diskbuilder::PutEntry(disk, diskbuilder::MakeEntry(name, 'C', 0, 10, 1, 0, 1));
  disk.info.fileCount = 5;
  disk.info.deletedCount = 1;
  Start(disk);
  EXPECT_EQ(ListedIndices(), (std::vector<int>{1, 2, 4, 5}));
  EXPECT_EQ(browser::deletedTally, 1);
  EXPECT_EQ(browser::diskInfo.fileCount, 5);
}

// A wrong fileCount is replaced by the number of entries found, so its message comes once. A wrong
// deletedCount is reported again at each rebuild.
TEST(CatalogChecks, EachDisagreementHasItsMessageAndItsOwnRepetition) {
  struct Case {
    std::string name;
    diskbuilder::Disk disk;
    std::vector<std::string> atStartUp;     // messages after "Status Line Initialized."
    std::vector<std::string> afterRebuild;  // after every later rebuild
    int fileCount;                          // as the run goes on
    std::vector<int> listed;                // deleted files hidden
  };
  std::vector<Case> cases;
  cases.push_back({"counts agree", DiskOf("LDLDL"), {}, {}, 5, {1, 3, 5}});
  {
    diskbuilder::Disk disk = DiskOf("LDLD");
    disk.info.deletedCount = 3;
    cases.push_back({"three deleted counted, two found", disk, {deletedFilesError}, {deletedFilesError}, 4, {1, 3}});
  }
  {
    diskbuilder::Disk disk = DiskOf("LLLLL");
    disk.info.fileCount = 10;  // entry 6 begins with byte 0
    cases.push_back({"catalog ends at entry 6 of 10", disk, {allFilesError}, {}, 5, {1, 2, 3, 4, 5}});
  }
  {
    diskbuilder::Disk disk = DiskOf("LLLLL");
    disk.info.fileCount = 255;
    cases.push_back({"a count of 255 on five files", disk, {allFilesError}, {}, 5, {1, 2, 3, 4, 5}});
  }
  {
    diskbuilder::Disk disk = diskbuilder::EmptyDisk();
    disk.info.fileCount = 3;
    cases.push_back({"catalog ends at entry 1", disk, {allFilesError}, {}, 0, {}});
  }
  {
    diskbuilder::Disk disk = DiskOf("LD");
    // LD has two entries, one of them deleted: 5 becomes 2 and gives the all-files message first,
    // then 2 against 1 gives the deleted one. With the marker these fill the three message rows.
    disk.info.fileCount = 5;
    disk.info.deletedCount = 2;
    cases.push_back({"both disagree", disk, {allFilesError, deletedFilesError}, {deletedFilesError}, 2, {1}});
  }
  // The catalog is listed as TR-DOS lists it, up to its end, whatever the
  // count says; a count below it is raised, and said once.
  {
    diskbuilder::Disk disk = DiskOf("LLL");
    disk.info.fileCount = 0;
    cases.push_back({"fileCount 0 on three files", disk, {allFilesError}, {}, 3, {1, 2, 3}});
  }
  {
    diskbuilder::Disk disk = DiskOf("LDL");
    disk.info.fileCount = 2;
    disk.info.deletedCount = 1;
    cases.push_back({"fileCount 2 on three entries", disk, {allFilesError}, {}, 3, {1, 3}});
  }
  {
    // A block that counts nothing, with its first free sector in track 0, as
    // on a game disk whose loader TR-DOS never saw (zxtune-UFO1.TD0).
    diskbuilder::Disk disk = DiskOf("L");
    // A fileCount of 0 alone gives the ordinary message, as in the case of three files. With the
    // free sectors and the first free position also 0, the other message takes its place.
    disk.info.fileCount = 0;
    disk.info.freeSectors = 0;
    disk.info.firstFreeTrack = 0;
    disk.info.firstFreeSector = 0;
    cases.push_back({"no disk information", disk, {"Disk Info is missing: the catalog is listed"}, {}, 1, {1}});
  }

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start(c.disk);
    EXPECT_EQ(MessagesAfter("Status Line Initialized."), c.atStartUp);
    EXPECT_EQ(browser::diskInfo.fileCount, c.fileCount);
    EXPECT_EQ(ListedIndices(), c.listed);
    char total[4];
    std::snprintf(total, sizeof total, "%3d", c.fileCount);
    EXPECT_EQ(RowText(10, 73, 75), total) << "the panel's total of files";

    // A refresh, deleted files shown, hidden again, and another refresh.
    for (int rebuild = 1; rebuild <= 4; ++rebuild) {
      // A marker of its own for each pass separates this rebuild's messages from those of earlier
      // passes that are still on the rows.
      std::string marker = "marker " + std::to_string(rebuild);
      screen::ShowMessage(marker);
      // The flag flips on passes 2 and 3, so deleted files are hidden, shown, hidden, hidden, and
      // the list ends as it began.
      if (rebuild == 2 || rebuild == 3) browser::showDeleted = static_cast<uint8_t>(1 - browser::showDeleted);
      browser::topOffset = 0;
      browser::cursorRow = 1;
      browser::RebuildVisibleList();
      EXPECT_EQ(MessagesAfter(marker), c.afterRebuild) << "rebuild " << rebuild;
      EXPECT_EQ(browser::diskInfo.fileCount, c.fileCount);
    }
    EXPECT_EQ(ListedIndices(), c.listed);
  }
}

TEST(CatalogChecks, ACountAboveTheCatalogReadsNoEntryBeyondThe128th) {
  for (int fileCount : {129, 200, 255}) {
    SCOPED_TRACE(fileCount);
    // These 128 entries fill the catalog, so no zero byte ends it and the reading has to stop at
    // the limit of 128 by itself. The eight deleted files match the disk's count, which leaves one
    // message.
    diskbuilder::Disk disk = DiskOf(Repeat('L', 120) + Repeat('D', 8));
    disk.info.fileCount = static_cast<uint8_t>(fileCount);
    Start(disk);
    EXPECT_EQ(browser::visibleCount, 120);
    EXPECT_EQ(browser::deletedTally, 8);
    EXPECT_EQ(browser::diskInfo.fileCount, 128) << "the count is the catalog's, as list gives it";
    EXPECT_EQ(MessagesAfter("Status Line Initialized."), std::vector<std::string>{allFilesError});

    browser::showDeleted = 1;
    browser::RebuildVisibleList();
    EXPECT_EQ(browser::visibleCount, 128);
    EXPECT_EQ(browser::visibleList[128].catalogIndex, 128);
  }
}

// In these cases scrollStep is the length divided by 12, rounded down, but at least 1: 23 gives 1,
// 24 gives 2, 119 gives 9. There are also 12 cells between the arrows, rows 7..18. pageRows is the
// length up to 14, and below 14 the scroll column is off.
TEST(Window, IsCutToAShortListAndScrollStepFollowsTheLength) {
  struct Case {
    int entries;
    int scrollStep;
    int pageRows;
    bool cut;
  };
  const std::vector<Case> cases = {
      {0, 1, 0, true},     {1, 1, 1, true},      {5, 1, 5, true},      {11, 1, 11, true},
      {12, 1, 12, true},   {13, 1, 13, true},    {14, 1, 14, false},   {15, 1, 14, false},
      {23, 1, 14, false},  {24, 2, 14, false},   {35, 2, 14, false},   {36, 3, 14, false},
      {119, 9, 14, false}, {120, 10, 14, false}, {127, 10, 14, false}, {128, 10, 14, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entries);
    // Deleted files are hidden at start-up: only the live ones make the window.
    Start(DiskOf(Repeat('L', c.entries) + Repeat('D', c.entries < 100 ? 3 : 0)));
    EXPECT_EQ(browser::visibleCount, c.entries);
    EXPECT_EQ(browser::scrollStep, c.scrollStep);
    EXPECT_EQ(browser::pageRows, c.pageRows);
    EXPECT_EQ(browser::scrollIndicatorOn, c.cut ? 0 : 1);
    if (c.cut) {
      EXPECT_TRUE(ColumnIsPlainLine()) << testsupport::ScreenDump();
    } else {
      EXPECT_EQ(CharAt(52, 6), 0x1E);
      EXPECT_EQ(CharAt(52, 7), 0xFE);
      EXPECT_EQ(CharAt(52, 19), 0x1F);
    }
    BeginBrowsing();
    for (int row = 1; row <= 14; ++row) {
      // Window row 1 is screen row 6. With nothing scrolled, row n shows file n, and rows past a
      // short list must look like the bare frame.
      if (row <= c.entries) {
        EXPECT_EQ(RowText(row + 5, 3, 9), FileName(row)) << "window row " << row;
      } else {
        EXPECT_TRUE(RowIsEmptyFrameRow(row + 5)) << "window row " << row;
      }
    }
  }
}

TEST(Window, ACutWindowGrowsBackWhenTheListGrows) {
  Start(DiskOf("LLLLL" + Repeat('D', 20)));
  BeginBrowsing();
  // Showing the 20 deleted files makes 25 entries, so the window grows from 5 rows to 14 and the
  // step is 25 / 12 = 2.
  browser::ToggleDeleted();
  browser::UpdateScrollIndicator();
  EXPECT_EQ(browser::visibleCount, 25);
  EXPECT_EQ(browser::pageRows, 14);
  EXPECT_EQ(browser::scrollIndicatorOn, 1);
  EXPECT_EQ(browser::scrollStep, 2);
  for (int row = 1; row <= 14; ++row) EXPECT_FALSE(RowIsEmptyFrameRow(row + 5)) << row;
  EXPECT_EQ(CharAt(52, 6), 0x1E);
  EXPECT_EQ(CharAt(52, 19), 0x1F);
  browser::GoLast();
  browser::UpdateScrollIndicator();
  // The last page starts after 25 - 14 = 11 entries, with the bar on its bottom row. The mark is
  // in the last of cells 0..11, at row 7 + 11 = 18.
  EXPECT_EQ(browser::topOffset, 11);
  EXPECT_EQ(browser::cursorRow, 14);
  EXPECT_EQ(browser::scrollMarkCell, 11);
  EXPECT_EQ(CharAt(52, 18), 0xFE);
}

TEST(Window, HidingDeletedFilesFarDownFallsBackToTheLastPage) {
  Start(DiskOf(Repeat('L', 60) + Repeat('D', 68)));
  BeginBrowsing();
  browser::showDeleted = 1;
  browser::RebuildVisibleList();
  // The bar's position is topOffset plus cursorRow, here 103 of 128. With 60 live files left it no
  // longer exists, so the rebuild must move to offset 60 - 14 = 46 and row 14, which is position
  // 60.
  browser::topOffset = 100;
  browser::cursorRow = 3;
  browser::RepaintList();
  browser::showDeleted = 0;
  browser::RebuildVisibleList();
  EXPECT_EQ(browser::topOffset, 46);
  EXPECT_EQ(browser::cursorRow, 14);
  EXPECT_EQ(RowText(19, 3, 9), FileName(60)) << "the fall-back repaints the window";
  EXPECT_TRUE(BarOnScreenRow(19, 0x30));
}

// A list that is empty at its first build while the catalog has entries.
TEST(EmptyList, GrowsWhenDeletedFilesAreShownAndEmptiesAgainWithoutATrace) {
  struct Case {
    std::string name;
    diskbuilder::Disk disk;
    int shown;       // entries listed with deleted files shown
    int grownRows;   // the window's height then
    bool indicator;  // the scroll column comes back
  };
  std::vector<Case> cases;
  cases.push_back({"three files, all deleted", DiskOf("DDD"), 3, 3, false});
  cases.push_back({"thirteen deleted", DiskOf(Repeat('D', 13)), 13, 13, false});
  cases.push_back({"fourteen deleted", DiskOf(Repeat('D', 14)), 14, 14, true});
  cases.push_back({"forty deleted", DiskOf(Repeat('D', 40)), 40, 14, true});
  {
    // The counts promise three entries, but the catalog holds none, so showing deleted files still
    // lists nothing.
    diskbuilder::Disk disk = diskbuilder::EmptyDisk();
    disk.info.fileCount = 3;
    disk.info.deletedCount = 2;
    cases.push_back({"catalog ends at entry 1, two deleted counted", disk, 0, 0, false});
  }

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start(c.disk);
    BeginBrowsing();
    EXPECT_EQ(browser::visibleCount, 0);
    EXPECT_EQ(browser::pageRows, 0);
    // cursorRow stays at 1 with no file under it; a CurrentPosition of 0 is what tells that the
    // list is empty.
    EXPECT_EQ(browser::cursorRow, 1);
    EXPECT_EQ(browser::CurrentPosition(), 0);
    EXPECT_TRUE(NoBarInTheWindow());
    EXPECT_TRUE(ColumnIsPlainLine());

    browser::ToggleDeleted();
    browser::UpdateScrollIndicator();
    EXPECT_EQ(browser::visibleCount, c.shown);
    EXPECT_EQ(browser::pageRows, c.grownRows);
    EXPECT_EQ(browser::topOffset, 0);
    EXPECT_EQ(browser::cursorRow, 1);
    EXPECT_EQ(browser::scrollIndicatorOn, c.indicator ? 1 : 0);
    if (c.shown == 0) {
      EXPECT_EQ(browser::CurrentPosition(), 0);
      EXPECT_TRUE(NoBarInTheWindow());
    } else {
      EXPECT_EQ(browser::CurrentPosition(), 1);
      EXPECT_TRUE(BarOnScreenRow(6, 0x30));
      for (int row = 1; row <= c.grownRows; ++row) {
        // A deleted file shows the byte 1 in place of its first letter, so the F of the built name
        // is replaced before comparing.
        EXPECT_EQ(RowText(row + 5, 3, 9), "\x01" + FileName(row).substr(1)) << "window row " << row;
      }
    }
    for (int row = c.grownRows + 1; row <= 14; ++row) EXPECT_TRUE(RowIsEmptyFrameRow(row + 5)) << row;
    if (c.indicator) {
      EXPECT_EQ(testsupport::RowText(6, 52, 52), "\x1E");
      EXPECT_EQ(CharAt(52, 19), 0x1F);
      EXPECT_EQ(AttributeAt(52, 19), 0xF8);
      // The twelve rows between the arrows are track 0xB1 except for the one mark, so a second
      // mark left by an earlier draw would fail here.
      int markRow = 7 + browser::scrollMarkCell;
      for (int row = 7; row <= 18; ++row) {
        EXPECT_EQ(CharAt(52, row), row == markRow ? 0xFE : 0xB1) << row;
      }
    } else {
      EXPECT_TRUE(ColumnIsPlainLine());
    }

    // The bar far down, then the deleted files hidden again.
    browser::GoLast();
    // With forty files the last page has topOffset 40 - 14 = 26, so the checks below show that
    // emptying the list brings the window back to its start, not just that it never moved.
    browser::UpdateScrollIndicator();
    browser::ToggleDeleted();
    browser::UpdateScrollIndicator();
    EXPECT_EQ(browser::visibleCount, 0);
    EXPECT_EQ(browser::pageRows, 0);
    EXPECT_EQ(browser::topOffset, 0);
    EXPECT_EQ(browser::cursorRow, 1);
    EXPECT_EQ(browser::CurrentPosition(), 0);
    EXPECT_TRUE(NoBarInTheWindow());
    EXPECT_TRUE(ColumnIsPlainLine());
    for (int row = 6; row <= 19; ++row) EXPECT_TRUE(RowIsEmptyFrameRow(row)) << testsupport::ScreenDump();
    // The toggle's own text must be what stands on messageRow, even in the last case, whose wrong
    // deleted count is reported at each rebuild too.
    EXPECT_EQ(Trimmed(RowText(screen::messageRow, 3, 50)), "Hide deleted files");
  }
}

}  // namespace

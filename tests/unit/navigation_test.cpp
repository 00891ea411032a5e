// The cursor bar, the navigation commands and the scroll-position mark.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "browser/marks.h"
#include "browser/navigation.h"
#include "browser/visiblelist.h"
#include "headless.h"
#include "imagebuilder.h"
#include "platform/keycodes.h"
#include "platform/video.h"

namespace {

using testsupport::AttributeAt;
using testsupport::CharAt;
using testsupport::RowText;

// Seven characters, the width of columns 3..9, where the tests read the name back. The number is
// the file's place in the list counted from 1, so one name on the screen tells what topOffset was
// painted.
std::string FileName(int number) { return diskbuilder::NumberedName("FILE", number); }

// Live files FILE001.., then deleted ones after them.
void StartWithFiles(int live, int deleted = 0) {
  // Deleted files keep their catalog entry, so StartWithFiles(5, 1) gives five visible files and a
  // sixth that appears once deleted files are shown.
  diskbuilder::Disk disk = diskbuilder::EmptyDisk();
  for (int i = 1; i <= live + deleted; ++i) {
    int index = diskbuilder::AddFile(disk, FileName(i), 'C', 32768, 100);
    if (i > live) diskbuilder::DeleteFile(disk, index);
  }
  testsupport::StartHeadless(diskbuilder::TrdBytes(disk));
}

// Draws the first screen for tests that call the commands directly instead of through RunKeys. Set
// topOffset and cursorRow before the call, since the drawing starts from them. The mark cell is
// zeroed first so that no position from an earlier session is carried into the first update.
void BeginBrowsing() {
  browser::scrollMarkCell = 0;
  browser::DrawCursorBar();
  browser::RepaintList();
  browser::UpdateScrollIndicator();
}

// Needs the same attribute on all 50 cells. Columns 1 and 52 lie outside the bar: the frame and
// the scroll column.
bool BarOnScreenRow(int screenRow, uint8_t attribute) {
  for (int column = 2; column <= 51; ++column) {
    if (AttributeAt(column, screenRow) != attribute) return false;
  }
  return true;
}

// The screen rows of the window whose columns 2..51 carry a bar colour.
std::vector<int> BarRows() {
  // Column 2 stands for the whole row: without the bar it has the frame's 0x0F, with it 0x30 on an
  // unmarked file or 0x3E on a marked one. Returning all rows found lets a comparison with one row
  // also catch a bar left behind on another.
  std::vector<int> rows;
  for (int row = 6; row <= 19; ++row) {
    if (AttributeAt(2, row) == 0x30 || AttributeAt(2, row) == 0x3E) rows.push_back(row);
  }
  return rows;
}

// The rows of column 52 holding the mark.
std::vector<int> MarkRows() {
  // Looks at the character and not the colour, and collects each hit, so a mark not erased from
  // its old row shows up as a second element.
  std::vector<int> rows;
  for (int row = 6; row <= 19; ++row) {
    if (CharAt(52, row) == 0xFE) rows.push_back(row);
  }
  return rows;
}

// Holds for a list with at least one visible file. An empty list has pageRows 0 with cursorRow
// still 1, which would fail the last check. The third line keeps the window from running past the
// end: 128 files and 14 rows allow a topOffset of at most 114.
void ExpectInvariants() {
  EXPECT_LE(browser::pageRows, browser::visibleCount);
  EXPECT_LE(browser::pageRows, 14);
  EXPECT_LE(browser::topOffset + browser::pageRows, browser::visibleCount);
  EXPECT_GE(browser::cursorRow, 1);
  EXPECT_LE(browser::cursorRow, browser::pageRows);
}

enum class Command { Up, Down, PageUp, PageDown, First, Last };

// Changes the position without going through the key loop; the caller must call
// UpdateScrollIndicator afterwards to bring the bar and the mark along.
void RunCommand(Command command) {
  switch (command) {
    case Command::Up: browser::CursorUp(); break;
    case Command::Down: browser::CursorDown(); break;
    case Command::PageUp: browser::PageUp(); break;
    case Command::PageDown: browser::PageDown(); break;
    case Command::First: browser::GoFirst(); break;
    case Command::Last: browser::GoLast(); break;
  }
}

// Position is split in two: topOffset counts the entries above the window from 0, cursorRow counts
// rows from 1, and their sum is the current file's number. The steps of a case run on one session,
// so each starts where the one before ended.
TEST(Navigation, EachCommandMovesTheWindowAndTheCursorAsItShould) {
  // A command and the state expected after it.
  struct Step {
    Command command;
    int topOffset;
    int cursorRow;
  };
  struct Case {
    std::string name;
    int entries;
    int topOffset;  // before the first step
    int cursorRow;
    std::vector<Step> steps;
  };
  // In a window of 14 rows PageDown moves on by 14 and keeps the cursor row while at least 36
  // entries remain from topOffset, otherwise it goes to the last file. With 50 entries, offset 14
  // leaves 36 and moves to 28; offset 28 leaves 22 and ends at 50 - 14 = 36, row 14. PageUp moves
  // back by 14 from an offset above 14, so 15 gives 1, and from 14 or less it goes to the first
  // file.
  const std::vector<Case> cases = {
      {"PgDn on 30 entries goes to the last", 30, 0, 1, {{Command::PageDown, 16, 14}}},
      {"PgDn on 50 entries: two windows, then the last",
       50,
       0,
       1,
       {{Command::PageDown, 14, 1}, {Command::PageDown, 28, 1}, {Command::PageDown, 36, 14}}},
      {"PgDn on 35 entries goes to the last", 35, 0, 3, {{Command::PageDown, 21, 14}}},
      {"PgDn on 36 entries moves one window first",
       36,
       0,
       3,
       {{Command::PageDown, 14, 3}, {Command::PageDown, 22, 14}}},
      {"PgUp from 15 moves one window", 30, 15, 5, {{Command::PageUp, 1, 5}, {Command::PageUp, 0, 1}}},
      {"PgUp from 14 goes to the first", 30, 14, 5, {{Command::PageUp, 0, 1}}},
      {"PgUp at the top goes to the first row", 30, 0, 7, {{Command::PageUp, 0, 1}}},
      {"Down on the last row scrolls until the end",
       16,
       0,
       14,
       {{Command::Down, 1, 14}, {Command::Down, 2, 14}, {Command::Down, 2, 14}}},
      {"Down inside the window moves the cursor", 16, 0, 1, {{Command::Down, 0, 2}, {Command::Down, 0, 3}}},
      {"Up on the first row scrolls until the top",
       20,
       2,
       1,
       {{Command::Up, 1, 1}, {Command::Up, 0, 1}, {Command::Up, 0, 1}}},
      {"Up inside the window moves the cursor", 20, 0, 5, {{Command::Up, 0, 4}}},
      {"Home and End", 20, 3, 4, {{Command::First, 0, 1}, {Command::Last, 6, 14}, {Command::Last, 6, 14}}},
      {"a window cut to ten rows",
       10,
       0,
       1,
       {{Command::PageDown, 0, 10}, {Command::Down, 0, 10}, {Command::PageUp, 0, 1}, {Command::Up, 0, 1}}},
      {"a full catalog",
       128,
       0,
       1,
       {{Command::Last, 114, 14},
        {Command::PageUp, 100, 14},
        {Command::First, 0, 1},
        {Command::PageDown, 14, 1},
        {Command::PageDown, 28, 1},
        {Command::PageDown, 42, 1},
        {Command::PageDown, 56, 1},
        {Command::PageDown, 70, 1},
        {Command::PageDown, 84, 1},
        {Command::PageDown, 98, 1},
        {Command::PageDown, 114, 14},
        {Command::Down, 114, 14}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The two hidden deleted files make sure that the end of the list is the last visible file,
    // not the last catalog entry.
    StartWithFiles(c.entries, 2);
    browser::topOffset = static_cast<uint8_t>(c.topOffset);
    browser::cursorRow = static_cast<uint8_t>(c.cursorRow);
    BeginBrowsing();
    int stepNumber = 0;
    for (const Step& step : c.steps) {
      SCOPED_TRACE("step " + std::to_string(++stepNumber));
      RunCommand(step.command);
      // Moves the bar as well as the mark, so it must come before the screen is read.
      browser::UpdateScrollIndicator();
      EXPECT_EQ(browser::topOffset, step.topOffset);
      EXPECT_EQ(browser::cursorRow, step.cursorRow);
      ExpectInvariants();
      // Offsets count from 0 and file names from 1: offset 16 puts FILE017 on row 6.
      EXPECT_EQ(RowText(6, 3, 9), FileName(browser::topOffset + 1)) << "the window shows the list from topOffset";
      // The other end of the window: offset 16 with 14 rows puts FILE030 on row 19.
      EXPECT_EQ(RowText(5 + browser::pageRows, 3, 9), FileName(browser::topOffset + browser::pageRows));
      EXPECT_EQ(BarRows(), std::vector<int>{5 + browser::cursorRow});
    }
  }
}

// The key loop is entered once per run: each session below starts afresh.
TEST(Navigation, TheKeysOfTheLoopReachTheCommands) {
  struct Case {
    std::vector<uint16_t> keys;
    int topOffset;
    int cursorRow;
  };
  // Right and Left page like PageDown and PageUp. In the second case the offset goes 14, 28, 14,
  // and Up on row 1 then scrolls to 13. In the third, End gives 36 and row 14, Up row 13, and
  // PageUp takes 14 off the offset.
  const std::vector<Case> cases = {
      {{platform::keyPageDown, platform::keyRight, platform::keyDown, platform::keyDown}, 28, 3},
      {{platform::keyPageDown, platform::keyRight, platform::keyLeft, platform::keyUp}, 13, 1},
      {{platform::keyEnd, platform::keyUp, platform::keyPageUp}, 22, 13},
      {{platform::keyEnd, platform::keyHome, platform::keyPageUp}, 0, 1},
  };
  for (const Case& c : cases) {
    StartWithFiles(50);
    testsupport::RunKeys(c.keys);
    EXPECT_EQ(browser::topOffset, c.topOffset);
    EXPECT_EQ(browser::cursorRow, c.cursorRow);
    EXPECT_EQ(BarRows(), std::vector<int>{5 + c.cursorRow});
    EXPECT_EQ(RowText(6, 3, 9), FileName(c.topOffset + 1));
  }
}

TEST(CursorBar, RecoloursColumnsTwoToFiftyOneAndNothingElse) {
  StartWithFiles(20);
  BeginBrowsing();
  browser::cursorRow = 5;
  // Puts the bar on screen row 10 before the snapshot, so that the comparison covers both the row
  // it leaves and the row it enters.
  browser::RepaintList();
  std::vector<uint8_t> before(platform::videoMemory, platform::videoMemory + platform::videoBytes);
  browser::cursorRow = 6;
  // Nothing but cursorRow has changed and the list is not repainted, so whatever differs from the
  // snapshot is the work of this call.
  browser::UpdateScrollIndicator();
  EXPECT_TRUE(BarOnScreenRow(11, 0x30));
  EXPECT_EQ(AttributeAt(1, 11), 0x0F);
  EXPECT_EQ(CharAt(1, 11), 0xBA);
  // Only the attributes of the two rows changed, and the mark.
  for (int offset = 0; offset < platform::videoBytes; ++offset) {
    // A cell is two bytes, the character and then its attribute, and 80 cells make a row of 160
    // bytes. Offset 1603 is row 11, column 2, and being odd it is an attribute.
    int row = offset / 160 + 1;
    int column = offset % 160 / 2 + 1;
    bool attribute = offset % 2 == 1;
    bool barRows = (row == 10 || row == 11) && column >= 2 && column <= 51 && attribute;
    // Column 52 is left out because the mark may move there.
    if (!barRows && column != 52) {
      EXPECT_EQ(platform::videoMemory[offset], before[offset]) << column << "," << row;
    }
  }
  // The row the bar left gets both of its colours back, white in the frame cells and grey in the
  // text.
  EXPECT_EQ(testsupport::RowAttributes(10, 2, 2), "0F");
  EXPECT_EQ(testsupport::RowAttributes(10, 3, 3), "07");
}

TEST(CursorBar, HomeCarriesTheBarOntoAMarkedFirstFile) {
  StartWithFiles(20);
  BeginBrowsing();
  browser::ToggleMarkAndAdvance();  // the first file marked, the cursor on row 2
  // Takes the bar away from the marked file, so that GoFirst has to bring it back over a row whose
  // own colour is yellow.
  browser::cursorRow = 5;
  browser::UpdateScrollIndicator();
  EXPECT_TRUE(BarOnScreenRow(10, 0x30));
  browser::GoFirst();
  browser::UpdateScrollIndicator();
  // The marked file keeps its yellow on the bar, 0x3E instead of 0x30.
  EXPECT_TRUE(BarOnScreenRow(6, 0x3E));
  EXPECT_EQ(BarRows(), std::vector<int>{6});
  // Column 3 is text and column 16 a separator: the row left behind needs two different colours
  // restored.
  EXPECT_EQ(AttributeAt(3, 10), 0x07);
  EXPECT_EQ(AttributeAt(16, 10), 0x0F);
}

TEST(ScrollMark, StandsWhereTheCurrentFileLiesInTheList) {
  struct Case {
    int entries;
    std::vector<std::pair<int, int>> positionsAndRows;  // current position, screen row of the mark
  };
  // The rows fit 7 + position / (entries / 12) in whole numbers, capped at 18. With 128 entries
  // the divisor is 10, so 9 stays on row 7, 10 goes to row 8, and 128 would reach 19 but stops at
  // 18. With 14 entries the divisor is 1 and even the first file stands on row 8. Later positions
  // that jump back check that the mark also moves up.
  const std::vector<Case> cases = {
      {128, {{1, 7}, {9, 7}, {10, 8}, {19, 8}, {20, 9}, {100, 17}, {109, 17}, {110, 18}, {128, 18}, {60, 13}, {1, 7}}},
      {14, {{1, 8}, {2, 9}, {10, 17}, {11, 18}, {14, 18}, {1, 8}}},
      {24, {{1, 7}, {2, 8}, {23, 18}, {24, 18}, {3, 8}}},
      {36, {{1, 7}, {3, 8}, {36, 18}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entries);
    StartWithFiles(c.entries);
    BeginBrowsing();
    for (auto [position, markRow] : c.positionsAndRows) {
      SCOPED_TRACE(position);
      // Beyond the first window the file is put on the last row: position 100 becomes offset 86
      // and row 14.
      int topOffset = position > 14 ? position - 14 : 0;
      browser::topOffset = static_cast<uint8_t>(topOffset);
      browser::cursorRow = static_cast<uint8_t>(position - topOffset);
      browser::RepaintList();
      browser::UpdateScrollIndicator();
      EXPECT_EQ(MarkRows(), std::vector<int>{markRow});
      EXPECT_EQ(AttributeAt(52, markRow), 0xF8);
      for (int row = 7; row <= 18; ++row) {
        if (row != markRow) {
          // The old cell must be restored in both bytes; attribute and character are joined to
          // compare them at once.
          EXPECT_EQ(testsupport::RowAttributes(row, 52, 52) + RowText(row, 52, 52), "0F\xB1") << row;
        }
      }
      // Rows 6 and 19 hold the arrows, which leaves the twelve rows 7..18 for the mark.
      EXPECT_EQ(CharAt(52, 6), 0x1E);
      EXPECT_EQ(CharAt(52, 19), 0x1F);
    }
  }
}

TEST(ScrollMark, AFullCatalogHasItOnRowSevenForTheFirstFileAndEighteenForTheLast) {
  StartWithFiles(128);
  // Without a key the session still draws its first screen, mark included.
  testsupport::RunKeys({});
  EXPECT_EQ(MarkRows(), std::vector<int>{7});
  StartWithFiles(128);
  testsupport::RunKeys({platform::keyEnd});
  EXPECT_EQ(MarkRows(), std::vector<int>{18});
  EXPECT_EQ(CharAt(52, 7), 0xB1);
}

// Regression: Ctrl+R in a window cut to a short list switched the scroll mark
// on, which then stood on the plain frame line of column 52.
TEST(ScrollMark, ACutWindowKeepsThePlainLineAfterARebuild) {
  for (bool refresh : {false, true}) {
    SCOPED_TRACE(refresh ? "then Ctrl+R" : "browsing");
    StartWithFiles(5);
    // Both runs have six keys and differ in the last, so the first run shows the same window
    // without a rebuild.
    testsupport::RunKeys({platform::keyDown, platform::keyDown, platform::keyEnd, platform::keyHome,
                          platform::keyPageDown, refresh ? platform::keyCtrlR : platform::keyHome});
    EXPECT_EQ(browser::scrollIndicatorOn, 0);
    EXPECT_EQ(browser::pageRows, 5);
    // All fourteen rows are checked, also those below the five files.
    for (int row = 6; row <= 19; ++row) {
      EXPECT_EQ(CharAt(52, row), 0xBA) << row;
      EXPECT_EQ(AttributeAt(52, row), 0x0F) << row;
    }
    EXPECT_EQ(MarkRows(), std::vector<int>{});
  }
}

// Regression: five files and a sixth deleted one kept a window of five rows
// after Alt+D, so that the sixth needed scrolling in room for fourteen.
TEST(ScrollMark, TheWindowGrowsBackWithTheListAndItsColumnStaysWhole) {
  StartWithFiles(5, 1);
  ASSERT_EQ(browser::pageRows, 5);
  // Alt+D switches the showing of deleted files. The session is not started again between these
  // calls, so the next Alt+D hides the file and the third shows it again, this time followed by a
  // rebuild.
  testsupport::RunKeys({platform::keyAltD});
  EXPECT_EQ(browser::visibleCount, 6);
  EXPECT_EQ(browser::pageRows, 6);
  EXPECT_EQ(browser::topOffset, 0);
  for (int row = 6; row <= 19; ++row) EXPECT_EQ(CharAt(52, row), 0xBA) << row;
  EXPECT_EQ(MarkRows(), std::vector<int>{});
  testsupport::RunKeys({platform::keyAltD});
  EXPECT_EQ(browser::pageRows, 5);
  testsupport::RunKeys({platform::keyAltD, platform::keyCtrlR});
  EXPECT_EQ(browser::pageRows, 6);
}

TEST(EmptyList, NoKeyDrawsABarOrAMarkOrLeavesTheList) {
  // Three deleted files fill catalog entries, but with deleted files hidden the list has none to
  // show.
  StartWithFiles(0, 3);
  std::vector<uint8_t> before(platform::videoMemory, platform::videoMemory + platform::videoBytes);
  testsupport::RunKeys({platform::keyDown, platform::keyUp, platform::keyPageDown, platform::keyPageUp,
                        platform::keyRight, platform::keyLeft, platform::keyEnd, platform::keyHome, platform::keySpace,
                        platform::keyInsert, platform::keyPadPlus, platform::keyPadAsterisk, platform::keyPadMinus,
                        platform::keyEnd, platform::keyDown});
  EXPECT_EQ(browser::visibleCount, 0);
  EXPECT_EQ(browser::pageRows, 0);
  EXPECT_EQ(browser::topOffset, 0);
  EXPECT_EQ(browser::cursorRow, 1);
  EXPECT_EQ(browser::markedCount, 0);
  // Zero means no current file: topOffset + cursorRow would give 1 here.
  EXPECT_EQ(browser::CurrentPosition(), 0);
  EXPECT_EQ(BarRows(), std::vector<int>{});
  EXPECT_EQ(MarkRows(), std::vector<int>{});
  EXPECT_TRUE(std::equal(before.begin(), before.end(), platform::videoMemory)) << testsupport::ScreenDump();
}

}  // namespace

namespace {

// Found by the image fuzz target: a window grown with the deleted files shown
// and the bar on its last row, then cut again by hiding them, kept the bar
// below the window.
TEST(ScrollMark, HidingDeletedFilesUnderTheBarPutsItOnTheLastFile) {
  StartWithFiles(3, 2);
  // Showing the deleted files makes five rows and End goes to row 5; hiding them cuts the window
  // to three, so the cursor must come back from 5 to 3.
  testsupport::RunKeys({platform::keyAltD, platform::keyEnd, platform::keyAltD});
  EXPECT_EQ(browser::pageRows, 3);
  EXPECT_EQ(browser::cursorRow, 3);
  EXPECT_EQ(browser::CurrentPosition(), 3);
}

}  // namespace

// Marking files and the deleted-files switch, mostly through the key loop.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "browser/marks.h"
#include "browser/navigation.h"
#include "browser/rows.h"
#include "browser/visiblelist.h"
#include "headless.h"
#include "imagebuilder.h"
#include "platform/keycodes.h"

namespace {

using namespace platform;  // the key codes
using testsupport::AttributeAt;
using testsupport::RowText;

std::string FileName(int number) { return diskbuilder::NumberedName("FILE", number); }

// One file per letter: L a live file, D a deleted one.
void StartWith(const std::string& pattern) {
  // Each letter becomes the catalog entry of the same number: in "LDLDL" files 2 and 4 are the
  // deleted ones. The table tests call this once per case, since their expected marks, offsets and
  // messages count from a fresh start.
  testsupport::StartHeadless(diskbuilder::TrdBytes(diskbuilder::DiskOfPattern(pattern)));
}

std::string Repeat(char kind, int count) { return std::string(static_cast<std::size_t>(count), kind); }

// A row of nothing but spaces comes out empty, which is how Messages tells an unused line from a
// message.
std::string Trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// The message lines, without the start-up notice while it is still shown.
std::vector<std::string> Messages() {
  std::vector<std::string> lines;
  // Read from top to bottom, so the oldest message comes first. There are only three rows: a case
  // that posts more than three messages sees just the last three.
  for (int row = 21; row <= 23; ++row) {
    std::string line = Trimmed(RowText(row, 3, 50));
    if (!line.empty()) lines.push_back(line);
  }
  // The notice is older than anything the keys post, so it can only be the first line. After three
  // messages it has scrolled out, and nothing is removed.
  if (!lines.empty() && lines.front() == "Status Line Initialized.") lines.erase(lines.begin());
  return lines;
}

std::vector<int> MarkedPositions() {
  std::vector<int> positions;
  // The scan covers all 128 positions instead of stopping at visibleCount, so a mark left beyond
  // the end of a shortened list is caught too. These are positions in the visible list, not
  // catalog indices.
  for (int position = 1; position <= 128; ++position) {
    if (browser::visibleList[position].marked) positions.push_back(position);
  }
  return positions;
}

// The colour of a window row's first text cell: 07, 0E, or the bar's 30 or 3E.
std::string RowColour(int windowRow) { return testsupport::RowAttributes(windowRow + 5, 3, 3); }

void ExpectScreenShowsTheMarks() {
  // The running count and the flags are kept separately, so they are compared first; the screen is
  // then checked against the flags.
  EXPECT_EQ(browser::markedCount, MarkedPositions().size());
  for (int row = 1; row <= browser::pageRows; ++row) {
    bool marked = browser::visibleList[browser::topOffset + row].marked;
    bool bar = row == browser::cursorRow;
    // The low digit is the foreground and the high digit the background. A mark turns the
    // foreground to E with or without the bar, and the bar changes the background to 3, so a
    // marked file stays recognisable under it.
    EXPECT_EQ(RowColour(row), bar ? (marked ? "3E" : "30") : (marked ? "0E" : "07")) << "window row " << row;
  }
}

TEST(Marks, SpaceAndInsFlipTheFileUnderTheBarAndMoveDown) {
  struct Case {
    std::string name;
    std::vector<uint16_t> keys;
    std::vector<int> marked;
    int topOffset;
    int cursorRow;
  };
  // The file under the bar is topOffset + cursorRow. End on 20 files gives 6 + 14 = 20, where
  // there is no next file to move to. In "onto a marked file" two Spaces mark 1 and 2, two Ups
  // return to 1, and Ins unmarks it and steps to 2. In the last case 13 Downs reach window row 14;
  // Space marks 14, and as the bar is on the last row the offset goes to 1 instead.
  const std::vector<Case> cases = {
      {"on the last file the cursor stays", {keyEnd, keySpace}, {20}, 6, 14},
      {"and the next press flips it back", {keyEnd, keySpace, keySpace}, {}, 6, 14},
      {"on window row 3", {keyDown, keyDown, keySpace}, {3}, 0, 4},
      {"onto a marked file", {keySpace, keySpace, keyUp, keyUp, keyInsert}, {2}, 0, 2},
      {"the last two", {keyEnd, keyUp, keySpace, keySpace}, {19, 20}, 6, 14},
      {"on the last window row the window scrolls",
       {keyPageDown, keyHome, keyEnd, keyHome, keyDown, keyDown, keyDown, keyDown, keyDown, keyDown, keyDown, keyDown,
        keyDown, keyDown, keyDown, keyDown, keyDown, keySpace},
       {14},
       1,
       14},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartWith(Repeat('L', 20));
    testsupport::RunKeys(c.keys);
    EXPECT_EQ(MarkedPositions(), c.marked);
    EXPECT_EQ(browser::topOffset, c.topOffset);
    EXPECT_EQ(browser::cursorRow, c.cursorRow);
    ExpectScreenShowsTheMarks();
    // Flipping a single file posts no message, unlike plus and minus on the keypad.
    EXPECT_EQ(Messages(), std::vector<std::string>{});
  }
}

TEST(Marks, TheKeypadKeysMarkUnmarkAndInvertWithTheirMessages) {
  struct Case {
    std::string name;
    std::string disk;
    std::vector<uint16_t> keys;
    std::vector<int> marked;
    std::vector<std::string> messages;
  };
  // Plus reports every listed file, not just the newly marked: with two already marked it still
  // says 20. Minus with nothing marked and asterisk at any time say nothing. In the case of six
  // files the bar goes to 3, Space marks it and steps to 4, Down and Space mark 5, and inverting
  // leaves 1, 2, 4 and 6. With "LDLDL" the positions 1, 2, 3 stand for catalog files 1, 3 and 5.
  const std::vector<Case> cases = {
      {"minus with three marked",
       Repeat('L', 20),
       {keySpace, keySpace, keySpace, keyPadMinus},
       {},
       {"3 file(s) unmarked"}},
      {"minus with none marked", Repeat('L', 20), {keyPadMinus}, {}, {}},
      {"plus on twenty files",
       Repeat('L', 20),
       {keyPadPlus},
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20},
       {"20 file(s) marked"}},
      {"plus when some were marked",
       Repeat('L', 20),
       {keySpace, keySpace, keyPadPlus, keyPadMinus},
       {},
       {"20 file(s) marked", "20 file(s) unmarked"}},
      {"plus then asterisk leaves none", Repeat('L', 20), {keyPadPlus, keyPadAsterisk}, {}, {"20 file(s) marked"}},
      {"asterisk twice after plus marks all again",
       Repeat('L', 20),
       {keyPadPlus, keyPadAsterisk, keyPadAsterisk},
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20},
       {"20 file(s) marked"}},
      {"asterisk on positions 3 and 5 of 6",
       "LLLLLL",
       {keyDown, keyDown, keySpace, keyDown, keySpace, keyPadAsterisk},
       {1, 2, 4, 6},
       {}},
      {"plus counts only the listed files", "LDLDL", {keyPadPlus}, {1, 2, 3}, {"3 file(s) marked"}},
      {"plus and minus with no visible file", "DDD", {keyPadPlus, keyPadMinus, keyPadAsterisk}, {}, {}},
      {"the keys of the main keyboard do nothing", Repeat('L', 5), {0x0C2D, 0x0D2B, 0x092A}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartWith(c.disk);
    testsupport::RunKeys(c.keys);
    EXPECT_EQ(MarkedPositions(), c.marked);
    EXPECT_EQ(Messages(), c.messages);
    ExpectScreenShowsTheMarks();
  }
}

TEST(Marks, UnmarkAllWithNothingMarkedRepaintsTheWindow) {
  StartWith(Repeat('L', 3));
  // UnmarkAll is called directly, without the key loop, so the test draws the bar and the list
  // itself.
  browser::scrollMarkCell = 0;
  browser::DrawCursorBar();
  browser::RepaintList();
  // Blanking row 2 makes the repaint visible: its name can be back on screen row 7 (2 + 5) only if
  // UnmarkAll redraws the window even though there was nothing to unmark.
  browser::ClearWindowRow(2);
  browser::UnmarkAll();
  EXPECT_EQ(browser::markedCount, 0);
  EXPECT_EQ(RowText(7, 3, 9), FileName(2));
}

TEST(DeletedSwitch, ShowsAndHidesDeletedFilesAndForgetsTheMarks) {
  struct Case {
    std::vector<uint16_t> keys;
    std::vector<int> listed;  // catalog indices
    std::vector<std::string> messages;
  };
  // Files 2 and 4 are deleted, so the list switches between six files and 1, 3, 5, 6. The marks go
  // without an "unmarked" message, both those made before showing and the six made before hiding.
  const std::vector<Case> cases = {
      {{keySpace, keySpace, keySpace, keyAltD}, {1, 2, 3, 4, 5, 6}, {"Show deleted files"}},
      {{keyAltD, keyPadPlus, keyAltD}, {1, 3, 5, 6}, {"Show deleted files", "6 file(s) marked", "Hide deleted files"}},
      {{keyAltD, keyAltD, keyAltD},
       {1, 2, 3, 4, 5, 6},
       {"Show deleted files", "Hide deleted files", "Show deleted files"}},
  };
  for (const Case& c : cases) {
    StartWith("LDLDLL");
    testsupport::RunKeys(c.keys);
    std::vector<int> listed;
    for (int position = 1; position <= browser::visibleCount; ++position) {
      listed.push_back(browser::visibleList[position].catalogIndex);
    }
    EXPECT_EQ(listed, c.listed);
    EXPECT_EQ(MarkedPositions(), std::vector<int>{});
    EXPECT_EQ(browser::markedCount, 0);
    EXPECT_EQ(Messages(), c.messages);
    for (int row = 1; row <= browser::pageRows; ++row) {
      int index = browser::visibleList[browser::topOffset + row].catalogIndex;
      std::string name = FileName(index);
      // A deleted file has the byte 01 in place of its first letter, as TR-DOS marks it in the
      // catalog, and the list shows that byte as it is.
      if (index == 2 || index == 4) name[0] = '\x01';
      EXPECT_EQ(RowText(row + 5, 3, 9), name) << row;
    }
    ExpectScreenShowsTheMarks();
  }
}

TEST(DeletedSwitch, HidingFarDownTheListFallsBackToTheLastPage) {
  StartWith(Repeat('L', 60) + Repeat('D', 68));
  // With all 128 files listed the bar goes to the end, then back by a page and five rows. Hiding
  // leaves 60 files, so the old offset would point past the list; the last full page starts at 60
  // - 14 = 46, with the bar on its last row.
  testsupport::RunKeys({keyAltD, keyEnd, keyPageUp, keyUp, keyUp, keyUp, keyUp, keyUp, keyAltD});
  EXPECT_EQ(browser::visibleCount, 60);
  EXPECT_EQ(browser::topOffset, 46);
  EXPECT_EQ(browser::cursorRow, 14);
  for (int row = 1; row <= 14; ++row) EXPECT_EQ(RowText(row + 5, 3, 9), FileName(46 + row)) << row;
  std::string bar;
  // The bar is 50 cells wide, one column more on each side than the text in columns 3 to 50.
  // Window row 14 is screen row 19.
  for (int column = 2; column <= 51; ++column) bar += "30";
  EXPECT_EQ(testsupport::RowAttributes(19, 2, 51), bar);
  EXPECT_EQ(Messages(), (std::vector<std::string>{"Show deleted files", "Hide deleted files"}));
  ExpectScreenShowsTheMarks();
}

}  // namespace

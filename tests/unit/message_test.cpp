// The three message lines under the file list.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "headless.h"
#include "platform/video.h"
#include "screen/console.h"
#include "screen/frame.h"
#include "screen/message.h"

namespace {

using testsupport::AttributeAt;
using testsupport::CharAt;
using testsupport::RowText;

// Gives each test a freshly drawn screen and a copy of it to compare with later. The message row
// starts at 20, one above the first message line, so the first ShowMessage lands on row 21.
class Messages : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::headless = true;
    platform::ResetVideo();
    screen::PrepareConsole();
    screen::messageColumn = 3;
    screen::messageRow = 20;
    screen::DrawScreenFrame();
    // The copy has to come after DrawScreenFrame, or the frame itself would count as a change.
    std::copy(platform::videoMemory, platform::videoMemory + platform::videoBytes, frame);
  }

  // What a message row shows in columns 3..50.
  static std::string Line(const std::string& text) { return text + std::string(48 - text.size(), ' '); }

  // Everything outside columns 3..50 of rows 21..23 is as the frame drew it.
  void ExpectOnlyTheMessageCellsChanged() {
    for (int row = 1; row <= 25; ++row) {
      for (int column = 1; column <= 80; ++column) {
        if (row >= 21 && row <= 23 && column >= 3 && column <= 50) continue;
        // Columns and rows count from 1, and a cell takes two bytes, the character and then its
        // attribute. Column 3 of row 21 is at (20 * 80 + 2) * 2 = 3204.
        int offset = ((row - 1) * 80 + column - 1) * 2;
        // A failed ASSERT leaves only this helper, so the first differing cell is reported and the
        // calling test goes on.
        ASSERT_EQ(CharAt(column, row), frame[offset]) << "(" << column << ", " << row << ")";
        ASSERT_EQ(AttributeAt(column, row), frame[offset + 1]) << "(" << column << ", " << row << ")";
      }
    }
  }

  void ExpectCursorAfterMessage() {
    // The line is padded to its 48 columns, so the cursor ends at 3 + 48 = 51 whatever the length
    // of the text, even for an empty one.
    EXPECT_EQ(screen::consoleColumn, 51);
    EXPECT_EQ(screen::consoleRow, screen::messageRow);
    EXPECT_EQ(screen::messageColumn, 3);
  }

  // Video memory as SetUp left it, unless a test takes a newer copy over it.
  uint8_t frame[platform::videoBytes];
};

TEST_F(Messages, ThreeRowsFillThenEachNewLinePushesTheOldestOut) {
  const std::string texts[] = {"first", "second", "third", "fourth", "fifth"};
  struct Expected {
    int row;
    std::string rows[3];
  };
  // The row climbs from 21 to 23 and then stays there: from the fourth message on, the lines move
  // up instead.
  const Expected after[] = {
      {21, {"first", "", ""}},
      {22, {"first", "second", ""}},
      {23, {"first", "second", "third"}},
      {23, {"second", "third", "fourth"}},
      {23, {"third", "fourth", "fifth"}},
  };
  for (int i = 0; i < 5; ++i) {
    screen::ShowMessage(texts[i]);
    EXPECT_EQ(screen::messageRow, after[i].row) << texts[i];
    for (int line = 0; line < 3; ++line) {
      std::string expected = after[i].rows[line].empty() ? std::string(48, ' ') : Line(after[i].rows[line]);
      EXPECT_EQ(RowText(21 + line, 3, 50), expected) << "after " << texts[i] << ", row " << 21 + line;
    }
    ExpectCursorAfterMessage();
  }
  ExpectOnlyTheMessageCellsChanged();
}

TEST_F(Messages, ATextTooLongIsDroppedWholeAndTheNextTakesItsPlace) {
  screen::ShowMessage("one");
  // Taken again with "one" on the screen, so that the comparisons below cover the message cells as
  // well as the frame.
  std::copy(platform::videoMemory, platform::videoMemory + platform::videoBytes, frame);
  uint8_t column = screen::consoleColumn, row = screen::consoleRow;

  // One character over the 48 that fit. Nothing may change: not the screen, the message row or the
  // cursor.
  screen::ShowMessage(std::string(49, 'x'));
  EXPECT_TRUE(std::equal(frame, frame + platform::videoBytes, platform::videoMemory));
  EXPECT_EQ(screen::messageRow, 21);
  EXPECT_EQ(screen::consoleColumn, column);
  EXPECT_EQ(screen::consoleRow, row);
  screen::ShowMessage(std::string(255, 'y'));
  EXPECT_TRUE(std::equal(frame, frame + platform::videoBytes, platform::videoMemory));

  screen::ShowMessage("two");
  // Row 22 comes directly after "one" on 21, so the two dropped texts used up no line.
  EXPECT_EQ(RowText(22, 3, 50), Line("two"));
  EXPECT_EQ(screen::messageRow, 22);
}

TEST_F(Messages, FortyEightCharactersFillTheLineExactly) {
  std::string full(48, 'w');
  // Different end characters show a line that is shifted or cut by one, which a row of equal
  // letters could hide.
  full.front() = '<';
  full.back() = '>';
  screen::ShowMessage(full);
  EXPECT_EQ(RowText(21, 3, 50), full);
  ExpectCursorAfterMessage();
  ExpectOnlyTheMessageCellsChanged();
}

TEST_F(Messages, AnEmptyTextIsAnEmptyLine) {
  screen::ShowMessage("a");
  screen::ShowMessage("b");
  screen::ShowMessage("c");
  // An empty text still takes a line: it pushes "a" out and leaves the bottom row blank, where a
  // text too long would be ignored.
  screen::ShowMessage("");
  EXPECT_EQ(RowText(21, 3, 50), Line("b"));
  EXPECT_EQ(RowText(22, 3, 50), Line("c"));
  EXPECT_EQ(RowText(23, 3, 50), std::string(48, ' '));
  ExpectCursorAfterMessage();
}

TEST_F(Messages, AShortLineAfterALongOneLeavesNothingOfIt) {
  screen::ShowMessage("a");
  screen::ShowMessage("b");
  screen::ShowMessage(std::string(48, 'L'));
  // The scroll copies the long line up; the bottom row keeps it until the new one covers it.
  screen::ShowMessage("ok");
  EXPECT_EQ(RowText(22, 3, 50), std::string(48, 'L'));
  EXPECT_EQ(RowText(23, 3, 50), Line("ok"));
  screen::ShowMessage("z");
  EXPECT_EQ(RowText(22, 3, 50), Line("ok"));
  EXPECT_EQ(RowText(23, 3, 50), Line("z"));
}

TEST_F(Messages, ManyMessagesNeverTouchColumnsTwoAndFiftyOneNorTheFrame) {
  // The lengths run from 0 to 39, so none of the texts is dropped, and all but the first three
  // messages scroll the lines.
  for (int i = 0; i < 40; ++i)
    screen::ShowMessage(std::string(static_cast<std::size_t>(i % 49), static_cast<char>('a' + i % 26)));
  ExpectOnlyTheMessageCellsChanged();
  EXPECT_EQ(screen::messageRow, 23);
}

TEST_F(Messages, LinesTakeTheCurrentColoursAndKeepThemWhenTheyMoveUp) {
  screen::ShowMessage("grey");
  screen::SetForeground(14);
  screen::ShowMessage("yellow");
  screen::SetForeground(7);
  screen::ShowMessage("grey again");
  // The fourth message pushes "grey" out and moves "yellow" from row 22 to 21. Its colour must
  // move with it over all 48 columns, padding included, though the current colour is 7 again.
  screen::ShowMessage("last");
  EXPECT_EQ(RowText(21, 3, 50), Line("yellow"));
  for (int column = 3; column <= 50; ++column) {
    EXPECT_EQ(AttributeAt(column, 21), 0x0E) << column;
    EXPECT_EQ(AttributeAt(column, 22), 0x07) << column;
    EXPECT_EQ(AttributeAt(column, 23), 0x07) << column;
  }
}

// Messages carry file names from the image; their bytes are shown as glyphs.
TEST_F(Messages, ControlBytesInATextAreShownNotObeyed) {
  // The literal is split because a hex escape takes in every hex digit after it: "\x07D" would be
  // read as one character, and so would "\x08E".
  const std::string text = std::string("A\nB\rC\x07") + "D\x08" + "E";
  screen::ShowMessage(text);
  EXPECT_EQ(RowText(21, 3, 50), Line(text));
  // Had the line feed been obeyed, the rest of the text would have gone to this row.
  EXPECT_EQ(RowText(22, 3, 50), std::string(48, ' '));
  ExpectCursorAfterMessage();
  ExpectOnlyTheMessageCellsChanged();
}

}  // namespace

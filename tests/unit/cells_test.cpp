// Direct cell access, the scrolled rectangle, and the small helpers.
#include <climits>
#include <gtest/gtest.h>

#include "headless.h"
#include "platform/video.h"
#include "screen/cells.h"
#include "screen/console.h"

namespace {

// Each test starts from the same full screen and keeps a copy of it, so an expected cell can be
// given as the original value of some other cell. The headless flag is set before the console is
// prepared, and text mode before the cells are written.
class Cells : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::headless = true;
    screen::PrepareConsole();
    screen::SetTextMode();
    // Every cell different: row in the character, column in the attribute.
    for (int row = 1; row <= 25; ++row) {
      for (int column = 1; column <= 80; ++column) {
        // Row 25 gives the character 0x59 and column 80 the attribute 0x50, so neither part spills
        // into the other's byte. Cell (52, 6) becomes 0x3446.
        screen::WriteCell(static_cast<uint8_t>(column), static_cast<uint8_t>(row),
                          static_cast<uint16_t>(('@' + row) | (column << 8)));
      }
    }
    // The copy has to follow the fill, since Before and Unchanged both measure against it.
    std::copy(platform::videoMemory, platform::videoMemory + platform::videoBytes, before);
  }
  uint8_t before[platform::videoBytes];
  bool Unchanged() { return std::equal(before, before + platform::videoBytes, platform::videoMemory); }
  // Columns and rows count from 1 and a cell takes two bytes, low byte first: (52, 6) lies at ((6
  // - 1) * 80 + 52 - 1) * 2 = 902.
  uint16_t Before(int column, int row) {
    int offset = ((row - 1) * 80 + column - 1) * 2;
    return static_cast<uint16_t>(before[offset] | (before[offset + 1] << 8));
  }
};

TEST_F(Cells, CellsLieInRowOrderCharacterThenAttribute) {
  screen::WriteCell(1, 1, 0x3020);
  EXPECT_EQ(platform::videoMemory[0], 0x20);
  EXPECT_EQ(platform::videoMemory[1], 0x30);
  // The last cell of the screen: (24 * 80 + 79) * 2 = 3998, the final two of 4000 bytes.
  screen::WriteCell(80, 25, 0x1E41);
  EXPECT_EQ(platform::videoMemory[3998], 0x41);
  EXPECT_EQ(platform::videoMemory[3999], 0x1E);
  // Offset 902 is the character of cell (52, 6); writing the attribute may touch only the byte
  // after it.
  uint8_t character = platform::videoMemory[902];
  screen::WriteAttribute(52, 6, 0xF8);
  EXPECT_EQ(platform::videoMemory[903], 0xF8);
  EXPECT_EQ(platform::videoMemory[902], character);
  screen::WriteCell(9, 9, 0x3020);
  EXPECT_EQ(screen::ReadCell(9, 9), 0x3020);
  EXPECT_EQ(screen::ReadAttribute(9, 9), 0x30);
}

TEST_F(Cells, CellOperationsLeaveTheConsoleAlone) {
  screen::MoveCursor(5, 5);
  screen::currentAttribute = 0x1E;
  screen::WriteCell(70, 20, 0x4141);
  screen::WriteAttribute(71, 20, 0x22);
  screen::ScrollRegionUp(1, 1, 80, 25);
  EXPECT_EQ(screen::consoleColumn, 5);
  EXPECT_EQ(screen::consoleRow, 5);
  EXPECT_EQ(screen::currentAttribute, 0x1E);
}

TEST_F(Cells, ScrollRegionUpMovesTheRectangleAndKeepsItsBottomRow) {
  // Rows 21 and 22 take the cells below them within columns 2 to 51, and row 23 keeps its own
  // instead of going blank. Cell (2, 21) turns from 0x0255 into 0x0256, while (1, 21) stays
  // 0x0155.
  screen::ScrollRegionUp(2, 21, 51, 23);
  for (int column = 1; column <= 80; ++column) {
    bool inside = column >= 2 && column <= 51;
    EXPECT_EQ(screen::ReadCell(static_cast<uint8_t>(column), 21), Before(column, inside ? 22 : 21));
    EXPECT_EQ(screen::ReadCell(static_cast<uint8_t>(column), 22), Before(column, inside ? 23 : 22));
    EXPECT_EQ(screen::ReadCell(static_cast<uint8_t>(column), 23), Before(column, 23));
  }
  EXPECT_EQ(screen::ReadCell(2, 20), Before(2, 20));
}

TEST_F(Cells, ScrollRegionUpClampsToTheScreen) {
  // Limits beyond the screen act as 1, 1, 80, 25, so rows 1 to 24 each take the next row.
  screen::ScrollRegionUp(-5, 0, 200, 99);
  for (int row = 1; row <= 24; ++row) EXPECT_EQ(screen::ReadCell(40, static_cast<uint8_t>(row)), Before(40, row + 1));
  EXPECT_EQ(screen::ReadCell(1, 25), Before(1, 25));
  EXPECT_EQ(screen::ReadCell(80, 25), Before(80, 25));
}

struct Rectangle {
  int16_t left, top, right, bottom;
};

// Cells already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class UnscrolledRectangle : public Cells, public ::testing::WithParamInterface<Rectangle> {};

TEST_P(UnscrolledRectangle, ChangesNothing) {
  Rectangle r = GetParam();
  // The whole video memory is compared afterwards, so a stray write outside the rectangle fails
  // too.
  screen::ScrollRegionUp(r.left, r.top, r.right, r.bottom);
  EXPECT_TRUE(Unchanged());
}

INSTANTIATE_TEST_SUITE_P(TooSmallOrInsideOut, UnscrolledRectangle,
                         ::testing::Values(Rectangle{2, 21, 51, 22},  // two rows
                                           Rectangle{10, 5, 10, 20},  // one column
                                           Rectangle{1, 7, 80, 7},    // one row
                                           Rectangle{50, 5, 10, 20},  // right left of left
                                           Rectangle{1, 20, 80, 5},   // bottom above top
                                           Rectangle{-3, 24, 0, 25}));

TEST(IntToText, DecimalWithoutBlanksOrLeadingZeros) {
  struct Case {
    int32_t value;
    const char* text;
  };
  for (Case c : {Case{0, "0"}, Case{-1, "-1"}, Case{65535, "65535"}, Case{100, "100"}, Case{INT32_MIN, "-2147483648"},
                 Case{INT32_MAX, "2147483647"}}) {
    EXPECT_EQ(screen::View(screen::IntToText(c.value)), c.text);
  }
  // Ten digits and the sign; INT32_MIN has no positive counterpart in 32 bits, which makes it the
  // hard case for a conversion.
  EXPECT_EQ(screen::IntToText(INT32_MIN).length, 11);
}

TEST(ByteHelpers, SplitAWord) {
  EXPECT_EQ(screen::LowByte(0x4B80), 0x80);
  EXPECT_EQ(screen::HighByte(0x4B80), 0x4B);
}

TEST(ScreenModes, RestoreGivesTheUnderlineCursorAndBlinking) {
  // Both modes are switched off and checked first, so the restore has something to change.
  screen::HideCursor();
  screen::SetBlinkMode(0);
  EXPECT_FALSE(platform::cursorShown);
  EXPECT_FALSE(platform::blinkMode);
  screen::RestoreScreenModes();
  EXPECT_TRUE(platform::cursorShown);
  EXPECT_TRUE(platform::blinkMode);
}

}  // namespace

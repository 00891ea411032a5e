// The console over the cell buffer: wrapping, scrolling, controls, fields, colours.
#include <gtest/gtest.h>

#include "headless.h"
#include "platform/video.h"
#include "screen/console.h"

namespace {

using testsupport::AttributeAt;
using testsupport::CharAt;
using testsupport::RowText;

// The console state is global, so every test begins by setting it anew: blank screen, attribute
// 0x07, cursor at column 1, row 1. The tests rely on these values without setting them.
class Console : public ::testing::Test {
 protected:
  void SetUp() override {
    // Comes before the console calls, so that they already run in headless mode.
    platform::headless = true;
    screen::PrepareConsole();
    screen::SetTextMode();
  }
};

TEST_F(Console, TextModeStartsBlankInLightGreyWithTheCursorAtTheTopLeft) {
  // Any value but 0x07 will do: it shows that SetTextMode resets the attribute.
  screen::currentAttribute = 0x3F;
  screen::SetTextMode();
  EXPECT_EQ(screen::currentAttribute, 0x07);
  EXPECT_EQ(screen::consoleColumn, 1);
  EXPECT_EQ(screen::consoleRow, 1);
  EXPECT_TRUE(platform::cursorShown);
  EXPECT_TRUE(platform::blinkMode);
  // A cell is two bytes, character then attribute. ASSERT stops at the first wrong cell instead of
  // reporting up to 2000 of them.
  for (int i = 0; i < platform::videoBytes; i += 2) {
    ASSERT_EQ(platform::videoMemory[i], ' ');
    ASSERT_EQ(platform::videoMemory[i + 1], 0x07);
  }
}

TEST_F(Console, EightyCharactersFillARowAndWrapWithoutScrolling) {
  screen::MoveCursor(1, 24);
  // The 80th character wraps at once: the cursor is on row 25 before anything more is written.
  screen::WriteText(std::string(80, 'a'), 0);
  EXPECT_EQ(screen::consoleColumn, 1);
  EXPECT_EQ(screen::consoleRow, 25);
  EXPECT_EQ(RowText(24), std::string(80, 'a'));
  EXPECT_EQ(RowText(25), std::string(80, ' '));
}

TEST_F(Console, EightyCharactersOnTheLastRowScrollTheWholeScreen) {
  screen::MoveCursor(1, 1);
  screen::WriteText("top", 0);
  screen::MoveCursor(1, 25);
  // Set after "top" is written, so 0x17 can only come from the attribute in force when the scroll
  // happens.
  screen::SetBackground(1);
  screen::WriteText(std::string(80, 'z'), 0);
  EXPECT_EQ(screen::consoleColumn, 1);
  EXPECT_EQ(screen::consoleRow, 25);
  EXPECT_EQ(RowText(24), std::string(80, 'z'));
  EXPECT_EQ(RowText(25), std::string(80, ' '));
  // The new bottom row takes the current attribute.
  EXPECT_EQ(AttributeAt(1, 25), 0x17);
  // "top" stood on row 1 and has left the screen; the blank row 2 took its place.
  EXPECT_EQ(RowText(1, 1, 3), "   ");
}

TEST_F(Console, LineFeedOnTheLastRowScrollsAndKeepsTheColumn) {
  screen::MoveCursor(1, 2);
  screen::WriteText("second", 0);
  screen::MoveCursor(7, 25);
  screen::WriteText("\n", 0);
  EXPECT_EQ(screen::consoleColumn, 7);
  EXPECT_EQ(screen::consoleRow, 25);
  // Everything moves up one row, so the text of row 2 is now on row 1.
  EXPECT_EQ(RowText(1, 1, 6), "second");
}

TEST_F(Console, OutOfRangeMoveCursorIsIgnored) {
  screen::MoveCursor(10, 5);
  // Each pair has one bad coordinate and one good one. Nothing is clamped or half taken: for (81,
  // 10) the row stays 5. The first pair gives the list its element type.
  for (auto [column, row] : {std::pair{81, 10}, {1, 26}, {0, 5}, {5, 0}}) {
    screen::MoveCursor(static_cast<uint8_t>(column), static_cast<uint8_t>(row));
    EXPECT_EQ(screen::consoleColumn, 10);
    EXPECT_EQ(screen::consoleRow, 5);
  }
  screen::MoveCursor(80, 25);
  EXPECT_EQ(screen::consoleColumn, 80);
  EXPECT_EQ(screen::consoleRow, 25);
}

TEST_F(Console, FieldWidthIsAMinimumNeverACut) {
  screen::MoveCursor(1, 3);
  screen::WriteText("ab", 5);
  EXPECT_EQ(RowText(3, 1, 6), "   ab ");
  screen::MoveCursor(1, 4);
  screen::WriteText("abcdef", 3);
  EXPECT_EQ(RowText(4, 1, 7), "abcdef ");
  // The cursor advances by the six characters written, not by the field of three.
  EXPECT_EQ(screen::consoleColumn, 7);
}

TEST_F(Console, OnlyBellBackspaceLineFeedAndCarriageReturnAreControls) {
  screen::MoveCursor(5, 3);
  // The backspace only moves the cursor from column 7 to 6 and erases nothing; it is the c that
  // overwrites.
  screen::WriteText("ab\bc", 0);  // backspace: c replaces b
  EXPECT_EQ(RowText(3, 5, 7), "ac ");
  screen::WriteText("\rX", 0);  // carriage return: back to column 1
  EXPECT_EQ(CharAt(1, 3), 'X');
  screen::WriteText("\nY", 0);  // line feed: one row down, same column
  EXPECT_EQ(CharAt(2, 4), 'Y');
  screen::MoveCursor(1, 6);
  screen::WriteText("\b\a", 0);  // backspace in column 1 and the bell move nothing
  EXPECT_EQ(screen::consoleColumn, 1);
  EXPECT_EQ(RowText(6, 1, 2), "  ");
  // The length is given because the text holds a zero byte, which would end it after two
  // characters. Tab and escape take a cell like any glyph.
  screen::WriteText(std::string("\x1E\x1F\x00\x1B\x09", 5), 0);
  EXPECT_EQ(RowText(6, 1, 5), std::string("\x1E\x1F\x00\x1B\x09", 5));
}

TEST_F(Console, WriteGlyphsStoresControlBytesAsCells) {
  screen::MoveCursor(3, 8);
  // Four bytes in a field of six: two blanks in columns 3 and 4, the bytes in 5 to 8, the cursor
  // on 9.
  screen::WriteGlyphs(std::string("\a\b\n\r", 4), 6);
  EXPECT_EQ(RowText(8, 3, 8), std::string("  \a\b\n\r", 6));
  EXPECT_EQ(screen::consoleColumn, 9);
  EXPECT_EQ(screen::consoleRow, 8);
}

TEST_F(Console, ForegroundAndBackgroundArithmetic) {
  // The background sits in bits 4 to 6, the foreground in the low four: 0x07 becomes 0x37, then
  // 0x30.
  screen::SetBackground(3);
  screen::SetForeground(0);
  EXPECT_EQ(screen::currentAttribute, 0x30);
  screen::SetForeground(15);
  EXPECT_EQ(screen::currentAttribute, 0x3F);
  screen::SetBackground(0);
  EXPECT_EQ(screen::currentAttribute, 0x0F);
  // The foreground clears bit 7; the background keeps it and takes only three bits.
  screen::currentAttribute = 0x8F;
  // 0x0B is cut to 3, and 0x8F becomes 0xBF with bit 7 kept. The foreground 2 then leaves 0x30 + 2
  // = 0x32.
  screen::SetBackground(0x0B);
  EXPECT_EQ(screen::currentAttribute, 0xBF);
  screen::SetForeground(2);
  EXPECT_EQ(screen::currentAttribute, 0x32);
}

TEST_F(Console, ClearScreenFillsWithTheCurrentAttribute) {
  screen::WriteText("junk", 0);
  screen::SetBackground(4);
  screen::ClearScreen();
  EXPECT_EQ(screen::consoleColumn, 1);
  EXPECT_EQ(screen::consoleRow, 1);
  EXPECT_EQ(CharAt(1, 1), ' ');
  EXPECT_EQ(AttributeAt(1, 1), 0x47);
  // The last cell shows that the fill reaches the end of the screen.
  EXPECT_EQ(AttributeAt(80, 25), 0x47);
}

TEST_F(Console, HardwareCursorFollowsTheConsoleCursor) {
  screen::MoveCursor(12, 7);
  screen::WriteText("abc", 0);
  // Both cursors count from 1, so 12 + 3 = 15 holds without conversion.
  EXPECT_EQ(platform::cursorColumn, 15);
  EXPECT_EQ(platform::cursorRow, 7);
}

}  // namespace

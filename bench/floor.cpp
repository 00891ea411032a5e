/*
 * Counts the bytes a terminal would need to go from what it is known to show to a given 80 by 25
 * frame, without producing any output. FloorOfFrame walks the cells in reading order and adds a
 * cursor move at the start of each run of changed cells, a colour change where the look differs,
 * and the UTF-8 length of each character. TerminalKnown carries position, look and screen from one
 * frame to the next, so frames must be passed in order with the same object.
 */
#include "bench/floor.h"

#include <algorithm>

namespace bench {

namespace {

constexpr int columns = 80;
constexpr int rows = 25;
// Lies above the eight colour bits of a look: foreground in bits 0 to 3, background in 4 to 7. A
// negative look means unknown.
constexpr int lookBlink = 0x100;

// The VGA text palette's channel values, by PC colour number.
constexpr int vga[16][3] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
};

int Digits(int value) {
  int count = 1;
  while (value >= 10) {
    value /= 10;
    ++count;
  }
  return count;
}

// CSI, the count unless it is the default 1, the final byte.
int CsiCount(int count) { return 3 + (count == 1 ? 0 : Digits(count)); }

// The top attribute bit is blink or a bright background, depending on the mode: 0x9E becomes 0x11E
// with blink and 0x9E without.
int Look(uint8_t attribute, bool blinkMode) {
  int foreground = attribute & 15;
  int background = (attribute >> 4) & 7;
  int blink = 0;
  if (attribute & 0x80) {
    if (blinkMode) {
      blink = lookBlink;
    } else {
      background += 8;
    }
  }
  return foreground | background << 4 | blink;
}

int ColourParameter(int colour, bool background, ColourForm form) {
  if (form == ColourForm::trueColour) {
    // The 5 is "38;2;" or "48;2;". Colour 6 is "38;2;170;85;0", 13 bytes.
    return 5 + Digits(vga[colour][0]) + 1 + Digits(vga[colour][1]) + 1 + Digits(vga[colour][2]);
  }
  // 30..37 and 90..97; 40..47 and 100..107.
  return background && colour >= 8 ? 3 : 2;
}

// The shortest SGR from one look to another: the parts that differ, joined by
// semicolons; from an unknown look, all of them and the blink state.
int ColourChange(int from, int to, ColourForm form) {
  if (from == to) return 0;
  int foreground = to & 15;
  int background = (to >> 4) & 15;
  bool blink = (to & lookBlink) != 0;
  int parameters = 0;
  int parts = 0;
  auto add = [&](int length) {
    parameters += length;
    ++parts;
  };
  if (from < 0) {
    add(ColourParameter(foreground, false, form));
    add(ColourParameter(background, true, form));
    // Blink set with 5 or cleared with 25; or a leading reset 0 clears it.
    int withReset = 1 + 1 + (blink ? 2 : 0);
    // Both counts include the joining semicolon, which parts does not cover. From unknown to grey
    // on black, "0;37;40" makes 10 bytes in all.
    int withState = blink ? 2 : 3;
    parameters += std::min(withReset, withState);
    return 3 + parameters + parts - 1;
  }
  if ((from & 15) != foreground) add(ColourParameter(foreground, false, form));
  if (((from >> 4) & 15) != background) add(ColourParameter(background, true, form));
  if (((from & lookBlink) != 0) != blink) add(blink ? 1 : 2);
  // 3 for Esc, [ and m, plus the semicolons between parts: "93;44" makes 8 bytes.
  return 3 + parameters + parts - 1;
}

// Both rows must be known. From 5 to 7, two line feeds beat the 4 bytes of either sequence.
int VerticalMove(int fromRow, int toRow) {
  int down = toRow - fromRow;
  if (down == 0) return 0;
  int absolute = CsiCount(toRow);                                   // VPA
  if (down > 0) return std::min({absolute, CsiCount(down), down});  // CUD, line feeds
  return std::min({absolute, CsiCount(-down), 2 * -down});          // CUU, reverse indexes
}

// Column 0 means unknown, which leaves only the moves that do not depend on the start.
int HorizontalMove(int fromColumn, int toColumn) {
  if (fromColumn == toColumn) return 0;
  if (toColumn == 1) return 1;                                          // CR
  int best = std::min(CsiCount(toColumn), 1 + CsiCount(toColumn - 1));  // CHA; CR then CUF
  if (fromColumn == 0) return best;
  if (toColumn > fromColumn) return std::min(best, CsiCount(toColumn - fromColumn));
  int left = fromColumn - toColumn;
  return std::min({best, CsiCount(left), left});  // CUB, backspaces
}

int CursorMove(const TerminalKnown& known, int toColumn, int toRow) {
  if (known.column == toColumn && known.row == toRow) return 0;
  // A row or column of 1 may be left out: row 5, column 1 takes 4 bytes, row 1, column 20 takes 6.
  int absolute = 3 + (toRow == 1 ? 0 : Digits(toRow)) + (toColumn == 1 ? 0 : 1 + Digits(toColumn));  // CUP
  if (known.row == 0) return absolute;
  return std::min(absolute, VerticalMove(known.row, toRow) + HorizontalMove(known.column, toColumn));
}

// Compares the characters as shown, so two codes with the same Unicode character count as equal,
// and each look under its own frame's blink mode.
bool Changed(const TerminalKnown& known, const e2e::Video& video, int index) {
  if (!known.screenKnown) return true;
  if (e2e::Cp437ToUnicode(known.screen.cells[index * 2]) != e2e::Cp437ToUnicode(video.cells[index * 2])) return true;
  return Look(known.screen.cells[index * 2 + 1], known.screen.blinkMode) !=
         Look(video.cells[index * 2 + 1], video.blinkMode);
}

}  // namespace

FrameFloor FloorOfFrame(TerminalKnown& known, const e2e::Video& video, ColourForm form) {
  FrameFloor floor;
  // The cursor is hidden before drawing, shown only once in place.
  if (!video.cursorShown && known.cursorShown != 0) {
    // The length of Esc [?25l, and of Esc [?25h further down.
    floor.bytes += 6;
    known.cursorShown = 0;
  }
  for (int row = 1; row <= rows; ++row) {
    bool inRun = false;
    for (int column = 1; column <= columns; ++column) {
      int index = (row - 1) * columns + column - 1;
      if (!Changed(known, video, index)) {
        inRun = false;
        continue;
      }
      if (!inRun) {
        // Priced before known takes the new position, since the move starts from the old one.
        floor.bytes += static_cast<std::size_t>(CursorMove(known, column, row));
        known.column = column;
        known.row = row;
        ++floor.runs;
        inRun = true;
      }
      int look = Look(video.cells[index * 2 + 1], video.blinkMode);
      floor.bytes += static_cast<std::size_t>(ColourChange(known.look, look, form));
      known.look = look;
      floor.bytes += e2e::Utf8(e2e::Cp437ToUnicode(video.cells[index * 2])).size();
      ++floor.changedCells;
      // With autowrap off the cursor stays on the last column.
      if (known.column < columns) ++known.column;
    }
  }
  if (video.cursorShown) {
    floor.bytes += static_cast<std::size_t>(CursorMove(known, video.cursorColumn, video.cursorRow));
    known.column = video.cursorColumn;
    known.row = video.cursorRow;
    if (known.cursorShown != 1) floor.bytes += 6;
    known.cursorShown = 1;
  }
  // The next frame is compared with this one.
  known.screen = video;
  known.screenKnown = true;
  return floor;
}

}  // namespace bench

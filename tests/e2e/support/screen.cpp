// Reading the emulated screen back: cells, text, colours, and the comparison
// with a video buffer.
#include <vterm.h>

#include <cstdio>

#include "session.h"

namespace e2e {

namespace {

// The PC colour of each ANSI palette index 0..15 (black, red, green, yellow,
// blue, magenta, cyan, white, then their bright forms).
constexpr int pcOfAnsi[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};

// The VGA text palette, by PC colour number.
constexpr uint8_t vga[16][3] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
};

// The default marker is tested first because libvterm keeps it beside the indexed or RGB kind;
// tested later, a default colour would pass for an explicit one. The fields that don't belong to
// the resulting kind stay 0.
Colour FromVterm(const VTermColor& colour, bool foreground) {
  Colour result{Colour::Kind::terminalDefault, 0, 0, 0, 0};
  if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&colour) : VTERM_COLOR_IS_DEFAULT_BG(&colour)) return result;
  if (VTERM_COLOR_IS_INDEXED(&colour)) {
    result.kind = Colour::Kind::indexed;
    result.index = colour.indexed.idx;
  } else {
    result.kind = Colour::Kind::rgb;
    result.red = colour.rgb.red;
    result.green = colour.rgb.green;
    result.blue = colour.rgb.blue;
  }
  return result;
}

// An empty cell holds no character; the cell after a wide glyph holds -1.
constexpr uint32_t wideContinuation = 0xFFFFFFFF;

// The second half of a wide glyph gives no text, so the glyph appears once in a row's text. A
// position in that text is therefore not a column number.
std::string CellText(const Cell& cell) {
  if (cell.code == wideContinuation) return "";
  return Utf8(cell.code);
}

std::string Hex(char32_t code) {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(code));
  return text;
}

// Prefers the PC number, so that a report lines up with the expected "fg 7", and falls back to a
// description for colours that have none.
std::string ShownColour(const Colour& colour) {
  int pc = PcColour(colour);
  return pc >= 0 ? std::to_string(pc) : Describe(colour);
}

}  // namespace

int PcColour(const Colour& colour) {
  // Palette index 12 gives PC colour 9, for example. Indices from 16 up give -1 without a look at
  // their actual shade.
  if (colour.kind == Colour::Kind::indexed) return colour.index < 16 ? pcOfAnsi[colour.index] : -1;
  if (colour.kind == Colour::Kind::rgb) {
    for (int pc = 0; pc < 16; ++pc) {
      // The match must be exact: AA 55 00 is colour 6, while AA 55 01 runs through the loop and
      // gives -1.
      if (colour.red == vga[pc][0] && colour.green == vga[pc][1] && colour.blue == vga[pc][2]) return pc;
    }
  }
  return -1;
}

std::string Describe(const Colour& colour) {
  char text[32];
  switch (colour.kind) {
    case Colour::Kind::terminalDefault: return "default";
    case Colour::Kind::indexed: std::snprintf(text, sizeof text, "index %d", colour.index); return text;
    case Colour::Kind::rgb:
      std::snprintf(text, sizeof text, "#%02X%02X%02X", colour.red, colour.green, colour.blue);
      return text;
  }
  return "?";
}

Cell CellAt(const Session& session, int column, int row) {
  VTermScreenCell raw{};
  // libvterm counts from 0 and takes the row first, so column 80 of row 25 becomes {24, 79}.
  VTermPos place{row - 1, column - 1};
  vterm_screen_get_cell(session.screen, place, &raw);
  Cell cell{};
  // Only the first code point of a cell is kept; combining marks after it are dropped. An empty
  // cell becomes a blank, so it compares equal to a written space.
  cell.code = raw.chars[0] == 0 ? U' ' : static_cast<char32_t>(raw.chars[0]);
  cell.width = raw.width;
  cell.foreground = FromVterm(raw.fg, true);
  cell.background = FromVterm(raw.bg, false);
  cell.bold = raw.attrs.bold;
  cell.blink = raw.attrs.blink;
  cell.reverse = raw.attrs.reverse;
  cell.underline = raw.attrs.underline != 0;
  cell.italic = raw.attrs.italic;
  return cell;
}

std::string Text(const Session& session, int column, int row, int count) {
  std::string text;
  // The count is in cells and is cut at the right edge: 10 cells from column 78 of an 80-column
  // screen read columns 78 to 80.
  for (int c = column; c < column + count && c <= session.columns; ++c) text += CellText(CellAt(session, c, row));
  return text;
}

std::string RowText(const Session& session, int row) { return Text(session, 1, row, session.columns); }

std::string Line(const Session& session, int row) {
  std::string text = RowText(session, row);
  // On a blank row find_last_not_of returns npos, and npos + 1 wraps to 0, so the whole text is
  // erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

Position CursorAt(const Session& session) {
  VTermPos place;
  vterm_state_get_cursorpos(vterm_obtain_state(session.terminal), &place);
  return {place.col + 1, place.row + 1};
}

std::string ScreenDump(const Session& session) {
  Position cursor = CursorAt(session);
  std::string dump = "screen " + std::to_string(session.columns) + "x" + std::to_string(session.rows) + ", cursor (" +
                     std::to_string(cursor.column) + ", " + std::to_string(cursor.row) + ") " +
                     (session.cursorVisible ? "shown" : "hidden") +
                     (session.altScreen ? ", alternate screen" : ", main screen") + ", " + Describe(StatusOf(session)) +
                     ", " + std::to_string(session.bytesReceived) + " bytes\n";
  for (int row = 1; row <= session.rows; ++row) {
    char number[16];
    std::snprintf(number, sizeof number, "%2d|", row);
    dump += number + RowText(session, row) + "|\n";
  }
  return dump;
}

Placement PlacementIn(const Session& session) {
  Placement placement;
  // A 100x30 window gives an origin of column 10 and row 2, since (30 - 25) / 2 rounds down.
  placement.originColumn = session.columns > 80 ? (session.columns - 80) / 2 : 0;
  placement.originRow = session.rows > 25 ? (session.rows - 25) / 2 : 0;
  placement.foldedRow = session.rows == 24 ? 24 : 0;
  return placement;
}

Position WindowPosition(const Session& session, int column, int row) {
  Placement placement = PlacementIn(session);
  // In a 24-row window buffer row 25 moves up to window row 24. Row 24 itself also maps there, so
  // callers must skip the folded row, as VideoDifferences does.
  if (placement.foldedRow > 0 && row > placement.foldedRow) --row;
  return {column + placement.originColumn, row + placement.originRow};
}

std::string VideoDifferences(const Session& session, const uint8_t* video, bool blinkMode, int maxReported) {
  // A smaller window can't hold the layout, so its size is reported as the difference before any
  // cell is read.
  if (session.columns < 80 || session.rows < 24) {
    return "the screen is " + std::to_string(session.columns) + "x" + std::to_string(session.rows) + "\n";
  }
  const Placement placement = PlacementIn(session);
  std::string report;
  int differences = 0;
  for (int row = 1; row <= 25; ++row) {
    if (row == placement.foldedRow) continue;
    for (int column = 1; column <= 80; ++column) {
      // Two bytes per cell, character first: column 1 of row 2 starts at byte 160. The buffer must
      // hold 80 * 25 * 2 = 4000 bytes.
      const uint8_t* cell = video + ((row - 1) * 80 + column - 1) * 2;
      uint8_t attribute = cell[1];
      char32_t wantCode = Cp437ToUnicode(cell[0]);
      int wantForeground = attribute & 0x0F;
      // Attribute 0x9E means foreground 14 on background 9 without blink mode, and foreground 14
      // on background 1, blinking, with it.
      int wantBackground = blinkMode ? (attribute >> 4) & 7 : attribute >> 4;
      bool wantBlink = blinkMode && (attribute & 0x80) != 0;

      Position at = WindowPosition(session, column, row);
      Cell shown = CellAt(session, at.column, at.row);
      // What the eye sees: reverse video swaps the two colours.
      Colour foreground = shown.reverse ? shown.background : shown.foreground;
      Colour background = shown.reverse ? shown.foreground : shown.background;
      // A terminal default colour gives -1 and so never equals a wanted colour, which is 0 to 15.
      // Bold is not compared.
      bool same = shown.code == wantCode && PcColour(foreground) == wantForeground &&
                  PcColour(background) == wantBackground && shown.blink == wantBlink && !shown.underline &&
                  !shown.italic;
      if (same) continue;
      // Counting goes on past the limit so that the last line can tell how many were left out: 23
      // differences with a limit of 20 end in "... 3 more".
      if (++differences > maxReported) continue;
      char expected[64];
      std::snprintf(expected, sizeof expected, "fg %d bg %d%s", wantForeground, wantBackground,
                    wantBlink ? " blink" : "");
      report += "(" + std::to_string(column) + ", " + std::to_string(row) + "): shows '" + CellText(shown) + "' " +
                Hex(shown.code) + " fg " + ShownColour(foreground) + " bg " + ShownColour(background) +
                (shown.blink ? " blink" : "") + (shown.underline ? " underline" : "") +
                (shown.italic ? " italic" : "") + "; expected '" + Utf8(wantCode) + "' " + Hex(wantCode) + " " +
                expected + "\n";
    }
  }
  if (differences > maxReported) report += "... " + std::to_string(differences - maxReported) + " more\n";
  return report;
}

}  // namespace e2e

// The frame builder: the fewest bytes that make the terminal show the buffer.
// Cells that look the same on the terminal are skipped; between changed cells
// the cursor takes the shortest of the moves every VT-style terminal knows,
// or rewrites a short gap when that is cheaper; colours are sent only as far
// as they change.
#include "platform/render.h"

#include <cstring>

namespace platform {

namespace {

constexpr int lookBlinking = 0x100;

// The terminal's colour number (0..7, before 30/40/90/100 is added) of each
// PC colour 0..7: the PC has blue where ANSI has red, and so on.
constexpr uint8_t ansiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The VGA palette of the colour text mode: two-thirds intensity for the dark
// colours, one-third added for the bright ones, and brown with its green halved.
constexpr uint8_t vgaRgb[16][3] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
};

// A gap of more unchanged cells than this is never cheaper to rewrite than to
// skip with a cursor move (each cell costs at least one byte, CSI n C four).
constexpr int longestRewrittenGap = 4;

// One escape sequence or a few of them, built before it is known whether it
// will be used.
struct Piece {
  char bytes[72];
  int length;
};

void Add(Piece& piece, const char* text) {
  while (*text != '\0') piece.bytes[piece.length++] = *text++;
}

void AddChar(Piece& piece, char c, int times = 1) {
  for (int i = 0; i < times; ++i) piece.bytes[piece.length++] = c;
}

void AddNumber(Piece& piece, int value) {
  char digits[12];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0);
  while (count > 0) piece.bytes[piece.length++] = digits[--count];
}

// CSI, then the number unless it is 1 (the default of every move), then the final byte.
Piece CsiMove(int count, char final) {
  Piece piece{};
  Add(piece, "\x1b[");
  if (count != 1) AddNumber(piece, count);
  AddChar(piece, final);
  return piece;
}

const Piece& Shorter(const Piece& a, const Piece& b) { return b.length < a.length ? b : a; }

Piece AbsoluteMove(int column, int row) {
  Piece piece{};
  Add(piece, "\x1b[");
  if (row != 1) AddNumber(piece, row);
  if (column != 1) {
    AddChar(piece, ';');
    AddNumber(piece, column);
  }
  AddChar(piece, 'H');
  return piece;
}

// From a known row to another row, the column unchanged. Line feed and
// reverse index never scroll here: the screen's rows lie inside the margins.
Piece VerticalMove(int fromRow, int toRow) {
  Piece best{};
  int down = toRow - fromRow;
  if (down == 0) return best;
  best = CsiMove(toRow, 'd');
  if (down > 0) {
    best = Shorter(best, CsiMove(down, 'B'));
    if (down <= 4) {
      Piece feeds{};
      AddChar(feeds, '\n', down);
      best = Shorter(best, feeds);
    }
  } else {
    best = Shorter(best, CsiMove(-down, 'A'));
    if (-down <= 2) {
      Piece reverse{};
      for (int i = 0; i < -down; ++i) Add(reverse, "\x1bM");
      best = Shorter(best, reverse);
    }
  }
  return best;
}

// Within a row, from a column (0 when unknown) to another column.
Piece HorizontalMove(int fromColumn, int toColumn) {
  Piece best{};
  if (fromColumn == toColumn) return best;
  best = CsiMove(toColumn, 'G');
  if (toColumn == 1) {
    Piece carriageReturn{};
    AddChar(carriageReturn, '\r');
    return carriageReturn;
  }
  Piece fromLeft{};
  AddChar(fromLeft, '\r');
  Piece right = CsiMove(toColumn - 1, 'C');
  std::memcpy(fromLeft.bytes + 1, right.bytes, static_cast<std::size_t>(right.length));
  fromLeft.length += right.length;
  best = Shorter(best, fromLeft);
  if (fromColumn == 0) return best;
  if (toColumn > fromColumn) {
    best = Shorter(best, CsiMove(toColumn - fromColumn, 'C'));
  } else {
    best = Shorter(best, CsiMove(fromColumn - toColumn, 'D'));
    if (fromColumn - toColumn <= 2) {
      Piece backspaces{};
      AddChar(backspaces, '\b', fromColumn - toColumn);
      best = Shorter(best, backspaces);
    }
  }
  return best;
}

Piece CursorMove(const RenderState& state, int toColumn, int toRow) {
  Piece best = AbsoluteMove(toColumn, toRow);
  if (state.terminalCursorRow == 0) return best;
  Piece vertical = VerticalMove(state.terminalCursorRow, toRow);
  Piece horizontal = HorizontalMove(state.terminalCursorColumn, toColumn);
  if (vertical.length + horizontal.length >= best.length) return best;
  std::memcpy(vertical.bytes + vertical.length, horizontal.bytes, static_cast<std::size_t>(horizontal.length));
  vertical.length += horizontal.length;
  return vertical;
}

void AddColour(Piece& piece, int colour, bool background, ColourForm form) {
  if (form == ColourForm::trueColour) {
    Add(piece, background ? "48;2;" : "38;2;");
    AddNumber(piece, vgaRgb[colour][0]);
    AddChar(piece, ';');
    AddNumber(piece, vgaRgb[colour][1]);
    AddChar(piece, ';');
    AddNumber(piece, vgaRgb[colour][2]);
    return;
  }
  int base = background ? (colour < 8 ? 40 : 100) : (colour < 8 ? 30 : 90);
  AddNumber(piece, base + ansiColour[colour & 7]);
}

void AddSeparator(Piece& piece, bool& first) {
  if (!first) AddChar(piece, ';');
  first = false;
}

// The SGR sequence that takes the terminal from one look to another: only the
// parts that differ, and a reset only when the terminal's state is unknown.
Piece ColourChange(int from, int to, ColourForm form) {
  Piece piece{};
  if (from == to) return piece;
  Add(piece, "\x1b[");
  bool known = from >= 0;
  bool first = true;
  if (from == lookUnknown) {
    AddChar(piece, '0');
    first = false;
  }
  int toForeground = to & 15;
  int toBackground = (to >> 4) & 15;
  bool toBlinking = (to & lookBlinking) != 0;
  if (!known || (from & 15) != toForeground) {
    AddSeparator(piece, first);
    AddColour(piece, toForeground, false, form);
  }
  if (!known || ((from >> 4) & 15) != toBackground) {
    AddSeparator(piece, first);
    AddColour(piece, toBackground, true, form);
  }
  bool fromBlinking = known && (from & lookBlinking) != 0;
  if (fromBlinking != toBlinking) {
    AddSeparator(piece, first);
    Add(piece, toBlinking ? "5" : "25");
  }
  AddChar(piece, 'm');
  return piece;
}

struct Output {
  char* data;
  std::size_t capacity;
  std::size_t count;
  bool overflowed;
};

void Emit(Output& output, const char* bytes, std::size_t count) {
  if (output.count + count > output.capacity) {
    output.overflowed = true;
    return;
  }
  std::memcpy(output.data + output.count, bytes, count);
  output.count += count;
}

void Emit(Output& output, const Piece& piece) { Emit(output, piece.bytes, static_cast<std::size_t>(piece.length)); }

// Writes the glyph at the terminal's cursor in the cell's look.
void EmitCell(Output& output, RenderState& state, uint8_t code, int look) {
  Emit(output, ColourChange(state.terminalLook, look, state.colourForm));
  state.terminalLook = look;
  char glyph[3];
  Emit(output, glyph, static_cast<std::size_t>(base::Cp437Utf8(code, glyph)));
  // Past the window's last column the cursor stands on that column with
  // autowrap off: only its row is certain.
  int lastColumn = state.windowColumns > 0 ? state.windowColumns : screenColumns + state.originColumn;
  state.terminalCursorColumn = state.terminalCursorColumn >= lastColumn ? 0 : state.terminalCursorColumn + 1;
}

// The window's column and row of a buffer cell's column and row.
int WindowColumn(const RenderState& state, int column) { return column + state.originColumn; }
int WindowRow(const RenderState& state, int row) {
  if (state.foldedRow > 0 && row > state.foldedRow) --row;
  return row + state.originRow;
}

// The bytes of rewriting the unchanged cells from the cursor up to (not
// including) the cell at index, then taking on the look of that cell.
int GapRewriteCost(const RenderState& state, const uint8_t* back, bool blinkMode, int gapStart, int index, int look) {
  int cost = 0;
  int running = state.terminalLook;
  char glyph[3];
  for (int i = gapStart; i < index; ++i) {
    int gapLook = AttributeLook(back[i * 2 + 1], blinkMode);
    cost += ColourChange(running, gapLook, state.colourForm).length + base::Cp437Utf8(back[i * 2], glyph);
    running = gapLook;
  }
  return cost + ColourChange(running, look, state.colourForm).length;
}

void PlaceCursor(Output& output, RenderState& state, const uint8_t* back, bool blinkMode, int index, int look) {
  int column = WindowColumn(state, index % screenColumns + 1);
  int row = WindowRow(state, index / screenColumns + 1);
  if (state.terminalCursorColumn == column && state.terminalCursorRow == row) return;
  Piece move = CursorMove(state, column, row);
  int gap = column - state.terminalCursorColumn;
  if (state.frontValid && state.terminalCursorRow == row && state.terminalCursorColumn != 0 && gap > 0 &&
      gap <= longestRewrittenGap) {
    int gapStart = index - gap;
    int moveCost = move.length + ColourChange(state.terminalLook, look, state.colourForm).length;
    if (GapRewriteCost(state, back, blinkMode, gapStart, index, look) < moveCost) {
      for (int i = gapStart; i < index; ++i) {
        EmitCell(output, state, back[i * 2], AttributeLook(back[i * 2 + 1], blinkMode));
      }
      return;
    }
  }
  Emit(output, move);
  state.terminalCursorColumn = column;
  state.terminalCursorRow = row;
}

}  // namespace

int AttributeLook(uint8_t attribute, bool blinkMode) {
  int look = (attribute & 0x7F);
  if (attribute & 0x80) look |= blinkMode ? lookBlinking : 0x80;
  return look;
}

void PlaceInWindow(RenderState& state, int columns, int rows) {
  state.windowColumns = columns;
  state.originColumn = columns > screenColumns ? (columns - screenColumns) / 2 : 0;
  state.originRow = rows > screenRows ? (rows - screenRows) / 2 : 0;
  state.foldedRow = rows == screenRows - 1 ? foldedScreenRow : 0;
}

void InvalidateRender(RenderState& state) {
  state.frontValid = false;
  state.frontBlinkMode = true;
  state.terminalLook = lookUnknown;
  state.terminalCursorColumn = 0;
  state.terminalCursorRow = 0;
  state.terminalCursorShown = -1;
}

std::size_t RenderFrame(RenderState& state, const uint8_t* back, bool blinkMode, bool cursorShown, int cursorColumn,
                        int cursorRow, char* out, std::size_t capacity) {
  Output output{out, capacity, 0, false};
  if (!state.frontValid) {
    // Cleared in the terminal's own colours, so that whatever lies around the
    // 80x25 cells in a larger window is blank.
    Emit(output, "\x1b[0m\x1b[2J", 8);
    state.terminalLook = lookPlain;
  }
  // Hidden before drawing, shown only once it stands in its place.
  if (!cursorShown && state.terminalCursorShown != 0) {
    Emit(output, "\x1b[?25l", 6);
    state.terminalCursorShown = 0;
  }
  for (int index = 0; index < screenColumns * screenRows; ++index) {
    if (state.foldedRow > 0 && index / screenColumns + 1 == state.foldedRow) continue;
    uint8_t code = back[index * 2];
    int look = AttributeLook(back[index * 2 + 1], blinkMode);
    if (state.frontValid && base::Cp437CodePoint(state.front[index * 2]) == base::Cp437CodePoint(code) &&
        AttributeLook(state.front[index * 2 + 1], state.frontBlinkMode) == look) {
      continue;
    }
    PlaceCursor(output, state, back, blinkMode, index, look);
    EmitCell(output, state, code, look);
  }
  if (cursorShown) {
    int column = WindowColumn(state, cursorColumn < 1               ? 1
                                     : cursorColumn > screenColumns ? screenColumns
                                                                    : cursorColumn);
    int row = WindowRow(state, cursorRow < 1 ? 1 : cursorRow > screenRows ? screenRows : cursorRow);
    if (state.terminalCursorColumn != column || state.terminalCursorRow != row) {
      Emit(output, CursorMove(state, column, row));
      state.terminalCursorColumn = column;
      state.terminalCursorRow = row;
    }
    if (state.terminalCursorShown != 1) {
      Emit(output, "\x1b[?25h", 6);
      state.terminalCursorShown = 1;
    }
  }
  // Every cell now either was written or already looked like the buffer's.
  std::memcpy(state.front, back, videoBytes);
  state.frontBlinkMode = blinkMode;
  state.frontValid = !output.overflowed;
  return output.count;
}

}  // namespace platform

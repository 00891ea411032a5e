/*
 * Writes text at a position of its own, into the 80x25 video buffer once SetTextMode has run and
 * to standard output as a plain stream before that. In text mode characters take currentAttribute
 * and advance the position, wrapping and scrolling at the edges; the terminal layer shows the
 * buffer at a later flush. Each write ends by copying the position to the hardware cursor and
 * acting on a noted break.
 */
#include "screen/console.h"

#include <cstring>

#include "platform/runtime.h"
#include "platform/terminal.h"
#include "platform/video.h"
#include "screen/cells.h"

namespace screen {

uint8_t currentAttribute = 0x07;
uint8_t normalAttribute = 0x07;
uint8_t consoleColumn = 1;
uint8_t consoleRow = 1;
bool textModeSet = false;

namespace {

constexpr uint8_t bell = 7;
constexpr uint8_t backspace = 8;
constexpr uint8_t lineFeed = 10;
constexpr uint8_t carriageReturn = 13;

void PlaceHardwareCursor() {
  platform::cursorColumn = consoleColumn;
  platform::cursorRow = consoleRow;
}

void ScrollScreenUp() {
  constexpr int rowBytes = platform::screenColumns * 2;
  // Rows 2 to 25 move up by 160 bytes; the ranges overlap, hence memmove.
  std::memmove(platform::videoMemory, platform::videoMemory + rowBytes, platform::videoBytes - rowBytes);
  for (int i = platform::videoBytes - rowBytes; i < platform::videoBytes; i += 2) {
    platform::videoMemory[i] = ' ';
    platform::videoMemory[i + 1] = currentAttribute;
  }
}

void NextRow() {
  if (consoleRow == platform::screenRows) {
    ScrollScreenUp();
  } else {
    ++consoleRow;
  }
}

void StoreCharacter(uint8_t code) {
  WriteCell(consoleColumn, consoleRow, static_cast<ScreenCell>(code | (currentAttribute << 8)));
  // The wrap comes with the character in column 80, not with the next one: one stored at (80, 25)
  // scrolls up to row 24 at once and leaves the position at (1, 25).
  if (consoleColumn == platform::screenColumns) {
    consoleColumn = 1;
    NextRow();
  } else {
    ++consoleColumn;
  }
}

void PutCharacter(uint8_t code, bool controls) {
  if (!controls) {
    StoreCharacter(code);
    return;
  }
  switch (code) {
    case bell: platform::Beep(); break;
    case backspace:
      if (consoleColumn > 1) --consoleColumn;
      break;
    case carriageReturn: consoleColumn = 1; break;
    case lineFeed: NextRow(); break;
    default: StoreCharacter(code);
  }
}

// Before the screen is taken over the console is a plain stream of lines;
// a line ends with a line feed alone, as Linux terminals and pipes expect.
void PutPlain(std::string_view text) {
  char buffer[512];
  std::size_t count = 0;
  for (char c : text) {
    if (c == static_cast<char>(carriageReturn)) continue;
    buffer[count++] = c;
    if (count == sizeof buffer) {
      platform::WriteStandardOutput(buffer, count);
      count = 0;
    }
  }
  platform::WriteStandardOutput(buffer, count);
}

void EndOfOutput() {
  PlaceHardwareCursor();
  if (platform::breakRequested) platform::BreakExit();
}

void Write(std::string_view text, int width, bool controls) {
  // Blanks go before the text, so "abc" at width 5 gets two. A text longer than width makes this
  // negative and is written whole.
  int padding = width - static_cast<int>(text.size());
  if (!textModeSet) {
    for (int i = 0; i < padding; ++i) PutPlain(" ");
    PutPlain(text);
  } else {
    for (int i = 0; i < padding; ++i) PutCharacter(' ', controls);
    for (char c : text) PutCharacter(static_cast<uint8_t>(c), controls);
  }
  EndOfOutput();
}

}  // namespace

void PrepareConsole() {
  normalAttribute = 0x07;
  currentAttribute = normalAttribute;
  consoleColumn = 1;
  consoleRow = 1;
  textModeSet = false;
}

void SetTextMode() {
  if (!platform::headless) platform::TakeOverTerminal();
  platform::ResetVideo();
  consoleColumn = 1;
  consoleRow = 1;
  currentAttribute = normalAttribute;
  textModeSet = true;
  PlaceHardwareCursor();
}

void ClearScreen() {
  if (textModeSet) {
    for (int i = 0; i < platform::videoBytes; i += 2) {
      platform::videoMemory[i] = ' ';
      platform::videoMemory[i + 1] = currentAttribute;
    }
  }
  consoleColumn = 1;
  consoleRow = 1;
  EndOfOutput();
}

// Keeps background bits 4 to 6 and drops bit 7, so blinking ends unless colour carries 0x80: 0x9F
// with colour 14 becomes 0x1E.
void SetForeground(uint8_t colour) { currentAttribute = static_cast<uint8_t>((currentAttribute & 0x70) | colour); }

// Keeps the foreground and bit 7 and takes three bits of colour: 0x07 with colour 12 becomes 0x47.
void SetBackground(uint8_t colour) {
  currentAttribute = static_cast<uint8_t>((currentAttribute & 0x8F) | ((colour & 7) << 4));
}

void MoveCursor(uint8_t column, uint8_t row) {
  if (column < 1 || column > platform::screenColumns || row < 1 || row > platform::screenRows) return;
  consoleColumn = column;
  consoleRow = row;
  PlaceHardwareCursor();
}

void WriteText(std::string_view text, int width) { Write(text, width, true); }

void WriteGlyphs(std::string_view text, int width) { Write(text, width, false); }

void WriteLine(std::string_view text) {
  WriteText(text, 0);
  // Text mode needs the carriage return, since a line feed alone keeps the column; the plain
  // stream drops it.
  WriteText("\r\n", 0);
}

}  // namespace screen

// Builds the bytes that bring a terminal from what it shows (front) to what
// the video buffer holds (back). Pure: no I/O, output into a caller's buffer.
#pragma once
#include <cstddef>
#include <cstdint>

#include "base/cp437.h"
#include "platform/video.h"

namespace platform {

enum class ColourForm : uint8_t {
  ansi16,     // SGR 30-37/90-97 and 40-47, 100-107 for bright backgrounds
  trueColour  // SGR 38;2 / 48;2 with the exact VGA values
};

// How a cell's colours look on the terminal: foreground 0..15 in bits 0-3,
// background 0..15 in bits 4-7, blinking in bit 8. An attribute gives a
// different look under each meaning of its bit 7.
constexpr int lookUnknown = -1;  // the terminal's colours and modes are not known
constexpr int lookPlain = -2;    // all attributes off, the terminal's default colours

struct RenderState {
  uint8_t front[videoBytes];  // what the terminal shows now
  bool frontValid;            // false: the terminal's content is unknown, write everything
  bool frontBlinkMode;        // the meaning of bit 7 under which front was drawn
  int terminalLook;           // the colours the terminal writes with now, or lookUnknown / lookPlain
  int terminalCursorColumn;   // where the terminal's cursor stands, 0 when unknown
  int terminalCursorRow;
  int terminalCursorShown;  // 1 shown, 0 hidden, -1 unknown
  ColourForm colourForm;
  // Where the 80x25 cells stand in the window: a larger window shows them in
  // its middle (originColumn and originRow cells of it to their left and
  // above them); a window of 24 rows shows every row but foldedRow (0: none),
  // the rows below it one row up.
  int originColumn;
  int originRow;
  int foldedRow;
  int windowColumns;  // 0: taken as screenColumns + originColumn
};

// The row a 24-row window leaves out: the bottom line of the frame, so that
// the key line closes it. A view that draws over the whole screen keeps it
// free of anything that must be seen.
constexpr int foldedScreenRow = 24;

// Sets the placement of a window of columns x rows (0 x 0: unknown, the
// top-left corner) into state, as the fields above say. A state filled with
// zeros stands in the top-left corner.
void PlaceInWindow(RenderState& state, int columns, int rows);

// Worst case of one frame: every cell with a cursor move, a full colour change
// and a 3-byte glyph, plus the frame's opening and closing sequences.
constexpr std::size_t renderBufferSize = 2000 * 64 + 64;

// Forgets what the terminal shows, so the next frame clears it and writes every
// cell. The colour form stays.
void InvalidateRender(RenderState& state);

// Writes into out the bytes of one frame and returns their count (0 when
// nothing changed); updates state to what the terminal will then show. A
// buffer of renderBufferSize bytes always suffices.
std::size_t RenderFrame(RenderState& state, const uint8_t* back, bool blinkMode, bool cursorShown, int cursorColumn,
                        int cursorRow, char* out, std::size_t capacity);

// The look of an attribute under a meaning of bit 7.
int AttributeLook(uint8_t attribute, bool blinkMode);

}  // namespace platform

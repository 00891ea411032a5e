// Builds the bytes that bring a terminal from what it shows (front) to what
// the video buffer holds (back). Pure: no I/O, output into a caller's buffer.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/video.h"

namespace platform {

enum class ColourForm : uint8_t {
  ansi16,     // SGR 30-37/90-97 and 40-47, 100-107 for bright backgrounds
  trueColour  // SGR 38;2 / 48;2 with the exact VGA values
};

struct RenderState {
  uint8_t front[videoBytes];  // what the terminal shows now
  bool frontValid;            // false: the terminal's content is unknown, write everything
  int lastAttribute;          // attribute the terminal is set to, -1 when unknown
  bool lastBlinkMode;
  int terminalCursorColumn;   // where the terminal's cursor stands, 0 when unknown
  int terminalCursorRow;
  bool terminalCursorShown;
  ColourForm colourForm;
};

// Worst case of one frame: every cell with a cursor move, a colour change and
// a 3-byte glyph.
constexpr std::size_t renderBufferSize = 2000 * 48 + 64;

// Forgets what the terminal shows, so the next frame writes every cell.
void InvalidateRender(RenderState& state);

// Writes into out the bytes of one frame and returns their count (0 when
// nothing changed); updates state to what the terminal will then show.
std::size_t RenderFrame(RenderState& state, const uint8_t* back, bool blinkMode, bool cursorShown,
                        int cursorColumn, int cursorRow, char* out, std::size_t capacity);

// The UTF-8 bytes of the code page 437 glyph of a character code; returns the count (1..3).
int Cp437Utf8(uint8_t code, char* out);

}  // namespace platform

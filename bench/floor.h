// The fewest bytes a terminal must be sent to go from one screen to another,
// counted the plain way: the UTF-8 bytes of every changed cell's glyph, one
// shortest cursor move to the start of each run of adjacent changed cells in
// a row, one shortest colour change wherever the colour changes along the
// way, and the cursor hidden, shown or placed as the screen wants it.
//
// The moves are those every VT-style terminal knows: CUP, CHA, VPA, CUU, CUD,
// CUF, CUB, CR, LF, BS and RI. Colours are SGR sequences of the colour form
// the program uses (16 ANSI colours, or 24-bit values), naming only what
// changes. Autowrap is off, so a run ends at column 80.
#pragma once
#include <cstddef>

#include "support/session.h"

namespace bench {

enum class ColourForm { ansi16, trueColour };

// What the terminal is known to show between frames. Unknown at the start:
// the first frame must write every cell from an unknown cursor and colour.
struct TerminalKnown {
  int column = 0;  // 1..80, 0 when unknown
  int row = 0;     // 1..25, 0 when unknown
  int look = -1;   // foreground | background << 4 | blink << 8, -1 when unknown
  int cursorShown = -1;
  bool screenKnown = false;
  e2e::Video screen{};
};

struct FrameFloor {
  std::size_t bytes = 0;
  int changedCells = 0;
  int runs = 0;
};

// The floor of the frame that brings the terminal from known to video; known
// then holds what the terminal shows after it.
FrameFloor FloorOfFrame(TerminalKnown& known, const e2e::Video& video, ColourForm form);

}  // namespace bench

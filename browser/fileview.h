// The full-screen view of one file (F3): its views (views/choose.h) over the
// whole screen, a title row above and a key line below, drawn into the same
// cell buffer as the list. Every view of the file is made when the view opens
// and kept, cell by cell, in fixed storage; from then on scrolling, stepping
// through the views and closing allocate nothing. Closing puts back every
// cell, the cursor and the blink mode as they were.
//
// The lines of a view are Unicode (views/lines.h); a screen cell holds a code
// page 437 code, so each code point becomes the CP437 code of the same glyph.
// For the glyphs CP437 lacks:
// - the quadrant block graphics (U+2596..U+259F) become the nearest of the
//   blank, the half blocks, the full block and the three shades, counted over
//   the four quadrants (a quadrant is all ink or none, a shade a quarter, half
//   or three quarters of it everywhere): one quadrant gives the light shade,
//   two opposite ones the medium shade, three the dark shade;
// - the circled letters of the user-defined graphics (U+24B6..) become the
//   plain letter in light cyan, and the copyright sign a c in light cyan;
// - anything else a ? in light cyan.
// In a BASIC listing what the view adds between guillemets («INK 2», a hidden
// number's value) is light green, and the notes on the bytes are yellow.
//
// A code file's Z80 assembly (views/z80disassembly.h) is entered, beside its
// first byte, at every address the disk's BASIC programs give to USR.
//
// A SCREEN$ is drawn as character art (views::ScreenArtCells) in the 16
// colours, FLASH in its first phase; a bright paper is a bright background,
// which attribute bit 7 gives while the blink mode is off, as the list keeps
// it. The terminal's own pictures (sixel, kitty) are left to `trovik view`:
// the screen here is cells only.
#pragma once
#include <cstdint>
#include <string_view>

#include "screen/cells.h"
#include "views/choose.h"

namespace browser {

constexpr int viewColumns = 80;
constexpr int viewFirstRow = 2;  // screen rows 2..24 show the view; row 1 the title, row 25 the keys
constexpr int viewRows = 23;
// The rows of the view the window shows: 23, or 22 in a window of 24 rows,
// which leaves out screen row 24 (platform/render.h).
int ViewRowsShown();

constexpr uint8_t viewTextAttribute = 0x07;     // light grey on black
constexpr uint8_t viewAsideAttribute = 0x0A;    // light green
constexpr uint8_t viewStandInAttribute = 0x0B;  // light cyan
constexpr uint8_t viewNoteAttribute = 0x0E;     // yellow
constexpr uint8_t viewBarAttribute = 0x30;      // black on cyan: the title row and the key line

// How much the view keeps of all the views of one file together: enough for
// the hex and text views of the longest file TR-DOS holds (255 sectors) and a
// BASIC listing several times its size. A view that does not fit ends with a
// note saying so.
constexpr int viewCellCapacity = 2 * 1024 * 1024;
constexpr int viewRowCapacity = 256 * 1024;

// The CP437 code that shows a code point, and whether it only stands in for
// a glyph CP437 lacks (a letter for a circled one, ? for the rest).
struct Cp437Glyph {
  uint8_t code;
  bool standIn;
};
Cp437Glyph Cp437Of(char32_t codePoint);

// The cells of a line, one per code point, in attribute (stand-ins in
// viewStandInAttribute; with asides, from « to » in viewAsideAttribute).
// Writes at most capacity cells and returns how many it wrote.
int LineCells(std::u32string_view line, uint8_t attribute, bool asides, screen::ScreenCell* cells, int capacity);

// The first row shown after the key in a view of rowCount rows, pageRows to a
// page: Up and Down one row, PgUp, Left, PgDn and Right a page, Home the
// first, End the last page; never beyond the last page nor before the first
// row. Other keys keep top.
int ScrolledTop(int top, int rowCount, int pageRows, screen::KeyCode key);

// The open view: its kind, the first row shown and how many rows it has.
extern views::ViewKind viewKind;
extern int viewTopRow;
extern int viewRowCount;
extern int viewKindCount;  // views of the file, 1..5
extern int viewKindIndex;  // the one shown, 0-based, in the order ViewsFor gives

// Opens the view of catalog entry 1..128: keeps the screen, makes the file's
// views and draws the first.
void OpenFileView(int catalogIndex);
// Acts on a key of the open view; false for the keys that close it: Esc,
// F3, F10, and Alt+X, which ends the program too.
bool FileViewKey(screen::KeyCode key);
// Puts the screen back as OpenFileView found it.
void CloseFileView();

}  // namespace browser

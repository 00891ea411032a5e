/*
 * Shows one catalog file over the whole screen and puts the former screen back afterwards.
 * OpenFileView saves the cells, cursor and blink mode, asks ViewsFor which kinds of view the file
 * gets, and has StoreView turn each into coloured CP437 cells appended to one shared row store.
 * Drawing then just copies stored cells, so FileViewKey has little to do beyond changing the view
 * index or that view's top row and calling DrawView. The store is static and refilled on each
 * opening, so one file can be open at a time. CloseFileView must follow an OpenFileView, whose
 * saved state it writes back.
 */
#include "browser/fileview.h"

#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "browser/loadeddisk.h"
#include "image/catalogfile.h"
#include "base/cp437.h"
#include "platform/keycodes.h"
#include "platform/render.h"
#include "platform/terminal.h"
#include "platform/video.h"
#include "screen/frame.h"
#include "screen/text.h"
#include "views/basicusr.h"
#include "views/fileview.h"
#include "views/screenart.h"
#include "views/screenpixels.h"

namespace browser {

// The kind, top row and row count are copies that DrawView takes from the current StoredView.
// Changing them here scrolls nothing; the position that counts is StoredView::topRow.
views::ViewKind viewKind = views::ViewKind::Hex;
int viewTopRow = 0;
int viewRowCount = 0;
int viewKindCount = 0;
// Unlike the copies above, this index is the real state: it selects the entry of storedViews that
// is drawn and scrolled.
int viewKindIndex = 0;

namespace {

// ---------------------------------------------------------------- glyphs

constexpr char32_t firstQuadrant = U'\u2596';
constexpr char32_t lastQuadrant = U'\u259F';
constexpr char32_t circledCapitalA = U'\u24B6';
constexpr char32_t circledCapitalZ = U'\u24CF';
constexpr char32_t copyrightSign = U'\u00A9';
constexpr char32_t openAside = U'\u00AB';
constexpr char32_t closeAside = U'\u00BB';
constexpr uint8_t unknownGlyph = '?';

// Which quadrants a glyph inks: 8 upper left, 4 upper right, 2 lower left,
// 1 lower right.
constexpr uint8_t quadrantMasks[lastQuadrant - firstQuadrant + 1] = {
    0x2,  // U+2596 lower left
    0x1,  // U+2597 lower right
    0x8,  // U+2598 upper left
    0xB,  // U+2599 upper left, lower left and lower right
    0x9,  // U+259A upper left and lower right
    0xE,  // U+259B upper left, upper right and lower left
    0xD,  // U+259C upper left, upper right and lower right
    0x4,  // U+259D upper right
    0x6,  // U+259E upper right and lower left
    0x7,  // U+259F upper right, lower left and lower right
};

// The CP437 glyphs a quadrant graphic may become, with their ink in each
// quadrant in quarters (upper left, upper right, lower left, lower right).
struct BlockCandidate {
  uint8_t code;
  // Quarters let solid blocks and shades be compared in one scale: 4 is a fully inked quadrant, 1
  // the light shade's share of it.
  uint8_t ink[4];
};
constexpr BlockCandidate blockCandidates[] = {
    {0x20, {0, 0, 0, 0}}, {0xDF, {4, 4, 0, 0}}, {0xDC, {0, 0, 4, 4}}, {0xDD, {4, 0, 4, 0}}, {0xDE, {0, 4, 0, 4}},
    {0xDB, {4, 4, 4, 4}}, {0xB0, {1, 1, 1, 1}}, {0xB1, {2, 2, 2, 2}}, {0xB2, {3, 3, 3, 3}},
};

// Picks the candidate with the least sum of squared ink differences over the four quadrants. For
// mask 0x8 (upper left alone) the light shade scores 9+1+1+1 = 12, while the blank and the upper
// half block each score 16, so 0xB0 wins.
uint8_t NearestBlock(uint8_t mask) {
  int bestError = 1 << 30;
  uint8_t best = ' ';
  for (const BlockCandidate& candidate : blockCandidates) {
    int error = 0;
    for (int quadrant = 0; quadrant < 4; ++quadrant) {
      // Bit 3 of the mask is quadrant 0, matching the order of the ink array, hence the shift by 3
      // - quadrant.
      int wanted = (mask >> (3 - quadrant)) & 1 ? 4 : 0;
      int difference = wanted - candidate.ink[quadrant];
      error += difference * difference;
    }
    // With a strict comparison the earlier candidate wins a tie, so the order of blockCandidates
    // matters if entries are added.
    if (error < bestError) {
      bestError = error;
      best = candidate.code;
    }
  }
  return best;
}

// Code points of CP437's glyphs, sorted, for the way back from a code point.
struct CodeOfPoint {
  char32_t point;
  uint8_t code;
};
CodeOfPoint codesByPoint[256];
// Zero means the table has not been built yet; Cp437Of tests this before its first search.
int codesByPointCount = 0;

// Appends to the table rather than refilling it, so it must run just once: 255 entries fit the 256
// slots, a second run would overflow them.
void SortCodesByPoint() {
  // 0x00 shows as a blank, which is 0x20; 0xFF is the no-break space.
  for (int code = 1; code <= 0xFF; ++code) {
    codesByPoint[codesByPointCount++] = {base::Cp437Glyph(static_cast<uint8_t>(code)), static_cast<uint8_t>(code)};
  }
  std::sort(codesByPoint, codesByPoint + codesByPointCount,
            [](const CodeOfPoint& a, const CodeOfPoint& b) { return a.point < b.point; });
}

// ---------------------------------------------------------------- storage

// Every view of the open file, row after row: row r is the cells
// viewCells[rowStart[r] .. rowStart[r + 1]), at most viewColumns of them.
screen::ScreenCell viewCells[viewCellCapacity];
// One element more than there are rows, because a row's length is the difference between its start
// and the next one's. rowStart[rowsUsed] is therefore also the first free cell.
uint32_t rowStart[viewRowCapacity + 1];
int rowsUsed = 0;
// Room kept back for the note that ends each cut view.
constexpr int maxViews = 5;
// One row per view is enough: storing a note clears the storing flag, and nothing more is stored
// until StoreView begins the next view.
constexpr int reservedRows = maxViews;
constexpr int reservedCells = maxViews * viewColumns;

struct StoredView {
  views::ViewKind kind;
  int firstRow;
  int rowCount;
  // Kept per view, so that stepping away with Tab and coming back finds the view where it was
  // left.
  int topRow;
  std::size_t missingBytes;  // a SCREEN$: bytes of the 6912 the file lacks
};
StoredView storedViews[maxViews];
// StoreView sets it at the start of each view and StoreCutNote clears it. While it is false
// StoreLine and StoreCells return at once, so producers can go on calling them after a cut.
bool storing = false;  // the view being stored still has room

image::ShownName viewName;  // bytes from the image

// What the screen was before the view opened.
uint8_t savedVideo[platform::videoBytes];
bool savedBlinkMode = false;
bool savedCursorShown = false;
uint8_t savedCursorColumn = 1;
uint8_t savedCursorRow = 1;

// Code in the low byte, attribute in the high byte: 'A' (0x41) in attribute 0x30 is 0x3041.
constexpr screen::ScreenCell Cell(uint8_t code, uint8_t attribute) {
  return static_cast<screen::ScreenCell>(code | (attribute << 8));
}

// Measures against the capacity less the reserve, so ordinary rows stop short of the cells that
// the cut notes need.
int CellsLeft() { return viewCellCapacity - reservedCells - static_cast<int>(rowStart[rowsUsed]); }
int RowsLeft() { return viewRowCapacity - reservedRows - rowsUsed; }

// Closes the row whose cells were just written at rowStart[rowsUsed]. The cells must be in place
// first, as the next row begins right behind them.
void EndRow(int cellCount) {
  rowStart[rowsUsed + 1] = rowStart[rowsUsed] + static_cast<uint32_t>(cellCount);
  ++rowsUsed;
}

// Checks no room itself and draws on the reserved rows and cells. The text is clipped to one row,
// which keeps each note within its share of the reserve.
void StoreCutNote() {
  constexpr std::u32string_view note =
      U"The view ends here: the file's views together are longer than the viewer keeps.";
  int count =
      LineCells(note.substr(0, viewColumns), viewNoteAttribute, false, viewCells + rowStart[rowsUsed], viewColumns);
  EndRow(count);
  storing = false;
}

// A line as rows of at most viewColumns cells; an empty line is one empty row.
void StoreLine(std::u32string_view line, uint8_t attribute, bool asides) {
  if (!storing) return;
  // Rounds up: 170 code points take (170 + 79) / 80 = 3 rows.
  int rows = line.empty() ? 1 : static_cast<int>((line.size() + viewColumns - 1) / viewColumns);
  if (static_cast<std::size_t>(CellsLeft()) < line.size() || RowsLeft() < rows) {
    StoreCutNote();
    return;
  }
  // The whole line is converted before it is split, so an aside that runs over a row's end keeps
  // its colour on the next row.
  int count = LineCells(line, attribute, asides, viewCells + rowStart[rowsUsed], CellsLeft());
  // The body runs at least once, which gives an empty line its one row of no cells. A line of 170
  // cells ends rows of 80, 80 and 10.
  do {
    int inRow = std::min(count, viewColumns);
    EndRow(inRow);
    count -= inRow;
  } while (count > 0);
}

void StoreCells(const screen::ScreenCell* cells, int count) {
  if (!storing) return;
  if (CellsLeft() < count || RowsLeft() < 1) {
    StoreCutNote();
    return;
  }
  std::copy(cells, cells + count, viewCells + rowStart[rowsUsed]);
  EndRow(count);
}

// Widens byte by byte, which yields the right code points for ASCII text alone.
std::u32string AsciiText(std::string_view text) { return std::u32string(text.begin(), text.end()); }

void StoreLines(views::ViewKind kind, views::FileFacts facts, std::span<const uint8_t> bytes, std::size_t expected) {
  views::ViewText text = views::FileViewText(kind, facts, bytes, expected, viewColumns);
  bool asides = kind == views::ViewKind::Basic;
  for (const views::Line& line : text.lines) StoreLine(line, viewTextAttribute, asides);
  // An empty row sets the notes apart from the text; a view that has just notes starts with them
  // directly.
  if (!text.notes.empty() && !text.lines.empty()) StoreLine(U"", viewTextAttribute, false);
  // A note is a sentence: it goes on at a blank, never inside a word.
  for (const std::string& note : text.notes) {
    for (const views::Line& row : views::WrapAtBlanks(AsciiText("Note: " + note), viewColumns)) {
      StoreLine(row, viewNoteAttribute, false);
    }
  }
}

// The picture in the middle of the view's rows, in the colours of its cells.
std::size_t StorePicture(std::span<const uint8_t> bytes) {
  const int rows = ViewRowsShown();
  views::ScreenPicture screen = views::ScreenPixels(bytes, false);
  views::ArtGrid art = views::ScreenArtCells(screen.picture, viewColumns, rows);
  // Half of the unused width goes to the left: art of 64 columns starts at left = 8. The rows are
  // centred the same way.
  int left = (viewColumns - art.columns) / 2;
  int top = (rows - art.rows) / 2;
  screen::ScreenCell row[viewColumns];
  // Stores full-width rows for the whole page, blank ones above and below the art included. The
  // view is then exactly one page long, and ScrolledTop keeps it at row 0 while the window's
  // height stays the same.
  for (int r = 0; r < rows; ++r) {
    std::fill(row, row + viewColumns, Cell(' ', viewTextAttribute));
    int artRow = r - top;
    if (artRow >= 0 && artRow < art.rows) {
      for (int c = 0; c < art.columns; ++c) {
        const views::ArtCell& cell = art.cells[static_cast<std::size_t>(artRow * art.columns + c)];
        // Background 8..15 in the high nibble: attribute bit 7 brightens it.
        uint8_t attribute = static_cast<uint8_t>((cell.foreground & 0x0F) | (cell.background << 4));
        row[left + c] = Cell(Cp437Of(cell.codePoint).code, attribute);
      }
    }
    StoreCells(row, viewColumns);
  }
  return screen.missingBytes;
}

void StoreView(int index, views::ViewKind kind, views::FileFacts facts, std::span<const uint8_t> bytes,
               std::size_t expected) {
  StoredView& view = storedViews[index];
  // The view starts at the first free row; its row count is filled in at the end, when a cut note,
  // if there is one, has been stored too.
  view = StoredView{kind, rowsUsed, 0, 0, 0};
  storing = true;
  if (kind == views::ViewKind::Screen) {
    view.missingBytes = StorePicture(bytes);
  } else {
    StoreLines(kind, facts, bytes, expected);
  }
  view.rowCount = rowsUsed - view.firstRow;
}

// ---------------------------------------------------------------- drawing

struct BarRow {
  screen::ScreenCell cells[viewColumns];
};

BarRow EmptyBar() {
  BarRow bar;
  std::fill(bar.cells, bar.cells + viewColumns, Cell(' ', viewBarAttribute));
  return bar;
}

// Puts bytes into the bar from column 1..80 on, each as its glyph; returns
// the column after them.
int Put(BarRow& bar, int column, std::string_view bytes) {
  for (char c : bytes) {
    // Text past column 80 is dropped, which keeps the write inside the bar's cells.
    if (column > viewColumns) break;
    bar.cells[column - 1] = Cell(static_cast<uint8_t>(c), viewBarAttribute);
    ++column;
  }
  return column;
}

void DrawBar(const BarRow& bar, int row) {
  for (int column = 1; column <= viewColumns; ++column) {
    screen::WriteCell(static_cast<uint8_t>(column), static_cast<uint8_t>(row), bar.cells[column - 1]);
  }
}

std::string_view KindLabel(views::ViewKind kind) {
  switch (kind) {
    case views::ViewKind::Basic: return "BASIC listing";
    case views::ViewKind::Screen: return "SCREEN$ picture";
    case views::ViewKind::Text: return "Text";
    case views::ViewKind::Hex: return "Hex dump";
    case views::ViewKind::Asm: return "Z80 assembly";
  }
  return "";
}

constexpr int nameColumn = 2;
constexpr int kindColumn = 16;
constexpr int countColumn = 33;

// Where the view stands, in the last columns of the title.
screen::Text PositionText(const StoredView& view) {
  screen::Text text{};
  if (view.kind == views::ViewKind::Screen) {
    if (view.missingBytes == 0) {
      screen::SetText(text, "256x192");
    } else {
      text = screen::IntToText(static_cast<int32_t>(view.missingBytes));
      screen::AppendText(text, " bytes missing");
    }
  } else if (view.rowCount == 0) {
    screen::SetText(text, "No lines");
  } else {
    int last = std::min(view.topRow + ViewRowsShown(), view.rowCount);
    screen::SetText(text, "Lines ");
    screen::AppendText(text, screen::View(screen::IntToText(view.topRow + 1)));
    screen::AppendText(text, "-");
    screen::AppendText(text, screen::View(screen::IntToText(last)));
    screen::AppendText(text, " of ");
    screen::AppendText(text, screen::View(screen::IntToText(view.rowCount)));
  }
  return text;
}

// The fields are put from left to right, so where two overlap the later one covers the earlier.
// The longest kind label has 15 characters and ends in column 30, clear of the count at 33.
void DrawTitle(const StoredView& view) {
  BarRow bar = EmptyBar();
  Put(bar, nameColumn, viewName.View());
  Put(bar, kindColumn, KindLabel(view.kind));
  screen::Text count{};
  screen::SetText(count, "View ");
  screen::AppendText(count, screen::View(screen::IntToText(viewKindIndex + 1)));
  screen::AppendText(count, " of ");
  screen::AppendText(count, screen::View(screen::IntToText(viewKindCount)));
  Put(bar, countColumn, screen::View(count));
  screen::Text position = PositionText(view);
  Put(bar, viewColumns - position.length, screen::View(position));
  DrawBar(bar, 1);
}

// Fills 79 columns; Put cuts off anything beyond column 80.
constexpr std::string_view keyLineText =
    " Use Keys: Up,Down,PgUp,PgDn,Home,End,Tab,Shift+Tab-Next view. Esc,F3,F10-Close";

// Repaints the title, all 23 view rows and the key line. Stored rows hold no trailing blanks, so
// the rest of each row is blanked here; without that, cells of the previous view or position would
// remain.
void DrawView() {
  StoredView& view = storedViews[viewKindIndex];
  viewKind = view.kind;
  viewTopRow = view.topRow;
  viewRowCount = view.rowCount;
  DrawTitle(view);
  // A row the window does not show is left blank.
  const int shown = ViewRowsShown();
  for (int r = 0; r < viewRows; ++r) {
    uint8_t screenRow = static_cast<uint8_t>(viewFirstRow + r);
    int row = view.topRow + r;
    int count = 0;
    if (r < shown && row < view.rowCount) {
      // topRow counts within the view, while rowStart is indexed over all views, so the view's
      // first row is added.
      int stored = view.firstRow + row;
      count = static_cast<int>(rowStart[stored + 1] - rowStart[stored]);
      const screen::ScreenCell* cells = viewCells + rowStart[stored];
      for (int c = 0; c < count; ++c) screen::WriteCell(static_cast<uint8_t>(c + 1), screenRow, cells[c]);
    }
    for (int c = count; c < viewColumns; ++c) {
      screen::WriteCell(static_cast<uint8_t>(c + 1), screenRow, Cell(' ', viewTextAttribute));
    }
  }
  BarRow keys = EmptyBar();
  Put(keys, 1, keyLineText);
  DrawBar(keys, screen::KeyLine.top);
}

}  // namespace

int ViewRowsShown() { return platform::ScreenRowsShown() < platform::screenRows ? viewRows - 1 : viewRows; }

Cp437Glyph Cp437Of(char32_t codePoint) {
  if (codePoint >= 0x20 && codePoint < 0x7F) return {static_cast<uint8_t>(codePoint), false};
  if (codePoint >= firstQuadrant && codePoint <= lastQuadrant) {
    return {NearestBlock(quadrantMasks[codePoint - firstQuadrant]), false};
  }
  if (codePoint >= circledCapitalA && codePoint <= circledCapitalZ) {
    // The circled capitals are contiguous, so U+24B7 is one past the first and gives 'B'.
    return {static_cast<uint8_t>('A' + (codePoint - circledCapitalA)), true};
  }
  if (codePoint == copyrightSign) return {'c', true};
  if (codesByPointCount == 0) SortCodesByPoint();
  const CodeOfPoint* begin = codesByPoint;
  const CodeOfPoint* end = codesByPoint + codesByPointCount;
  const CodeOfPoint* found = std::lower_bound(
      begin, end, codePoint, [](const CodeOfPoint& entry, char32_t point) { return entry.point < point; });
  // The search stops at the first entry not below the code point, which may be a different glyph
  // or the table's end; both must be ruled out.
  if (found != end && found->point == codePoint) return {found->code, false};
  return {unknownGlyph, true};
}

int LineCells(std::u32string_view line, uint8_t attribute, bool asides, screen::ScreenCell* cells, int capacity) {
  int count = 0;
  bool inAside = false;
  for (char32_t point : line) {
    if (count >= capacity) break;
    if (asides && point == openAside) inAside = true;
    Cp437Glyph glyph = Cp437Of(point);
    uint8_t cellAttribute = glyph.standIn ? viewStandInAttribute : inAside ? viewAsideAttribute : attribute;
    cells[count++] = Cell(glyph.code, cellAttribute);
    if (asides && point == closeAside) inAside = false;
  }
  return count;
}

// Moves first and clamps afterwards. With 100 rows and 23 to a page the last top is 77, so PgDn
// from 70 goes to 93 and comes back to 77.
int ScrolledTop(int top, int rowCount, int pageRows, screen::KeyCode key) {
  // A view shorter than a page gives 0 here, not a negative number; std::clamp needs its upper
  // bound to be no lower than its lower one.
  int last = std::max(0, rowCount - pageRows);
  switch (key) {
    case platform::keyUp: top -= 1; break;
    case platform::keyDown: top += 1; break;
    case platform::keyPageUp:
    case platform::keyLeft: top -= pageRows; break;
    case platform::keyPageDown:
    case platform::keyRight: top += pageRows; break;
    case platform::keyHome: top = 0; break;
    case platform::keyEnd: top = last; break;
    default: break;
  }
  return std::clamp(top, 0, last);
}

// Saving comes before anything that alters the screen, the cursor or the blink mode, because
// CloseFileView has no other source for them.
void OpenFileView(int catalogIndex) {
  // Two bytes per cell, character then attribute. On an 80-column screen i = 162 is cell 81, which
  // is column 2 of row 2.
  for (int i = 0; i < platform::videoBytes; i += 2) {
    screen::ScreenCell cell = screen::ReadCell(static_cast<uint8_t>(i / 2 % platform::screenColumns + 1),
                                               static_cast<uint8_t>(i / 2 / platform::screenColumns + 1));
    savedVideo[i] = screen::LowByte(cell);
    savedVideo[i + 1] = screen::HighByte(cell);
  }
  savedBlinkMode = platform::blinkMode;
  savedCursorShown = platform::cursorShown;
  savedCursorColumn = platform::cursorColumn;
  savedCursorRow = platform::cursorRow;

  const image::CatalogEntry& entry = catalog[catalogIndex];
  viewName = image::ShownNameOf(entry);
  views::FileFacts facts{entry.type, entry.start, entry.length, entry.sectorCount,
                         views::UsrAddresses(image::BasicPrograms(LoadedDisk()))};
  image::HeldFile file = image::FileBytes(LoadedDisk(), entry, image::FileMode::Viewed);
  std::span<const uint8_t> bytes = file.bytes;

  std::vector<views::ViewKind> kinds = views::ViewsFor(entry.type, entry.length, bytes);
  // Drops the rows of the file viewed before. Resetting the count and the first start is enough,
  // as rows are read only after they have been stored again.
  rowsUsed = 0;
  rowStart[0] = 0;
  // Capped at the size of storedViews, which is also the number of cut notes the reserve allows
  // for. At least one view is needed: Tab and Shift+Tab divide by this count.
  viewKindCount = std::min(static_cast<int>(kinds.size()), maxViews);
  for (int k = 0; k < viewKindCount; ++k)
    StoreView(k, kinds[static_cast<std::size_t>(k)], facts, bytes, file.extent.byteCount);
  viewKindIndex = 0;

  screen::HideCursor();
  // Backgrounds 8..15 for the picture's BRIGHT paper.
  screen::SetBlinkMode(0);
  DrawView();
}

// A closing key returns false with the screen untouched; putting it back is left to CloseFileView.
// Other keys redraw, even when they move nothing.
bool FileViewKey(screen::KeyCode key) {
  switch (key) {
    case platform::keyEsc:
    case platform::keyF3:
    case platform::keyF10:
    case platform::keyAltX: return false;
    case platform::keyTab: viewKindIndex = (viewKindIndex + 1) % viewKindCount; break;
    // Adding the count before subtracting 1 avoids a negative remainder: with 3 views, index 0
    // steps back to (0 + 3 - 1) % 3 = 2.
    case platform::keyShiftTab: viewKindIndex = (viewKindIndex + viewKindCount - 1) % viewKindCount; break;
    default: {
      StoredView& view = storedViews[viewKindIndex];
      view.topRow = ScrolledTop(view.topRow, view.rowCount, ViewRowsShown(), key);
      break;
    }
  }
  DrawView();
  return true;
}

// Walks the cells in the order OpenFileView saved them and joins the two bytes again, the
// attribute as the high one. The saved copy is not cleared.
void CloseFileView() {
  for (int i = 0; i < platform::videoBytes; i += 2) {
    screen::WriteCell(static_cast<uint8_t>(i / 2 % platform::screenColumns + 1),
                      static_cast<uint8_t>(i / 2 / platform::screenColumns + 1),
                      static_cast<screen::ScreenCell>(savedVideo[i] | (savedVideo[i + 1] << 8)));
  }
  platform::blinkMode = savedBlinkMode;
  platform::cursorShown = savedCursorShown;
  platform::cursorColumn = savedCursorColumn;
  platform::cursorRow = savedCursorRow;
}

}  // namespace browser

/*
 * Turns a catalog entry into text and puts it on the list window as one row. FormatRow fills the
 * shared name and field texts, PaintRow calls it and writes them out at fixed columns, and
 * PaintRows does that for the part of visibleList that starts after topOffset, choosing the colour
 * first. The shared texts hold one entry at a time, the last one formatted.
 */
#include "browser/rows.h"

#include <algorithm>
#include <string_view>

#include "browser/visiblelist.h"
#include "browser/loadeddisk.h"
#include "image/catalogfile.h"
#include "image/records.h"
#include "screen/cells.h"
#include "screen/console.h"
#include "screen/frame.h"

namespace browser {

char displayName[12];
screen::Text startText;
screen::Text lengthText;
screen::Text sectorCountText;
screen::Text firstTrackText;
screen::Text firstSectorText;

namespace {

constexpr uint8_t markedColour = 14;   // yellow
constexpr uint8_t unmarkedColour = 7;  // light grey
// Window rows count from 1, so adding this to a window row lands row 1 on ListWindow.top.
constexpr int firstScreenRowAbove = screen::ListWindow.top - 1;

struct Field {
  uint8_t column;
  // Not a limit: a three-digit sector number at column 48 with width 2 fills columns 48 to 50.
  int width;
};
constexpr Field nameField{3, 0};
constexpr Field startField{18, 5};
constexpr Field lengthField{26, 5};
constexpr Field sectorCountField{35, 3};
constexpr Field firstTrackField{42, 3};
constexpr Field firstSectorField{48, 2};

// The single lines between the fields of an empty window row.
constexpr uint8_t fieldLineColumns[] = {16, 24, 32, 40, 46};
constexpr uint8_t frameAttribute = 0x0F;
constexpr uint8_t singleLine = 0xB3;
constexpr uint8_t sectorOverrunColumn = 50;

void WriteField(const Field& field, int screenRow, std::string_view text) {
  screen::MoveCursor(field.column, static_cast<uint8_t>(screenRow));
  screen::WriteGlyphs(text, field.width);
}

}  // namespace

void FormatRow(int entryIndex) {
  const image::CatalogEntry& entry = catalog[entryIndex];
  image::ShownName shown = image::ShownNameOf(entry);
  // Copies exactly 12 characters with no closing zero, which is why PaintRow passes the length
  // along with the pointer.
  std::copy(shown.chars, shown.chars + sizeof displayName, displayName);
  // The start field then holds the extension's other two letters, so a decimal number would mean
  // nothing.
  if (image::ThreeLetterExtension(entry)) {
    screen::SetText(startText, "  -  ");
  } else {
    startText = screen::IntToText(entry.start);
  }
  lengthText = screen::IntToText(entry.length);
  sectorCountText = screen::IntToText(entry.sectorCount);
  firstTrackText = screen::IntToText(entry.firstTrack);
  firstSectorText = screen::IntToText(entry.firstSector);
}

void PaintRow(int entryIndex, int windowRow) {
  FormatRow(entryIndex);
  int screenRow = windowRow + firstScreenRowAbove;
  WriteField(nameField, screenRow, std::string_view(displayName, sizeof displayName));
  WriteField(startField, screenRow, screen::View(startText));
  WriteField(lengthField, screenRow, screen::View(lengthText));
  WriteField(sectorCountField, screenRow, screen::View(sectorCountText));
  WriteField(firstTrackField, screenRow, screen::View(firstTrackText));
  WriteField(firstSectorField, screenRow, screen::View(firstSectorText));
  // A sector number of 100 or more runs on into column 50, a frame blank; a
  // shorter one gives that cell back, so no digit of an earlier row stays.
  if (firstSectorText.length < 3) {
    screen::WriteCell(sectorOverrunColumn, static_cast<uint8_t>(screenRow),
                      static_cast<screen::ScreenCell>(frameAttribute << 8 | ' '));
  }
}

void PaintRows() {
  for (int windowRow = 1; windowRow <= pageRows; ++windowRow) {
    // With topOffset 20, window row 3 shows list position 23.
    int position = topOffset + windowRow;
    if (position > visibleCount) break;  // the window never reaches past the list
    // Must come before PaintRow, which writes in whatever attribute the console has.
    screen::SetForeground(visibleList[position].marked ? markedColour : unmarkedColour);
    PaintRow(visibleList[position].catalogIndex, windowRow);
  }
}

void ClearWindowRow(int windowRow) {
  uint8_t screenRow = static_cast<uint8_t>(windowRow + firstScreenRowAbove);
  for (int column = screen::ListWindow.left; column <= screen::ListWindow.right; ++column) {
    screen::WriteCell(static_cast<uint8_t>(column), screenRow,
                      static_cast<screen::ScreenCell>(frameAttribute << 8 | ' '));
  }
  // Drawn after the blanks, since these columns lie inside the range just cleared and would
  // otherwise be wiped.
  for (uint8_t column : fieldLineColumns) {
    screen::WriteCell(column, screenRow, static_cast<screen::ScreenCell>(frameAttribute << 8 | singleLine));
  }
}

}  // namespace browser

#include "screen/frame.h"

#include <string_view>

#include "screen/cells.h"
#include "screen/console.h"

namespace screen {

namespace {
constexpr char title[] = "Trovik v0.03beta - TR-DOS disk image viewer and extractor, by the Trovik team   ";
static_assert(sizeof title - 1 == 80, "the title covers row 1 exactly");
}  // namespace

const char* const titleText = title;

namespace {

// Code page 437 glyphs of the frame.
constexpr char doubleTopLeft = '\xC9';      // ╔
constexpr char doubleTopRight = '\xBB';     // ╗
constexpr char doubleBottomLeft = '\xC8';   // ╚
constexpr char doubleBottomRight = '\xBC';  // ╝
constexpr char doubleHorizontal = '\xCD';   // ═
constexpr char doubleVertical = '\xBA';     // ║
constexpr char doubleTeeRight = '\xCC';     // ╠
constexpr char doubleTeeLeft = '\xB9';      // ╣
constexpr char doubleTeeDown = '\xCB';      // ╦
constexpr char doubleTeeUp = '\xCA';        // ╩
constexpr char columnTop = '\xD1';          // ╤: a single column line meets the double top line
constexpr char columnCross = '\xD8';        // ╪
constexpr char columnBottom = '\xCF';       // ╧
constexpr char singleVertical = '\xB3';     // │
constexpr char singleHorizontal = '\xC4';   // ─
constexpr char singleTopLeft = '\xDA';      // ┌
constexpr char singleTopRight = '\xBF';     // ┐
constexpr char singleBottomLeft = '\xC0';   // └
constexpr char singleBottomRight = '\xD9';  // ┘
constexpr char arrowUp = '\x1E';            // ▲
constexpr char arrowDown = '\x1F';          // ▼
constexpr char scrollThumb = '\xFE';        // ■
constexpr char scrollTrack = '\xB1';        // ▒

constexpr int frameWidth = 80;
// The six list fields, columns 2..15, 17..23, 25..31, 33..39, 41..45, 47..51.
constexpr int fieldWidths[] = {14, 7, 7, 7, 5, 5};
// Inside of the two panels and of the three small boxes: columns 55..77.
constexpr int panelInside = 23;

constexpr uint8_t black = 0, cyan = 3, lightGrey = 7, white = 15;
constexpr uint8_t scrollMarkAttribute = 0xF8;
constexpr ScreenCell keyLineEnd = 0x3020;  // a blank, black on cyan

// One frame text being put together: at most one screen row.
struct FrameText {
  char chars[frameWidth];
  int length;
};

void Add(FrameText& text, char glyph, int count = 1) {
  for (int i = 0; i < count && text.length < frameWidth; ++i) text.chars[text.length++] = glyph;
}

void Add(FrameText& text, std::string_view piece) {
  for (char c : piece) Add(text, c);
}

std::string_view View(const FrameText& text) {
  return std::string_view(text.chars, static_cast<std::size_t>(text.length));
}

// Columns 1..52: the list frame, its field columns, and what stands in column 52.
void AddListPart(FrameText& text, char left, char fill, char junction, char right) {
  Add(text, left);
  for (int field = 0; field < 6; ++field) {
    if (field > 0) Add(text, junction);
    Add(text, fill, fieldWidths[field]);
  }
  Add(text, right);
}

// Columns 1..52 below the list: the message area.
void AddMessagePart(FrameText& text) {
  Add(text, doubleVertical);
  Add(text, ' ', 50);
  Add(text, doubleVertical);
}

// Columns 53..80: a blank, one line of a panel box (columns 54..78), a blank, the outer line.
void AddPanelPart(FrameText& text, char left, std::string_view inside, char insideFill, char right) {
  Add(text, ' ');
  Add(text, left);
  int before = (panelInside - static_cast<int>(inside.size())) / 2;
  Add(text, insideFill, before);
  Add(text, inside);
  Add(text, insideFill, panelInside - before - static_cast<int>(inside.size()));
  Add(text, right);
  Add(text, ' ');
  Add(text, doubleVertical);
}

void AddPanelInside(FrameText& text) { AddPanelPart(text, doubleVertical, "", ' ', doubleVertical); }

void AddPanelBottom(FrameText& text) { AddPanelPart(text, doubleBottomLeft, "", doubleHorizontal, doubleBottomRight); }

// The text of frame row 2..24.
FrameText FrameRow(int row) {
  FrameText text{};
  if (row == 2) {
    AddListPart(text, doubleTopLeft, doubleHorizontal, columnTop, doubleTeeDown);
    Add(text, doubleHorizontal, 27);
    Add(text, doubleTopRight);
    return text;
  }
  if (row == 24) {
    Add(text, doubleBottomLeft);
    Add(text, doubleHorizontal, 50);
    Add(text, doubleTeeUp);
    Add(text, doubleHorizontal, 27);
    Add(text, doubleBottomRight);
    return text;
  }
  if (row == 5) {
    AddListPart(text, doubleTeeRight, doubleHorizontal, columnCross, doubleTeeLeft);
  } else if (row == 20) {
    AddListPart(text, doubleTeeRight, doubleHorizontal, columnBottom, doubleTeeLeft);
  } else if (row >= 21) {
    AddMessagePart(text);
  } else {
    char right = row <= 4    ? doubleVertical
                 : row == 6  ? arrowUp
                 : row == 7  ? scrollThumb
                 : row == 19 ? arrowDown
                             : scrollTrack;
    AddListPart(text, doubleVertical, ' ', singleVertical, right);
  }
  if (row == 3) {
    AddPanelPart(text, doubleTopLeft, " Disk Image Info ", doubleHorizontal, doubleTopRight);
  } else if (row == 6 || row == 23) {
    AddPanelBottom(text);
  } else if (row == 7) {
    AddPanelPart(text, doubleTopLeft, "ZX Spectrum Disk Info", doubleHorizontal, doubleTopRight);
  } else {
    AddPanelInside(text);
  }
  return text;
}

// The small boxes of the disk panel, 23 characters wide.
FrameText BoxTop(std::string_view title) {
  FrameText text{};
  Add(text, singleTopLeft);
  Add(text, singleHorizontal);
  Add(text, ' ');
  Add(text, title);
  Add(text, ' ');
  Add(text, singleHorizontal, panelInside - 1 - text.length);
  Add(text, singleTopRight);
  return text;
}

FrameText BoxLine(std::string_view label) {
  FrameText text{};
  Add(text, singleVertical);
  Add(text, ' ');
  Add(text, label);
  Add(text, ' ', panelInside - 1 - text.length);
  Add(text, singleVertical);
  return text;
}

FrameText BoxBottom() {
  FrameText text{};
  Add(text, singleBottomLeft);
  Add(text, singleHorizontal, panelInside - 2);
  Add(text, singleBottomRight);
  return text;
}

FrameText Plain(std::string_view label) {
  FrameText text{};
  Add(text, label);
  return text;
}

struct Label {
  uint8_t column;
  uint8_t row;
};

void WriteLabel(Label place, const FrameText& text) {
  MoveCursor(place.column, place.row);
  WriteText(View(text), 0);
}

void WriteLabels() {
  // The list's column headings.
  WriteLabel({5, 3}, Plain("FileName"));
  WriteLabel({18, 3}, Plain("Start"));
  WriteLabel({25, 3}, Plain("Length"));
  WriteLabel({25, 4}, Plain("(bytes)"));
  WriteLabel({33, 3}, Plain("Length"));
  WriteLabel({33, 4}, Plain("(sect.)"));
  WriteLabel({41, 3}, Plain("First"));
  WriteLabel({41, 4}, Plain("track"));
  WriteLabel({47, 3}, Plain("First"));
  WriteLabel({47, 4}, Plain("sect."));
  // The image panel; the value of Length goes between the colon and "bytes".
  WriteLabel({56, 4}, Plain("Name:"));
  WriteLabel({56, 5}, Plain("Length:         bytes"));
  // The disk panel and its three boxes.
  WriteLabel({58, 8}, Plain("Name:"));
  WriteLabel({55, 9}, BoxTop("Files"));
  WriteLabel({55, 10}, BoxLine("Total"));
  WriteLabel({55, 11}, BoxLine("Deleted"));
  WriteLabel({55, 12}, BoxBottom());
  WriteLabel({55, 13}, BoxTop("Sectors"));
  WriteLabel({55, 14}, BoxLine("Used"));
  WriteLabel({55, 15}, BoxLine("Free"));
  WriteLabel({55, 16}, BoxBottom());
  WriteLabel({55, 17}, BoxTop("Other"));
  WriteLabel({55, 18}, BoxLine("Sect.on disk:"));
  WriteLabel({55, 19}, BoxLine("1st Free Sector:"));
  WriteLabel({55, 20}, BoxLine("1st Free Track:"));
  WriteLabel({55, 21}, BoxLine("Free KBytes:"));
  WriteLabel({55, 22}, BoxBottom());
}

constexpr std::string_view keyLineText =
    " Use Keys: Up,Down,PgUp,PgDn,Home,End,Ins,F3,Space,F4,Alt+F4,+,-,*.  Alt+X-Quit";

}  // namespace

void DrawScreenFrame() {
  ClearScreen();
  SetTextMode();

  SetForeground(black);
  SetBackground(cyan);
  WriteText(titleText, 0);

  // Each row is exactly 80 characters: the wrap at column 80 starts the next
  // one, and the last leaves the cursor at (1, 25) without a scroll.
  SetForeground(white);
  SetBackground(black);
  for (int row = 2; row <= 24; ++row) WriteText(View(FrameRow(row)), 0);

  SetForeground(lightGrey);
  WriteLabels();

  SetForeground(black);
  SetBackground(cyan);
  MoveCursor(1, KeyLine.top);
  WriteText(keyLineText, 0);

  // Backgrounds 8..15 for the scroll arrows and thumb.
  SetBlinkMode(0);
  // Through the console this last cell would scroll the whole screen.
  WriteCell(80, KeyLine.top, keyLineEnd);
  WriteAttribute(ScrollColumn.left, ListWindow.top, scrollMarkAttribute);
  WriteAttribute(ScrollColumn.left, ListWindow.top + 1, scrollMarkAttribute);
  WriteAttribute(ScrollColumn.left, ListWindow.bottom, scrollMarkAttribute);

  SetForeground(lightGrey);
  SetBackground(black);
  MoveCursor(1, KeyLine.top);
}

}  // namespace screen

#include "browser/navigation.h"

#include "browser/rows.h"
#include "browser/visiblelist.h"
#include "screen/cells.h"
#include "screen/console.h"
#include "screen/frame.h"

namespace browser {

uint8_t barRow = 0;
uint8_t barSavedAttributes[50];
uint8_t scrollMarkCell = 0;

namespace {

constexpr int firstScreenRowAbove = screen::ListWindow.top - 1;
constexpr uint8_t barAttribute = 0x30;        // black on cyan
constexpr uint8_t markedBarAttribute = 0x3E;  // yellow on cyan
constexpr screen::ScreenCell trackCell = 0x0FB1;
constexpr screen::ScreenCell markCell = 0xF8FE;
constexpr int firstTrackScreenRow = 7;
constexpr int lastTrackCell = 11;
// PageDown moves by one window only while this many entries lie from the top
// of the window to the end of the list; otherwise it goes to the last file.
constexpr int pageDownReach = 36;

uint8_t ScreenRowOf(int windowRow) { return static_cast<uint8_t>(windowRow + firstScreenRowAbove); }

}  // namespace

void SaveBarRow() {
  for (int column = screen::ListWindow.left; column <= screen::ListWindow.right; ++column) {
    barSavedAttributes[column - screen::ListWindow.left] =
        screen::ReadAttribute(static_cast<uint8_t>(column), ScreenRowOf(cursorRow));
  }
}

void RestoreBarRow() {
  if (barRow == 0) return;  // no bar has been drawn yet
  for (int column = screen::ListWindow.left; column <= screen::ListWindow.right; ++column) {
    screen::WriteAttribute(static_cast<uint8_t>(column), ScreenRowOf(barRow),
                           barSavedAttributes[column - screen::ListWindow.left]);
  }
}

void DrawCursorBar() {
  barRow = cursorRow;
  SaveBarRow();
  int position = CurrentPosition();
  if (position == 0) return;  // an empty list has no file to put the bar on
  uint8_t attribute = visibleList[position].marked ? markedBarAttribute : barAttribute;
  for (int column = screen::ListWindow.left; column <= screen::ListWindow.right; ++column) {
    screen::WriteAttribute(static_cast<uint8_t>(column), ScreenRowOf(cursorRow), attribute);
  }
}

void RepaintList() {
  RestoreBarRow();
  PaintRows();
  DrawCursorBar();
  screen::SetForeground(7);
}

void UpdateScrollIndicator() {
  int cell = (topOffset + cursorRow) / scrollStep;
  if (scrollIndicatorOn == 1 && cell != scrollMarkCell) {
    screen::WriteCell(screen::ScrollColumn.left, static_cast<uint8_t>(firstTrackScreenRow + scrollMarkCell), trackCell);
    scrollMarkCell = static_cast<uint8_t>(cell < lastTrackCell ? cell : lastTrackCell);
    screen::WriteCell(screen::ScrollColumn.left, static_cast<uint8_t>(firstTrackScreenRow + scrollMarkCell), markCell);
  }
  RestoreBarRow();
  DrawCursorBar();
}

void CursorUp() {
  if (cursorRow > 1) {
    --cursorRow;
  } else if (topOffset > 0) {
    --topOffset;
    RepaintList();
  }
}

void CursorDown() {
  if (cursorRow < pageRows) {
    ++cursorRow;
  } else if (topOffset < visibleCount - pageRows) {
    ++topOffset;
    RepaintList();
  }
}

void PageUp() {
  if (topOffset > pageRows) {
    topOffset = static_cast<uint8_t>(topOffset - pageRows);
    RepaintList();
  } else {
    GoFirst();
  }
}

void PageDown() {
  if (topOffset > visibleCount - pageDownReach) {
    GoLast();
  } else {
    topOffset = static_cast<uint8_t>(topOffset + pageRows);
    RepaintList();
  }
}

void GoFirst() {
  topOffset = 0;
  cursorRow = 1;
  RepaintList();
}

void GoLast() {
  topOffset = static_cast<uint8_t>(visibleCount - pageRows);
  // An empty list keeps the cursor on the first window row, where no bar is drawn.
  cursorRow = pageRows > 0 ? pageRows : 1;
  RepaintList();
}

}  // namespace browser

#include "browser/visiblelist.h"

#include "browser/navigation.h"
#include "browser/rows.h"
#include "browser/loadeddisk.h"
#include "image/records.h"
#include "screen/cells.h"
#include "screen/frame.h"
#include "screen/message.h"

namespace browser {

ListPosition visibleList[129];
uint8_t visibleCount = 0;
uint8_t topOffset = 0;
uint8_t cursorRow = 1;
uint8_t pageRows = windowRows;
uint16_t markedCount = 0;
uint8_t showDeleted = 0;
uint8_t deletedTally = 0;
uint8_t allFilesErrorShown = 0;
uint8_t scrollIndicatorOn = 0;
uint8_t scrollStep = 1;

namespace {

constexpr int firstWindowScreenRow = screen::ListWindow.top;
constexpr int lastWindowScreenRow = screen::ListWindow.bottom;

constexpr screen::ScreenCell plainLineCell = 0x0FBA;  // the double line, white on black
constexpr screen::ScreenCell upArrowCell = 0xF81E;    // dark grey on bright white
constexpr screen::ScreenCell downArrowCell = 0xF81F;
constexpr screen::ScreenCell trackCell = 0x0FB1;
constexpr screen::ScreenCell scrollMarkCellLook = 0xF8FE;

// Column 52 beside a window cut to a short list reads as a plain frame line.
void DrawPlainScrollColumn() {
  for (int row = firstWindowScreenRow; row <= lastWindowScreenRow; ++row) {
    screen::WriteCell(screen::ScrollColumn.left, static_cast<uint8_t>(row), plainLineCell);
  }
}

// The scroll column as the frame draws it, with the mark in the cell the
// indicator believes it occupies, so that the indicator can move it on.
void DrawFullScrollColumn() {
  screen::WriteCell(screen::ScrollColumn.left, firstWindowScreenRow, upArrowCell);
  for (int row = firstWindowScreenRow + 1; row < lastWindowScreenRow; ++row) {
    screen::WriteCell(screen::ScrollColumn.left, static_cast<uint8_t>(row), trackCell);
  }
  screen::WriteCell(screen::ScrollColumn.left, lastWindowScreenRow, downArrowCell);
  screen::WriteCell(screen::ScrollColumn.left, static_cast<uint8_t>(7 + scrollMarkCell), scrollMarkCellLook);
}

}  // namespace

void RebuildVisibleList() {
  for (ListPosition& position : visibleList) position = ListPosition{0, false};
  markedCount = 0;
  deletedTally = 0;

  // The catalog is read as TR-DOS lists it, up to its end (an entry whose
  // name begins with 0) or its 128th entry, whatever fileCount says; a count
  // that disagrees is put right for the panel, and said once.
  int filled = 0;
  int inUse = 0;
  while (inUse < image::catalogEntries && !image::IsCatalogEnd(catalog[inUse + 1])) {
    ++inUse;
    const image::CatalogEntry& entry = catalog[inUse];
    bool listed = true;
    if (image::IsDeleted(entry)) {
      ++deletedTally;
      listed = showDeleted == 1;
    }
    if (listed) {
      ++filled;
      visibleList[filled] = ListPosition{static_cast<uint8_t>(inUse), false};
    }
  }
  if (diskInfo.fileCount != inUse) {
    // A block that counts nothing and points into track 0 for its first
    // free sector was never written by TR-DOS.
    bool blank = diskInfo.fileCount == 0 && diskInfo.freeSectors == 0 && diskInfo.firstFreeTrack == 0 &&
                 diskInfo.firstFreeSector == 0;
    diskInfo.fileCount = static_cast<uint8_t>(inUse);
    if (allFilesErrorShown == 0) {
      screen::ShowMessage(blank ? "Disk Info is missing: the catalog is listed" : "Error in Disk Info (All Files)");
    }
    ShowDiskInfo();
    allFilesErrorShown = 1;
  }

  visibleCount = static_cast<uint8_t>(filled);
  scrollIndicatorOn = 1;
  scrollStep = static_cast<uint8_t>(visibleCount / 12);
  CheckListLimits();
}

void CheckListLimits() {
  if (deletedTally != diskInfo.deletedCount) screen::ShowMessage("Error in Disk Info (Deleted Files)");
  if (scrollStep == 0) scrollStep = 1;

  // An empty list is cut too, every time: it has no file for the mark to follow.
  if (pageRows > visibleCount || visibleCount == 0) {
    int rowsInUse = pageRows;
    scrollIndicatorOn = 0;
    pageRows = visibleCount;
    DrawPlainScrollColumn();
    // Rows that leave the window must not keep the files they showed.
    for (int row = pageRows + 1; row <= rowsInUse; ++row) ClearWindowRow(row);
    if (visibleCount == 0) {
      // No file to stand on: the bar is parked, undrawn, on the first row.
      topOffset = 0;
      cursorRow = 1;
      DrawCursorBar();
    }
  } else if (pageRows < windowRows && pageRows < visibleCount) {
    // The list grew (deleted files shown, or read anew): the window grows
    // back to as many rows as there are files, up to its full height.
    bool wasEmpty = pageRows == 0;
    pageRows = visibleCount < windowRows ? visibleCount : static_cast<uint8_t>(windowRows);
    if (wasEmpty) {
      topOffset = 0;
      cursorRow = 1;
    }
    if (pageRows < windowRows) {
      DrawPlainScrollColumn();
    } else {
      DrawFullScrollColumn();
    }
  }
  // A window cut to its list shows every file: its column is a plain line
  // and carries no scroll mark.
  if (pageRows < windowRows) scrollIndicatorOn = 0;

  // A list that shrank under the bar (the window cut with it, or the last
  // page gone) puts the bar on its last file.
  bool barPastTheList = visibleCount > 0 && topOffset + cursorRow > visibleCount;
  if (topOffset > visibleCount - pageRows || barPastTheList) GoLast();
}

int CurrentPosition() {
  if (visibleCount == 0 || cursorRow < 1 || cursorRow > pageRows) return 0;
  int position = topOffset + cursorRow;
  return position <= visibleCount ? position : 0;
}

}  // namespace browser

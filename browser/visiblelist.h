// The list of catalog entries the window can show, the list position, and
// the checks of the catalog against the disk information.
#pragma once
#include <cstdint>

namespace browser {

constexpr int windowRows = 14;

struct ListPosition {
  uint8_t catalogIndex;  // 1..128, 0 for no entry
  bool marked;
};

// Positions 1..128; slot 0 is not used.
extern ListPosition visibleList[129];
extern uint8_t visibleCount;  // listed entries, 0..128
extern uint8_t topOffset;     // list positions above the window
extern uint8_t cursorRow;     // window row of the cursor bar, 1-based
extern uint8_t pageRows;      // window rows in use, 0..14
extern uint16_t markedCount;
extern uint8_t showDeleted;   // 1: deleted files are listed
extern uint8_t deletedTally;  // deleted entries met by the last rebuild
extern uint8_t allFilesErrorShown;
extern uint8_t scrollIndicatorOn;
extern uint8_t scrollStep;  // list positions per cell of the scroll track, 1..10

// Lists the catalog's entries (deleted ones when showDeleted is 1), clears
// every mark, reports a catalog that disagrees with the disk information,
// and fits the window with CheckListLimits.
void RebuildVisibleList();
// Cuts the window to a short list (column 52 then reads as a plain line), or
// grows a window that an empty list had emptied; moves to the last page when
// the list no longer reaches topOffset. An empty list keeps topOffset 0 and
// cursorRow 1 and shows no file, bar or mark.
void CheckListLimits();

// The list position of the file under the cursor bar, or 0 when the list is empty.
int CurrentPosition();

}  // namespace browser

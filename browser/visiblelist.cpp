#include "browser/visiblelist.h"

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

void RebuildVisibleList() {}
void CheckListLimits() {}
int CurrentPosition() { return 0; }

}  // namespace browser

// One catalog entry as a row of six fields in the list window.
#pragma once
#include <cstdint>

#include "screen/text.h"

namespace browser {

// 8 name bytes, a full stop, the three-letter extension or the type and two blanks.
extern char displayName[12];
extern screen::Text startText;
extern screen::Text lengthText;
extern screen::Text sectorCountText;
extern screen::Text firstTrackText;
extern screen::Text firstSectorText;

void FormatRow(int entryIndex);
void PaintRow(int entryIndex, int windowRow);
void PaintRows();

}  // namespace browser

// One catalog entry as a row of six fields in the list window.
#pragma once
#include <cstdint>

#include "screen/text.h"

namespace browser {

// 8 name bytes, a full stop, the three-letter extension or the type and two blanks.
extern char displayName[12];
extern screen::Text startText;  // "  -  " for a three-letter extension, else the decimal start
extern screen::Text lengthText;
extern screen::Text sectorCountText;
extern screen::Text firstTrackText;
extern screen::Text firstSectorText;

// Fills displayName and the five field texts from catalog entry 1..128.
void FormatRow(int entryIndex);
// Writes the six fields onto window row 1..14 in the console's current attribute.
// Name and type are bytes from the image: every one is shown as its glyph.
void PaintRow(int entryIndex, int windowRow);
// Window rows 1..pageRows from the visible list, marked files yellow, others light grey.
void PaintRows();
// Window row 1..14 as the frame draws it when it shows no file.
void ClearWindowRow(int windowRow);

}  // namespace browser

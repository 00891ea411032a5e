#include "browser/rows.h"

namespace browser {

char displayName[12];
screen::Text startText;
screen::Text lengthText;
screen::Text sectorCountText;
screen::Text firstTrackText;
screen::Text firstSectorText;

void FormatRow(int) {}
void PaintRow(int, int) {}
void PaintRows() {}

}  // namespace browser

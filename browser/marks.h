// Marking files and the deleted-files switch.
#pragma once

namespace browser {

void CountMarks(bool repaint);
void UnmarkAll();
void MarkAll();
void InvertMarks();
void ToggleMarkAndAdvance();
void ToggleDeleted();

}  // namespace browser

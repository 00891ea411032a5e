/*
 * Changes the mark flags of the listed files and whether deleted files are listed. Mark commands
 * edit the flags first and then let CountMarks recompute markedCount from them, so the count
 * follows the flags.
 */
#include "browser/marks.h"

#include "browser/navigation.h"
#include "browser/visiblelist.h"
#include "screen/message.h"

namespace browser {

void CountMarks(bool repaint) {
  uint16_t count = 0;
  for (int position = 1; position <= visibleCount; ++position) {
    if (visibleList[position].marked) ++count;
  }
  markedCount = count;
  if (repaint) RepaintList();
}

void UnmarkAll() {
  for (int position = 1; position <= visibleCount; ++position) visibleList[position].marked = false;
  CountMarks(true);
}

void MarkAll() {
  for (int position = 1; position <= visibleCount; ++position) visibleList[position].marked = true;
  CountMarks(true);
}

void InvertMarks() {
  for (int position = 1; position <= visibleCount; ++position) {
    visibleList[position].marked = !visibleList[position].marked;
  }
  CountMarks(true);
}

void ToggleMarkAndAdvance() {
  int position = CurrentPosition();
  if (position == 0) return;  // no file under the bar
  visibleList[position].marked = !visibleList[position].marked;
  CountMarks(false);
  CursorDown();
  // CursorDown repaints by itself only when it scrolls, so this call shows the new mark and moves
  // the bar.
  RepaintList();
}

void ToggleDeleted() {
  showDeleted = static_cast<uint8_t>(1 - showDeleted);
  // The rebuild clears the marks, so switching the deleted files on or off loses them.
  RebuildVisibleList();
  RepaintList();
  screen::ShowMessage(showDeleted == 1 ? "Show deleted files" : "Hide deleted files");
}

}  // namespace browser

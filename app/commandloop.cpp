#include "app/commandloop.h"

#include "browser/marks.h"
#include "browser/navigation.h"
#include "browser/visiblelist.h"
#include "extract/extract.h"
#include "browser/loadeddisk.h"
#include "screen/cells.h"
#include "screen/message.h"
#include "screen/text.h"

namespace app {

namespace {

void UnmarkAllWithMessage() {
  // At most 128 marks: the count before clearing fits a byte.
  uint8_t unmarked = static_cast<uint8_t>(browser::markedCount);
  browser::UnmarkAll();
  if (unmarked == 0) return;
  screen::Text message = screen::IntToText(unmarked);
  screen::AppendText(message, " file(s) unmarked");
  screen::ShowMessage(screen::View(message));
}

void MarkAllWithMessage() {
  browser::MarkAll();
  if (browser::markedCount == 0) return;
  screen::Text message = screen::IntToText(browser::markedCount);
  screen::AppendText(message, " file(s) marked");
  screen::ShowMessage(screen::View(message));
}

// Every request names its own kind of file, never the one before.
void ExtractAs(uint8_t hobeta) {
  extract::hobetaMode = hobeta;
  extract::ExtractFiles();
}

// The key table. Its KeyCodes are all different, so the first equal row is the only one.
void Dispatch(screen::KeyCode key) {
  switch (key) {
    case platform::keyPageUp: browser::PageUp(); break;
    case platform::keyPageDown: browser::PageDown(); break;
    case platform::keyLeft: browser::PageUp(); break;
    case platform::keyRight: browser::PageDown(); break;
    case platform::keyHome: browser::GoFirst(); break;
    case platform::keyEnd: browser::GoLast(); break;
    case platform::keyAltD: browser::ToggleDeleted(); break;
    case platform::keyUp: browser::CursorUp(); break;
    case platform::keyDown: browser::CursorDown(); break;
    case platform::keyAltF4: ExtractAs(0); break;
    case platform::keyF4: ExtractAs(1); break;
    case platform::keyInsert: browser::ToggleMarkAndAdvance(); break;
    case platform::keySpace: browser::ToggleMarkAndAdvance(); break;
    // F8, Del and F9 are taken and do nothing (Del is still named on the key line).
    case platform::keyF8: break;
    case platform::keyDelete: break;
    case platform::keyF9: break;
    case platform::keyCtrlR: Refresh(); break;
    case platform::keyAltR: Refresh(); break;
    case platform::keyPadMinus: UnmarkAllWithMessage(); break;
    case platform::keyPadPlus: MarkAllWithMessage(); break;
    case platform::keyPadAsterisk: browser::InvertMarks(); break;
    default: break;
  }
}

}  // namespace

void CommandLoop() {
  // The frame draws the thumb in the first cell of the track.
  browser::scrollMarkCell = 0;
  browser::DrawCursorBar();
  browser::RepaintList();
  do {
    browser::UpdateScrollIndicator();
    screen::ReadCommandKey();
    Dispatch(screen::lastKey);
  } while (!platform::IsQuitKey(screen::lastKey));
}

void Refresh() {
  browser::topOffset = 0;
  browser::cursorRow = 1;
  browser::RebuildVisibleList();
  browser::RepaintList();
  browser::ShowDiskInfo();
}

}  // namespace app

#include "app/commandloop.h"

#include "browser/fileview.h"
#include "browser/marks.h"
#include "browser/navigation.h"
#include "browser/visiblelist.h"
#include "browser/extract.h"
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
  browser::hobetaMode = hobeta;
  browser::ExtractFiles();
}

// F3: the file under the bar over the whole screen until a key closes it;
// false when that key was Alt+X, which ends the program as well.
bool ViewCurrentFile() {
  int position = browser::CurrentPosition();
  if (position == 0) return true;
  browser::OpenFileView(browser::visibleList[position].catalogIndex);
  do {
    screen::ReadCommandKey();
  } while (browser::FileViewKey(screen::lastKey));
  browser::CloseFileView();
  return screen::lastKey != platform::keyAltX;
}

// The key table. Its KeyCodes are all different, so the first equal row is
// the only one. false: the program ends.
bool Dispatch(screen::KeyCode key) {
  if (platform::IsQuitKey(key)) return false;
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
    case platform::keyF3: return ViewCurrentFile();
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
  return true;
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
  } while (Dispatch(screen::lastKey));
}

void Refresh() {
  browser::topOffset = 0;
  browser::cursorRow = 1;
  browser::RebuildVisibleList();
  browser::RepaintList();
  browser::ShowDiskInfo();
}

}  // namespace app

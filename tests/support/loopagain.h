// The program enters its key command loop once per run. Tests and fuzz
// targets enter it again and again on one start-up: before entering again the
// bar of the last run comes off, or the loop's set-up would keep its colours,
// and the scroll mark goes back to the first cell of the track, where the
// set-up takes it to stand.
#pragma once
#include "app/commandloop.h"
#include "browser/navigation.h"
#include "browser/visiblelist.h"
#include "platform/keyboard.h"
#include "platform/keycodes.h"
#include "screen/cells.h"

namespace testsupport {

inline void PrepareToEnterLoopAgain() {
  browser::RestoreBarRow();
  if (browser::scrollIndicatorOn) {
    screen::WriteCell(52, static_cast<uint8_t>(7 + browser::scrollMarkCell), 0x0FB1);
    screen::WriteCell(52, 7, 0xF8FE);
  }
}

// Runs the key command loop over the keys queued so far and an Esc after
// them; entered tells whether this start-up has run the loop before.
inline void RunLoopOnQueuedKeys(bool& entered) {
  if (entered) PrepareToEnterLoopAgain();
  entered = true;
  platform::PushKeyCode(platform::keyEsc);
  app::CommandLoop();
}

}  // namespace testsupport

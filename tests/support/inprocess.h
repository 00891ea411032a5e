// Running the program inside a test or fuzz process, many times over: the
// state a fresh process starts with, and the key command loop entered again
// on one start-up.
#pragma once
#include "app/commandloop.h"
#include "browser/navigation.h"
#include "browser/visiblelist.h"
#include "platform/keyboard.h"
#include "platform/keycodes.h"
#include "platform/runtime.h"
#include "platform/video.h"
#include "screen/console.h"
#include "screen/cells.h"

namespace testsupport {

// What the program's state is when a process starts, with no terminal.
inline void ResetForStartUp() {
  platform::headless = true;
  platform::breakRequested = 0;
  platform::ClearKeyQueue();
  platform::ResetVideo();
  screen::PrepareConsole();
  browser::barRow = 0;
  browser::scrollMarkCell = 0;
}

// The program enters its key command loop once per run. Before entering it
// again the bar of the last run comes off, or the loop's set-up would keep its
// colours, and the scroll mark goes back to the first cell of the track, where
// the set-up takes it to stand.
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

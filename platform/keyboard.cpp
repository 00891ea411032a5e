/*
 * Keeps typed keys in a fixed ring that PushKeyCode fills and ReadKeyCode empties, waiting on the
 * terminal only when nothing is queued.
 */
#include "platform/keyboard.h"

#include "platform/keycodes.h"
#include "platform/terminal.h"
#include "platform/video.h"

namespace platform {

namespace {
// A ring of keystrokes typed but not yet read, oldest first.
uint16_t keyQueue[keyQueueSize];
int keyQueueHead = 0;
int keyQueueCount = 0;
}  // namespace

void PushKeyCode(uint16_t keyCode) {
  if (keyQueueCount == keyQueueSize) {
    keyQueueHead = (keyQueueHead + 1) % keyQueueSize;
    --keyQueueCount;
  }
  // The next free slot wraps round: head 255 with two keys queued gives slot 1.
  keyQueue[(keyQueueHead + keyQueueCount) % keyQueueSize] = keyCode;
  ++keyQueueCount;
}

void ClearKeyQueue() {
  keyQueueHead = 0;
  keyQueueCount = 0;
}

int QueuedKeyCount() { return keyQueueCount; }

uint16_t ReadKeyCode() {
  while (keyQueueCount == 0) {
    // Tested before each wait, since without a terminal the wait could not be relied on to end.
    if (headless || !TerminalTaken()) return keyEsc;
    WaitForTerminalKeys();
  }
  uint16_t keyCode = keyQueue[keyQueueHead];
  keyQueueHead = (keyQueueHead + 1) % keyQueueSize;
  --keyQueueCount;
  return keyCode;
}

}  // namespace platform

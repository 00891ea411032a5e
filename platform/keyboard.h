// Keystrokes as the keyboard BIOS delivers them: 16-bit KeyCodes, scan code in
// the high byte and character code in the low byte, waiting in order in one queue.
#pragma once
#include <cstdint>

namespace platform {

constexpr int keyQueueSize = 256;

// The key source: the terminal's decoder fills it, and so can a test.
// The terminal is read only while the queue is empty and one read decodes to
// fewer keys than the queue holds, so typed keys are never dropped; a test
// that pushes into a full queue loses the oldest key.
void PushKeyCode(uint16_t keyCode);
void ClearKeyQueue();
int QueuedKeyCount();

// Waits for a keystroke and returns it. Before waiting the screen buffer is
// flushed to the terminal. In headless mode an empty queue gives Esc (0x011B),
// so that a scripted session always ends.
uint16_t ReadKeyCode();

}  // namespace platform

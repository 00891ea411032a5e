// The text screen as the program sees it: one 80x25 buffer of cells, each a
// character byte followed by its attribute byte, in row order, plus the state
// that the video hardware keeps beside it (cursor shape and place, blink mode).
// The terminal layer shows this buffer; nothing above platform/ knows a
// terminal exists.
#pragma once
#include <cstdint>

namespace platform {

constexpr int screenColumns = 80;
constexpr int screenRows = 25;
constexpr int videoBytes = screenColumns * screenRows * 2;

// Cell (column, row), both 1-based, starts at ((row - 1) * 80 + column - 1) * 2.
extern uint8_t videoMemory[videoBytes];

// The hardware cursor: shown as the normal underline, or hidden.
extern bool cursorShown;
extern uint8_t cursorColumn;  // 1..80
extern uint8_t cursorRow;     // 1..25

// true: attribute bit 7 makes the character blink; false: it brightens the background.
extern bool blinkMode;

// Set by tests and tools that drive the buffer and the key queue themselves:
// no terminal is touched, nothing is written to standard output by the screen.
extern bool headless;

// Resets the buffer to 2000 blanks in 0x07, cursor shown at (1, 1), blinking on.
void ResetVideo();

}  // namespace platform

/*
 * Turns 1-based column and row positions into byte offsets in the video buffer, and reads or
 * writes the character and attribute pair there at once. Nothing here reaches the terminal: cells,
 * cursor visibility and blink mode are plain state in platform, picked up at the next flush. Keys
 * come from the platform layer, and the latest command key stays in lastKey.
 */
#include "screen/cells.h"

#include "platform/keyboard.h"
#include "platform/video.h"

namespace screen {

KeyCode lastKey = 0;

namespace {
// Nothing is range-checked: (1, 1) gives 0 and (80, 25) gives 3998, the last cell, while positions
// outside the screen can fall outside the buffer.
int CellOffset(uint8_t column, uint8_t row) { return ((row - 1) * platform::screenColumns + (column - 1)) * 2; }
}  // namespace

ScreenCell ReadCell(uint8_t column, uint8_t row) {
  int offset = CellOffset(column, row);
  return static_cast<ScreenCell>(platform::videoMemory[offset] | (platform::videoMemory[offset + 1] << 8));
}

uint8_t ReadAttribute(uint8_t column, uint8_t row) { return platform::videoMemory[CellOffset(column, row) + 1]; }

void WriteCell(uint8_t column, uint8_t row, ScreenCell cell) {
  int offset = CellOffset(column, row);
  platform::videoMemory[offset] = LowByte(cell);
  platform::videoMemory[offset + 1] = HighByte(cell);
}

void WriteAttribute(uint8_t column, uint8_t row, uint8_t attribute) {
  platform::videoMemory[CellOffset(column, row) + 1] = attribute;
}

void ScrollRegionUp(int16_t left, int16_t top, int16_t right, int16_t bottom) {
  if (left < 1) left = 1;
  if (right > platform::screenColumns) right = platform::screenColumns;
  if (top < 1) top = 1;
  if (bottom > platform::screenRows) bottom = platform::screenRows;
  if (bottom - top == 0 || bottom - top == 1 || right - left == 0) return;
  // A rectangle turned inside out by the clamping is left alone.
  if (bottom < top || right < left) return;
  // Rows go from the top down, so each is copied before it is overwritten: with rows 6 to 19, row
  // 6 takes row 7 first and row 18 takes row 19 last.
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x <= right; ++x) {
      WriteCell(static_cast<uint8_t>(x), static_cast<uint8_t>(y),
                ReadCell(static_cast<uint8_t>(x), static_cast<uint8_t>(y + 1)));
    }
  }
}

void HideCursor() { platform::cursorShown = false; }

void ShowNormalCursor() { platform::cursorShown = true; }

void SetBlinkMode(uint8_t mode) { platform::blinkMode = mode == 1; }

KeyCode ReadKeyCode() { return platform::ReadKeyCode(); }

void ReadCommandKey() {
  HideCursor();
  lastKey = ReadKeyCode();
}

void RestoreScreenModes() {
  ShowNormalCursor();
  SetBlinkMode(1);
}

Text IntToText(int32_t value) {
  char digits[12];
  int count = 0;
  // Worked in 64 bits so that the most negative value has a positive counterpart.
  int64_t magnitude = value < 0 ? -static_cast<int64_t>(value) : value;
  // Digits come out lowest first, and the loop runs once even for zero: -40 leaves '0', '4',
  // copied backwards after the minus sign.
  do {
    digits[count++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude > 0);
  Text text{};
  if (value < 0) text.chars[text.length++] = '-';
  while (count > 0) text.chars[text.length++] = digits[--count];
  return text;
}

}  // namespace screen

// Direct access to the screen cells, the cursor, the blink mode, the keyboard
// and a few small helpers. None of the cell operations moves the console
// cursor or changes currentAttribute.
#pragma once
#include <cstdint>

#include "screen/text.h"

namespace screen {

// Character code in the low byte, attribute in the high byte.
using ScreenCell = uint16_t;
// Scan code in the high byte, character code in the low byte.
using KeyCode = uint16_t;

// The keystroke most recently read by ReadCommandKey.
extern KeyCode lastKey;

ScreenCell ReadCell(uint8_t column, uint8_t row);
uint8_t ReadAttribute(uint8_t column, uint8_t row);
void WriteCell(uint8_t column, uint8_t row, ScreenCell cell);
void WriteAttribute(uint8_t column, uint8_t row, uint8_t attribute);

// Moves the rectangle's cells up one row; the bottom row keeps its content.
// Clamped to the screen; fewer than three rows or two columns change nothing.
void ScrollRegionUp(int16_t left, int16_t top, int16_t right, int16_t bottom);

void HideCursor();
void ShowNormalCursor();
// 1: attribute bit 7 blinks; 0: it brightens the background.
void SetBlinkMode(uint8_t mode);
KeyCode ReadKeyCode();
void ReadCommandKey();
void RestoreScreenModes();

inline uint8_t LowByte(uint16_t value) { return static_cast<uint8_t>(value & 0xFF); }
inline uint8_t HighByte(uint16_t value) { return static_cast<uint8_t>(value >> 8); }
// Decimal, no blanks, no leading zeros, a minus sign for a negative value.
Text IntToText(int32_t value);

}  // namespace screen

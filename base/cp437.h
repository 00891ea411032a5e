// Code page 437, the PC's character set: the one table of its glyphs, for
// the screen (every code a picture, control codes included), the file views
// and the command line's names.
#pragma once
#include <cstdint>

namespace base {

constexpr uint8_t noBreakSpaceCode = 0xFF;

// The Unicode code point of the glyph of a code: 0x00 is the blank of the
// PC's NUL cell, 0xFF the no-break space U+00A0.
uint16_t Cp437Glyph(uint8_t code);

// The glyph as a text cell shows it: 0x00 and 0xFF both as plain blanks.
uint16_t Cp437CodePoint(uint8_t code);

// The UTF-8 bytes of Cp437CodePoint; returns the count (1..3).
int Cp437Utf8(uint8_t code, char* out);

}  // namespace base

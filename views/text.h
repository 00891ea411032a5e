// The text view: a file's bytes as lines of text.
#pragma once
#include <cstdint>
#include <span>

#include "views/lines.h"

namespace views {

// Whether the bytes read as text: at least 90% of them printable ASCII
// (0x20..0x7F), TAB, LF or CR. Padding at the end (0x00 and 0x1A, DOS's end
// of file) is left out of the count; no bytes besides padding is not text.
bool IsMostlyText(std::span<const uint8_t> bytes);

// The bytes as lines: CR, LF and CR LF each end a line (the last line needs
// none, and a line end at the very end opens no empty line after it). TAB
// moves to the next multiple of 8 columns. Every other byte is one glyph, as
// ByteGlyph shows it. A line longer than width is wrapped onto further lines
// of width glyphs; width 0 wraps nothing.
Lines TextView(std::span<const uint8_t> bytes, std::size_t width);

}  // namespace views

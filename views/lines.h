// What every view of a file is made of: lines of Unicode code points. The
// command line prints them as UTF-8; the full-screen viewer maps each code
// point to one of its CP437 cells.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace views {

using Line = std::u32string;
using Lines = std::vector<Line>;

// UTF-8 of the code points; one that is not a Unicode scalar value (a
// surrogate, or above U+10FFFF) becomes U+FFFD.
std::string Utf8(const Line& line);

// The line of an ASCII text, byte for byte.
Line AsciiLine(std::string_view text);

// A line as rows of at most width code points, each broken at its last
// blank that fits (the blank itself dropped, as are the blanks that would
// begin the next row); a word longer than a whole row is cut where the row
// ends. An empty line is one empty row; width 0 gives the line as it is.
Lines WrapAtBlanks(std::u32string_view line, std::size_t width);

// The glyph of one byte in the text and hex views: the Spectrum's character
// set where it differs from ASCII (0x60 pound sign, 0x7F copyright sign),
// ASCII for the other printable bytes 0x20..0x7E, and for the rest the CP437
// glyph of the same code, so that each byte is one visible cell: control
// bytes 0x01..0x1F as CP437's pictures (smiling face, heart, ... triangles),
// 0x00 as a middle dot (CP437's own NUL is blank), 0x80..0xFF as CP437's
// upper half (0xFF is its no-break space).
char32_t ByteGlyph(uint8_t byte);

}  // namespace views

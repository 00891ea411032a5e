// The characters of Spectrum BASIC text as the listing shows them: keywords
// with the ROM's spacing, block and user-defined graphics, control codes.
// Shared by the program lines and the string variables of the BASIC view.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "views/lines.h"

namespace views {

struct Keyword {
  std::string_view word;
  bool spaceBefore;  // unless a space was written just before
  bool spaceAfter;
};

// Tokens 0xA3 (SPECTRUM) to 0xFF (COPY); false for lower codes.
bool IsToken(uint8_t code);
Keyword KeywordOf(uint8_t token);

// 0x0E and the five bytes behind it: a number hidden from the listing.
constexpr uint8_t hiddenNumberCode = 0x0E;
// How many operand bytes follow a control code: 1 for INK..OVER (0x10..0x15),
// 2 for AT and TAB (0x16, 0x17), 0 otherwise.
int ControlOperandCount(uint8_t code);

// A line being written, with the one thing the ROM's keyword spacing
// remembers: whether the last thing written ends in a space.
struct BasicText {
  Line line;
  bool endsInSpace = false;
};

// One character that is not a control code (0x20..0xFF): printable ASCII,
// the pound and copyright signs, a block graphic, a user-defined graphic or
// a keyword. graphicsTU: 0xA3 and 0xA4 are the graphics T and U, not
// SPECTRUM and PLAY.
void WriteCharacter(BasicText& text, uint8_t code, bool graphicsTU);

// A control code 0x00..0x1F other than a hidden number's 0x0E, with the
// operand bytes available for it (ControlOperandCount of them, fewer when
// the text ends first). The spacing is left as it was: the control is not
// part of what the ROM would print.
void WriteControl(BasicText& text, uint8_t code, std::span<const uint8_t> operands);

// Text of our own inside a line (a hidden number's value): between guillemets.
void WriteAside(BasicText& text, std::string_view aside);

// The byte a glyph of the listing stands for, the other way from
// WriteCharacter and WriteControl: printable ASCII (a backquote too, as the
// pound sign), the pound and copyright signs, the block graphics, the
// user-defined graphics and the glyphs ByteGlyph gives 0x00..0x1F.
std::optional<uint8_t> CodeOfGlyph(char32_t glyph);

// The control code an aside names by its word: INK 0x10 .. TAB 0x17.
std::optional<uint8_t> ControlOfWord(std::string_view word);

}  // namespace views

// BASIC from text: a program written as the listing shows it (or as
// zmakebas reads it) made into the bytes the Spectrum keeps: line number,
// length, the keywords as their tokens, the hidden numbers as the ROM works
// them out, ENTER.
//
// A line is a number 0..16383 and the statement. Keywords are read in any
// case, with or without the blanks the listing puts around them; other
// blanks are kept, as the Spectrum's own editor keeps them. Strings and what
// follows REM are taken as they are. A backslash at the end of a line joins
// the next. Lines that are blank or begin with # are passed over; the
// listing's "Autostart: LINE n" gives the autostart line, and its
// "Variables:" ends the program. zmakebas's escapes: \a..\u the user-defined
// graphics, \ followed by two of " .':" a block graphic, \* the copyright
// sign, \@, \\, \{N} the byte N (C's 0x and leading-0 octal). The listing's
// own forms between guillemets: «INK 2» .. «AT 3,5», «TAB 10» the control
// codes; «=V» after a number, the number V hidden behind it instead of the
// one written; «#0E 00 ..» bytes as they are (hex), «#» no hidden number
// where one would go; «» before a keyword in a string or REM, the keyword's
// token; «bytes: ..» the whole line, as hex, in place of the text before it.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace views {

struct BasicProblem {
  int line = 0;    // in the text, from 1
  int column = 0;  // in characters, from 1
  std::string text;
};

struct TokeniserOptions {
  bool spectrum128 = false;  // SPECTRUM and PLAY are keywords; else letters, as the 48K ROM keeps them
  std::size_t largestProgram = 0xFFFF;
};

struct TokenisedBasic {
  std::vector<uint8_t> program;
  std::optional<uint16_t> autostart;
  std::vector<BasicProblem> warnings;  // a line number the ROM's editor would not make
  std::optional<BasicProblem> error;   // when set, program is empty
  bool Ok() const { return !error; }
};

TokenisedBasic TokeniseBasic(std::string_view utf8, const TokeniserOptions& options);

// The bytes of one line after its length field (ENTER included) from the
// text the listing shows after its number; none when the text is not one.
std::optional<std::vector<uint8_t>> TokeniseLineText(std::u32string_view text, bool spectrum128);

}  // namespace views

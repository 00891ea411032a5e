// The BASIC view: a Spectrum BASIC file listed as the Spectrum lists it,
// followed by its autostart line and its variables.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "views/lines.h"

namespace views {

struct BasicListing {
  // The program's lines; then, when there is one, a blank line and
  // "Autostart: LINE n"; then, when there are variables, a blank line,
  // "Variables:" and one or more lines per variable.
  Lines lines;
  // How many of lines, from the first, are program lines.
  std::size_t programLineCount = 0;
  std::optional<uint16_t> autostart;
  // What was odd about the bytes (a line cut off, a length that does not
  // hold, a variable that is not one); plain ASCII sentences.
  std::vector<std::string> notes;
};

// bytes: the whole file as stored, program then variables, then, when
// TR-DOS wrote it, 0x80 0xAA and the autostart line little-endian.
// programLength: the program alone (TR-DOS keeps it in the catalog entry's
// length field). programAndVariablesLength: program and variables together
// (TR-DOS keeps it in the entry's start field); the autostart marker is
// looked for at this offset. Nothing is read outside bytes; where a length
// reaches past them, what is there is listed and a note says so.
//
// A program line: the number right-aligned to four places (wider from
// 10000), then the text with the ROM's spacing of keywords: a space before a
// statement keyword or an operator word unless a space was just written, and
// after every keyword but RND, INKEY$, PI and those ending in a sign (<=, >=,
// <>, OPEN #, CLOSE #). 0xA3 and 0xA4 are the 128K keywords SPECTRUM and PLAY,
// between quotes (outside a REM) the graphics T and U. A line number above
// 16383 ends the program, as on the Spectrum.
//
// The characters: ASCII, with 0x60 as the pound sign, 0x7F as the
// copyright sign and a backslash written twice (\\, as zmakebas reads it);
// block graphics 0x80..0x8F as Unicode quadrant glyphs (the empty one as a
// no-break space); user-defined graphics 0x90..0xA4 as the circled letters
// A..U (one cell each, so that rows of graphics keep their width).
//
// Every byte the Spectrum's listing hides is shown between guillemets, so
// that the listing tokenises back to the same bytes (views/basictokeniser.h
// reads every form): the colour and position controls 0x10..0x17 with their
// operands, not acted on: «INK 2», «PAPER 7», «FLASH 1», «BRIGHT 0»,
// «INVERSE 1», «OVER 0», «AT 3,5», «TAB 10» (a missing operand as ?); other
// control bytes as the glyphs ByteGlyph gives them (0x0D as a note sign,
// 0x00 as a middle dot). The number hidden behind 0x0E (five bytes) is not
// shown where it is the one the ROM makes of the number written before it
// (views/numberentry.h); where the value it holds differs from the text, the
// value follows the text: "USR 0«=23296»" runs USR 23296; other hidden bytes
// as hex: "0.5«#0E 80 00 00 00 00»" (zmakebas's 0.5, not the ROM's), a hidden
// number inside a REM or string, a DEF FN slot the ROM did not leave empty;
// «#» where the ROM would have put a hidden number or a DEF FN slot and the
// line has none. A keyword's token inside a string or REM has «» before it,
// as does a keyword after a lone blank byte where the listing would write a
// blank of its own ("a «»PRINT" is a, a blank, PRINT). A line that still
// would not tokenise back ends with its bytes: «bytes: F5 22 ... 0D».
//
// Variables, one per line: "a = 1", "total = 2.5", "a$ = "text"" (a quote
// inside written twice), a FOR control variable as "i = 3 (FOR loop: TO 10
// STEP 1, line 20 statement 2)"; an array as "DIM x(5)" or "DIM s$(3,8)"
// followed by its values, one line per run of the last subscript, numbers
// ten to a line: "  (1,1) 1, 2, 3", strings as "  (2) "abc     "" (a
// one-dimensional string array without the index).
BasicListing ListBasic(std::span<const uint8_t> bytes, uint16_t programLength, uint16_t programAndVariablesLength);

}  // namespace views

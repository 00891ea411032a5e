/*
 * Turns single bytes of Spectrum BASIC into the characters of a listing, and such characters back
 * into bytes. KeywordOf derives a token's spacing from the word table, and WriteCharacter applies
 * it with the endsInSpace flag carried in BasicText. WriteControl and WriteAside leave that flag
 * alone, so the spacing goes on as if they had written nothing. CodeOfGlyph and ControlOfWord
 * search the same tables the other way, so a changed glyph or control word changes both directions
 * at once.
 */
#include "views/basictext.h"

#include <array>
#include <string>

namespace views {

namespace {

constexpr uint8_t firstToken = 0xA3;

// The keywords from 0xA3 on, as the ROM's token table spells them.
constexpr std::array<std::string_view, 0x100 - firstToken> words = {
    "SPECTRUM", "PLAY",   "RND",   "INKEY$", "PI",     "FN",     "POINT",     "SCREEN$", "ATTR",    "AT",
    "TAB",      "VAL$",   "CODE",  "VAL",    "LEN",    "SIN",    "COS",       "TAN",     "ASN",     "ACS",
    "ATN",      "LN",     "EXP",   "INT",    "SQR",    "SGN",    "ABS",       "PEEK",    "IN",      "USR",
    "STR$",     "CHR$",   "NOT",   "BIN",    "OR",     "AND",    "<=",        ">=",      "<>",      "LINE",
    "THEN",     "TO",     "STEP",  "DEF FN", "CAT",    "FORMAT", "MOVE",      "ERASE",   "OPEN #",  "CLOSE #",
    "MERGE",    "VERIFY", "BEEP",  "CIRCLE", "INK",    "PAPER",  "FLASH",     "BRIGHT",  "INVERSE", "OVER",
    "OUT",      "LPRINT", "LLIST", "STOP",   "READ",   "DATA",   "RESTORE",   "NEW",     "BORDER",  "CONTINUE",
    "DIM",      "REM",    "FOR",   "GO TO",  "GO SUB", "INPUT",  "LOAD",      "LIST",    "LET",     "PAUSE",
    "NEXT",     "POKE",   "PRINT", "PLOT",   "RUN",    "SAVE",   "RANDOMIZE", "IF",      "CLS",     "DRAW",
    "CLEAR",    "RETURN", "COPY",
};

// The ROM writes no space before the function words RND..BIN (0xA5..0xC4),
// nor before a word that does not begin with a letter; none after RND,
// INKEY$ and PI, nor after a word ending in anything but a letter or $.
constexpr uint8_t firstOperatorToken = 0xC5;
constexpr uint8_t rndToken = 0xA5;
constexpr uint8_t piToken = 0xA7;

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Quadrants of a block graphic: bit 0 top right, bit 1 top left, bit 2
// bottom right, bit 3 bottom left. The empty one is a no-break space, so
// that it is not taken for a blank (0x20) when the listing is read back.
constexpr char32_t blockGlyphs[16] = {
    U'\u00A0', U'\u259D', U'\u2598', U'\u2580', U'\u2597', U'\u2590', U'\u259A', U'\u259C',
    U'\u2596', U'\u259E', U'\u258C', U'\u259B', U'\u2584', U'\u259F', U'\u2599', U'\u2588',
};
constexpr uint8_t firstBlock = 0x80;
constexpr uint8_t firstGraphic = 0x90;
constexpr char32_t circledA = U'\u24B6';

constexpr std::string_view controlWords[8] = {"INK", "PAPER", "FLASH", "BRIGHT", "INVERSE", "OVER", "AT", "TAB"};
constexpr uint8_t inkCode = 0x10;
constexpr uint8_t atCode = 0x16;
constexpr uint8_t tabCode = 0x17;

// The step through unsigned char keeps a byte above 0x7F from being sign-extended into a huge code
// point.
void Append(Line& line, std::string_view ascii) {
  for (char c : ascii) {
    line += static_cast<char32_t>(static_cast<unsigned char>(c));
  }
}

}  // namespace

bool IsToken(uint8_t code) { return code >= firstToken; }

// The token must be 0xA3 or above, since the table is indexed without a check. CHR$ (0xC2) gets a
// space only after it, AND (0xC6) one on both sides, <= (0xC7) none.
Keyword KeywordOf(uint8_t token) {
  std::string_view word = words[static_cast<std::size_t>(token - firstToken)];
  bool before = (token < rndToken || token >= firstOperatorToken) && IsLetter(word.front());
  char last = word.back();
  bool after = !(token >= rndToken && token <= piToken) && (IsLetter(last) || last == '$');
  return {word, before, after};
}

int ControlOperandCount(uint8_t code) {
  if (code >= inkCode && code < atCode) {
    return 1;
  }
  return code == atCode || code == tabCode ? 2 : 0;
}

void WriteCharacter(BasicText& text, uint8_t code, bool graphicsTU) {
  // With graphicsTU set, 0xA3 skips this branch and falls to the user-defined graphics below:
  // U+24B6 + 0x13, the circled T.
  if (code >= firstToken && !(graphicsTU && code <= 0xA4)) {
    Keyword keyword = KeywordOf(code);
    if (keyword.spaceBefore && !text.endsInSpace) {
      text.line += U' ';
    }
    Append(text.line, keyword.word);
    if (keyword.spaceAfter) {
      text.line += U' ';
    }
    // After RND the flag is false even if a blank stood before the word, so an AND behind it
    // writes its own space.
    text.endsInSpace = keyword.spaceAfter;
    return;
  }
  if (code >= firstGraphic) {
    text.line += static_cast<char32_t>(circledA + (code - firstGraphic));
  } else if (code >= firstBlock) {
    text.line += blockGlyphs[code - firstBlock];
  } else if (code == 0x60) {
    text.line += U'\u00A3';
  } else if (code == 0x7F) {
    text.line += U'\u00A9';
  } else {
    text.line += static_cast<char32_t>(code);
  }
  // Only 0x20 counts. The empty block 0x80 looks blank but leaves the flag false, so a keyword
  // after it still gets its space.
  text.endsInSpace = code == ' ';
}

void WriteControl(BasicText& text, uint8_t code, std::span<const uint8_t> operands) {
  int count = ControlOperandCount(code);
  if (count == 0) {
    text.line += ByteGlyph(code);
    return;
  }
  // A count other than 0 means 0x10..0x17, which keeps the index inside the eight words.
  std::string shown(controlWords[code - inkCode]);
  // The bytes 2C 01 are shown as TAB 300. With a single byte left no word can be formed, and ?
  // stands for it.
  if (code == tabCode) {
    // TAB's operand is one little-endian word.
    shown += operands.size() >= 2 ? " " + std::to_string(operands[0] | (operands[1] << 8)) : " ?";
  } else {
    // An AT whose text ends after the operand 3 is shown as AT 3,? because each operand is checked
    // on its own.
    for (int i = 0; i < count; ++i) {
      auto at = static_cast<std::size_t>(i);
      shown += i == 0 ? ' ' : ',';
      shown += at < operands.size() ? std::to_string(operands[at]) : "?";
    }
  }
  WriteAside(text, shown);
}

void WriteAside(BasicText& text, std::string_view aside) {
  text.line += U'\u00AB';
  Append(text.line, aside);
  text.line += U'\u00BB';
}

// The circled T and U give 0xA3 and 0xA4, the same bytes as SPECTRUM and PLAY, so which of the two
// is meant depends on where the byte stands.
std::optional<uint8_t> CodeOfGlyph(char32_t glyph) {
  if (glyph >= 0x20 && glyph < 0x7F) return glyph == U'`' ? 0x60 : static_cast<uint8_t>(glyph);
  if (glyph == U'\u00A3') return 0x60;
  if (glyph == U'\u00A9') return 0x7F;
  for (int k = 0; k < 16; ++k) {
    if (blockGlyphs[k] == glyph) return static_cast<uint8_t>(firstBlock + k);
  }
  if (glyph >= circledA && glyph <= circledA + (0xA4 - firstGraphic)) {
    return static_cast<uint8_t>(firstGraphic + (glyph - circledA));
  }
  // Tried last, so a glyph already matched above keeps that meaning.
  for (int code = 0; code < 0x20; ++code) {
    if (ByteGlyph(static_cast<uint8_t>(code)) == glyph) return static_cast<uint8_t>(code);
  }
  return std::nullopt;
}

// The match is exact, in capitals and without blanks around the word.
std::optional<uint8_t> ControlOfWord(std::string_view word) {
  for (int k = 0; k < 8; ++k) {
    if (controlWords[k] == word) return static_cast<uint8_t>(inkCode + k);
  }
  return std::nullopt;
}

}  // namespace views

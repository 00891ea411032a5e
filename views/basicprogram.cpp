/*
 * Walks the program's line records and turns each into one line of text. ListLine writes the
 * characters and, alongside, feeds them to a Literal, which collects the number being written;
 * when the hidden five-byte value turns up, the two are compared and a differing value is written
 * into the line. Damaged records add notes: a bad line number or a cut header ends the walk, while
 * a short body is still listed.
 */
#include "views/basicprogram.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "views/basictext.h"
#include "views/number.h"

namespace views {

namespace {

constexpr uint8_t enterCode = 0x0D;
constexpr uint8_t remToken = 0xEA;
constexpr uint8_t binToken = 0xC4;
// 0x3FFF: a first byte of 0x40 or more is no line number, which also stops the walk at the first
// byte of a variable.
constexpr int lastLineNumber = 16383;
// A line: number (big-endian), length of the rest (little-endian), the rest.
constexpr std::size_t lineHeaderBytes = 4;
// How far the hidden value may lie from the written number and still be
// taken for it: the ROM's own reading of decimals is off by several units of
// the 32-bit mantissa's last place (2^-32 relative).
constexpr double sameNumberTolerance = 1e-8;

// The number written in the line just before a hidden one: the characters
// since a digit or point began it, where it does not continue a name (a1).
struct Literal {
  std::string text;
  bool active = false;
  // Set while the last characters belong to a name, so that the 1 of a1 does not start a number.
  bool inName = false;
  bool binaryNext = false;  // just behind BIN: digits 0 and 1
  bool binary = false;
};

// Leaves inName and binaryNext alone; the callers set them according to what ended the number.
void EndLiteral(Literal& literal) {
  literal.active = false;
  literal.text.clear();
  literal.binary = false;
}

void LiteralToken(Literal& literal, uint8_t token) {
  EndLiteral(literal);
  literal.inName = false;
  literal.binaryNext = token == binToken;
}

bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }
bool IsLetter(uint8_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// For 1e-5 the 1 starts the text, e is taken as its exponent, the minus because the text then ends
// in e, and 5 as a digit. In 1-5 the minus ends the number and 5 starts a new one.
void LiteralCharacter(Literal& literal, uint8_t c) {
  if (c == ' ') {
    return;  // the ROM skips spaces inside numbers and names
  }
  bool hasExponent = literal.text.find_first_of("eE") != std::string::npos;
  if (IsDigit(c) || c == '.') {
    if (literal.active) {
      literal.text += static_cast<char>(c);
    } else if (!literal.inName) {
      literal.active = true;
      literal.text = static_cast<char>(c);
      literal.binary = literal.binaryNext;
    }
    literal.binaryNext = false;
    return;
  }
  if ((c == 'e' || c == 'E') && literal.active && !literal.binary && !hasExponent) {
    literal.text += static_cast<char>(c);
    return;
  }
  if ((c == '+' || c == '-') && literal.active && !literal.text.empty() &&
      (literal.text.back() == 'e' || literal.text.back() == 'E')) {
    literal.text += static_cast<char>(c);
    return;
  }
  EndLiteral(literal);
  literal.inName = IsLetter(c) || (literal.inName && c == '$');
  literal.binaryNext = false;
}

// The value of the written number, when the text is a whole number.
bool LiteralValue(const Literal& literal, double& value) {
  if (!literal.active || literal.text.empty()) {
    return false;
  }
  // Behind BIN, 101 gives 5; a digit above 1 or a point makes the text no number, so nothing is
  // compared.
  if (literal.binary) {
    value = 0;
    for (char c : literal.text) {
      if (c != '0' && c != '1') {
        return false;
      }
      value = value * 2 + (c - '0');
    }
    return true;
  }
  const char* first = literal.text.data();
  const char* last = first + literal.text.size();
  auto [end, error] = std::from_chars(first, last, value);
  // The whole text must be used up: 1.2.3 stops at the second point and counts as no number.
  return error == std::errc() && end == last;
}

// The tolerance is relative to the larger of the two, so a written 0 matches only a hidden 0, and
// two zeros pass because the comparison allows equality.
bool SameNumber(double written, double hidden) {
  double scale = std::max(std::fabs(written), std::fabs(hidden));
  return std::fabs(written - hidden) <= sameNumberTolerance * scale;
}

std::string LineName(unsigned number) { return "line " + std::to_string(number); }

Line ListLine(unsigned number, std::span<const uint8_t> body, std::vector<std::string>& notes) {
  BasicText text;
  char numberText[16];
  std::snprintf(numberText, sizeof numberText, "%4u", number);
  for (const char* p = numberText; *p != '\0'; ++p) {
    text.line += static_cast<char32_t>(*p);
  }
  bool quote = false;
  bool rem = false;
  Literal literal;
  for (std::size_t i = 0; i < body.size(); ++i) {
    uint8_t c = body[i];
    std::size_t rest = body.size() - i - 1;
    if (c == hiddenNumberCode) {
      if (rest < numberBytes) {
        notes.push_back(LineName(number) + ": the number hidden at its end is cut short (" + std::to_string(rest) +
                        " of 5 bytes)");
        break;
      }
      double hidden = NumberValue(body.subspan(i + 1).first<numberBytes>());
      double written = 0;
      // Inside quotes or a REM nothing is compared, but the five bytes are still skipped below.
      if (!quote && !rem && LiteralValue(literal, written) && !SameNumber(written, hidden)) {
        WriteAside(text, "=" + NumberText(hidden));
      }
      EndLiteral(literal);
      literal.inName = false;
      // Skips the five value bytes; the loop's own step passes the 0x0E.
      i += numberBytes;
      continue;
    }
    if (c < 0x20) {
      std::size_t count = std::min(static_cast<std::size_t>(ControlOperandCount(c)), rest);
      WriteControl(text, c, body.subspan(i + 1, count));
      // Operands are skipped unread: the 0x22 in a TAB 34 would otherwise be taken for a quote.
      i += count;
      continue;
    }
    if (c == '"' && !rem) {
      quote = !quote;
    }
    WriteCharacter(text, c, quote);
    if (quote || rem) {
      EndLiteral(literal);
      literal.inName = false;
    } else if (IsToken(c)) {
      LiteralToken(literal, c);
    } else {
      LiteralCharacter(literal, c);
    }
    // Set only after the token itself has been written; from here to the line's end quotes no
    // longer toggle and digits start no number.
    if (c == remToken) {
      rem = true;
    }
  }
  return text.line;
}

}  // namespace

ProgramListing ListProgram(std::span<const uint8_t> program) {
  ProgramListing listing;
  std::size_t at = 0;
  while (at < program.size()) {
    std::size_t left = program.size() - at;
    if (left < 2) {
      listing.notes.push_back("the program ends inside a line number (offset " + std::to_string(at) + ")");
      break;
    }
    unsigned number = static_cast<unsigned>(program[at] << 8 | program[at + 1]);
    if (number > lastLineNumber) {
      listing.notes.push_back("offset " + std::to_string(at) + ": line number " + std::to_string(number) +
                              " is above 16383, which ends a program on the Spectrum; " + std::to_string(left) +
                              " bytes of the program length are left unlisted");
      break;
    }
    if (left < lineHeaderBytes) {
      listing.notes.push_back(LineName(number) + ": the program ends inside its length field");
      break;
    }
    std::size_t length = program[at + 2] | (program[at + 3] << 8);
    // At least four bytes are left here, so the subtraction cannot wrap. A length of 20 with 15
    // bytes left takes 11.
    std::size_t taken = std::min(length, left - lineHeaderBytes);
    std::span<const uint8_t> body = program.subspan(at + lineHeaderBytes, taken);
    // A cut line is not checked for ENTER, since its last byte here is not its real end.
    if (taken < length) {
      listing.notes.push_back(LineName(number) + " is cut off: the program ends after " + std::to_string(taken) +
                              " of its " + std::to_string(length) + " bytes");
    } else if (!body.empty() && body.back() == enterCode) {
      body = body.first(body.size() - 1);
    } else {
      listing.notes.push_back(LineName(number) + " does not end with ENTER (0x0D)");
    }
    listing.lines.push_back(ListLine(number, body, listing.notes));
    // Moves on by at least the header, so a line of length 0 cannot stall the loop.
    at += lineHeaderBytes + taken;
  }
  return listing;
}

}  // namespace views

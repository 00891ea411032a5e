#include "views/basicprogram.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "views/basictext.h"
#include "views/basictokeniser.h"
#include "views/numberentry.h"
#include "views/numbersites.h"
#include "views/number.h"

namespace views {

namespace {

constexpr uint8_t enterCode = 0x0D;
constexpr uint8_t remToken = 0xEA;
// 0x3FFF: a first byte of 0x40 or more is no line number, which also stops the walk at the first
// byte of a variable.
constexpr int lastLineNumber = 16383;
// A line: number (big-endian), length of the rest (little-endian), the rest.
constexpr std::size_t lineHeaderBytes = 4;
// How far the hidden value may lie from the written number and still be
// taken for it: the ROM's own reading of decimals is off by several units of
// the 32-bit mantissa's last place (2^-32 relative).
constexpr double sameNumberTolerance = 1e-8;

// The tolerance is relative to the larger of the two, so a written 0 matches only a hidden 0, and
// two zeros pass because the comparison allows equality.
bool SameNumber(double written, double hidden) {
  double scale = std::max(std::fabs(written), std::fabs(hidden));
  return std::fabs(written - hidden) <= sameNumberTolerance * scale;
}

std::string HexText(std::span<const uint8_t> bytes) {
  std::string text;
  char hex[4];
  for (uint8_t b : bytes) {
    std::snprintf(hex, sizeof hex, text.empty() ? "%02X" : " %02X", b);
    text += hex;
  }
  return text;
}

// What the listing shows for the hidden number at a site: nothing when it
// is the one the ROM would make of the text; its value when that differs
// from the text and the ROM makes these very bytes of the value written
// out; else the bytes themselves.
std::string HiddenAside(const NumberSite& site, std::span<const uint8_t, numberBytes> hidden) {
  std::optional<std::vector<uint8_t>> expected = SiteBytes(site);
  std::vector<uint8_t> six{hiddenNumberCode};
  six.insert(six.end(), hidden.begin(), hidden.end());
  if (expected && *expected == six) return "";
  if (!site.slot) {
    double value = NumberValue(hidden);
    double written = 0;
    const char* first = site.text.data();
    auto [end, error] = std::from_chars(first, first + site.text.size(), written);
    bool readable = !site.binary && error == std::errc() && end == first + site.text.size();
    std::string text = NumberText(value);
    EnteredNumber entered = EnterDecimal(text);
    bool valueGivesBytes =
        value >= 0 && entered.Ok() && std::equal(entered.bytes.begin(), entered.bytes.end(), hidden.begin());
    if (valueGivesBytes && (!readable || !SameNumber(written, value))) return "=" + text;
  }
  return "#" + HexText(six);
}

std::string LineName(unsigned number) { return "line " + std::to_string(number); }

// stored: the line's bytes after its length field as far as the program
// holds them; body: those without the ENTER that ends them. cut: the
// program ends inside the line.
Line ListLine(unsigned number, std::span<const uint8_t> body, std::span<const uint8_t> stored, bool cut,
              std::vector<std::string>& notes) {
  BasicText text;
  char numberText[16];
  std::snprintf(numberText, sizeof numberText, "%4u", number);
  for (const char* p = numberText; *p != '\0'; ++p) {
    text.line += static_cast<char32_t>(*p);
  }
  std::size_t statementStart = text.line.size();
  std::vector<NumberSite> sites = NumberSites(body);
  std::size_t nextSite = 0;
  bool quote = false;
  bool rem = false;
  bool keywords128 = false;
  // A lone blank just written where the listing writes none of its own: a
  // keyword after it needs the mark that says the blank is a byte.
  bool loneBlank = false;
  bool afterBareKeyword = false;
  for (std::size_t i = 0; i <= body.size(); ++i) {
    bool hiddenHere = false;
    while (nextSite < sites.size() && sites[nextSite].at == i) {
      const NumberSite& site = sites[nextSite++];
      if (i + numberBytes < body.size() && body[i] == hiddenNumberCode) {
        std::string aside = HiddenAside(site, body.subspan(i + 1).first<numberBytes>());
        if (!aside.empty()) WriteAside(text, aside);
        hiddenHere = true;
      } else if (!(i < body.size() && body[i] == hiddenNumberCode)) {
        WriteAside(text, "#");
      }
    }
    if (i == body.size()) break;
    uint8_t c = body[i];
    std::size_t rest = body.size() - i - 1;
    if (c == hiddenNumberCode) {
      if (rest < numberBytes) {
        notes.push_back(LineName(number) + ": the number hidden at its end is cut short (" + std::to_string(rest) +
                        " of 5 bytes)");
      }
      std::size_t count = std::min(rest, numberBytes);
      if (!hiddenHere) WriteAside(text, "#" + HexText(body.subspan(i, count + 1)));
      i += count;
      loneBlank = false;
      afterBareKeyword = false;
      continue;
    }
    if (c < 0x20) {
      std::size_t count = std::min(static_cast<std::size_t>(ControlOperandCount(c)), rest);
      WriteControl(text, c, body.subspan(i + 1, count));
      i += count;
      loneBlank = false;
      afterBareKeyword = false;
      continue;
    }
    if (c == '"' && !rem) {
      quote = !quote;
    }
    bool keyword = IsToken(c) && !(quote && c <= 0xA4);
    if (keyword && (quote || rem)) {
      WriteAside(text, "");
    } else if (keyword && loneBlank) {
      WriteAside(text, "");
    } else if (c == ' ' && afterBareKeyword) {
      // A blank byte after a keyword the listing writes no blank after:
      // the tokeniser would take it for one it may leave out.
      WriteAside(text, "");
    }
    if (keyword && !quote && !rem && c <= 0xA4) keywords128 = true;
    bool blankAfterNone = c == ' ' && !text.endsInSpace;
    if (c == '\\') {
      text.line += U"\\\\";
      text.endsInSpace = false;
    } else {
      WriteCharacter(text, c, quote);
    }
    loneBlank = blankAfterNone;
    afterBareKeyword = keyword && !KeywordOf(c).spaceAfter;
    if (c == remToken) {
      rem = true;
    }
  }
  // A statement that begins with a digit would be read as more of the line
  // number.
  if (statementStart < text.line.size() && text.line[statementStart] >= U'0' && text.line[statementStart] <= U'9') {
    text.line.insert(statementStart, U"\u00AB\u00BB");
  }
  if (cut) return text.line;
  // The line as the tokeniser reads it back, with the 128K keywords and
  // (unless it holds them) without; when that is not the line's own bytes,
  // the bytes follow, and the tokeniser takes them instead.
  std::u32string_view statement = std::u32string_view(text.line).substr(statementStart);
  auto comesBack = [&statement, &stored](bool spectrum128) {
    std::optional<std::vector<uint8_t>> back = TokeniseLineText(statement, spectrum128);
    return back && std::equal(back->begin(), back->end(), stored.begin(), stored.end());
  };
  if (!comesBack(true) || (!keywords128 && !comesBack(false))) WriteAside(text, "bytes: " + HexText(stored));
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
    std::size_t taken = std::min(length, left - lineHeaderBytes);
    std::span<const uint8_t> body = program.subspan(at + lineHeaderBytes, taken);
    std::span<const uint8_t> stored = body;
    if (taken < length) {
      listing.notes.push_back(LineName(number) + " is cut off: the program ends after " + std::to_string(taken) +
                              " of its " + std::to_string(length) + " bytes");
    } else if (!body.empty() && body.back() == enterCode) {
      body = body.first(body.size() - 1);
    } else {
      listing.notes.push_back(LineName(number) + " does not end with ENTER (0x0D)");
    }
    listing.lines.push_back(ListLine(number, body, stored, taken < length, listing.notes));
    at += lineHeaderBytes + taken;
  }
  return listing;
}

}  // namespace views

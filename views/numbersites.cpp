/*
 * Scans a tokenised line once, left to right, to find where hidden numbers belong, and builds the
 * bytes for such a site. NumberSites carries its state (string, REM, name, DEF FN) from byte to
 * byte, and the order of its tests decides which state wins. Offsets refer to the line as passed
 * in, so inserting six bytes at one site shifts the sites after it.
 */
#include "views/numbersites.h"

#include "views/basictext.h"
#include "views/number.h"

namespace views {

namespace {

constexpr uint8_t remToken = 0xEA;
constexpr uint8_t binToken = 0xC4;
constexpr uint8_t defFnToken = 0xCE;

bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }
bool IsLetter(uint8_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The end of a decimal number starting at from.
std::size_t DecimalEnd(std::span<const uint8_t> line, std::size_t from) {
  std::size_t at = from;
  while (at < line.size() && IsDigit(line[at])) ++at;
  if (at < line.size() && line[at] == '.') {
    ++at;
    while (at < line.size() && IsDigit(line[at])) ++at;
  }
  // The exponent counts only when a digit follows: "1e5" ends after the 5, while "1e+" ends after
  // the 1.
  if (at < line.size() && (line[at] == 'e' || line[at] == 'E')) {
    std::size_t digits = at + 1;
    if (digits < line.size() && (line[digits] == '+' || line[digits] == '-')) ++digits;
    if (digits < line.size() && IsDigit(line[digits])) {
      at = digits;
      while (at < line.size() && IsDigit(line[at])) ++at;
    }
  }
  return at;
}

}  // namespace

std::vector<NumberSite> NumberSites(std::span<const uint8_t> line) {
  std::vector<NumberSite> sites;
  bool quote = false;
  bool rem = false;
  bool inName = false;
  // The DEF FN token leads to named, the opening bracket to parameters, and a closing bracket,
  // colon or equals sign back to none.
  enum { none, named, parameters } defFn = none;
  std::size_t i = 0;
  while (i < line.size()) {
    uint8_t c = line[i];
    // This and the control codes come before the string and REM tests because their data can look
    // like text: 34 is stored as 0E 00 00 22 00 00, and 0x22 is also the quote character.
    if (c == hiddenNumberCode) {
      i += 1 + numberBytes;
      inName = false;
      continue;
    }
    if (c < 0x20) {
      i += 1 + static_cast<std::size_t>(ControlOperandCount(c));
      inName = false;
      continue;
    }
    // Nothing clears rem, so it holds to the end of the line.
    if (rem) {
      ++i;
      continue;
    }
    if (c == '"') {
      quote = !quote;
      inName = false;
      ++i;
      continue;
    }
    if (quote) {
      ++i;
      continue;
    }
    if (IsToken(c)) {
      ++i;
      inName = false;
      if (c == remToken) rem = true;
      if (c == defFnToken) defFn = named;
      if (c == binToken) {
        // With no digits after BIN the site sits right behind the token with empty text, which
        // EnterBinary reads as 0.
        std::size_t end = i;
        while (end < line.size() && (line[end] == '0' || line[end] == '1')) ++end;
        sites.push_back(NumberSite{end, false, true,
                                   std::string(line.begin() + static_cast<std::ptrdiff_t>(i),
                                               line.begin() + static_cast<std::ptrdiff_t>(end))});
        i = end;
      }
      continue;
    }
    if (defFn == named && c == '(') {
      defFn = parameters;
      ++i;
      continue;
    }
    if (defFn == parameters) {
      // In "(a,b$)" one slot falls after a and one after the $.
      if (IsLetter(c)) {
        std::size_t end = i + 1;
        if (end < line.size() && line[end] == '$') ++end;
        sites.push_back(NumberSite{end, true, false, ""});
        i = end;
        continue;
      }
      if (c == ')' || c == ':' || c == '=') defFn = none;
      ++i;
      continue;
    }
    if (c == ':') defFn = none;
    bool startsNumber = IsDigit(c) || (c == '.' && i + 1 < line.size() && IsDigit(line[i + 1]));
    if (startsNumber && !inName) {
      std::size_t end = DecimalEnd(line, i);
      sites.push_back(NumberSite{
          end, false, false,
          std::string(line.begin() + static_cast<std::ptrdiff_t>(i), line.begin() + static_cast<std::ptrdiff_t>(end))});
      i = end;
      continue;
    }
    // A digit extends a name but cannot begin one, so the 1 in "a1" is no number. Blanks leave the
    // state alone, so "a 1" is treated the same way.
    if (c != ' ') inName = IsLetter(c) || (inName && IsDigit(c));
    ++i;
  }
  return sites;
}

std::optional<std::vector<uint8_t>> SiteBytes(const NumberSite& site) {
  std::vector<uint8_t> bytes{hiddenNumberCode};
  if (site.slot) {
    // Growing the vector keeps the leading 0x0E and adds five zeros.
    bytes.resize(1 + numberBytes, 0);
    return bytes;
  }
  EnteredNumber number = site.binary ? EnterBinary(site.text) : EnterDecimal(site.text);
  if (!number.Ok()) return std::nullopt;
  bytes.insert(bytes.end(), number.bytes.begin(), number.bytes.end());
  return bytes;
}

}  // namespace views

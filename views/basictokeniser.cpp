/*
 * Reads a BASIC listing as UTF-8 text and builds the program's bytes from it. TokeniseBasic joins
 * physical lines, takes off the line number and hands the rest to a LineReader, whose Step
 * consumes one piece at a time and collects bytes. Only when the whole line is read does
 * WithNumbers insert the hidden numbers and add ENTER. Blanks are judged by the endsInSpace rule
 * the listing writes by, so the two must change together. TokeniseLineText runs the same reader on
 * one statement, which lets the lister check its own output.
 */
#include "views/basictokeniser.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "views/basictext.h"
#include "views/numbersites.h"

namespace views {

namespace {

constexpr uint8_t remToken = 0xEA;
constexpr uint8_t randomizeToken = 0xF9;
constexpr uint8_t enterCode = 0x0D;
constexpr int lastLineNumber = 16383;
constexpr int lastEditorLine = 9999;
// The length field of a line has two bytes, and ENTER counts towards it.
constexpr std::size_t largestLineBody = 0xFFFF;

// A character with its place in the source, both counted from 1. The place is kept per character
// because neighbours in a joined line can come from different physical lines.
struct Char {
  char32_t c;
  int line;
  int column;
};
using Text = std::vector<Char>;

// One way to write a token. The two letter flags tell MatchKeyword where a word boundary is
// required: <= needs none, CHR$ needs one only in front, PRINT needs one on both sides.
struct Spelling {
  uint8_t token;
  std::string upper;  // a blank in it stands for any number of blanks, none too
  bool startsWithLetter;
  bool endsWithLetter;
};

bool IsLetter(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char32_t Upper(char32_t c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; }

// Every keyword's spelling from the listing's own table, longest first so
// that INKEY$ is not read as INK and EY$; RANDOMISE too, as zmakebas reads it.
const std::vector<Spelling>& Spellings() {
  static const std::vector<Spelling> spellings = [] {
    std::vector<Spelling> all;
    auto add = [&all](uint8_t token, std::string_view word) {
      all.push_back(Spelling{token, std::string(word), IsLetter(static_cast<unsigned char>(word.front())),
                             IsLetter(static_cast<unsigned char>(word.back()))});
    };
    for (int token = 0xA3; token <= 0xFF; ++token)
      add(static_cast<uint8_t>(token), KeywordOf(static_cast<uint8_t>(token)).word);
    add(randomizeToken, "RANDOMISE");
    // The sort is stable, so spellings of equal length stay in token order.
    std::stable_sort(all.begin(), all.end(),
                     [](const Spelling& a, const Spelling& b) { return a.upper.size() > b.upper.size(); });
    return all;
  }();
  return spellings;
}

struct Match {
  uint8_t token = 0;
  std::size_t length = 0;
};

// Finds the keyword that starts at p, in either case. GOTO, GO TO and go  to all match GO TO, and
// the length returned includes the blanks passed over. afterLetter says that the character before
// p was a letter: the PRINT in xPRINT is then part of a name. Without spectrum128, SPECTRUM and
// PLAY stay plain letters.
std::optional<Match> MatchKeyword(const Text& t, std::size_t p, bool spectrum128, bool afterLetter) {
  if (p >= t.size()) return std::nullopt;
  char32_t first = Upper(t[p].c);
  for (const Spelling& spelling : Spellings()) {
    if (static_cast<unsigned char>(spelling.upper[0]) != first) continue;
    if (!spectrum128 && spelling.token <= 0xA4) continue;
    if (spelling.startsWithLetter && afterLetter) continue;
    std::size_t q = p;
    bool same = true;
    for (char w : spelling.upper) {
      if (w == ' ') {
        while (q < t.size() && t[q].c == ' ') ++q;
        continue;
      }
      if (q >= t.size() || Upper(t[q].c) != static_cast<unsigned char>(w)) {
        same = false;
        break;
      }
      ++q;
    }
    if (!same) continue;
    // PRINTa is not PRINT followed by a, while CHR$a does match, as CHR$ does not end in a letter.
    if (spelling.endsWithLetter && q < t.size() && IsLetter(t[q].c)) continue;
    return Match{spelling.token, q - p};
  }
  return std::nullopt;
}

struct Failure {
  std::size_t at;  // index into the text
  std::string text;
};

int HexDigit(char32_t c) {
  if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
  return -1;
}

// Hex bytes separated by blanks ("0E 00 FF"); none when another form.
std::optional<std::vector<uint8_t>> HexBytes(std::string_view text) {
  std::vector<uint8_t> bytes;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == ' ') {
      ++i;
      continue;
    }
    if (i + 1 >= text.size()) return std::nullopt;
    int high = HexDigit(static_cast<unsigned char>(text[i]));
    int low = HexDigit(static_cast<unsigned char>(text[i + 1]));
    if (high < 0 || low < 0 || (i + 2 < text.size() && text[i + 2] != ' ')) return std::nullopt;
    bytes.push_back(static_cast<uint8_t>(high << 4 | low));
    i += 2;
  }
  return bytes;
}

// A whole number 0..limit, or ? for an operand the line does not hold.
bool Operand(std::string_view text, unsigned limit, std::optional<unsigned>& value) {
  if (text == "?") {
    value.reset();
    return true;
  }
  // Five digits are enough for 65535 and keep v at 99999 or less, so the sum cannot overflow.
  if (text.empty() || text.size() > 5) return false;
  unsigned v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<unsigned>(c - '0');
  }
  if (v > limit) return false;
  value = v;
  return true;
}

// Checks only which characters occur and that no sign comes first. Whether they form a number is
// left to EnterDecimal.
bool IsDecimalText(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-')) return false;
  }
  return text.front() != '+' && text.front() != '-';
}

bool IsBlockMark(char32_t c) { return c == ' ' || c == '.' || c == '\'' || c == ':'; }
// Bit 0 is the upper half of the column and bit 1 the lower, so a colon, which fills both, is 3.
int BlockColumn(char32_t c) { return c == ':' ? 3 : c == '\'' ? 1 : c == '.' ? 2 : 0; }

// How many characters the escape at p takes, the backslash included; 1 for
// a backslash that ends the text.
std::size_t EscapeLength(const Text& t, std::size_t p) {
  if (p + 1 >= t.size()) return 1;
  if (t[p + 1].c == '{') {
    std::size_t q = p + 2;
    while (q < t.size() && t[q].c != '}') ++q;
    return q < t.size() ? q - p + 1 : t.size() - p;
  }
  // Two marks are needed for a block. With only one, the length is 2 and Escape refuses it as
  // unknown.
  if (IsBlockMark(t[p + 1].c) && p + 2 < t.size() && IsBlockMark(t[p + 2].c)) return 3;
  return 2;
}

// Reads one statement in a single pass. Bytes go into bytes_ without the numbers the ROM would
// hide, because NumberSites has to see the finished line. The reader is used once: Read moves p_
// and does not reset the state.
class LineReader {
 public:
  LineReader(const Text& text, std::size_t from, bool spectrum128) : t_(text), p_(from), spectrum128_(spectrum128) {}

  // The line's bytes after its length field, ENTER included.
  std::optional<std::vector<uint8_t>> Read() {
    // «bytes: ...» at the end stands for the whole line, whatever is before it.
    std::size_t last = t_.size();
    while (last > p_ && t_[last - 1].c == ' ') --last;
    if (last > p_ && t_[last - 1].c == U'\u00BB') {
      std::size_t open = last - 1;
      while (open > p_ && t_[open].c != U'\u00AB') --open;
      std::string inside;
      // The bound q + 1 < last leaves out the closing guillemet. Other characters outside ASCII
      // become ?, which HexBytes then refuses.
      for (std::size_t q = open + 1; q + 1 < last; ++q) inside += t_[q].c < 0x80 ? static_cast<char>(t_[q].c) : '?';
      if (t_[open].c == U'\u00AB' && inside.rfind("bytes:", 0) == 0) {
        std::optional<std::vector<uint8_t>> whole = HexBytes(std::string_view(inside).substr(6));
        if (!whole) return Fail(open, "«" + inside + "» is not bytes in hex");
        // Returned without adding ENTER: the listed bytes already hold it when the line had one,
        // so a line without ENTER comes back unchanged.
        return whole;
      }
    }
    // Each Step that succeeds moves p_ forward by at least one character, which is what ends this
    // loop.
    while (p_ < t_.size()) {
      if (!Step()) return std::nullopt;
      if (whole_) {
        while (p_ < t_.size() && t_[p_].c == ' ') ++p_;
        if (p_ < t_.size()) return Fail(p_, "nothing may follow «bytes: ...», which stands for the whole line");
        return whole_;
      }
    }
    if (quote_) return Fail(quoteAt_, "the string is not closed (\" missing)");
    return WithNumbers();
  }

  // Set whenever Read returns none; TokeniseBasic reads it without checking.
  std::optional<Failure> failure;

 private:
  std::nullopt_t Fail(std::size_t at, std::string text) {
    // The place is held inside the text, so an error found at the end of the line points at its
    // last character.
    failure = Failure{std::min(at, t_.empty() ? 0 : t_.size() - 1), std::move(text)};
    return std::nullopt;
  }

  // The form of Fail for the steps that return bool.
  bool Refuse(std::size_t at, std::string text) {
    Fail(at, std::move(text));
    return false;
  }

  // Every byte passes through here so that origins_ stays as long as bytes_. With spacing false,
  // endsInSpace_ is kept: the operand in «INK 32» is the byte 0x20 but prints no blank, and the
  // listing leaves its own flag alone there too.
  void Put(uint8_t byte, bool spacing = true) {
    bytes_.push_back(byte);
    origins_.push_back(p_);
    if (spacing) endsInSpace_ = byte == ' ';
  }

  bool InCode() const { return !quote_ && !rem_; }

  bool PutKeyword(const Match& match) {
    views::Keyword keyword = KeywordOf(match.token);
    Put(match.token);
    endsInSpace_ = keyword.spaceAfter;
    p_ += match.length;
    // One blank after a keyword is the listing's, or the writer's own.
    if (p_ < t_.size() && t_[p_].c == ' ') ++p_;
    // A REM token inside a string or an earlier REM is only a character and starts no remark.
    if (match.token == remToken && InCode()) rem_ = true;
    afterLetter_ = false;
    return true;
  }

  bool Step() {
    char32_t c = t_[p_].c;
    if (c == ' ') return Blanks();
    if (c == U'\u00AB') return Aside();
    if (c == '\\') return Escape();
    if (c == U'\u00BB') return Refuse(p_, "» without « before it");
    // Inside a string or REM the letters PRINT stay letters; only a preceding «» makes them a
    // token.
    if (InCode() || tokenNext_) {
      std::optional<Match> match = MatchKeyword(t_, p_, spectrum128_, afterLetter_);
      if (match) {
        tokenNext_ = false;
        return PutKeyword(*match);
      }
      if (tokenNext_) return Refuse(p_, "«» stands before a keyword, and none follows it");
    }
    std::optional<uint8_t> code = CodeOfGlyph(c);
    if (!code) {
      char text[80];
      std::snprintf(text, sizeof text, "U+%04X is not a character the Spectrum has", static_cast<unsigned>(c));
      return Refuse(p_, text);
    }
    // A quote written twice closes the string and opens it again, so the state is right after the
    // pair. In a REM quotes have no effect.
    if (*code == '"' && !rem_) {
      if (!quote_) quoteAt_ = p_;
      quote_ = !quote_;
    }
    Put(*code);
    // Only letters block a keyword behind them, so in a1PRINT the token is still found.
    afterLetter_ = IsLetter(c);
    ++p_;
    return true;
  }

  // One blank before a keyword is the listing's own (or the writer's, as
  // zmakebas reads it) unless a blank was written just before; any other
  // blank is a byte.
  bool Blanks() {
    std::size_t run = 0;
    while (p_ + run < t_.size() && t_[p_ + run].c == ' ') ++run;
    // In "a PRINT" the blank is dropped. In "a  PRINT" both blanks become bytes, and in "a
    // «»PRINT" the one blank does, because a guillemet and not a keyword follows it.
    if (InCode() && run == 1 && !endsInSpace_) {
      std::optional<Match> match = MatchKeyword(t_, p_ + 1, spectrum128_, false);
      if (match) {
        ++p_;
        afterLetter_ = false;
        return true;
      }
    }
    for (std::size_t k = 0; k < run; ++k) {
      Put(' ');
      ++p_;
    }
    afterLetter_ = false;
    return true;
  }

  // Turns one backslash escape into one byte. The byte is put as it is: a quote or REM token given
  // by its number changes neither quote_ nor rem_.
  bool Escape() {
    std::size_t start = p_;
    std::size_t length = EscapeLength(t_, p_);
    if (length == 1) return Refuse(p_, "a backslash ends the text");
    char32_t e = t_[p_ + 1].c;
    std::optional<uint8_t> code;
    if ((e >= 'a' && e <= 'u') || (e >= 'A' && e <= 'U')) {
      code = static_cast<uint8_t>(0x90 + (Upper(e) - 'A'));
    } else if (e == '*') {
      code = 0x7F;
    } else if (e == '@' || e == '\\') {
      code = static_cast<uint8_t>(e);
    } else if (e == '{') {
      std::string number;
      for (std::size_t q = p_ + 2; q < p_ + length - 1; ++q)
        number += static_cast<char>(t_[q].c < 0x80 ? t_[q].c : '?');
      if (t_[p_ + length - 1].c != '}') return Refuse(p_, "\\{ without its closing }");
      long value = -1;
      char* end = nullptr;
      // Base 0 reads 0x41 as 65 and 010 as 8. Asking for a digit first rules out the signs and
      // leading blanks strtol would accept. For an empty number strtol is not called, and end
      // stays null, which the next test refuses.
      if (!number.empty() && number[0] >= '0' && number[0] <= '9') value = std::strtol(number.c_str(), &end, 0);
      if (end == nullptr || *end != '\0' || value < 0 || value > 255) {
        return Refuse(p_, "\\{" + number + "} is not a byte 0 to 255 (0x for hex, a leading 0 for octal)");
      }
      code = static_cast<uint8_t>(value);
    } else if (length == 3) {
      int left = BlockColumn(t_[p_ + 1].c);
      int right = BlockColumn(t_[p_ + 2].c);
      // The top bits of the right and left column go to bits 0 and 1, the bottom bits to bits 2
      // and 3. For \.: the left is 2 and the right 3, which gives 0x80 + 1 + 4 + 8 = 0x8D.
      code = static_cast<uint8_t>(0x80 | (right & 1) | (left & 1) << 1 | (right & 2) << 1 | (left & 2) << 2);
    }
    if (!code) {
      std::string shown = e < 0x80 ? std::string(1, static_cast<char>(e)) : "?";
      return Refuse(p_, "unknown escape \\" + shown);
    }
    p_ = start + length;
    Put(*code);
    afterLetter_ = false;
    return true;
  }

  // Reads one form between guillemets. The tests go from the special first characters to the
  // control words, and what matches none of them is an error, so a mistyped aside is not lost
  // silently.
  bool Aside() {
    std::size_t start = p_;
    std::size_t q = p_ + 1;
    std::string inside;
    while (q < t_.size() && t_[q].c != U'\u00BB') {
      if (t_[q].c >= 0x80) return Refuse(q, "only ASCII may stand between « and »");
      inside += static_cast<char>(t_[q].c);
      ++q;
    }
    if (q >= t_.size()) return Refuse(start, "« without » after it");
    p_ = q + 1;
    afterLetter_ = false;
    if (inside.empty()) {
      // The listing's mark before a token in a string or REM, where the
      // blank it writes before the keyword follows.
      if (!InCode()) {
        if (p_ < t_.size() && t_[p_].c == ' ' && !endsInSpace_) {
          std::optional<Match> match = MatchKeyword(t_, p_ + 1, spectrum128_, false);
          // For a«» PRINT in a REM, the blank was written by the keyword's spacing and is no byte
          // of the line, so it is skipped. It is kept when a blank came just before, as the
          // listing would then have added none.
          if (match && KeywordOf(match->token).spaceBefore) ++p_;
        }
        tokenNext_ = true;
      }
      return true;
    }
    if (inside[0] == '=') {
      std::string value = inside.substr(1);
      EnteredNumber number = EnterDecimal(value);
      if (!IsDecimalText(value)) return Refuse(start, "«=" + value + "» does not hold a number");
      if (!number.Ok()) return Refuse(start, number.error);
      // Written here, the marker stands right behind the number's text, where WithNumbers finds it
      // and adds no second one.
      Put(hiddenNumberCode, false);
      for (uint8_t b : number.bytes) Put(b, false);
      return true;
    }
    if (inside[0] == '#') {
      if (inside.size() == 1) {
        // Remembers the position of the next byte. It equals the at of the number site that ends
        // here, and so tells WithNumbers to leave that one out.
        suppressed_.push_back(bytes_.size());
        return true;
      }
      std::optional<std::vector<uint8_t>> raw = HexBytes(std::string_view(inside).substr(1));
      if (!raw) return Refuse(start, "«" + inside + "» is not bytes in hex (\"#0E 00 00\")");
      for (uint8_t b : *raw) Put(b, false);
      return true;
    }
    if (inside.rfind("bytes:", 0) == 0) {
      whole_ = HexBytes(std::string_view(inside).substr(6));
      if (!whole_) return Refuse(start, "«" + inside + "» is not bytes in hex");
      return true;
    }
    std::size_t blank = inside.find(' ');
    std::optional<uint8_t> control = ControlOfWord(inside.substr(0, blank));
    // Each control word needs a blank and an operand part; where the operand is not in the line, ?
    // has to be written.
    if (!control || blank == std::string::npos) return Refuse(start, "unknown form «" + inside + "»");
    std::string operands = inside.substr(blank + 1);
    Put(*control, false);
    std::optional<unsigned> value;
    if (*control == 0x17) {
      if (!Operand(operands, 0xFFFF, value)) return Refuse(start, "TAB's operand is not 0 to 65535 or ?");
      if (value) {
        // TAB 300 becomes 17 2C 01, low byte first.
        Put(static_cast<uint8_t>(*value & 0xFF), false);
        Put(static_cast<uint8_t>(*value >> 8), false);
      }
      return true;
    }
    std::size_t comma = operands.find(',');
    std::vector<std::string> parts;
    if (*control == 0x16) {
      if (comma == std::string::npos) return Refuse(start, "AT takes two operands, line and column");
      // Cut at the first comma, so a third operand ends up in the second part and Operand refuses
      // it there.
      parts = {operands.substr(0, comma), operands.substr(comma + 1)};
    } else {
      parts = {operands};
    }
    for (const std::string& part : parts) {
      if (!Operand(part, 0xFF, value)) return Refuse(start, "the operand " + part + " is not 0 to 255 or ?");
      // An operand given as ? adds nothing, so AT 3,? becomes the two bytes 16 03.
      if (value) Put(static_cast<uint8_t>(*value), false);
    }
    return true;
  }

  // The hidden numbers and DEF FN slots the ROM would add, where the text
  // does not give them.
  std::optional<std::vector<uint8_t>> WithNumbers() {
    std::vector<uint8_t> line;
    line.reserve(bytes_.size() + 16);
    std::size_t from = 0;
    for (const NumberSite& site : NumberSites(bytes_)) {
      // Skipping a site leaves from where it is, so the bytes around it are copied with the next
      // slice.
      if (site.at < bytes_.size() && bytes_[site.at] == hiddenNumberCode) continue;
      if (std::find(suppressed_.begin(), suppressed_.end(), site.at) != suppressed_.end()) continue;
      std::optional<std::vector<uint8_t>> hidden = SiteBytes(site);
      // at lies just behind the number, so the byte before it gives the place in the text to
      // report.
      std::size_t origin = site.at > 0 ? origins_[site.at - 1] : p_;
      if (!hidden) {
        return Fail(origin, site.binary ? "the BIN number is more than 16 bits"
                                        : "the number " + site.text + " is too big for the Spectrum");
      }
      line.insert(line.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(from),
                  bytes_.begin() + static_cast<std::ptrdiff_t>(site.at));
      line.insert(line.end(), hidden->begin(), hidden->end());
      from = site.at;
    }
    line.insert(line.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(from), bytes_.end());
    line.push_back(enterCode);
    return line;
  }

  // Held by reference: the text has to outlive the reader.
  const Text& t_;
  std::size_t p_;
  bool spectrum128_;
  bool quote_ = false;
  std::size_t quoteAt_ = 0;
  bool rem_ = false;
  // The counterpart of BasicText::endsInSpace: whether the listing would have a blank just written
  // at this point.
  bool endsInSpace_ = false;
  bool afterLetter_ = false;
  // Set by an empty aside in a string or REM: the next characters must spell a keyword.
  bool tokenNext_ = false;
  std::vector<uint8_t> bytes_;
  // For each byte in bytes_, the value of p_ when it was put, used to place errors.
  std::vector<std::size_t> origins_;
  std::vector<std::size_t> suppressed_;
  std::optional<std::vector<uint8_t>> whole_;
};

// UTF-8 into characters with their places; none (and the place) when the
// bytes are not UTF-8.
bool Decode(std::string_view bytes, int line, Text& text, int& badColumn) {
  int column = 1;
  std::size_t i = 0;
  while (i < bytes.size()) {
    auto b = static_cast<unsigned char>(bytes[i]);
    char32_t c = 0;
    std::size_t length = 1;
    if (b < 0x80) {
      c = b;
    } else if ((b & 0xE0) == 0xC0) {
      c = b & 0x1F;
      length = 2;
    } else if ((b & 0xF0) == 0xE0) {
      c = b & 0x0F;
      length = 3;
    } else if ((b & 0xF8) == 0xF0) {
      c = b & 0x07;
      length = 4;
    } else {
      badColumn = column;
      return false;
    }
    if (i + length > bytes.size()) {
      badColumn = column;
      return false;
    }
    for (std::size_t k = 1; k < length; ++k) {
      auto next = static_cast<unsigned char>(bytes[i + k]);
      if ((next & 0xC0) != 0x80) {
        badColumn = column;
        return false;
      }
      c = c << 6 | (next & 0x3F);
    }
    text.push_back(Char{c, line, column});
    i += length;
    ++column;
  }
  return true;
}

// Whether the text ends in a backslash of its own (not the end of an escape).
bool EndsInJoin(const Text& text, std::size_t from) {
  std::size_t p = from;
  while (p < text.size()) {
    if (text[p].c != '\\') {
      ++p;
      continue;
    }
    std::size_t length = EscapeLength(text, p);
    if (length == 1) return true;
    p += length;
  }
  return false;
}

// Used only to recognise empty lines, comments and the listing's headings, so ? is enough for
// other characters.
std::string Trimmed(const Text& text) {
  std::string ascii;
  for (const Char& c : text) ascii += c.c < 0x80 ? static_cast<char>(c.c) : '?';
  std::size_t first = ascii.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  std::size_t last = ascii.find_last_not_of(" \t");
  return ascii.substr(first, last - first + 1);
}

// A place behind the end gives the column after the last character. The line passed in is used
// only when the text is empty.
BasicProblem ProblemAt(const Text& text, std::size_t at, std::string message, int line) {
  if (at < text.size()) return BasicProblem{text[at].line, text[at].column, std::move(message)};
  int column = text.empty() ? 1 : text.back().column + 1;
  return BasicProblem{text.empty() ? line : text.back().line, column, std::move(message)};
}

}  // namespace

TokenisedBasic TokeniseBasic(std::string_view utf8, const TokeniserOptions& options) {
  TokenisedBasic result;
  // Drops the program built so far, so an error never comes with half a program. Warnings and
  // autostart are kept.
  auto fail = [&result](BasicProblem problem) {
    result.program.clear();
    result.error = std::move(problem);
    return result;
  };
  // Starts below 0 so that a first line numbered 0 is not reported as out of order.
  int previous = -1;
  int lineNumber = 0;
  std::size_t at = 0;
  while (at < utf8.size()) {
    // One line of the program: physical lines joined by a backslash at their end.
    Text text;
    int firstLine = lineNumber + 1;
    bool more = true;
    while (more && at < utf8.size()) {
      std::size_t end = utf8.find('\n', at);
      if (end == std::string_view::npos) end = utf8.size();
      std::string_view physical = utf8.substr(at, end - at);
      at = end + 1;
      ++lineNumber;
      if (!physical.empty() && physical.back() == '\r') physical.remove_suffix(1);
      std::size_t from = text.size();
      int badColumn = 0;
      if (!Decode(physical, lineNumber, text, badColumn)) {
        return fail(BasicProblem{lineNumber, badColumn, "the text is not UTF-8 here"});
      }
      if (from > 0) {
        // A joined line's indent is not part of the statement.
        std::size_t indent = from;
        while (indent < text.size() && (text[indent].c == ' ' || text[indent].c == '\t')) ++indent;
        text.erase(text.begin() + static_cast<std::ptrdiff_t>(from),
                   text.begin() + static_cast<std::ptrdiff_t>(indent));
      }
      more = EndsInJoin(text, from);
      // The backslash goes before the next physical line is added. Joining comes before the test
      // for #, so a comment ending in a backslash takes the next line with it.
      if (more) text.pop_back();
    }
    std::string trimmed = Trimmed(text);
    if (trimmed.empty() || trimmed[0] == '#') continue;
    if (trimmed.rfind("Autostart: LINE ", 0) == 0) {
      // The heading is 16 characters long. Values outside 0..65535 are clamped, and text that is
      // not a number gives 0.
      int line = std::atoi(trimmed.c_str() + 16);
      result.autostart = static_cast<uint16_t>(std::clamp(line, 0, 0xFFFF));
      continue;
    }
    if (trimmed == "Variables:") {
      result.warnings.push_back(
          BasicProblem{firstLine, 1, "the variables from here on are not part of the program: left out"});
      break;
    }
    std::size_t p = 0;
    while (p < text.size() && (text[p].c == ' ' || text[p].c == '\t')) ++p;
    std::size_t digits = p;
    long number = 0;
    while (p < text.size() && text[p].c >= '0' && text[p].c <= '9') {
      // Held at 100000, so a long run of digits cannot overflow and is still above 16383.
      number = std::min(number * 10 + static_cast<long>(text[p].c - '0'), 100000L);
      ++p;
    }
    if (p == digits) return fail(ProblemAt(text, digits, "a line must begin with its number", firstLine));
    if (number > lastLineNumber) {
      return fail(ProblemAt(text, digits,
                            "line number " + std::to_string(number) + " is above 16383, the last a program may hold",
                            firstLine));
    }
    BasicProblem place = ProblemAt(text, digits, "", firstLine);
    if (number == 0) {
      place.text = "line number 0, which the Spectrum's editor does not make";
      result.warnings.push_back(place);
    } else if (number > lastEditorLine) {
      place.text =
          "line number " + std::to_string(number) + " is above 9999, which the Spectrum's editor does not make";
      result.warnings.push_back(place);
    }
    if (number <= previous) {
      place.text = "line " + std::to_string(number) + " is not above the line before it (" + std::to_string(previous) +
                   "): kept where it stands";
      result.warnings.push_back(place);
    }
    // Set even after a line out of order: with 10, 5, 7 only the 5 is reported, as 7 is above the
    // line before it.
    previous = static_cast<int>(number);
    // Reading starts right behind the digits. In "10 PRINT" the reader drops the blank before the
    // keyword, while in "10 a" it is kept as a byte.
    LineReader reader(text, p, options.spectrum128);
    std::optional<std::vector<uint8_t>> body = reader.Read();
    if (!body) return fail(ProblemAt(text, reader.failure->at, reader.failure->text, firstLine));
    if (body->size() > largestLineBody) {
      return fail(ProblemAt(text, digits,
                            "the line is " + std::to_string(body->size()) + " bytes, over the 65535 a line may hold",
                            firstLine));
    }
    // The 4 is the line's header, two bytes of number and two of length.
    if (result.program.size() + 4 + body->size() > options.largestProgram) {
      return fail(
          ProblemAt(text, digits,
                    "the program passes " + std::to_string(options.largestProgram) + " bytes, the most one file holds",
                    firstLine));
    }
    // The number is stored high byte first, the length low byte first: "10 PRINT" becomes 00 0A 02
    // 00 F5 0D.
    result.program.push_back(static_cast<uint8_t>(number >> 8));
    result.program.push_back(static_cast<uint8_t>(number & 0xFF));
    result.program.push_back(static_cast<uint8_t>(body->size() & 0xFF));
    result.program.push_back(static_cast<uint8_t>(body->size() >> 8));
    result.program.insert(result.program.end(), body->begin(), body->end());
  }
  return result;
}

// Expects the statement without its line number. The reason for a failure is dropped; the caller
// learns only that there are no bytes.
std::optional<std::vector<uint8_t>> TokeniseLineText(std::u32string_view text, bool spectrum128) {
  Text chars;
  chars.reserve(text.size());
  int column = 1;
  for (char32_t c : text) chars.push_back(Char{c, 1, column++});
  LineReader reader(chars, 0, spectrum128);
  return reader.Read();
}

}  // namespace views

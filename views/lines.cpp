/*
 * Converts lines of code points to and from bytes, and breaks long lines into rows. Utf8 encodes
 * on the way out, AsciiLine widens plain text on the way in, and ByteGlyph supplies a code point
 * for a raw byte.
 */
#include "views/lines.h"

#include "base/cp437.h"

namespace views {

namespace {

void AppendUtf8(std::string& out, char32_t c) {
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
    c = 0xFFFD;
  }
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

std::string Utf8(const Line& line) {
  std::string out;
  out.reserve(line.size());
  for (char32_t c : line) {
    AppendUtf8(out, c);
  }
  return out;
}

Line AsciiLine(std::string_view text) {
  Line line;
  line.reserve(text.size());
  for (char c : text) {
    // Through unsigned char first: where char is signed, a byte such as 0xE9 would otherwise widen
    // to 0xFFFFFFE9.
    line += static_cast<char32_t>(static_cast<unsigned char>(c));
  }
  return line;
}

char32_t ByteGlyph(uint8_t byte) {
  // CP437's pictures for the control codes; 0x00 as a middle dot where
  // CP437 has a blank.
  if (byte == 0) {
    return U'\u00B7';
  }
  if (byte < 0x20) {
    return base::Cp437Glyph(byte);
  }
  if (byte == 0x60) {
    return U'\u00A3';
  }
  if (byte == 0x7F) {
    return U'\u00A9';
  }
  if (byte < 0x80) {
    return byte;
  }
  return base::Cp437Glyph(byte);
}

Lines WrapAtBlanks(std::u32string_view line, std::size_t width) {
  Lines rows;
  if (width == 0 || line.size() <= width) {
    rows.emplace_back(line);
    return rows;
  }
  while (line.size() > width) {
    // A blank just past the row ends it as well as one inside it.
    std::size_t cut = line.substr(0, width + 1).rfind(U' ');
    // The row ends at cut, before the run of blanks, while the rest resumes from next. For "ab
    // cd" at width 3, next is 3 and cut moves back to 2, giving "ab" and "cd".
    std::size_t next = cut;
    while (cut != std::u32string_view::npos && cut > 0 && line[cut - 1] == U' ') --cut;
    // No blank was found, or only blanks precede it. Cutting at width, which is not 0 here, avoids
    // an empty row and makes sure the loop advances.
    if (cut == std::u32string_view::npos || cut == 0) {
      cut = width;
      next = width;
    }
    rows.emplace_back(line.substr(0, cut));
    line.remove_prefix(next);
    while (!line.empty() && line.front() == U' ') line.remove_prefix(1);
  }
  // Blanks at the end may have used up the rest; they add no empty row.
  if (!line.empty()) rows.emplace_back(line);
  return rows;
}

}  // namespace views

#include "views/basicvariables.h"

#include <algorithm>
#include <cstdio>

#include "views/basictext.h"
#include "views/number.h"
#include "base/hex.h"

namespace views {

namespace {

constexpr uint8_t endOfVariables = 0x80;
// The top three bits of a variable's first byte say what it is; the low five
// are its (first) letter, a = 1.
enum : uint8_t {
  stringKind = 2,
  numberKind = 3,
  numberArrayKind = 4,
  longNameKind = 5,
  stringArrayKind = 6,
  forKind = 7,
};
// A FOR control variable: value, limit, step, then the loop's line (word)
// and statement (byte).
constexpr std::size_t forBytes = 3 * numberBytes + 3;
constexpr std::size_t numbersPerLine = 10;

struct Reader {
  std::span<const uint8_t> area;
  std::size_t fileOffset;
  VariablesListing listing;
};

void Append(Line& line, std::string_view ascii) {
  for (char c : ascii) {
    line += static_cast<char32_t>(static_cast<unsigned char>(c));
  }
}

void WriteNameCharacter(BasicText& text, uint8_t c) {
  if (c < 0x20) {
    text.line += ByteGlyph(c);
  } else {
    WriteCharacter(text, c, true);
  }
}

// The name's first letter from the variable's first byte.
Line LetterName(uint8_t first) {
  BasicText text;
  WriteNameCharacter(text, static_cast<uint8_t>((first & 0x1F) | 0x60));
  return text.line;
}

// A string's characters between quotes, a quote in it written twice;
// control codes shown with their operands, as PRINT would meet them.
Line QuotedString(std::span<const uint8_t> chars) {
  BasicText text;
  text.line += U'"';
  for (std::size_t i = 0; i < chars.size(); ++i) {
    uint8_t c = chars[i];
    if (c < 0x20) {
      std::size_t count = std::min(static_cast<std::size_t>(ControlOperandCount(c)), chars.size() - i - 1);
      WriteControl(text, c, chars.subspan(i + 1, count));
      i += count;
      continue;
    }
    if (c == '"') {
      text.line += U'"';
    }
    WriteCharacter(text, c, true);
  }
  text.line += U'"';
  return text.line;
}

std::string NumberAt(std::span<const uint8_t> bytes, std::size_t at) {
  return NumberText(NumberValue(bytes.subspan(at).first<numberBytes>()));
}

void Note(Reader& reader, std::size_t at, const std::string& what) {
  reader.listing.notes.push_back("offset " + std::to_string(reader.fileOffset + at) + ": " + what);
}

// The variable's bytes from its first byte on, need of them; false (with a
// note) when the area ends first.
bool Take(Reader& reader, std::size_t at, std::size_t need, const Line& name, std::span<const uint8_t>& bytes) {
  if (reader.area.size() - at < need) {
    Note(reader, at,
         "the variable " + Utf8(name) + " is cut off (" + std::to_string(reader.area.size() - at) + " of " +
             std::to_string(need) + " bytes); the variables end here");
    return false;
  }
  bytes = reader.area.subspan(at, need);
  return true;
}

// Index text "(i,j,k)" of element number element of an array with these
// subscripts, the last count of them left out.
std::string IndexText(const std::vector<std::size_t>& dims, std::size_t element, std::size_t leaveOut) {
  std::vector<std::size_t> index(dims.size());
  for (std::size_t k = dims.size(); k-- > 0;) {
    index[k] = element % dims[k] + 1;
    element /= dims[k];
  }
  std::string text = "(";
  for (std::size_t k = 0; k + leaveOut < dims.size(); ++k) {
    text += (k == 0 ? "" : ",") + std::to_string(index[k]);
  }
  return text + ")";
}

// An array: length word, subscript count, subscripts, elements. Returns the
// bytes it takes, or 0 when the area ends inside it.
std::size_t ListArray(Reader& reader, std::size_t at, bool numbers) {
  Line name = LetterName(reader.area[at]);
  if (!numbers) {
    name += U'$';
  }
  std::span<const uint8_t> head;
  if (!Take(reader, at, 4, name, head)) {
    return 0;
  }
  std::size_t length = head[1] | (head[2] << 8);
  std::size_t dimCount = head[3];
  std::span<const uint8_t> body;
  if (!Take(reader, at, 3 + length, name, body)) {
    return 0;
  }
  std::size_t first = 4 + 2 * dimCount;
  if (body.size() < first) {
    Note(reader, at,
         "the array " + Utf8(name) + " is " + std::to_string(length) + " bytes long, too short for its " +
             std::to_string(dimCount) + " subscripts; the variables end here");
    return 0;
  }
  std::vector<std::size_t> dims;
  uint64_t elements = dimCount == 0 ? 0 : 1;
  Line declared = AsciiLine("DIM ") + name + U'(';
  for (std::size_t k = 0; k < dimCount; ++k) {
    std::size_t dim = body[4 + 2 * k] | (body[5 + 2 * k] << 8);
    dims.push_back(dim);
    elements = std::min<uint64_t>(elements * dim, 1u << 24);
    Append(declared, (k == 0 ? "" : ",") + std::to_string(dim));
  }
  declared += U')';
  reader.listing.lines.push_back(declared);

  std::size_t size = numbers ? numberBytes : 1;
  std::size_t room = (body.size() - first) / size;
  if (elements != room || (body.size() - first) % size != 0) {
    Note(reader, at,
         "the array " + Utf8(name) + " holds " + std::to_string(room) + " elements where its subscripts call for " +
             std::to_string(elements));
  }
  std::size_t shown = std::min<std::size_t>(elements, room);
  std::size_t row = dims.empty() ? 0 : dims.back();
  for (std::size_t e = 0; e < shown && row > 0;) {
    Line line = AsciiLine("  ");
    if (numbers) {
      std::size_t run = std::min({numbersPerLine, row - e % row, shown - e});
      Append(line, IndexText(dims, e, 0) + " ");
      for (std::size_t k = 0; k < run; ++k) {
        Append(line, (k == 0 ? "" : ", ") + NumberAt(body, first + (e + k) * numberBytes));
      }
      e += run;
    } else {
      std::size_t run = std::min(row, shown - e);
      if (dims.size() > 1) {
        Append(line, IndexText(dims, e, 1) + " ");
      }
      line += QuotedString(body.subspan(first + e, run));
      e += run;
    }
    reader.listing.lines.push_back(line);
  }
  return 3 + length;
}

// One variable at the given place; returns the bytes it takes, 0 to stop.
std::size_t ListOne(Reader& reader, std::size_t at) {
  uint8_t first = reader.area[at];
  Line name = LetterName(first);
  std::span<const uint8_t> bytes;
  switch (first >> 5) {
    case numberKind:
      if (!Take(reader, at, 1 + numberBytes, name, bytes)) {
        return 0;
      }
      reader.listing.lines.push_back(name + AsciiLine(" = " + NumberAt(bytes, 1)));
      return bytes.size();
    case longNameKind: {
      // Further characters follow the first letter; the last has bit 7 set.
      BasicText text{name};
      std::size_t end = at + 1;
      while (end < reader.area.size() && (reader.area[end] & 0x80) == 0) {
        WriteNameCharacter(text, reader.area[end++]);
      }
      if (end < reader.area.size()) {
        WriteNameCharacter(text, reader.area[end] & 0x7F);
      }
      if (!Take(reader, at, end + 1 - at + numberBytes, text.line, bytes)) {
        return 0;
      }
      reader.listing.lines.push_back(text.line + AsciiLine(" = " + NumberAt(bytes, end + 1 - at)));
      return bytes.size();
    }
    case stringKind: {
      name += U'$';
      if (!Take(reader, at, 3, name, bytes) || !Take(reader, at, 3 + (bytes[1] | (bytes[2] << 8)), name, bytes)) {
        return 0;
      }
      reader.listing.lines.push_back(name + AsciiLine(" = ") + QuotedString(bytes.subspan(3)));
      return bytes.size();
    }
    case forKind:
      if (!Take(reader, at, 1 + forBytes, name, bytes)) {
        return 0;
      }
      reader.listing.lines.push_back(name + AsciiLine(" = " + NumberAt(bytes, 1) + " (FOR loop: TO " +
                                                      NumberAt(bytes, 6) + " STEP " + NumberAt(bytes, 11) + ", line " +
                                                      std::to_string(bytes[16] | (bytes[17] << 8)) + " statement " +
                                                      std::to_string(bytes[18]) + ")"));
      return bytes.size();
    case numberArrayKind: return ListArray(reader, at, true);
    case stringArrayKind: return ListArray(reader, at, false);
    default: Note(reader, at, "byte " + base::Hex(first, 2) + " begins no variable; the variables end here"); return 0;
  }
}

}  // namespace

VariablesListing ListVariables(std::span<const uint8_t> area, std::size_t fileOffset) {
  Reader reader{area, fileOffset, {}};
  std::size_t at = 0;
  while (at < area.size()) {
    if (area[at] == endOfVariables) {
      reader.listing.endMarker = at;
      break;
    }
    std::size_t taken = ListOne(reader, at);
    if (taken == 0) {
      break;
    }
    at += taken;
  }
  return reader.listing;
}

}  // namespace views

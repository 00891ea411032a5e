/*
 * Builds the byte layouts of Spectrum BASIC programs and variables and packs them as a tape image.
 * Each public builder returns a new byte vector, so results nest: NumberBytes supplies the values
 * inside numbers, variables and numeric arrays, and Join or insert puts the parts in order. Words
 * go out low byte first through AddWord, except a program line's number. Callers keep lengths and
 * counts within the fields that hold them.
 */
#include "basicbuilder.h"

#include <cmath>

namespace basicbuilder {

namespace {

void AddWord(Bytes& bytes, unsigned value) {
  bytes.push_back(static_cast<uint8_t>(value & 0xFF));
  bytes.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
}

// A TAP block: its length word, the flag byte, the bytes, their XOR.
void AddTapBlock(Bytes& tap, uint8_t flag, const Bytes& bytes) {
  // The length covers the flag and the check byte too: 19 for the 17-byte header.
  AddWord(tap, static_cast<unsigned>(bytes.size() + 2));
  tap.push_back(flag);
  uint8_t check = flag;
  for (uint8_t byte : bytes) {
    tap.push_back(byte);
    check ^= byte;
  }
  tap.push_back(check);
}

// The low five bits are the same for both cases ('a' and 'A' give 1), leaving the top three for
// the kind of variable.
uint8_t LetterBits(char letter) { return static_cast<uint8_t>(letter & 0x1F); }

// Collects the part after the length word first, because that word counts it: one subscript and
// three numbers make 1 + 2 + 15 = 18.
Bytes Array(uint8_t kind, char letter, const std::vector<uint16_t>& subscripts, const Bytes& elements) {
  Bytes rest{static_cast<uint8_t>(subscripts.size())};
  for (uint16_t subscript : subscripts) AddWord(rest, subscript);
  rest.insert(rest.end(), elements.begin(), elements.end());
  Bytes bytes{static_cast<uint8_t>(kind << 5 | LetterBits(letter))};
  AddWord(bytes, static_cast<unsigned>(rest.size()));
  bytes.insert(bytes.end(), rest.begin(), rest.end());
  return bytes;
}

}  // namespace

Bytes Join(std::initializer_list<Bytes> pieces) {
  Bytes joined;
  for (const Bytes& piece : pieces) joined.insert(joined.end(), piece.begin(), piece.end());
  return joined;
}

Bytes Ascii(std::string_view text) { return Bytes(text.begin(), text.end()); }

Bytes NumberBytes(double value) {
  // Negative whole numbers are kept modulo 65536 beside a sign byte of 0xFF: -1 becomes 00 FF FF
  // FF 00.
  if (value == std::floor(value) && std::fabs(value) <= 65535) {
    int whole = static_cast<int>(value);
    unsigned stored = static_cast<unsigned>(whole < 0 ? whole + 65536 : whole);
    return {0, static_cast<uint8_t>(whole < 0 ? 0xFF : 0), static_cast<uint8_t>(stored & 0xFF),
            static_cast<uint8_t>(stored >> 8), 0};
  }
  int exponent = 0;
  // The fraction lies in 0.5 up to 1, so scaling by 2^32 sets the mantissa's top bit.
  double fraction = std::frexp(std::fabs(value), &exponent);
  uint64_t mantissa = static_cast<uint64_t>(std::llround(std::ldexp(fraction, 32)));
  // Rounding up can reach 2^32, one bit too many; halving it and raising the exponent keeps the
  // value.
  if (mantissa >> 32 != 0) {
    mantissa >>= 1;
    ++exponent;
  }
  // The mantissa's top bit is known to be 1, so its place holds the sign: 0.5 gives 80 00 00 00
  // 00, -0.5 gives 80 80 00 00 00.
  uint8_t top = static_cast<uint8_t>((mantissa >> 24) & 0x7F);
  if (value < 0) top |= 0x80;
  return {static_cast<uint8_t>(exponent + 128), top, static_cast<uint8_t>(mantissa >> 16),
          static_cast<uint8_t>(mantissa >> 8), static_cast<uint8_t>(mantissa)};
}

Bytes Number(std::string_view text, double value) { return Join({Ascii(text), {0x0E}, NumberBytes(value)}); }

Bytes ProgramLine(uint16_t number, const Bytes& body) {
  Bytes line{static_cast<uint8_t>(number >> 8), static_cast<uint8_t>(number & 0xFF)};
  // Counts the body and ENTER, not the four bytes in front.
  AddWord(line, static_cast<unsigned>(body.size() + 1));
  line.insert(line.end(), body.begin(), body.end());
  line.push_back(0x0D);
  return line;
}

Bytes NumberVariable(std::string_view name, double value) {
  Bytes bytes;
  if (name.size() == 1) {
    bytes.push_back(static_cast<uint8_t>(0x60 | LetterBits(name[0])));
  } else {
    bytes.push_back(static_cast<uint8_t>(0xA0 | LetterBits(name[0])));
    for (std::size_t i = 1; i < name.size(); ++i) {
      // Bit 7 marks the name's last character: "ab" becomes A1 E2.
      bytes.push_back(static_cast<uint8_t>(name[i] | (i + 1 == name.size() ? 0x80 : 0)));
    }
  }
  return Join({bytes, NumberBytes(value)});
}

Bytes StringVariable(char letter, std::string_view value) {
  Bytes bytes{static_cast<uint8_t>(0x40 | LetterBits(letter))};
  AddWord(bytes, static_cast<unsigned>(value.size()));
  return Join({bytes, Ascii(value)});
}

Bytes ForVariable(char letter, double value, double limit, double step, uint16_t line, uint8_t statement) {
  Bytes tail;
  AddWord(tail, line);
  tail.push_back(statement);
  return Join({{static_cast<uint8_t>(0xE0 | LetterBits(letter))},
               NumberBytes(value),
               NumberBytes(limit),
               NumberBytes(step),
               tail});
}

Bytes NumberArray(char letter, const std::vector<uint16_t>& subscripts, const std::vector<double>& values) {
  Bytes elements;
  for (double value : values) {
    Bytes number = NumberBytes(value);
    elements.insert(elements.end(), number.begin(), number.end());
  }
  return Array(4, letter, subscripts, elements);
}

Bytes StringArray(char letter, const std::vector<uint16_t>& subscripts, std::string_view characters) {
  return Array(6, letter, subscripts, Ascii(characters));
}

Bytes ProgramTap(const Bytes& data, uint16_t programLength, uint16_t autostart) {
  Bytes header{0};
  Bytes name = Ascii("program   ");
  header.insert(header.end(), name.begin(), name.end());
  AddWord(header, static_cast<unsigned>(data.size()));
  AddWord(header, autostart);
  // Smaller than the data size when variables follow the program in data.
  AddWord(header, programLength);
  Bytes tap;
  AddTapBlock(tap, 0x00, header);
  AddTapBlock(tap, 0xFF, data);
  return tap;
}

}  // namespace basicbuilder

// The five bytes the Spectrum stores behind a number written in a program
// line (0x0E and these five), worked out as the 48K ROM works them out when
// the line is entered: its own decimal-to-floating-point routine (DEC-TO-FP,
// 0x2C9B) with its own addition, multiplication and division, whose
// rounding is not IEEE's. 0.1 becomes 7D 4C CC CC CC (a correct rounding
// would end CD), 0.5 becomes 7F 7F FF FF FF, not 80 00 00 00 00.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace views {

using NumberBytes = std::array<uint8_t, 5>;

struct EnteredNumber {
  NumberBytes bytes{};
  std::string error;  // empty when the ROM takes the number; else why it would not ("the number is too big")
  bool Ok() const { return error.empty(); }
};

// text: digits, an optional point and digits (".5" too), an optional E or e,
// sign and digits; blanks are not part of it.
EnteredNumber EnterDecimal(std::string_view text);

// The digits after BIN (only 0 and 1; none is 0): a 16-bit whole number in
// the small-integer form, as the ROM reads it (more is "too big").
EnteredNumber EnterBinary(std::string_view digits);

}  // namespace views

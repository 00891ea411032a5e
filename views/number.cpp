/*
 * Decodes five-byte numbers into doubles and formats doubles as decimal text. NumberText takes
 * nine digits from a long printf expansion, rounds them to eight as an integer, drops trailing
 * zeros, and then places the point or switches to E form according to the decimal exponent.
 */
#include "views/number.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace views {

double NumberValue(std::span<const uint8_t, numberBytes> bytes) {
  if (bytes[0] == 0) {
    // Bytes 00 FF FE FF 00 give 65534 - 65536 = -2.
    int magnitude = bytes[2] | (bytes[3] << 8);
    return bytes[1] == 0 ? magnitude : magnitude - 65536;
  }
  // Setting the top bit restores the leading 1 whose place the sign takes.
  uint32_t mantissa = (static_cast<uint32_t>(bytes[1] | 0x80) << 24) | (static_cast<uint32_t>(bytes[2]) << 16) |
                      (static_cast<uint32_t>(bytes[3]) << 8) | bytes[4];
  // The mantissa is read as a 32-bit integer, so 32 more comes off the exponent to make it a
  // fraction. Bytes 81 00 00 00 00 give 2^31 * 2^-31 = 1.
  double magnitude = std::ldexp(static_cast<double>(mantissa), bytes[0] - 128 - 32);
  return (bytes[1] & 0x80) != 0 ? -magnitude : magnitude;
}

std::string NumberText(double value) {
  // Infinities and NaN stop here, because the digit scan below needs a finite expansion.
  if (value == 0 || !std::isfinite(value)) {
    return value == 0 ? "0" : "?";
  }
  std::string text;
  if (value < 0) {
    text.push_back('-');
    value = -value;
  }
  // Far more digits than a five-byte value can carry, so that the ninth
  // digit is the value's own and not the printer's rounding.
  char expanded[96];
  std::snprintf(expanded, sizeof expanded, "%.60e", value);
  std::string digits;
  for (const char* p = expanded; *p != 'e' && *p != '\0' && digits.size() < 9; ++p) {
    if (*p >= '0' && *p <= '9') {
      digits += *p;
    }
  }
  const char* exponentText = std::strchr(expanded, 'e');
  int exponent = exponentText == nullptr ? 0 : std::atoi(exponentText + 1);
  digits.resize(9, '0');

  long eight = std::atol(digits.substr(0, 8).c_str());
  if (digits[8] >= '5') {
    ++eight;
    // The carry ran through all eight digits, so the number gains a place: 99999999.5 becomes
    // 10000000 with exponent 8 and prints as "1E+8".
    if (eight == 100000000) {
      eight = 10000000;
      ++exponent;
    }
  }
  std::string significant = std::to_string(eight);
  while (significant.size() > 1 && significant.back() == '0') {
    significant.pop_back();
  }
  int count = static_cast<int>(significant.size());
  // Digits before the point; zero or less for a value below 1.
  int leading = exponent + 1;

  // Tested after rounding, which may have raised the exponent. For 0.01 leading is -1, giving a
  // point, one zero and "1"; for 1200 it is 4, so "12" gets two zeros.
  if (leading >= -4 && leading <= 8) {
    if (leading <= 0) {
      if (leading == 0) {
        text += '0';
      }
      text += '.';
      text.append(static_cast<std::size_t>(-leading), '0');
      text += significant;
    } else if (count <= leading) {
      text += significant;
      text.append(static_cast<std::size_t>(leading - count), '0');
    } else {
      text += significant.substr(0, static_cast<std::size_t>(leading));
      text += '.';
      text += significant.substr(static_cast<std::size_t>(leading));
    }
    return text;
  }
  text += significant[0];
  if (count > 1) {
    text += '.';
    text += significant.substr(1);
  }
  text += 'E';
  text += exponent < 0 ? '-' : '+';
  text += std::to_string(std::abs(exponent));
  return text;
}

}  // namespace views

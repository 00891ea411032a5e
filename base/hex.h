// A value in hexadecimal as the messages show it: "0x" and at least the
// given number of upper-case digits, 0x0A, 0x1F2E.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

namespace base {

inline std::string Hex(uint32_t value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%0*X", digits, static_cast<unsigned>(value));
  return text;
}

}  // namespace base

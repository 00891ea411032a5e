// Texts of at most 255 characters in fixed storage: the screen's strings.
#pragma once
#include <cstdint>
#include <string_view>

namespace screen {

constexpr int textCapacity = 255;

struct Text {
  uint8_t length;
  char chars[textCapacity];
};

// Characters beyond the 255th are cut.
void SetText(Text& text, std::string_view value);
void AppendText(Text& text, std::string_view value);
inline std::string_view View(const Text& text) { return std::string_view(text.chars, text.length); }

}  // namespace screen

// JSON string literals, quotes included.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace cli {

// Text in UTF-8: control characters, the quote and the backslash escaped;
// a byte that is not part of valid UTF-8 becomes U+FFFD.
std::string JsonText(std::string_view utf8);

// Bytes that are not text: each byte b a character U+00bb, so that a reader
// gets every byte back as the code point of one character. Printable ASCII
// stands as itself, everything else as \u00XX.
std::string JsonBytes(std::span<const uint8_t> bytes);

}  // namespace cli

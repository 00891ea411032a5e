// JSON string literals, quotes included: written into a buffer of room
// enough (JsonRoom), appended to a string, or returned.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace cli {

// The most bytes a literal of count input bytes takes: each byte escaped as
// \u00XX, and the two quotes.
constexpr std::size_t JsonRoom(std::size_t count) { return 6 * count + 2; }

// Text in UTF-8: control characters, the quote and the backslash escaped;
// a byte that is not part of valid UTF-8 becomes U+FFFD. Returns the end.
char* PutJsonText(char* at, std::string_view utf8);

// Bytes that are not text: each byte b a character U+00bb, so that a reader
// gets every byte back as the code point of one character. Printable ASCII
// stands as itself, everything else as \u00XX. Returns the end.
char* PutJsonBytes(char* at, std::span<const uint8_t> bytes);

// Whether the text is valid UTF-8 throughout.
bool IsUtf8(std::string_view text);

void AppendJsonText(std::string& out, std::string_view utf8);
void AppendJsonBytes(std::string& out, std::span<const uint8_t> bytes);
std::string JsonText(std::string_view utf8);
std::string JsonBytes(std::span<const uint8_t> bytes);

}  // namespace cli

#include "platform/printable.h"

#include <cstdint>

namespace platform {

namespace {

// The length of the valid UTF-8 sequence of two bytes or more at text[at],
// or 0.
std::size_t SequenceLength(std::string_view text, std::size_t at) {
  auto byte = [&](std::size_t i) { return static_cast<uint8_t>(text[i]); };
  uint8_t lead = byte(at);
  std::size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                       : lead >= 0xE0 && lead <= 0xEF ? 3
                       : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                      : 0;
  if (length == 0 || at + length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
  }
  // Overlong forms, surrogates and code points above U+10FFFF.
  uint8_t second = byte(at + 1);
  if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) || (lead == 0xF0 && second < 0x90) ||
      (lead == 0xF4 && second > 0x8F)) {
    return 0;
  }
  return length;
}

// Hands the text to put in pieces: runs of bytes kept as they are, and
// each escaped byte as its four characters.
template <typename Put>
void InPieces(std::string_view text, Put put) {
  constexpr char digits[] = "0123456789ABCDEF";
  auto escape = [&](uint8_t byte) {
    const char escaped[4] = {'\\', 'x', digits[byte >> 4], digits[byte & 15]};
    put(escaped, sizeof escaped);
  };
  std::size_t kept = 0;  // start of the run not yet handed on
  auto flush = [&](std::size_t end) {
    if (end > kept) put(text.data() + kept, end - kept);
  };
  for (std::size_t at = 0; at < text.size();) {
    uint8_t byte = static_cast<uint8_t>(text[at]);
    std::size_t length = byte < 0x80 ? 1 : SequenceLength(text, at);
    // C0 and DEL; a byte of no valid sequence that is a C1 control in an
    // 8-bit terminal; the two bytes of a C1 control in UTF-8.
    bool control = byte < 0x80   ? byte < 0x20 || byte == 0x7F
                   : length == 0 ? byte <= 0x9F
                                 : byte == 0xC2 && static_cast<uint8_t>(text[at + 1]) <= 0x9F;
    if (length == 0) length = 1;
    if (control) {
      flush(at);
      for (std::size_t i = 0; i < length; ++i) escape(static_cast<uint8_t>(text[at + i]));
      kept = at + length;
    }
    at += length;
  }
  flush(text.size());
}

}  // namespace

std::string TerminalSafe(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  InPieces(text, [&](const char* piece, std::size_t size) { out.append(piece, size); });
  return out;
}

void PutTerminalSafe(std::FILE* stream, std::string_view text) {
  InPieces(text, [&](const char* piece, std::size_t size) { std::fwrite(piece, 1, size, stream); });
}

}  // namespace platform

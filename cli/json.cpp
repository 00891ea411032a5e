/*
 * Writes JSON string literals from UTF-8 text or from raw bytes. The Put functions write straight
 * into memory the caller provides, check no bounds and return the position after the last
 * character. The Append functions wrap them: they grow a string to the room JsonRoom gives, let a
 * Put function fill it and trim the rest, and JsonText and JsonBytes do the same into a new
 * string.
 */
#include "cli/json.h"

#include <cstring>

namespace cli {

namespace {

char* PutEscape(char* at, unsigned value) {
  constexpr char digits[] = "0123456789ABCDEF";
  at[0] = '\\';
  at[1] = 'u';
  at[2] = digits[(value >> 12) & 15];
  at[3] = digits[(value >> 8) & 15];
  at[4] = digits[(value >> 4) & 15];
  at[5] = digits[value & 15];
  return at + 6;
}

// An ASCII byte, escaped where JSON wants it.
char* PutAscii(char* at, uint8_t byte) {
  const char* escape = byte == '"'    ? "\\\""
                       : byte == '\\' ? "\\\\"
                       : byte == '\n' ? "\\n"
                       : byte == '\t' ? "\\t"
                                      : nullptr;
  if (escape != nullptr) {
    std::memcpy(at, escape, 2);
    return at + 2;
  }
  if (byte < 0x20 || byte == 0x7F) return PutEscape(at, byte);
  *at = static_cast<char>(byte);
  return at + 1;
}

// Bytes that are copied unchanged; it must stay in step with PutAscii, which handles the other
// ASCII bytes.
bool Plain(uint8_t byte) { return byte >= 0x20 && byte < 0x7F && byte != '"' && byte != '\\'; }

// The length of the valid UTF-8 sequence at text[at], or 0.
std::size_t SequenceLength(std::string_view text, std::size_t at) {
  auto byte = [&](std::size_t i) { return static_cast<uint8_t>(text[i]); };
  uint8_t lead = byte(at);
  // C0 and C1 could only begin overlong forms and F5 upwards only code points past U+10FFFF, so
  // neither is accepted as a lead.
  std::size_t length = lead < 0x80                    ? 1
                       : lead >= 0xC2 && lead <= 0xDF ? 2
                       : lead >= 0xE0 && lead <= 0xEF ? 3
                       : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                      : 0;
  if (length == 0 || at + length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
  }
  // Overlong forms, surrogates and code points above U+10FFFF.
  uint8_t second = length > 1 ? byte(at + 1) : 0;
  // The second byte decides these cases: ED A0 80 would be the surrogate U+D800, and F4 90 80 80
  // would be U+110000.
  if (lead == 0xE0 && second < 0xA0) return 0;
  if (lead == 0xED && second > 0x9F) return 0;
  if (lead == 0xF0 && second < 0x90) return 0;
  if (lead == 0xF4 && second > 0x8F) return 0;
  return length;
}

// Appends through a buffer of the most room the literal can need.
template <typename Put, typename Input>
void Append(std::string& out, Input input, std::size_t count, Put put) {
  // The input must not point into out, because the resize may move its storage before put reads
  // the input.
  std::size_t before = out.size();
  out.resize(before + JsonRoom(count));
  char* end = put(out.data() + before, input);
  out.resize(static_cast<std::size_t>(end - out.data()));
}

}  // namespace

char* PutJsonText(char* at, std::string_view utf8) {
  *at++ = '"';
  for (std::size_t i = 0; i < utf8.size();) {
    uint8_t lead = static_cast<uint8_t>(utf8[i]);
    if (Plain(lead)) {
      *at++ = static_cast<char>(lead);
      ++i;
      continue;
    }
    std::size_t length = SequenceLength(utf8, i);
    // Only one byte is replaced before scanning resumes, so a sequence cut short after E2 82 gives
    // two replacement characters.
    if (length == 0) {
      // U+FFFD takes 3 bytes where the byte it stands for had room for 6.
      std::memcpy(at, "\xEF\xBF\xBD", 3);
      at += 3;
      ++i;
    } else if (length == 1) {
      at = PutAscii(at, lead);
      ++i;
    } else {
      std::memcpy(at, utf8.data() + i, length);
      at += length;
      i += length;
    }
  }
  *at++ = '"';
  return at;
}

char* PutJsonBytes(char* at, std::span<const uint8_t> bytes) {
  *at++ = '"';
  for (uint8_t byte : bytes) {
    if (Plain(byte)) {
      *at++ = static_cast<char>(byte);
    } else if (byte >= 0x80) {
      at = PutEscape(at, byte);
    } else {
      at = PutAscii(at, byte);
    }
  }
  *at++ = '"';
  return at;
}

// Empty text counts as valid.
bool IsUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    std::size_t length = SequenceLength(text, i);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

void AppendJsonText(std::string& out, std::string_view utf8) { Append(out, utf8, utf8.size(), PutJsonText); }

void AppendJsonBytes(std::string& out, std::span<const uint8_t> bytes) {
  Append(out, bytes, bytes.size(), PutJsonBytes);
}

std::string JsonText(std::string_view utf8) {
  std::string out;
  AppendJsonText(out, utf8);
  return out;
}

std::string JsonBytes(std::span<const uint8_t> bytes) {
  std::string out;
  AppendJsonBytes(out, bytes);
  return out;
}

}  // namespace cli

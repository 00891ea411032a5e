#include "cli/json.h"

#include <cstdio>

namespace cli {

namespace {

void AppendEscape(std::string& out, unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "\\u%04X", value & 0xFFFF);
  out += text;
}

// The length of the valid UTF-8 sequence at text[at], or 0.
std::size_t SequenceLength(std::string_view text, std::size_t at) {
  auto byte = [&](std::size_t i) { return static_cast<uint8_t>(text[i]); };
  uint8_t lead = byte(at);
  std::size_t length = lead < 0x80 ? 1 : lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                                        : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
  if (length == 0 || at + length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
  }
  // Overlong forms, surrogates and code points above U+10FFFF.
  uint8_t second = byte(at + 1 < text.size() ? at + 1 : at);
  if (lead == 0xE0 && second < 0xA0) return 0;
  if (lead == 0xED && second > 0x9F) return 0;
  if (lead == 0xF0 && second < 0x90) return 0;
  if (lead == 0xF4 && second > 0x8F) return 0;
  return length;
}

void AppendAscii(std::string& out, uint8_t byte) {
  switch (byte) {
    case '"':
      out += "\\\"";
      return;
    case '\\':
      out += "\\\\";
      return;
    case '\n':
      out += "\\n";
      return;
    case '\t':
      out += "\\t";
      return;
    default:
      if (byte < 0x20 || byte == 0x7F) {
        AppendEscape(out, byte);
      } else {
        out.push_back(static_cast<char>(byte));
      }
  }
}

}  // namespace

std::string JsonText(std::string_view utf8) {
  std::string out = "\"";
  for (std::size_t at = 0; at < utf8.size();) {
    std::size_t length = SequenceLength(utf8, at);
    if (length == 0) {
      out += "\xEF\xBF\xBD";
      ++at;
    } else if (length == 1) {
      AppendAscii(out, static_cast<uint8_t>(utf8[at]));
      ++at;
    } else {
      out.append(utf8.substr(at, length));
      at += length;
    }
  }
  out.push_back('"');
  return out;
}

std::string JsonBytes(std::span<const uint8_t> bytes) {
  std::string out = "\"";
  for (uint8_t byte : bytes) {
    if (byte >= 0x80) {
      AppendEscape(out, byte);
    } else {
      AppendAscii(out, byte);
    }
  }
  out.push_back('"');
  return out;
}

}  // namespace cli

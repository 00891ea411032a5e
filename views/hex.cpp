/*
 * Lays bytes out as a hex dump. Each pass of the outer loop builds the hex columns and the glyph
 * column side by side, then joins them between bars; the closing offset line is added after the
 * loop.
 */
#include "views/hex.h"

#include <cstdio>

namespace views {

namespace {

constexpr std::size_t bytesPerLine = 16;
constexpr std::size_t groupBytes = 8;

void AppendAscii(Line& line, const char* text) {
  for (; *text != '\0'; ++text) {
    line += static_cast<char32_t>(*text);
  }
}

Line OffsetLine(std::size_t offset) {
  char text[24];
  std::snprintf(text, sizeof text, "%08zx", offset);
  return AsciiLine(text);
}

}  // namespace

Lines HexView(std::span<const uint8_t> bytes, HexGlyphs form) {
  Lines lines;
  if (bytes.empty() && form == HexGlyphs::hexdump) return lines;
  // One spare line for a short last row and one for the end offset: 17 bytes give 17 / 16 + 2 = 3.
  lines.reserve(bytes.size() / bytesPerLine + 2);
  for (std::size_t at = 0; at < bytes.size(); at += bytesPerLine) {
    Line line = OffsetLine(at);
    AppendAscii(line, " ");
    Line glyphs;
    for (std::size_t k = 0; k < bytesPerLine; ++k) {
      // True at k = 0 and 8; the first adds the second of the two spaces after the offset.
      if (k % groupBytes == 0) {
        AppendAscii(line, " ");
      }
      if (at + k < bytes.size()) {
        char text[4];
        std::snprintf(text, sizeof text, "%02x ", bytes[at + k]);
        AppendAscii(line, text);
        const uint8_t byte = bytes[at + k];
        if (form == HexGlyphs::spectrum) {
          glyphs += ByteGlyph(byte);
        } else {
          glyphs += byte >= 0x20 && byte <= 0x7E ? static_cast<char32_t>(byte) : U'.';
        }
      } else {
        // As wide as one "%02x " cell, which keeps the bars aligned.
        AppendAscii(line, "   ");
      }
    }
    AppendAscii(line, " |");
    line += glyphs;
    line += U'|';
    lines.push_back(std::move(line));
  }
  lines.push_back(OffsetLine(bytes.size()));
  return lines;
}

}  // namespace views

/*
 * Judges whether bytes are text and lays them out as lines. TextView gathers glyphs into one line
 * and passes it to Wrap at each line end, and once more after the last byte if a line is still
 * open.
 */
#include "views/text.h"

namespace views {

namespace {

constexpr uint8_t tab = 0x09;
constexpr uint8_t lineFeed = 0x0A;
constexpr uint8_t carriageReturn = 0x0D;
constexpr std::size_t tabStop = 8;
// Percent of the counted bytes that must be printable.
constexpr std::size_t textPercent = 90;

bool IsPadding(uint8_t byte) { return byte == 0x00 || byte == 0x1A; }

bool IsPrintable(uint8_t byte) {
  return (byte >= 0x20 && byte <= 0x7F) || byte == tab || byte == lineFeed || byte == carriageReturn;
}

// The first branch also keeps an empty line, for which the loop would add nothing, and keeps width
// 0 out of the loop, where it would never advance. At width 8, 20 glyphs become lines of 8, 8 and
// 4.
void Wrap(Lines& lines, Line line, std::size_t width) {
  if (width == 0 || line.size() <= width) {
    lines.push_back(std::move(line));
    return;
  }
  for (std::size_t at = 0; at < line.size(); at += width) {
    lines.push_back(line.substr(at, width));
  }
}

}  // namespace

bool IsMostlyText(std::span<const uint8_t> bytes) {
  std::size_t counted = bytes.size();
  while (counted > 0 && IsPadding(bytes[counted - 1])) {
    --counted;
  }
  if (counted == 0) {
    return false;
  }
  std::size_t printable = 0;
  for (std::size_t i = 0; i < counted; ++i) {
    printable += IsPrintable(bytes[i]) ? 1 : 0;
  }
  // Multiplying avoids the rounding of a division: 9 of 10 passes (900 >= 900), 8 of 9 does not
  // (800 < 810).
  return printable * 100 >= counted * textPercent;
}

Lines TextView(std::span<const uint8_t> bytes, std::size_t width) {
  Lines lines;
  Line line;
  bool open = false;  // a line has begun that no line end has closed yet
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    uint8_t byte = bytes[i];
    if (byte == carriageReturn || byte == lineFeed) {
      if (byte == carriageReturn && i + 1 < bytes.size() && bytes[i + 1] == lineFeed) {
        ++i;
      }
      Wrap(lines, std::move(line), width);
      // The move leaves the line's content unspecified, so it is emptied before reuse.
      line.clear();
      open = false;
      continue;
    }
    open = true;
    if (byte == tab) {
      line.append(tabStop - line.size() % tabStop, U' ');
    } else {
      line += ByteGlyph(byte);
    }
  }
  if (open) {
    Wrap(lines, std::move(line), width);
  }
  return lines;
}

}  // namespace views

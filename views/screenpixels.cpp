/*
 * Turns the raw bytes of a Spectrum screen into RGB by walking the picture from the top and
 * finding, for each run of eight pixels, one bitmap byte and the attribute byte of its cell. The
 * two offset helpers give the positions in the input, and SpectrumRgb turns colour numbers into
 * channels. Both offsets are compared with the number of bytes given before anything is read, so a
 * short input still yields a picture of full size.
 */
#include "views/screenpixels.h"

#include <algorithm>
#include <utility>

namespace views {

namespace {

constexpr int bytesPerRow = screenWidth / 8;

// Row y's bits: y7 y6 pick the third, y2 y1 y0 the pixel row within the
// character row, y5 y4 y3 the character row within the third.
std::size_t BitmapOffset(int y, int byteColumn) {
  // For y = 77 the terms are 2048 (second third), 1280 (pixel row 5) and 32 (character row 1), so
  // the row starts at 3360.
  return static_cast<std::size_t>(((y & 0xC0) << 5) | ((y & 0x07) << 8) | ((y & 0x38) << 2) | byteColumn);
}

std::size_t AttributeOffset(int y, int byteColumn) {
  return screenBitmapBytes + static_cast<std::size_t>((y / 8) * bytesPerRow + byteColumn);
}

}  // namespace

std::array<uint8_t, 3> SpectrumRgb(int colour, bool bright) {
  uint8_t level = bright ? brightLevel : normalLevel;
  return {static_cast<uint8_t>((colour & 2) ? level : 0), static_cast<uint8_t>((colour & 4) ? level : 0),
          static_cast<uint8_t>((colour & 1) ? level : 0)};
}

ScreenPicture ScreenPixels(std::span<const uint8_t> bytes, bool flashPhase) {
  const std::size_t given = std::min(bytes.size(), screenBytes);
  ScreenPicture result{{screenWidth, screenHeight, {}}, screenBytes - given};
  std::vector<uint8_t>& rgb = result.picture.rgb;
  rgb.assign(static_cast<std::size_t>(screenWidth) * screenHeight * 3, 0);
  for (int y = 0; y < screenHeight; ++y) {
    for (int byteColumn = 0; byteColumn < bytesPerRow; ++byteColumn) {
      const std::size_t bitmapAt = BitmapOffset(y, byteColumn);
      // Offsets do not rise with y: row 7 starts at 1792 but row 8 at 32. A missing byte therefore
      // ends nothing, and its pixels keep the zero fill.
      if (bitmapAt >= given) continue;
      const uint8_t pixels = bytes[bitmapAt];
      const std::size_t attributeAt = AttributeOffset(y, byteColumn);
      const uint8_t attribute = attributeAt < given ? bytes[attributeAt] : missingAttribute;
      int ink = attribute & 0x07;
      int paper = (attribute >> 3) & 0x07;
      const bool bright = (attribute & 0x40) != 0;
      if ((attribute & 0x80) != 0 && flashPhase) std::swap(ink, paper);
      const std::array<uint8_t, 3> inkRgb = SpectrumRgb(ink, bright);
      const std::array<uint8_t, 3> paperRgb = SpectrumRgb(paper, bright);
      std::size_t out = (static_cast<std::size_t>(y) * screenWidth + static_cast<std::size_t>(byteColumn) * 8) * 3;
      for (int bit = 7; bit >= 0; --bit) {
        const std::array<uint8_t, 3>& colour = ((pixels >> bit) & 1) != 0 ? inkRgb : paperRgb;
        std::copy(colour.begin(), colour.end(), rgb.begin() + static_cast<std::ptrdiff_t>(out));
        out += 3;
      }
    }
  }
  return result;
}

}  // namespace views

/*
 * Builds 6912-byte Spectrum screens and works out from such bytes the colour each pixel should
 * have. ScreenBuilder's setters write into one byte vector and return the builder, so calls can be
 * chained and later ones overwrite earlier ones. ScreenByteOffset places bitmap bytes for both the
 * builder and the expected picture. ExpectedPicture gathers its pixels in the row order that
 * PictureDifference assumes when it turns an offset into coordinates.
 */
#include "screenbuilder.h"

#include <sstream>
#include <stdexcept>

namespace testsupport {

// As Fuse's ui/gtk/gtkdisplay.c and ui/sdl/sdldisplay.c list them: 192 for
// the normal colours, 255 for the BRIGHT ones.
const Rgb fuseColours[16] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xC0}, {0xC0, 0x00, 0x00}, {0xC0, 0x00, 0xC0},
    {0x00, 0xC0, 0x00}, {0x00, 0xC0, 0xC0}, {0xC0, 0xC0, 0x00}, {0xC0, 0xC0, 0xC0},
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xFF}, {0xFF, 0x00, 0x00}, {0xFF, 0x00, 0xFF},
    {0x00, 0xFF, 0x00}, {0x00, 0xFF, 0xFF}, {0xFF, 0xFF, 0x00}, {0xFF, 0xFF, 0xFF},
};

namespace {

// The bitmap takes 192 rows of 32 bytes, 6144 in all, and the 24 x 32 attributes bring the screen
// to 6912.
constexpr std::size_t attributesAt = 6144;
constexpr std::size_t wholeScreen = 6912;

std::size_t AttributeOffset(int column, int row) { return attributesAt + static_cast<std::size_t>(row * 32 + column); }

// Callers that work in cells multiply column and row by 8 first, so column 32 becomes x 256 and is
// refused.
void CheckPlace(int x, int y) {
  if (x < 0 || x >= 256 || y < 0 || y >= 192) throw std::out_of_range("no such pixel on a screen");
}

}  // namespace

std::size_t ScreenByteOffset(int y, int byteColumn) {
  // Row 100, byte column 5: third 1, character row 4, pixel row 4, so 2048 + 1024 + 128 + 5 =
  // 3205.
  const int third = y / 64;
  const int characterRow = (y % 64) / 8;
  const int pixelRow = y % 8;
  return static_cast<std::size_t>(third * 2048 + pixelRow * 256 + characterRow * 32 + byteColumn);
}

ScreenBuilder::ScreenBuilder() : bytes(wholeScreen, 0) {}

ScreenBuilder& ScreenBuilder::Pixel(int x, int y, bool on) {
  CheckPlace(x, y);
  uint8_t& byte = bytes[ScreenByteOffset(y, x / 8)];
  // The leftmost pixel is the top bit: x = 10 is bit 0x20 of byte column 1.
  const uint8_t bit = static_cast<uint8_t>(0x80 >> (x % 8));
  byte = static_cast<uint8_t>(on ? byte | bit : byte & ~bit);
  return *this;
}

// ink and paper must be 0..7: nothing masks them, and a paper of 8 would set the BRIGHT bit.
ScreenBuilder& ScreenBuilder::Cell(int column, int row, int ink, int paper, bool bright, bool flash) {
  return Attribute(column, row, static_cast<uint8_t>((flash ? 0x80 : 0) | (bright ? 0x40 : 0) | (paper << 3) | ink));
}

ScreenBuilder& ScreenBuilder::Attribute(int column, int row, uint8_t attribute) {
  CheckPlace(column * 8, row * 8);
  bytes[AttributeOffset(column, row)] = attribute;
  return *this;
}

ScreenBuilder& ScreenBuilder::Bitmap(int byteColumn, int y, uint8_t pixels) {
  CheckPlace(byteColumn * 8, y);
  bytes[ScreenByteOffset(y, byteColumn)] = pixels;
  return *this;
}

ScreenBuilder& ScreenBuilder::AllCells(uint8_t attribute) {
  for (std::size_t at = attributesAt; at < wholeScreen; ++at) bytes[at] = attribute;
  return *this;
}

Rgb ExpectedPixel(const std::vector<uint8_t>& screen, int x, int y, bool flashPhase) {
  const std::size_t pixelsAt = ScreenByteOffset(y, x / 8);
  if (pixelsAt >= screen.size()) return fuseColours[0];
  const std::size_t attributeAt = AttributeOffset(x / 8, y / 8);
  const uint8_t attribute = attributeAt < screen.size() ? screen[attributeAt] : 0x07;
  const bool on = ((screen[pixelsAt] << (x % 8)) & 0x80) != 0;
  const bool flashing = (attribute & 0x80) != 0 && flashPhase;
  // A set pixel takes INK and a clear one PAPER, and the flash phase swaps them. With attribute
  // 0xB1 a clear pixel has colour 6 outside the flash phase and colour 1 in it.
  const int colour = on != flashing ? attribute % 8 : attribute / 8 % 8;
  return fuseColours[((attribute & 0x40) != 0 ? 8 : 0) + colour];
}

std::vector<uint8_t> ExpectedPicture(const std::vector<uint8_t>& screen, bool flashPhase) {
  std::vector<uint8_t> rgb;
  rgb.reserve(256 * 192 * 3);
  for (int y = 0; y < 192; ++y) {
    for (int x = 0; x < 256; ++x) {
      const Rgb pixel = ExpectedPixel(screen, x, y, flashPhase);
      rgb.insert(rgb.end(), pixel.begin(), pixel.end());
    }
  }
  return rgb;
}

std::vector<uint8_t> PatternScreen() {
  ScreenBuilder screen;
  for (int y = 0; y < 192; ++y) {
    for (int c = 0; c < 32; ++c) {
      uint8_t pixels = 0;
      // The top third is a chequerboard of whole cells, the middle a diagonal in each cell, the
      // bottom the row number itself as pixels, so row 130 gives 0x82.
      if (y < 64) {
        pixels = ((y >> 3) + c) % 2 == 0 ? 255 : 0;
      } else if (y < 128) {
        pixels = static_cast<uint8_t>(128 >> (y & 7));
      } else {
        pixels = static_cast<uint8_t>(y);
      }
      screen.Bitmap(c, y, pixels);
    }
  }
  for (int row = 0; row < 24; ++row) {
    for (int col = 0; col < 32; ++col) {
      // INK and PAPER add up to 7, so they differ in every cell. Row 23, column 2 gives 128 + 64 +
      // 40 + 2 = 234.
      screen.Attribute(col, row,
                       static_cast<uint8_t>(128 * (row == 23) + 64 * (row & 1) + 8 * (7 - (col & 7)) + (col & 7)));
    }
  }
  return screen.Bytes();
}

std::string PictureDifference(const std::vector<uint8_t>& got, const std::vector<uint8_t>& want, int width) {
  if (got.size() != want.size()) {
    return "sizes differ: " + std::to_string(got.size()) + " bytes, not " + std::to_string(want.size());
  }
  std::size_t differing = 0;
  std::size_t first = got.size();
  for (std::size_t at = 0; at + 2 < got.size(); at += 3) {
    if (got[at] != want[at] || got[at + 1] != want[at + 1] || got[at + 2] != want[at + 2]) {
      if (differing++ == 0) first = at;
    }
  }
  if (differing == 0) return "";
  std::ostringstream text;
  // Byte offset 771 is pixel 257, which at width 256 is (1, 1); width must not be 0.
  const std::size_t pixel = first / 3;
  text << differing << " pixels differ, first (" << pixel % static_cast<std::size_t>(width) << ", "
       << pixel / static_cast<std::size_t>(width) << "): " << int{got[first]} << "," << int{got[first + 1]} << ","
       << int{got[first + 2]} << " not " << int{want[first]} << "," << int{want[first + 1]} << ","
       << int{want[first + 2]};
  return text.str();
}

}  // namespace testsupport

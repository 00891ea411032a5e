// Spectrum screens for the tests, built pixel by pixel and cell by cell, and
// the colours the tests expect of them, worked out here from the bytes
// (Fuse's palette written out in full), never by the code under test.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

using Rgb = std::array<uint8_t, 3>;

// Fuse's colours: normal 0..7, then BRIGHT 0..7 (bit 0 blue, bit 1 red, bit 2 green).
extern const Rgb fuseColours[16];

class ScreenBuilder {
 public:
  ScreenBuilder();  // all pixels off, every attribute 0
  ScreenBuilder& Pixel(int x, int y, bool on = true);
  ScreenBuilder& Cell(int column, int row, int ink, int paper, bool bright = false, bool flash = false);
  ScreenBuilder& Attribute(int column, int row, uint8_t attribute);
  ScreenBuilder& Bitmap(int byteColumn, int y, uint8_t pixels);
  ScreenBuilder& AllCells(uint8_t attribute);
  const std::vector<uint8_t>& Bytes() const { return bytes; }

 private:
  std::vector<uint8_t> bytes;
};

// Where the byte of pixels x..x+7 of row y lies: a third of 2048 bytes, then
// the pixel row within the character row (256 bytes each), then the
// character row within the third (32 bytes each).
std::size_t ScreenByteOffset(int y, int byteColumn);

// What pixel (x, y) of the screen given by these bytes looks like: black when
// its bitmap byte is missing, white on black when its attribute is.
Rgb ExpectedPixel(const std::vector<uint8_t>& screen, int x, int y, bool flashPhase);
// All 256 x 192 of them, row by row, three bytes each.
std::vector<uint8_t> ExpectedPicture(const std::vector<uint8_t>& screen, bool flashPhase);

// The rule-made picture of sjasm-basic.trd's pattern.C, as NOTICE.md of the
// shared images gives it.
std::vector<uint8_t> PatternScreen();

// Empty when the two pictures of this width agree; otherwise the first pixel
// that differs and how many do.
std::string PictureDifference(const std::vector<uint8_t>& got, const std::vector<uint8_t>& want, int width);

}  // namespace testsupport

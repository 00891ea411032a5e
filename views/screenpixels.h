// The picture a Spectrum screen (a SCREEN$ file: 6912 bytes) shows. The
// first 6144 bytes are the bitmap, one bit per pixel with the leftmost pixel
// in bit 7, stored in the display file's order: the screen falls into three
// thirds of 64 rows; within a third, byte row 0 of all eight character rows
// comes first, then byte row 1 of all of them, and so on. The 768 bytes
// behind it are the attributes of the 24 x 32 cells of 8 x 8 pixels, row by
// row: bits 0-2 INK, bits 3-5 PAPER, bit 6 BRIGHT, bit 7 FLASH.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace views {

// An RGB picture: width x height pixels, row by row from the top, three bytes
// (red, green, blue) per pixel, so rgb holds width * height * 3 bytes.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;
};

constexpr int screenWidth = 256;
constexpr int screenHeight = 192;
constexpr std::size_t screenBitmapBytes = 6144;
constexpr std::size_t screenAttributeBytes = 768;
constexpr std::size_t screenBytes = screenBitmapBytes + screenAttributeBytes;

// Fuse's palette (its display code's rgb_colours): a colour's channels are
// 0xC0 at normal intensity and 0xFF when BRIGHT; black stays black in both.
constexpr uint8_t normalLevel = 0xC0;
constexpr uint8_t brightLevel = 0xFF;

// The attribute a cell gets when its attribute byte is missing: white INK on
// black PAPER, so that the pixels that are there still show.
constexpr uint8_t missingAttribute = 0x07;

struct ScreenPicture {
  Picture picture;           // always 256 x 192
  std::size_t missingBytes;  // screen bytes the input lacked; 0 when it held all 6912
};

// The red, green and blue of Spectrum colour 0..7 (bit 0 blue, bit 1 red,
// bit 2 green), BRIGHT or not. Only the low three bits of colour count.
std::array<uint8_t, 3> SpectrumRgb(int colour, bool bright);

// The screen the bytes hold, as it looks in one of the two FLASH phases: in
// the second one (flashPhase true) cells with FLASH show INK and PAPER
// swapped. Bytes beyond the 6912th are not part of the screen. When fewer are
// given, the pixels whose bitmap byte is missing are black, and cells whose
// attribute byte is missing take missingAttribute; missingBytes says how many
// were absent.
ScreenPicture ScreenPixels(std::span<const uint8_t> bytes, bool flashPhase);

}  // namespace views

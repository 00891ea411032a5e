// Pictures as PNG bytes, read back by netpbm's pngtopnm and compared pixel by
// pixel with the colours the screen's attribute bytes give.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "pngreader.h"
#include "screenbuilder.h"
#include "views/screenpixels.h"
#include "views/screenpng.h"

namespace {

using Bytes = std::vector<uint8_t>;
using testsupport::PictureDifference;
using testsupport::ScreenBuilder;

// Bright and normal cells side by side, flashing ones, ink in a pattern.
Bytes ColourfulScreen() {
  ScreenBuilder screen;
  for (int row = 0; row < 24; ++row) {
    for (int column = 0; column < 32; ++column) {
      // Rows alternate in the fifth argument and each fifth column sets the sixth, so cells with
      // neither, one or both of these flags occur. The two numbers modulo 8 are equal in rows 0, 8
      // and 16 and differ in the other rows.
      screen.Cell(column, row, column % 8, (column + row) % 8, row % 2 == 1, column % 5 == 0);
    }
  }
  for (int y = 0; y < 192; ++y) {
    for (int x = 0; x < 256; ++x) {
      // Two patterns overlap. The check of 4x4 squares is the same in each 8x8 cell, while the
      // diagonals, 3 apart, shift from cell to cell. Pixel (0, 0) is set and (4, 0) is not: 4 % 3
      // is 1, and 4 / 4 is odd.
      if ((x + y) % 3 == 0 || (x / 4 + y / 4) % 2 == 0) screen.Pixel(x, y);
    }
  }
  return screen.Bytes();
}

TEST(EncodePng, ReadsBackAsTheScreenInBothPhases) {
  if (!testsupport::HavePngToPnm()) GTEST_SKIP() << "pngtopnm (netpbm) is not installed";
  const Bytes screen = ColourfulScreen();
  for (bool phase : {false, true}) {
    // The same screen bytes take two roads: here through ScreenPixels, EncodePng and pngtopnm, and
    // below through ExpectedPicture, which must give equal colours.
    const views::PngBytes png = views::EncodePng(views::ScreenPixels(screen, phase).picture);
    ASSERT_EQ(png.error, "");
    const testsupport::DecodedPng decoded = testsupport::DecodePng(png.bytes);
    ASSERT_EQ(decoded.error, "");
    EXPECT_EQ(decoded.width, 256);
    EXPECT_EQ(decoded.height, 192);
    EXPECT_EQ(PictureDifference(decoded.rgb, testsupport::ExpectedPicture(screen, phase), 256), "") << phase;
  }
}

TEST(EncodePng, AnyPictureSizeReadsBack) {
  if (!testsupport::HavePngToPnm()) GTEST_SKIP() << "pngtopnm (netpbm) is not installed";
  // One pixel, an odd row length, a tall single column and a row of 1539 colour bytes.
  for (const auto& size : {std::pair{1, 1}, std::pair{3, 2}, std::pair{1, 300}, std::pair{513, 7}}) {
    views::Picture picture{size.first, size.second, {}};
    // Bytes run 11, 48, 85 and wrap at 256: the eighth is 270 - 256 = 14. As 37 is odd, 256 bytes
    // in a row all differ, so a shifted or swapped byte shows.
    for (int at = 0; at < size.first * size.second * 3; ++at) picture.rgb.push_back(static_cast<uint8_t>(at * 37 + 11));
    const views::PngBytes png = views::EncodePng(picture);
    ASSERT_EQ(png.error, "");
    const testsupport::DecodedPng decoded = testsupport::DecodePng(png.bytes);
    ASSERT_EQ(decoded.error, "");
    EXPECT_EQ(decoded.width, size.first);
    EXPECT_EQ(decoded.height, size.second);
    EXPECT_EQ(PictureDifference(decoded.rgb, picture.rgb, size.first), "") << size.first << "x" << size.second;
  }
}

TEST(EncodePng, IsAPngAndTheSameEachTime) {
  const views::Picture picture = views::ScreenPixels(ColourfulScreen(), false).picture;
  const views::PngBytes first = views::EncodePng(picture);
  const views::PngBytes second = views::EncodePng(picture);
  ASSERT_EQ(first.error, "");
  const Bytes signature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // Stops the test on shorter output, since begin() + 8 below must not pass the end.
  ASSERT_GE(first.bytes.size(), 8u);
  EXPECT_EQ(Bytes(first.bytes.begin(), first.bytes.begin() + 8), signature);
  EXPECT_TRUE(first.bytes == second.bytes);
}

struct BadCase {
  const char* name;
  int width;
  int height;
  // Held apart from width and height so that a case can give a count that does not fit them.
  std::size_t rgbBytes;
  const char* error;
};

void PrintTo(const BadCase& c, std::ostream* out) { *out << c.name; }

class BadPictures : public testing::TestWithParam<BadCase> {};

TEST_P(BadPictures, Refused) {
  const BadCase& c = GetParam();
  // Round brackets make this rgbBytes copies of 0x55; braces would ask for a list of two elements.
  const views::Picture picture{c.width, c.height, Bytes(c.rgbBytes, 0x55)};
  const views::PngBytes png = views::EncodePng(picture);
  EXPECT_EQ(png.error, c.error);
  EXPECT_TRUE(png.bytes.empty());
}

// TooWide has the right count, 65536 * 3 = 196608, so its width alone is refused. ShortRgb is one
// byte under 256 * 192 * 3 = 147456 and LongRgb one over 2 * 2 * 3 = 12.
INSTANTIATE_TEST_SUITE_P(
    Sizes, BadPictures,
    testing::Values(BadCase{"Empty", 0, 0, 0, "a picture of 0x0 pixels cannot be a PNG"},
                    BadCase{"NoRows", 5, 0, 0, "a picture of 5x0 pixels cannot be a PNG"},
                    BadCase{"Negative", -1, 4, 12, "a picture of -1x4 pixels cannot be a PNG"},
                    BadCase{"TooWide", 65536, 1, 196608, "a picture of 65536x1 pixels cannot be a PNG"},
                    BadCase{"ShortRgb", 256, 192, 147455,
                            "a picture of 256x192 pixels holds 147455 colour bytes, not 147456"},
                    BadCase{"LongRgb", 2, 2, 13, "a picture of 2x2 pixels holds 13 colour bytes, not 12"}),
    [](const testing::TestParamInfo<BadCase>& info) { return std::string(info.param.name); });

}  // namespace

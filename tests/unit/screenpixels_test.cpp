// A SCREEN$ as pixels: the display file's row order, the attributes' INK,
// PAPER, BRIGHT and FLASH in Fuse's colours, short screens, and the loading
// screens of a real image against the renders another tool made of them.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "imagebuilder.h"
#include "pngreader.h"
#include "screenbuilder.h"
#include "views/screenpixels.h"

namespace {

using Bytes = std::vector<uint8_t>;
using testsupport::ExpectedPicture;
using testsupport::fuseColours;
using testsupport::PictureDifference;
using testsupport::Rgb;
using testsupport::ScreenBuilder;

Rgb PixelAt(const views::Picture& picture, int x, int y) {
  const std::size_t at = (static_cast<std::size_t>(y) * 256 + static_cast<std::size_t>(x)) * 3;
  return {picture.rgb[at], picture.rgb[at + 1], picture.rgb[at + 2]};
}

// Every cell a different attribute, and ink in a different place in each.
ScreenBuilder BusyScreen() {
  ScreenBuilder screen;
  for (int row = 0; row < 24; ++row) {
    for (int column = 0; column < 32; ++column) {
      screen.Attribute(column, row, static_cast<uint8_t>(row * 32 + column * 7));
    }
  }
  for (int y = 0; y < 192; ++y) {
    for (int x = 0; x < 256; ++x) {
      if ((x * 3 + y * 5) % 7 < 3 || x == y) screen.Pixel(x, y);
    }
  }
  return screen;
}

TEST(ScreenPixels, ShowsEveryAttributeInBothFlashPhases) {
  const Bytes screen = BusyScreen().Bytes();
  for (bool phase : {false, true}) {
    const views::ScreenPicture shown = views::ScreenPixels(screen, phase);
    EXPECT_EQ(shown.picture.width, 256);
    EXPECT_EQ(shown.picture.height, 192);
    EXPECT_EQ(shown.missingBytes, 0u);
    EXPECT_EQ(PictureDifference(shown.picture.rgb, ExpectedPicture(screen, phase), 256), "") << "phase " << phase;
  }
}

// One cell, ink on its left half, paper on its right: the two colours as
// Fuse shows them, written out.
struct CellCase {
  const char* name;
  uint8_t attribute;
  bool phase;
  Rgb ink;
  Rgb paper;
};

void PrintTo(const CellCase& c, std::ostream* out) { *out << c.name; }

class CellColours : public testing::TestWithParam<CellCase> {};

TEST_P(CellColours, Shown) {
  const CellCase& c = GetParam();
  ScreenBuilder screen;
  screen.Attribute(5, 10, c.attribute);
  for (int y = 80; y < 88; ++y) screen.Bitmap(5, y, 0xF0);
  const views::Picture picture = views::ScreenPixels(screen.Bytes(), c.phase).picture;
  for (int y = 80; y < 88; ++y) {
    for (int x = 40; x < 48; ++x) {
      EXPECT_EQ(PixelAt(picture, x, y), x < 44 ? c.ink : c.paper) << x << "," << y;
    }
  }
}

constexpr Rgb black = {0, 0, 0};
INSTANTIATE_TEST_SUITE_P(Attributes, CellColours,
                         testing::Values(CellCase{"BlackOnBlack", 0x00, false, black, black},
                                         CellCase{"BlueOnRed", 0x11, false, {0, 0, 0xC0}, {0xC0, 0, 0}},
                                         CellCase{"GreenOnMagenta", 0x1C, false, {0, 0xC0, 0}, {0xC0, 0, 0xC0}},
                                         CellCase{"WhiteOnYellow", 0x37, false, {0xC0, 0xC0, 0xC0}, {0xC0, 0xC0, 0}},
                                         CellCase{"BrightCyanOnBlack", 0x45, false, {0, 0xFF, 0xFF}, black},
                                         CellCase{"BrightBlackOnWhite", 0x78, false, black, {0xFF, 0xFF, 0xFF}},
                                         CellCase{"FlashFirstPhase", 0x96, false, {0xC0, 0xC0, 0}, {0xC0, 0, 0}},
                                         CellCase{"FlashSecondPhase", 0x96, true, {0xC0, 0, 0}, {0xC0, 0xC0, 0}},
                                         CellCase{"BrightFlashSecond", 0xCA, true, {0, 0, 0xFF}, {0xFF, 0, 0}},
                                         CellCase{"NoFlashSecondPhase", 0x4A, true, {0xFF, 0, 0}, {0, 0, 0xFF}}),
                         [](const testing::TestParamInfo<CellCase>& info) { return std::string(info.param.name); });

// Single pixels where the row order turns: thirds, character rows, pixel rows
// and byte columns.
TEST(ScreenPixels, PutsEachPixelWhereTheDisplayFileSays) {
  const int places[][2] = {{0, 0},    {255, 0},   {7, 1},   {8, 7},     {100, 8}, {0, 63},
                           {255, 64}, {128, 127}, {3, 128}, {250, 191}, {0, 191}, {127, 100}};
  ScreenBuilder screen;
  screen.AllCells(0x47);
  for (const auto& place : places) screen.Pixel(place[0], place[1]);
  const views::Picture picture = views::ScreenPixels(screen.Bytes(), false).picture;
  std::vector<uint8_t> want(256 * 192 * 3, 0);
  for (const auto& place : places) {
    const std::size_t at = (static_cast<std::size_t>(place[1]) * 256 + static_cast<std::size_t>(place[0])) * 3;
    want[at] = want[at + 1] = want[at + 2] = 0xFF;
  }
  EXPECT_EQ(PictureDifference(picture.rgb, want, 256), "");
}

// A screen cut short: what is there shows, missing pixels are black, cells
// without their attribute are white on black; bytes past 6912 are not read.
TEST(ScreenPixels, ShortAndLongInputs) {
  const Bytes whole = BusyScreen().AllCells(0x3A).Bytes();
  for (std::size_t size : {0u, 1u, 2047u, 4096u, 6143u, 6144u, 6145u, 6500u, 6911u, 6912u, 7000u}) {
    Bytes given = whole;
    given.resize(size, 0xFF);
    const views::ScreenPicture shown = views::ScreenPixels(given, true);
    EXPECT_EQ(shown.missingBytes, size < 6912 ? 6912 - size : 0) << size;
    Bytes cut = given;
    if (cut.size() > 6912) cut.resize(6912);
    EXPECT_EQ(PictureDifference(shown.picture.rgb, ExpectedPicture(cut, true), 256), "") << size;
  }
  // Bitmap only: the ink is white, the rest black.
  const views::Picture bitmapOnly = views::ScreenPixels(std::span<const uint8_t>(whole.data(), 6144), false).picture;
  EXPECT_EQ(PixelAt(bitmapOnly, 0, 0), (Rgb{0xC0, 0xC0, 0xC0}));
  EXPECT_EQ(PixelAt(bitmapOnly, 1, 0), black);
}

TEST(ScreenPixels, SpectrumRgbIsFusesPalette) {
  for (int index = 0; index < 16; ++index) {
    const std::array<uint8_t, 3> rgb = views::SpectrumRgb(index % 8, index >= 8);
    EXPECT_EQ(rgb, fuseColours[index]) << index;
  }
}

// ---------------------------------------------------------------- a real image

const std::string sharedFolder = TROVIK_SHARED_IMAGES;

bool SharedFileThere(const std::string& name) {
  struct stat status;
  return stat((sharedFolder + "/" + name).c_str(), &status) == 0;
}

// A file of a TRD read as TR-DOS lays it out: the catalog's 16-byte entries
// in track 0 sectors 0..7 (name 8, type 1, start 2, length 2, sectors 1,
// first sector 1, first track 1), the data at (track * 16 + sector) * 256.
Bytes TrdFile(const Bytes& image, const std::string& name, char type) {
  for (std::size_t entry = 0; entry < 128 && entry * 16 + 16 <= 2048 && entry * 16 + 16 <= image.size(); ++entry) {
    const uint8_t* raw = image.data() + entry * 16;
    if (raw[0] == 0) break;
    std::string entryName(reinterpret_cast<const char*>(raw), 8);
    entryName.erase(entryName.find_last_not_of(' ') + 1);
    if (entryName != name || raw[8] != static_cast<uint8_t>(type)) continue;
    const std::size_t length = raw[11] | (raw[12] << 8);
    const std::size_t at = (static_cast<std::size_t>(raw[15]) * 16 + raw[14]) * 256;
    if (at + length > image.size()) return {};
    return Bytes(image.begin() + static_cast<std::ptrdiff_t>(at),
                 image.begin() + static_cast<std::ptrdiff_t>(at + length));
  }
  return {};
}

// The renders were made with Fuse's 0xC0 for normal colours, and with FLASH
// left out: in our colours, they are the first phase, byte for byte.

TEST(ScreenPixels, TheRuleMadePatternIsTheOneOnTheRealImage) {
  if (!SharedFileThere("sjasm-basic.trd")) GTEST_SKIP() << "sjasm-basic.trd is not in " << sharedFolder;
  const Bytes image = diskbuilder::ReadFileBytes(sharedFolder + "/sjasm-basic.trd");
  EXPECT_EQ(TrdFile(image, "pattern", 'C'), testsupport::PatternScreen());
}

struct RenderCase {
  const char* name;  // the catalog name in sjasm-basic.trd, and the render's middle name
  bool ruleMade;     // the screen is also built here from NOTICE.md's rule
};

void PrintTo(const RenderCase& c, std::ostream* out) { *out << c.name; }

class RealRenders : public testing::TestWithParam<RenderCase> {};

TEST_P(RealRenders, Agree) {
  const std::string png = std::string("sjasm-basic.trd.") + GetParam().name + ".png";
  if (!SharedFileThere(png) || !SharedFileThere("sjasm-basic.trd")) {
    GTEST_SKIP() << png << " or sjasm-basic.trd is not in " << sharedFolder;
  }
  if (!testsupport::HavePngToPnm()) GTEST_SKIP() << "pngtopnm (netpbm) is not installed";
  const testsupport::DecodedPng render = testsupport::DecodePng(diskbuilder::ReadFileBytes(sharedFolder + "/" + png));
  ASSERT_EQ(render.error, "");
  ASSERT_EQ(render.width, 256);
  ASSERT_EQ(render.height, 192);
  const Bytes screen = TrdFile(diskbuilder::ReadFileBytes(sharedFolder + "/sjasm-basic.trd"), GetParam().name, 'C');
  ASSERT_EQ(screen.size(), 6912u);
  EXPECT_EQ(PictureDifference(views::ScreenPixels(screen, false).picture.rgb, render.rgb, 256), "");
  if (GetParam().ruleMade) {
    EXPECT_EQ(PictureDifference(views::ScreenPixels(testsupport::PatternScreen(), false).picture.rgb, render.rgb, 256),
              "");
  }
}

INSTANTIATE_TEST_SUITE_P(SjasmBasic, RealRenders,
                         testing::Values(RenderCase{"pattern", true}, RenderCase{"keyboard", false}),
                         [](const testing::TestParamInfo<RenderCase>& info) { return std::string(info.param.name); });

}  // namespace

// The hex view: hexdump -C's lines, with our glyphs for the viewer, and
// exactly hexdump -C -v's bytes for the command line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "basicbuilder.h"
#include "hexdump.h"
#include "views/hex.h"

namespace {

using basicbuilder::Bytes;

TEST(HexView, WritesHexdumpLines) {
  Bytes seventeen;
  // The sum passes 255 at the end and the cast keeps its low byte: b = 15 gives 0x101, stored as
  // 0x01, and b = 16 gives 0x110, stored as 0x10.
  for (int b = 0; b < 17; ++b) seventeen.push_back(static_cast<uint8_t>(b * 15 + 0x20));
  struct Case {
    const char* name;
    Bytes bytes;
    std::vector<std::string> lines;
  };
  // The last line is the total length in hex, so empty input still gives one line. A short row is
  // padded up to the glyph column, and equal rows are written out in full.
  const std::vector<Case> cases = {
      {"nothing", {}, {"00000000"}},
      {"short",
       basicbuilder::Ascii("hello\n"),
       {"00000000  68 65 6c 6c 6f 0a                                 |hello◙|", "00000006"}},
      {"eight",
       basicbuilder::Ascii("12345678"),
       {"00000000  31 32 33 34 35 36 37 38                           |12345678|", "00000008"}},
      {"seventeen",
       seventeen,
       {"00000000  20 2f 3e 4d 5c 6b 7a 89  98 a7 b6 c5 d4 e3 f2 01  | />M\\kzëÿº╢┼╘π≥☺|",
        "00000010  10                                                |►|", "00000011"}},
      {"repeats kept",
       Bytes(32, 0),
       {"00000000  00 00 00 00 00 00 00 00  00 00 00 00 00 00 00 00  |················|",
        "00000010  00 00 00 00 00 00 00 00  00 00 00 00 00 00 00 00  |················|", "00000020"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines;
    for (const views::Line& line : views::HexView(c.bytes)) lines.push_back(views::Utf8(line));
    EXPECT_EQ(lines, c.lines) << c.name;
  }
}

}  // namespace

namespace {

// hexdump itself says what the command line's form must be.
TEST(HexView, InHexdumpsFormIsWhatHexdumpPrints) {
  if (!testsupport::HaveHexdump()) GTEST_SKIP() << "hexdump (bsdextrautils) is not installed";
  Bytes everyByte;
  // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would not end.
  for (int b = 0; b < 256; ++b) everyByte.push_back(static_cast<uint8_t>(b));
  struct Case {
    const char* name;
    Bytes bytes;
  };
  // 48 equal bytes make three equal rows, which hexdump folds into a star without -v; 31 bytes
  // leave a last row of 15.
  const std::vector<Case> cases = {
      {"nothing", {}},
      {"one byte", {0x60}},
      {"pound, copyright, controls", {0x60, 0x7F, 0x00, 0x0D, 0x1F, 0x20, 0x7E, 0x80, 0xFF}},
      {"every byte", everyByte},
      {"repeats", Bytes(48, 0x41)},
      {"a short last line", Bytes(31, 0x90)},
  };
  for (const Case& c : cases) {
    std::string lines;
    for (const views::Line& line : views::HexView(c.bytes, views::HexGlyphs::hexdump))
      lines += views::Utf8(line) + "\n";
    // A failed run becomes a text that no listing equals, so the case fails instead of throwing.
    EXPECT_EQ(lines, testsupport::Hexdump(c.bytes).value_or("hexdump failed")) << c.name;
  }
}

}  // namespace

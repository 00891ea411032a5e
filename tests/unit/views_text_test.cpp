// The text view: which bytes read as text, and how they become lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "basicbuilder.h"
#include "views/text.h"

namespace {

using basicbuilder::Ascii;
using basicbuilder::Bytes;
using basicbuilder::Join;

// Nine printable bytes in ten are enough, eight are not. Zero padding after the text must not
// count against it, as "padded" has 249 zeros behind one short line, yet a file of nothing but
// zeros, or of nothing, is not text.
TEST(IsMostlyText, CountsPrintableBytes) {
  Bytes everyByte;
  for (int b = 0; b < 256; ++b) everyByte.push_back(static_cast<uint8_t>(b));
  struct Case {
    const char* name;
    Bytes bytes;
    bool text;
  };
  // "Spectrum signs" depends on 0x7F counting as printable: without it only four of the five bytes
  // would, which is too few.
  const std::vector<Case> cases = {
      {"lines", Ascii("Hello, world!\r\nSecond line\twith a tab\n"), true},
      {"nothing", {}, false},
      {"padding only", Bytes(256, 0), false},
      {"padded", Join({Ascii("readme\n"), {0x1A}, Bytes(249, 0)}), true},
      {"nine in ten", Join({Ascii("abcdefghi"), {0x01}}), true},
      {"eight in ten", Join({Ascii("abcdefgh"), {0x01, 0x02}}), false},
      {"Spectrum signs", Ascii("`10 \x7f"), true},
      {"every byte", everyByte, false},
      {"a program", {0x00, 0x0A, 0x02, 0x00, 0xE2, 0x0D}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(views::IsMostlyText(c.bytes), c.text) << c.name;
}

// CR LF together is one line end, CR or LF alone is one each, and LF CR is therefore two. An end
// closes a line and does not open another, so a file's final end adds no empty line.
TEST(TextView, EndsAndWrapsLines) {
  struct Case {
    const char* name;
    Bytes bytes;
    // Columns per line; 0 turns wrapping off.
    std::size_t width;
    std::vector<std::string> lines;
  };
  // Tabs become spaces up to the next multiple of eight: seven after "a", but eight after
  // "12345678", which already stands on a stop. Expansion comes before wrapping, so at width 4 one
  // tab fills two lines. Text of exactly the width leaves no empty line behind it.
  const std::vector<Case> cases = {
      {"LF", Ascii("a\nb"), 80, {"a", "b"}},
      {"CR LF", Ascii("a\r\nb\r\n"), 80, {"a", "b"}},
      {"CR and empty lines", Ascii("a\rb\n\n"), 80, {"a", "b", ""}},
      {"LF CR is two ends", Ascii("a\n\rb"), 80, {"a", "", "b"}},
      {"nothing", {}, 80, {}},
      {"one end", Ascii("\n"), 80, {""}},
      {"wrapped", Ascii("abcdefg\nxy"), 3, {"abc", "def", "g", "xy"}},
      {"exactly the width", Ascii("abc"), 3, {"abc"}},
      {"no wrapping", Ascii("abcdefg"), 0, {"abcdefg"}},
      {"tabs", Ascii("a\tb\n12345678\tx"), 80, {"a       b", "12345678        x"}},
      {"tab then wrap", Ascii("\tab"), 4, {"    ", "    ", "ab"}},
      {"glyphs", {0x00, 0x01, 0x1B, 0x60, 0x7F, 0x80, 0xB0, 0xFF}, 80, {"·☺←£©Ç░\u00A0"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines;
    for (const views::Line& line : views::TextView(c.bytes, c.width)) lines.push_back(views::Utf8(line));
    EXPECT_EQ(lines, c.lines) << c.name;
  }
}

}  // namespace

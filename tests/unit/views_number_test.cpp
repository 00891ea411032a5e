// The Spectrum's five-byte numbers: the values they hold and PRINT's text
// for them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "basicbuilder.h"
#include "views/number.h"

namespace {

using basicbuilder::Bytes;

// The span has a fixed extent of five and is built from a bare pointer, so the bytes given must
// number at least five.
std::string TextOf(const Bytes& bytes) {
  return views::NumberText(views::NumberValue(std::span<const uint8_t, 5>(bytes.data(), 5)));
}

// A first byte of zero marks a whole number: a sign byte, then sixteen bits, low byte first. With
// sign 0xFF, 65536 is subtracted, so 01 00 gives 1 - 65536 = -65535. Otherwise the first byte is
// an exponent offset by 0x80 and the rest a fraction, high byte first, whose top bit holds the
// sign in place of an implied 1. For 81 C0 that is -0.75 * 2 = -1.5.
TEST(NumberValue, ReadsBothForms) {
  struct Case {
    Bytes bytes;
    double value;
  };
  const std::vector<Case> cases = {
      {{0x00, 0x00, 0x01, 0x00, 0x00}, 1},
      {{0x00, 0x00, 0xFF, 0xFF, 0x00}, 65535},
      {{0x00, 0xFF, 0xFF, 0xFF, 0x00}, -1},
      {{0x00, 0xFF, 0x01, 0x00, 0x00}, -65535},
      {{0x00, 0xFF, 0x00, 0x00, 0x00}, -65536},
      {{0x00, 0x00, 0x36, 0x5C, 0x7F}, 23606},  // the fifth byte is not part of it
      {{0x80, 0x00, 0x00, 0x00, 0x00}, 0.5},
      {{0x81, 0xC0, 0x00, 0x00, 0x00}, -1.5},
      {{0x91, 0x00, 0x00, 0x00, 0x00}, 65536},
      {{0xA2, 0x15, 0x02, 0xF9, 0x00}, 1e10},
      {{0x82, 0x49, 0x0F, 0xDA, 0xA2}, 3.1415926534682512},
      {{0xFF, 0x7F, 0xFF, 0xFF, 0xFF}, 1.7014118342085515e38},
      {{0x01, 0x00, 0x00, 0x00, 0x00}, 2.938735877055719e-39},
  };
  for (const Case& c : cases) {
    // Exact equality is right here: a 32-bit fraction and its exponent fit in a double without
    // rounding.
    EXPECT_EQ(views::NumberValue(std::span<const uint8_t, 5>(c.bytes.data(), 5)), c.value) << c.value;
  }
}

// PRINT keeps eight significant digits and drops trailing zeros. From 1E+8 upwards, and at 1E-6
// and below, the cases expect an exponent; 0.1 keeps the zero before its point, 0.01 loses it.
TEST(NumberText, IsWhatPrintWrites) {
  struct Case {
    Bytes bytes;
    const char* text;
  };
  using basicbuilder::NumberBytes;
  // Rounding can change the shape of the text. 999999999 has nine digits, so its last 9 carries
  // all the way up and gives "1E+9"; 100000009 rounds to 1.0000001, while 100000001 falls back to
  // 1.
  const std::vector<Case> cases = {
      {NumberBytes(0), "0"},
      {NumberBytes(1), "1"},
      {NumberBytes(-1), "-1"},
      {NumberBytes(10), "10"},
      {NumberBytes(65535), "65535"},
      {NumberBytes(-65535), "-65535"},
      {NumberBytes(65536), "65536"},
      {NumberBytes(-2.5), "-2.5"},
      {NumberBytes(12345.678), "12345.678"},
      {NumberBytes(0.5), "0.5"},
      {NumberBytes(0.1), "0.1"},
      {NumberBytes(1.0 / 3), "0.33333333"},
      {NumberBytes(2.0 / 3), "0.66666667"},
      {{0x82, 0x49, 0x0F, 0xDA, 0xA2}, "3.1415927"},  // PI as the ROM holds it
      {NumberBytes(0.01), ".01"},
      {NumberBytes(0.00123), ".00123"},
      {NumberBytes(1e-5), ".00001"},
      {NumberBytes(1.5e-5), ".000015"},
      {NumberBytes(1e-6), "1E-6"},
      {NumberBytes(-1.25e-7), "-1.25E-7"},
      {NumberBytes(99999999), "99999999"},
      {NumberBytes(99999999.4), "99999999"},
      {NumberBytes(100000000), "1E+8"},
      {NumberBytes(100000001), "1E+8"},
      {NumberBytes(100000009), "1.0000001E+8"},
      {NumberBytes(123456789), "1.2345679E+8"},
      {NumberBytes(123456785), "1.2345679E+8"},  // half up on the ninth digit
      {NumberBytes(999999999), "1E+9"},
      {NumberBytes(0.999999999), "1"},
      {{0xA2, 0x15, 0x02, 0xF9, 0x00}, "1E+10"},
      {{0xFF, 0x7F, 0xFF, 0xFF, 0xFF}, "1.7014118E+38"},
      {{0x01, 0x00, 0x00, 0x00, 0x00}, "2.9387359E-39"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TextOf(c.bytes), c.text);
  }
}

}  // namespace

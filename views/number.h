// The Spectrum's five-byte numbers: the value they hold and the text PRINT
// gives that value.
#pragma once
#include <cstdint>
#include <span>
#include <string>

namespace views {

constexpr std::size_t numberBytes = 5;

// Two forms. First byte 0: a small integer, byte 1 its sign (0x00 positive,
// any other value read as 0xFF, negative), bytes 2..3 the value little-endian
// (two's complement when negative), byte 4 unused. Otherwise byte 0 is the
// exponent + 128 and bytes 1..4 the mantissa, most significant first, whose
// top bit is the sign in place of the always-set leading 1: value =
// +-0.1mmm...(binary) * 2^(exponent - 128). Every such value is exact in a
// double.
double NumberValue(std::span<const uint8_t, numberBytes> bytes);

// The text PRINT writes for a value: "0"; else a minus sign for a negative
// value, then the value rounded to eight significant digits (half up, as the
// ROM rounds on the ninth digit) with trailing zeros dropped. Between 1e-5
// and 99999999.5 it is written out: "0." before a first digit just behind the
// point ("0.5", "0.33333333") but a bare point before leading zeros (".01",
// ".00001"), as the ROM does. Outside that, E form: one digit, the rest after
// a point, "E", the exponent's sign and digits ("1E+10", "1.2345679E+8",
// "1E-6"). The ROM works out digits beyond the first eight or nine with its
// own (inexact) arithmetic; here they are exact, so a value within about a
// millionth of a unit of the last digit from a rounding boundary may end one
// digit apart from a real Spectrum's.
std::string NumberText(double value);

}  // namespace views

#include "views/numberentry.h"

#include <cstdint>

// The routines below follow the 48K ROM as The Complete Spectrum ROM
// Disassembly (Logan and O'Hara, 1983) lays it out: the addresses name the
// routines. Only what DEC-TO-FP asks of them is needed, and DEC-TO-FP works
// with values of zero or more: the signs of negative numbers are left out.
namespace views {

namespace {

constexpr uint32_t topBit = 0x80000000u;

// A number while it is worked on: the small-integer form (exponent byte 0,
// value 0..65535) or exponent and 32-bit mantissa with its leading 1 set.
struct Value {
  bool small = true;
  uint32_t integer = 0;  // the small form's value
  int exponent = 0;      // 1..255 for the floating form
  uint32_t mantissa = 0;
};

struct Calculator {
  bool tooBig = false;

  static Value Small(uint32_t v) { return Value{true, v, 0, 0}; }
  static Value Zero() { return Small(0); }

  // RE-STACK (3297): a small integer in the floating form, exactly; zero
  // stays all zero bytes (exponent 0).
  static Value Floating(const Value& v) {
    if (!v.small) return v;
    if (v.integer == 0) return Value{false, 0, 0, 0};
    int exponent = 128 + 32;
    uint32_t mantissa = v.integer;
    while ((mantissa & topBit) == 0) {
      mantissa <<= 1;
      --exponent;
    }
    return Value{false, 0, exponent, mantissa};
  }

  static bool IsZero(const Value& v) { return v.small ? v.integer == 0 : v.exponent == 0; }

  // NORMALISE (316C) and OFLOW-CLR (3195): the mantissa shifted left until
  // its top bit is set, the bits of round coming in behind it, then one more
  // bit of round deciding whether 1 is added (ADD-BACK, 3004). An exponent
  // that reaches 0 on the way gives NEAR-ZERO (3159).
  Value Normalise(int exponent, uint32_t mantissa, uint8_t round) {
    for (int shift = 0; shift < 32; ++shift) {
      if ((mantissa & topBit) != 0) {
        if ((round & 0x80) != 0 && ++mantissa == 0) {
          mantissa = topBit;
          if (++exponent > 255) tooBig = true;
        }
        return Value{false, 0, exponent, mantissa};
      }
      uint8_t in = round >> 7;
      round = static_cast<uint8_t>(round << 1 | in);
      mantissa = mantissa << 1 | in;
      exponent = (exponent - 1) & 0xFF;
      if (exponent == 0) return NearZero(true, mantissa);
    }
    return Value{false, 0, 0, 0};
  }

  // NEAR-ZERO and ZERO-RSLT (315D): the smallest number the form holds when
  // the exponent ran out with the mantissa's top bit set, else zero.
  static Value NearZero(bool exponentZero, uint32_t mantissa) {
    if (exponentZero && (mantissa & topBit) != 0) return Value{false, 0, 1, topBit};
    return Value{false, 0, 0, 0};
  }

  // DIVN-EXPT (313D) to TEST-NORM (3155): the exponent byte a, with the
  // carry and sign flags that multiply or division left, checked for
  // overflow and underflow, then the mantissa normalised.
  Value Exponent(uint8_t a, bool carry, bool sign, uint32_t mantissa, uint8_t round) {
    bool out = (a & 0x80) != 0;  // RLA
    a = static_cast<uint8_t>(a << 1 | (carry ? 1 : 0));
    carry = !out;        // CCF
    out = (a & 1) != 0;  // RRA
    a = static_cast<uint8_t>(a >> 1 | (carry ? 0x80 : 0));
    carry = out;
    if (sign) {
      if (!carry) {
        tooBig = true;
        return Zero();
      }
      carry = false;
    }
    a = static_cast<uint8_t>(a + 1);  // OFLW1-CLR
    if (a == 0 && !carry && (mantissa & topBit) != 0) {
      tooBig = true;
      return Zero();
    }
    if (carry) return NearZero(a == 0, mantissa);
    return Normalise(a, mantissa, round);
  }

  // addition (3014): two small integers added as integers unless the sum
  // passes 65535; else FULL-ADDN (303E): the smaller shifted right to the
  // larger's exponent (SHIFT-FP, 2FDD), 1 added when the last bit shifted
  // out was 1, the sum shifted back right once when it carries.
  Value Add(const Value& x, const Value& y) {
    if (x.small && y.small && x.integer + y.integer <= 0xFFFF) return Small(x.integer + y.integer);
    Value a = Floating(x);
    Value b = Floating(y);
    if (IsZero(a) && IsZero(b)) return Value{false, 0, 0, 0};
    if (b.exponent > a.exponent) std::swap(a, b);
    int shift = a.exponent - b.exponent;
    uint64_t addend = b.mantissa;
    if (shift >= 33) {
      addend = 0;
    } else if (shift > 0) {
      bool last = ((addend >> (shift - 1)) & 1) != 0;
      addend >>= shift;
      if (last) ++addend;
    }
    uint64_t sum = a.mantissa + addend;
    int exponent = a.exponent;
    if (sum > 0xFFFFFFFFu) {
      bool last = (sum & 1) != 0;
      sum >>= 1;
      if (last && ++sum > 0xFFFFFFFFu) sum = 0;  // ADD-BACK wraps: SHIFT-FP clears the addend (ADDEND-0)
      if (++exponent > 255) {
        tooBig = true;
        return Zero();
      }
    }
    return Normalise(exponent, static_cast<uint32_t>(sum), 0);
  }

  // multiply (30CA): two small integers multiplied as integers unless the
  // product passes 65535 (HL=HL*DE, 30A9); else MULT-LONG (30F0): the 64-bit
  // product, its top 32 bits the mantissa and the next 8 the rounding byte.
  Value Multiply(const Value& x, const Value& y) {
    if (x.small && y.small && static_cast<uint64_t>(x.integer) * y.integer <= 0xFFFF)
      return Small(x.integer * y.integer);
    Value a = Floating(x);
    Value b = Floating(y);
    if (IsZero(a) || IsZero(b)) return Value{false, 0, 0, 0};
    uint64_t product = static_cast<uint64_t>(a.mantissa) * b.mantissa;
    int sum = a.exponent + b.exponent;
    uint8_t exponent = static_cast<uint8_t>(sum);
    bool carry = sum > 255;
    if (exponent == 0) carry = false;               // AND A
    exponent = static_cast<uint8_t>(exponent - 1);  // MAKE-EXPT: DEC A sets the sign flag, CCF
    return Exponent(exponent, !carry, (exponent & 0x80) != 0, static_cast<uint32_t>(product >> 32),
                    static_cast<uint8_t>(product >> 24));
  }

  // division (31AF): 33 quotient bits by restoring division, the first for
  // the units place, and a 34th from one more subtraction that does not
  // shift the remainder first (so it is always 0). The first 32 bits are
  // the mantissa, the 33rd and 34th the top of the rounding byte; the
  // mantissa's top bit comes below the byte's bits 5..0, the top of the
  // quotient's first byte shifted twice.
  Value Divide(const Value& x, const Value& y) {
    Value a = Floating(x);
    Value b = Floating(y);
    if (IsZero(b)) {
      tooBig = true;
      return Zero();
    }
    if (IsZero(a)) return Value{false, 0, 0, 0};
    uint64_t remainder = a.mantissa;
    uint64_t divisor = b.mantissa;
    uint32_t quotient = 0;
    int bit33 = 0;
    for (int k = 1; k <= 33; ++k) {
      if (k > 1) remainder <<= 1;
      int bit = remainder >= divisor ? 1 : 0;
      if (bit != 0) remainder -= divisor;
      if (k <= 32) {
        quotient = quotient << 1 | static_cast<uint32_t>(bit);
      } else {
        bit33 = bit;
      }
    }
    int bit34 = remainder >= divisor + static_cast<uint64_t>(bit33) ? 1 : 0;
    uint8_t round = static_cast<uint8_t>(bit33 << 7 | bit34 << 6 | ((quotient >> 24) >> 2));
    uint8_t exponent = static_cast<uint8_t>(a.exponent - b.exponent);
    bool borrow = a.exponent < b.exponent;
    return Exponent(exponent, borrow, (exponent & 0x80) != 0, quotient, round);
  }

  // E-TO-FP (2D4F): x multiplied or divided by ten to the powers of two
  // that make up the exponent, each power the square of the one before.
  Value ScaleByTen(Value x, int power, bool divide) {
    Value factor = Small(10);
    while (true) {
      bool bit = (power & 1) != 0;
      power >>= 1;
      if (bit) x = divide ? Divide(x, factor) : Multiply(x, factor);
      if (power == 0) return x;
      factor = Multiply(factor, factor);
    }
  }
};

NumberBytes BytesOf(const Value& v) {
  if (v.small) return {0, 0, static_cast<uint8_t>(v.integer), static_cast<uint8_t>(v.integer >> 8), 0};
  if (v.exponent == 0) return {0, 0, 0, 0, 0};
  return {static_cast<uint8_t>(v.exponent), static_cast<uint8_t>((v.mantissa >> 24) & 0x7F),
          static_cast<uint8_t>(v.mantissa >> 16), static_cast<uint8_t>(v.mantissa >> 8),
          static_cast<uint8_t>(v.mantissa)};
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

constexpr const char* tooBigText = "the number is too big for the Spectrum";

}  // namespace

EnteredNumber EnterDecimal(std::string_view text) {
  Calculator calculator;
  std::size_t at = 0;
  // INT-TO-FP (2D3B): each digit added to ten times the value so far.
  Value value = Calculator::Zero();
  while (at < text.size() && IsDigit(text[at])) {
    value = calculator.Add(Calculator::Small(static_cast<uint32_t>(text[at] - '0')),
                           calculator.Multiply(value, Calculator::Small(10)));
    ++at;
  }
  // DEC-STO-1 (2CD5), NXT-DGT-1 (2CDA): mem-0 starts at 1 and is divided
  // by ten before each digit, which is multiplied by it and added.
  if (at < text.size() && text[at] == '.') {
    ++at;
    Value place = Calculator::Small(1);
    while (at < text.size() && IsDigit(text[at])) {
      place = calculator.Divide(place, Calculator::Small(10));
      value =
          calculator.Add(value, calculator.Multiply(Calculator::Small(static_cast<uint32_t>(text[at] - '0')), place));
      ++at;
    }
  }
  // E-FORMAT (2CEB): the exponent read by INT-TO-FP, at most 127.
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
    int power = 0;
    for (; at < text.size() && IsDigit(text[at]); ++at) {
      power = power * 10 + (text[at] - '0');
      if (power > 127) return EnteredNumber{{}, tooBigText};
    }
    value = calculator.ScaleByTen(value, power, negative);
  }
  if (calculator.tooBig) return EnteredNumber{{}, tooBigText};
  return EnteredNumber{BytesOf(value), ""};
}

EnteredNumber EnterBinary(std::string_view digits) {
  uint32_t value = 0;
  for (char c : digits) {
    value = value * 2 + (c == '1' ? 1 : 0);
    if (value > 0xFFFF) return EnteredNumber{{}, "the BIN number is more than 16 bits"};
  }
  return EnteredNumber{BytesOf(Value{true, value, 0, 0}), ""};
}

}  // namespace views

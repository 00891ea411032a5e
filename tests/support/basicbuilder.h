// Spectrum BASIC bytes for the tests: program lines, numbers with their
// hidden five-byte forms, variables, and a TAP that wraps a program for an
// independent lister.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

namespace basicbuilder {

using Bytes = std::vector<uint8_t>;

// Pieces joined in order.
Bytes Join(std::initializer_list<Bytes> pieces);
// The bytes of an ASCII text.
Bytes Ascii(std::string_view text);

// The five-byte form the ROM stores for a value: the small-integer form for
// whole numbers -65535..65535, else exponent and 32-bit mantissa, rounded to
// nearest.
Bytes NumberBytes(double value);
// A number as a program holds it: its text, 0x0E, the five bytes of value.
Bytes Number(std::string_view text, double value);

// A program line: number (big-endian), length (little-endian), the body and
// ENTER.
Bytes ProgramLine(uint16_t number, const Bytes& body);

// Variables: a number with a one-letter or a longer name, a string, a FOR
// control variable, numeric and character arrays (subscripts, then the
// elements in order: numbers, or one string of all the characters).
Bytes NumberVariable(std::string_view name, double value);
Bytes StringVariable(char letter, std::string_view value);
Bytes ForVariable(char letter, double value, double limit, double step, uint16_t line, uint8_t statement);
Bytes NumberArray(char letter, const std::vector<uint16_t>& subscripts, const std::vector<double>& values);
Bytes StringArray(char letter, const std::vector<uint16_t>& subscripts, std::string_view characters);

// A TAP of two standard blocks: a program header named "program" (autostart
// line, or 32768 for none; program length) and the data block with data.
Bytes ProgramTap(const Bytes& data, uint16_t programLength, uint16_t autostart = 32768);

}  // namespace basicbuilder

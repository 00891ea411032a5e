// TAP tapes for the tests, the fuzz seeds and the benchmarks: blocks of a
// length word, a flag, the bytes and their XOR checksum, written here
// without the program's own tape writer.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace diskbuilder {

// One block: flag 0x00 for a header, 0xFF for data.
std::vector<uint8_t> TapBlock(uint8_t flag, const std::vector<uint8_t>& bytes);

// A header block: type (0 program, 1 number array, 2 character array, 3
// bytes), the name padded with blanks to 10 bytes, the data's length and
// the two parameters.
std::vector<uint8_t> TapHeader(uint8_t type, const std::string& name, uint16_t length, uint16_t param1,
                               uint16_t param2);

// A header and its data block, the length taken from the data.
std::vector<uint8_t> TapFile(uint8_t type, const std::string& name, const std::vector<uint8_t>& data, uint16_t param1,
                             uint16_t param2);

}  // namespace diskbuilder

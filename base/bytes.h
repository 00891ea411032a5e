// Little-endian words as the Spectrum and the PC containers store them: the
// low byte first.
#pragma once
#include <cstdint>

namespace base {

inline uint16_t Word(const uint8_t* bytes) { return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8)); }

inline uint32_t DoubleWord(const uint8_t* bytes) {
  return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
         static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

inline void PutWord(uint8_t* bytes, uint16_t value) {
  bytes[0] = static_cast<uint8_t>(value & 0xFF);
  bytes[1] = static_cast<uint8_t>(value >> 8);
}

inline void PutDoubleWord(uint8_t* bytes, uint32_t value) {
  PutWord(bytes, static_cast<uint16_t>(value & 0xFFFF));
  PutWord(bytes + 2, static_cast<uint16_t>(value >> 16));
}

}  // namespace base

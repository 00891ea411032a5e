// The CRCs the containers carry: the floppy controller's CRC-16 of each ID
// and data field (UDI), TeleDisk's CRC-16 of its header, tracks and sectors
// (TD0), and the UDI file's own 32-bit CRC. Each is computed by tables, 16
// bytes a step.
#pragma once
#include <cstdint>
#include <span>

namespace image {

// x^16 + x^12 + x^5 + 1: the floppy controller's, whose CRC starts at 0xFFFF.
constexpr uint16_t controllerCrcPolynomial = 0x1021;
// TeleDisk's, every CRC of a TD0 starting at 0.
constexpr uint16_t teleDiskCrcPolynomial = 0xA097;

// CRC-16 with the given polynomial (its x^16 term left out), highest bit
// first, no final inversion, from the register start.
uint16_t Crc16(std::span<const uint8_t> bytes, uint16_t polynomial, uint16_t start);

// The UDI file's CRC, as image::UdiCrc (image/udi.h) describes it.
uint32_t UdiCrc32(std::span<const uint8_t> bytes);

}  // namespace image

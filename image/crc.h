// The CRCs of UDI images: the floppy controller's CRC-16 of each ID and data
// field, and the UDI file's own 32-bit CRC. Each is computed by tables, 16
// bytes a step, anywhere; and, where the processor multiplies polynomials
// without carries (x86-64 with PCLMULQDQ), by folding 64 bytes a step, or 256
// where it multiplies four pairs at once (AVX-512 with VPCLMULQDQ), which is
// many times faster on long runs of bytes. Every way gives the same value.
#pragma once
#include <cstdint>
#include <span>

namespace image {

enum class CrcMethod : uint8_t {
  Fastest,  // the widest folding the processor has, tables where it has none
  Folding,  // folding 16 bytes a lane only, tables where the processor cannot
  Tables,   // tables alone
};

// CRC-16 with polynomial 0x1021, highest bit first, no final inversion,
// from the register start: the controller's CRC starts at 0xFFFF.
uint16_t Crc16(std::span<const uint8_t> bytes, uint16_t start, CrcMethod method = CrcMethod::Fastest);

// The UDI file's CRC, as image::UdiCrc (image/udi.h) describes it.
uint32_t UdiCrc32(std::span<const uint8_t> bytes, CrcMethod method = CrcMethod::Fastest);

}  // namespace image

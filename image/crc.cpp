#include "image/crc.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstring>

namespace image {

namespace {

// Tables take 16 bytes a step: table k holds what a byte gives with k bytes
// after it in the step (or, for the UDI CRC, 15 - k).
constexpr std::size_t stepBytes = 16;

// Eight bytes, lowest first, in one load where the machine is little-endian.
uint64_t Le64(const uint8_t* bytes) {
  uint64_t value = 0;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&value, bytes, sizeof value);
  } else {
    for (int k = 7; k >= 0; --k) value = (value << 8) | bytes[k];
  }
  return value;
}

// Byte k of value, lowest first.
constexpr std::size_t ByteOf(uint64_t value, int k) { return (value >> (8 * k)) & 0xFF; }

// ------------------------------------------------------------ CRC-16

using Crc16Tables = std::array<std::array<uint16_t, 256>, stepBytes>;

// Table 0 holds what the eight shifts of each high byte give; table k what a
// byte followed by k zero bytes gives.
constexpr Crc16Tables MakeCrc16Tables(uint16_t polynomial) {
  Crc16Tables tables{};
  for (uint32_t byte = 0; byte < 256; ++byte) {
    uint32_t crc = byte << 8;
    for (int bit = 0; bit < 8; ++bit) crc = crc & 0x8000 ? ((crc << 1) ^ polynomial) & 0xFFFF : (crc << 1) & 0xFFFF;
    tables[0][byte] = static_cast<uint16_t>(crc);
  }
  for (std::size_t k = 1; k < tables.size(); ++k) {
    for (std::size_t byte = 0; byte < 256; ++byte) {
      uint16_t before = tables[k - 1][byte];
      tables[k][byte] = static_cast<uint16_t>((before << 8) ^ tables[0][before >> 8]);
    }
  }
  return tables;
}

constexpr Crc16Tables controllerTables = MakeCrc16Tables(controllerCrcPolynomial);
constexpr Crc16Tables teleDiskTables = MakeCrc16Tables(teleDiskCrcPolynomial);

uint16_t Crc16ByTables(const Crc16Tables& t, const uint8_t* at, std::size_t left, uint32_t crc) {
  for (; left >= stepBytes; at += stepBytes, left -= stepBytes) {
    // The register joins the step's first two bytes, its high byte first.
    uint64_t low = Le64(at) ^ (crc >> 8) ^ ((crc & 0xFF) << 8);
    uint64_t high = Le64(at + 8);
    crc = t[15][ByteOf(low, 0)] ^ t[14][ByteOf(low, 1)] ^ t[13][ByteOf(low, 2)] ^ t[12][ByteOf(low, 3)] ^
          t[11][ByteOf(low, 4)] ^ t[10][ByteOf(low, 5)] ^ t[9][ByteOf(low, 6)] ^ t[8][ByteOf(low, 7)] ^
          t[7][ByteOf(high, 0)] ^ t[6][ByteOf(high, 1)] ^ t[5][ByteOf(high, 2)] ^ t[4][ByteOf(high, 3)] ^
          t[3][ByteOf(high, 4)] ^ t[2][ByteOf(high, 5)] ^ t[1][ByteOf(high, 6)] ^ t[0][ByteOf(high, 7)];
  }
  // Short fields (an ID is five bytes after its syncs) four bytes a step.
  for (; left >= 4; at += 4, left -= 4) {
    crc = t[3][at[0] ^ (crc >> 8)] ^ t[2][at[1] ^ (crc & 0xFF)] ^ t[1][at[2]] ^ t[0][at[3]];
  }
  for (; left > 0; ++at, --left) crc = ((crc << 8) & 0xFFFF) ^ t[0][(crc >> 8) ^ *at];
  return static_cast<uint16_t>(crc);
}

// ------------------------------------------------------------ the UDI CRC

// The UDI CRC holds its register complemented, d = CRC ^ 0xFFFFFFFF: from 0,
// each byte makes d ByteStep(d ^ byte), and the CRC is d ^ 0xFFFFFFFF at the
// end. ByteStep is eight times BitStep, a shift of the signed value with the
// polynomial where a 1 falls out; both are linear.
constexpr uint32_t BitStep(uint32_t value) {
  uint32_t low = 0u - (value & 1);
  return ((value >> 1) | (value & 0x80000000)) ^ (0xEDB88320 & low);
}

constexpr uint32_t ByteStep(uint32_t value) {
  for (int k = 0; k < 8; ++k) value = BitStep(value);
  return value;
}

// Table k (0 to 15) holds ByteStep applied 16 - k times to a byte; table 16
// ByteStep applied 16 times to a byte in the register's top place.
using UdiTables = std::array<std::array<uint32_t, 256>, stepBytes + 1>;

constexpr UdiTables MakeUdiTables() {
  UdiTables tables{};
  for (uint32_t byte = 0; byte < 256; ++byte) {
    uint32_t value = byte;
    for (std::size_t k = stepBytes; k-- > 0;) {
      value = ByteStep(value);
      tables[k][byte] = value;
    }
    uint32_t top = byte << 24;
    for (std::size_t k = 0; k < stepBytes; ++k) top = ByteStep(top);
    tables[stepBytes][byte] = top;
  }
  return tables;
}

constexpr UdiTables udiTables = MakeUdiTables();

// The register's three low bytes may join the step's first three: a byte in
// place 1 or 2 meets only shifts before it is the low byte, no polynomial.
// The top byte carries its sign down and has a table of its own.
constexpr bool RegisterJoinsTheBytes() {
  for (uint32_t byte = 0; byte < 256; ++byte) {
    for (uint32_t place = 1; place < 3; ++place) {
      uint32_t value = byte << (8 * place);
      for (std::size_t k = 0; k < stepBytes; ++k) value = ByteStep(value);
      if (value != udiTables[place][byte]) return false;
    }
  }
  return true;
}
static_assert(RegisterJoinsTheBytes());

uint32_t UdiByTables(const uint8_t* at, std::size_t left, uint32_t d) {
  const UdiTables& t = udiTables;
  for (; left >= stepBytes; at += stepBytes, left -= stepBytes) {
    uint64_t low = Le64(at) ^ (d & 0xFFFFFF);
    uint64_t high = Le64(at + 8);
    d = t[0][ByteOf(low, 0)] ^ t[1][ByteOf(low, 1)] ^ t[2][ByteOf(low, 2)] ^ t[3][ByteOf(low, 3)] ^
        t[4][ByteOf(low, 4)] ^ t[5][ByteOf(low, 5)] ^ t[6][ByteOf(low, 6)] ^ t[7][ByteOf(low, 7)] ^
        t[8][ByteOf(high, 0)] ^ t[9][ByteOf(high, 1)] ^ t[10][ByteOf(high, 2)] ^ t[11][ByteOf(high, 3)] ^
        t[12][ByteOf(high, 4)] ^ t[13][ByteOf(high, 5)] ^ t[14][ByteOf(high, 6)] ^ t[15][ByteOf(high, 7)] ^
        t[stepBytes][d >> 24];
  }
  // A byte alone: ByteStep of the low byte is table 15's, of the rest a
  // shift with the sign.
  for (; left > 0; ++at, --left) {
    d = t[stepBytes - 1][(d ^ *at) & 0xFF] ^ static_cast<uint32_t>(static_cast<int32_t>(d) >> 8);
  }
  return d;
}

}  // namespace

uint16_t Crc16(std::span<const uint8_t> bytes, uint16_t polynomial, uint16_t start) {
  if (polynomial == controllerCrcPolynomial) return Crc16ByTables(controllerTables, bytes.data(), bytes.size(), start);
  if (polynomial == teleDiskCrcPolynomial) return Crc16ByTables(teleDiskTables, bytes.data(), bytes.size(), start);
  // Another polynomial gets its tables made for the call.
  Crc16Tables tables = MakeCrc16Tables(polynomial);
  return Crc16ByTables(tables, bytes.data(), bytes.size(), start);
}

uint32_t UdiCrc32(std::span<const uint8_t> bytes) { return UdiByTables(bytes.data(), bytes.size(), 0) ^ 0xFFFFFFFF; }

}  // namespace image

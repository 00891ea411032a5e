// The CRCs of UDI images, by tables and by folding, against their
// definitions taken a bit at a time: on every length up to a few steps of
// each way, at every alignment, and on long runs of bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "image/crc.h"
#include "tools/udibuilder.h"

namespace {

using Bytes = std::vector<uint8_t>;
using image::CrcMethod;

// CRC-16, polynomial 0x1021, highest bit first, from start.
uint16_t BitwiseCrc16(std::span<const uint8_t> bytes, uint16_t start) {
  uint16_t crc = start;
  for (uint8_t byte : bytes) {
    for (int bit = 7; bit >= 0; --bit) {
      bool top = ((crc >> 15) ^ (byte >> bit)) & 1;
      crc = static_cast<uint16_t>(crc << 1);
      if (top) crc ^= 0x1021;
    }
  }
  return crc;
}


Bytes RandomBytes(std::size_t count, uint32_t seed) {
  std::mt19937 random(seed);
  Bytes bytes(count);
  for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(random());
  return bytes;
}

// Every length to 700 (some wide steps of folding and the blocks after
// them) at each of 16 alignments, then long runs; the runs of 0xFF bytes keep
// the UDI CRC's sign bit set, its hardest case.
std::vector<Bytes> Inputs() {
  std::vector<Bytes> inputs;
  Bytes random = RandomBytes(700 + 16, 1);
  for (std::size_t length = 0; length <= 700; ++length) {
    std::size_t offset = length % 16;
    inputs.emplace_back(random.begin() + static_cast<std::ptrdiff_t>(offset),
                        random.begin() + static_cast<std::ptrdiff_t>(offset + length));
  }
  for (std::size_t length : {4096u, 65536u + 7u, 1125620u}) inputs.push_back(RandomBytes(length, length));
  inputs.emplace_back(4099, 0xFF);
  inputs.emplace_back(4099, 0x00);
  return inputs;
}

// Every way, each where the processor has it, else the tables.
constexpr CrcMethod methods[] = {CrcMethod::Tables, CrcMethod::Folding, CrcMethod::Fastest};

TEST(Crc, Crc16GivesTheCheckValue) {
  std::string text = "123456789";
  std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  for (CrcMethod method : methods) EXPECT_EQ(image::Crc16(bytes, 0xFFFF, method), 0x29B1);
}

TEST(Crc, Crc16ByEveryWayIsItsDefinition) {
  for (const Bytes& bytes : Inputs()) {
    for (uint16_t start : {0xFFFF, 0x0000, 0xCDB4}) {
      uint16_t wanted = BitwiseCrc16(bytes, start);
      for (CrcMethod method : methods) {
        ASSERT_EQ(image::Crc16(bytes, start, method), wanted)
            << bytes.size() << " bytes from " << start << ", way " << static_cast<int>(method);
      }
    }
  }
}

TEST(Crc, UdiCrcByEveryWayIsItsDefinition) {
  for (const Bytes& bytes : Inputs()) {
    uint32_t wanted = diskbuilder::UdiTextCrc(bytes);
    for (CrcMethod method : methods) {
      ASSERT_EQ(image::UdiCrc32(bytes, method), wanted) << bytes.size() << " bytes, way " << static_cast<int>(method);
    }
  }
}

}  // namespace

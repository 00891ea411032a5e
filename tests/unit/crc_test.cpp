// The CRCs of UDI and TD0 images, by tables, against their definitions taken
// a bit at a time: on every length up to a few steps, at every alignment,
// and on long runs of bytes.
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

// CRC-16, highest bit first, from start.
uint16_t BitwiseCrc16(std::span<const uint8_t> bytes, uint16_t polynomial, uint16_t start) {
  uint16_t crc = start;
  for (uint8_t byte : bytes) {
    for (int bit = 7; bit >= 0; --bit) {
      bool top = ((crc >> 15) ^ (byte >> bit)) & 1;
      crc = static_cast<uint16_t>(crc << 1);
      if (top) crc ^= polynomial;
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

// Every length to 700 (many steps and the bytes after them) at each of 16 alignments, then long runs; the runs of 0xFF
// bytes keep the UDI CRC's sign bit set, its hardest case.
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

TEST(Crc, Crc16GivesTheCheckValue) {
  std::string text = "123456789";
  std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  EXPECT_EQ(image::Crc16(bytes, image::controllerCrcPolynomial, 0xFFFF), 0x29B1);
}

TEST(Crc, Crc16IsItsDefinition) {
  // The two the images use, and one other.
  for (uint16_t polynomial : {image::controllerCrcPolynomial, image::teleDiskCrcPolynomial, uint16_t{0x8005}}) {
    for (const Bytes& bytes : Inputs()) {
      for (uint16_t start : {0xFFFF, 0x0000, 0xCDB4}) {
        ASSERT_EQ(image::Crc16(bytes, polynomial, start), BitwiseCrc16(bytes, polynomial, start))
            << bytes.size() << " bytes from " << start << ", polynomial " << polynomial;
      }
    }
  }
}

TEST(Crc, UdiCrcIsItsDefinition) {
  for (const Bytes& bytes : Inputs()) {
    ASSERT_EQ(image::UdiCrc32(bytes), diskbuilder::UdiTextCrc(bytes)) << bytes.size() << " bytes";
  }
}

}  // namespace

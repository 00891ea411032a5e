// SHA-256 (FIPS 180-4): the digest list --hash gives of each file and of
// each image, so that the same file can be found on many disks.
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace image {

using Sha256Digest = std::array<uint8_t, 32>;

// The digest taken piece by piece: Add as often as needed, then Finish once.
class Sha256 {
 public:
  Sha256();
  void Add(std::span<const uint8_t> bytes);
  Sha256Digest Finish();

 private:
  void Block(const uint8_t* block);
  std::array<uint32_t, 8> state_;
  uint8_t pending_[64];
  std::size_t pendingBytes_ = 0;
  uint64_t totalBytes_ = 0;
};

Sha256Digest Sha256Of(std::span<const uint8_t> bytes);

// 64 lower-case hexadecimal digits, as sha256sum prints them.
std::string Sha256Text(const Sha256Digest& digest);

}  // namespace image

/*
 * Computes SHA-256 over bytes that arrive in pieces of any size. Add feeds whole 64-byte blocks to
 * Block and keeps the remainder in pending_, so between calls pendingBytes_ stays below 64 and
 * state_ covers what came before. Finish pads through Add itself, reads the digest out of state_
 * and resets the object for another message. Sha256Of does the whole run for bytes already in one
 * place, and Sha256Text spells a digest out.
 */
#include "image/sha256.h"

#include <algorithm>
#include <cstring>

namespace image {

namespace {

// The first 32 bits of the fractional parts of the cube roots of the first
// 64 primes.
constexpr uint32_t roundConstants[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// The first 32 bits of the fractional parts of the square roots of the first 8 primes.
constexpr std::array<uint32_t, 8> initialState = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                                  0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

// bits must be 1 to 31: at 0 the left shift would be by 32, which is undefined for a 32-bit value.
// Rotate(1, 1) gives 0x80000000.
constexpr uint32_t Rotate(uint32_t value, int bits) { return (value >> bits) | (value << (32 - bits)); }

uint32_t BigEndian(const uint8_t* bytes) {
  // The casts come before the shifts because a byte promotes to signed int, where 0x80 << 24 would
  // reach the sign bit.
  return static_cast<uint32_t>(bytes[0]) << 24 | static_cast<uint32_t>(bytes[1]) << 16 |
         static_cast<uint32_t>(bytes[2]) << 8 | bytes[3];
}

}  // namespace

Sha256::Sha256() : state_(initialState) {}

void Sha256::Block(const uint8_t* block) {
  uint32_t w[64];
  for (int i = 0; i < 16; ++i) w[i] = BigEndian(block + 4 * i);
  // Each word needs the one 16 places back, so the sixteen from the block must be in place first.
  for (int i = 16; i < 64; ++i) {
    uint32_t s0 = Rotate(w[i - 15], 7) ^ Rotate(w[i - 15], 18) ^ (w[i - 15] >> 3);
    uint32_t s1 = Rotate(w[i - 2], 17) ^ Rotate(w[i - 2], 19) ^ (w[i - 2] >> 10);
    w[i] = w[i - 16] + s0 + w[i - 7] + s1;
  }
  uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];
  uint32_t e = state_[4], f = state_[5], g = state_[6], h = state_[7];
  for (int i = 0; i < 64; ++i) {
    uint32_t s1 = Rotate(e, 6) ^ Rotate(e, 11) ^ Rotate(e, 25);
    uint32_t choice = (e & f) ^ (~e & g);
    uint32_t t1 = h + s1 + choice + roundConstants[i] + w[i];
    uint32_t s0 = Rotate(a, 2) ^ Rotate(a, 13) ^ Rotate(a, 22);
    uint32_t majority = (a & b) ^ (a & c) ^ (b & c);
    uint32_t t2 = s0 + majority;
    // The shift runs from h down to a, so each variable is read before it is overwritten; e needs
    // the old d, and a comes last.
    h = g;
    g = f;
    f = e;
    e = d + t1;
    d = c;
    c = b;
    b = a;
    a = t1 + t2;
  }
  state_[0] += a;
  state_[1] += b;
  state_[2] += c;
  state_[3] += d;
  state_[4] += e;
  state_[5] += f;
  state_[6] += g;
  state_[7] += h;
}

void Sha256::Add(std::span<const uint8_t> bytes) {
  totalBytes_ += bytes.size();
  std::size_t at = 0;
  if (pendingBytes_ > 0) {
    std::size_t take = std::min(bytes.size(), sizeof pending_ - pendingBytes_);
    std::memcpy(pending_ + pendingBytes_, bytes.data(), take);
    pendingBytes_ += take;
    at = take;
    // Still short of a block: the bytes are stored and the state is left alone until more arrive.
    if (pendingBytes_ < sizeof pending_) return;
    Block(pending_);
    pendingBytes_ = 0;
  }
  for (; bytes.size() - at >= sizeof pending_; at += sizeof pending_) Block(bytes.data() + at);
  if (at < bytes.size()) std::memcpy(pending_, bytes.data() + at, bytes.size() - at);
  pendingBytes_ = bytes.size() - at;
}

Sha256Digest Sha256::Finish() {
  // A 1 bit, 0 bits up to 56 bytes of the last block, the length in bits.
  uint64_t bits = totalBytes_ * 8;
  uint8_t tail[72] = {0x80};
  // With 3 bytes pending the padding is 53, and 3 + 53 + 8 = 64. With 60 pending the length no
  // longer fits, so the padding is 60 and two blocks result: 60 + 60 + 8 = 128.
  std::size_t padding = (pendingBytes_ < 56 ? 56 : 120) - pendingBytes_;
  for (int i = 0; i < 8; ++i) tail[padding + i] = static_cast<uint8_t>(bits >> (56 - 8 * i));
  // This raises totalBytes_ too, which is why bits was worked out before it.
  Add(std::span<const uint8_t>(tail, padding + 8));
  Sha256Digest digest;
  for (int i = 0; i < 8; ++i) {
    for (int k = 0; k < 4; ++k)
      digest[static_cast<std::size_t>(4 * i + k)] =
          static_cast<uint8_t>(state_[static_cast<std::size_t>(i)] >> (24 - 8 * k));
  }
  state_ = initialState;
  pendingBytes_ = 0;
  totalBytes_ = 0;
  return digest;
}

Sha256Digest Sha256Of(std::span<const uint8_t> bytes) {
  Sha256 sha;
  sha.Add(bytes);
  return sha.Finish();
}

std::string Sha256Text(const Sha256Digest& digest) {
  constexpr char digits[] = "0123456789abcdef";
  std::string text(64, '0');
  for (std::size_t i = 0; i < digest.size(); ++i) {
    text[2 * i] = digits[digest[i] >> 4];
    text[2 * i + 1] = digits[digest[i] & 15];
  }
  return text;
}

}  // namespace image

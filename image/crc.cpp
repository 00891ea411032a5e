#include "image/crc.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define TROVIK_CRC_FOLDING 1
#endif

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

constexpr uint32_t crc16Polynomial = 0x11021;  // x^16 + x^12 + x^5 + 1

using Crc16Tables = std::array<std::array<uint16_t, 256>, stepBytes>;

constexpr Crc16Tables MakeCrc16Tables() {
  Crc16Tables tables{};
  for (uint32_t byte = 0; byte < 256; ++byte) {
    uint32_t crc = byte << 8;
    for (int bit = 0; bit < 8; ++bit) crc = crc & 0x8000 ? (crc << 1) ^ crc16Polynomial : crc << 1;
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

constexpr Crc16Tables crc16Tables = MakeCrc16Tables();

uint16_t Crc16ByTables(const uint8_t* at, std::size_t left, uint32_t crc) {
  const Crc16Tables& t = crc16Tables;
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

#ifdef TROVIK_CRC_FOLDING

// ------------------------------------------------------------ folding
//
// A CRC is the remainder of the bytes, as one long polynomial, by the CRC's
// polynomial. Folding keeps four 128-bit remainders of 16-byte blocks and
// moves each 64 bytes on at a time: a block A = H * x^64 + L moved on by F
// bits is H * (x^(64+F) mod P) + L * (x^F mod P), two carry-less products of
// 64 bits by a constant below x^64, which the next block then joins. What is
// left at the end, 16 bytes congruent to all the blocks, goes through the
// tables with the bytes after the last whole block.
//
// The CRC-16 takes its bytes highest bit first, so that each block is
// reversed to put its first bit at x^127. The UDI CRC takes them lowest bit
// first and, being no plain division (BitStep keeps the sign bit), works
// modulo another polynomial: d after the bytes is S(BitStep) applied to bit
// 7, where S = x^8 * R mod m, R the bytes as a polynomial (first byte
// highest, each byte's bit 0 highest) and m the lowest-degree polynomial that
// BitStep sends bit 7 to 0 with. m was found by elimination on bit 7,
// BitStep(bit 7), ..., and is checked below. In that order a block is loaded
// as it lies, bit p standing for x^(127-p), and a carry-less product of two
// such halves comes out one degree low, which the constants make good.

// m, degree 30: x^30 + x^29 + x^24 + x^23 + x^21 + x^19 + x^14 + x^13 + x^10
// + x^7 + x^6 + x^4 + x^3 + x + 1.
constexpr uint64_t udiModulus = 0x61A864DB;
constexpr int udiModulusDegree = 30;

constexpr bool ModulusSendsBit7ToZero() {
  uint32_t sum = 0;
  uint32_t power = 1u << 7;
  for (int k = 0; k <= udiModulusDegree; ++k) {
    if ((udiModulus >> k) & 1) sum ^= power;
    power = BitStep(power);
  }
  return sum == 0;
}
static_assert(ModulusSendsBit7ToZero());

// x^n mod the polynomial of the given degree, bit k standing for x^k.
constexpr uint64_t PowerMod(int n, uint64_t polynomial, int degree) {
  uint64_t value = 1;
  for (int k = 0; k < n; ++k) {
    value <<= 1;
    if ((value >> degree) & 1) value ^= polynomial;
  }
  return value;
}

// The polynomial's bits the other way round in 64: bit k to bit 63 - k.
constexpr uint64_t Reversed64(uint64_t value) {
  uint64_t reversed = 0;
  for (int k = 0; k < 64; ++k) reversed |= ((value >> k) & 1) << (63 - k);
  return reversed;
}

// The constants that multiply a block's low and high 64 bits to move it on.
struct FoldBy {
  uint64_t low;
  uint64_t high;
};

struct FoldConstants {
  FoldBy by2048;  // one wide step of four 64-byte remainders past the others
  FoldBy by1536;  // the four joined at the end, lane by lane
  FoldBy by1024;
  FoldBy by512;  // one step of a remainder past the other three
  FoldBy by384;  // the four joined at the end
  FoldBy by256;
  FoldBy by128;
  bool highBitFirst;
};

// Highest bit first: the low half is x^0..x^63, the high half x^64..x^127.
constexpr FoldBy Crc16FoldBy(int bits) {
  return {PowerMod(bits, crc16Polynomial, 16), PowerMod(64 + bits, crc16Polynomial, 16)};
}

// Lowest bit first: the low half is the block's x^64..x^127; the product
// comes out one degree low, so each constant is one degree short.
constexpr FoldBy UdiFoldBy(int bits) {
  return {Reversed64(PowerMod(63 + bits, udiModulus, udiModulusDegree)),
          Reversed64(PowerMod(bits - 1, udiModulus, udiModulusDegree))};
}

constexpr FoldConstants crc16Folding{Crc16FoldBy(2048), Crc16FoldBy(1536), Crc16FoldBy(1024), Crc16FoldBy(512),
                                     Crc16FoldBy(384),  Crc16FoldBy(256),  Crc16FoldBy(128),  true};
constexpr FoldConstants udiFolding{UdiFoldBy(2048), UdiFoldBy(1536), UdiFoldBy(1024), UdiFoldBy(512),
                                   UdiFoldBy(384),  UdiFoldBy(256),  UdiFoldBy(128),  false};

constexpr std::size_t blockBytes = 16;
// Fewer blocks than one step takes are left to the tables, or to the narrow
// folding.
constexpr std::size_t leastFoldedBlocks = 4;
constexpr std::size_t leastWideBlocks = 16;

#define TROVIK_FOLDING_TARGET __attribute__((target("pclmul,ssse3")))

bool ProcessorFolds() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("ssse3");
}

// A block with its bytes in the order the CRC takes its bits: reversed
// when the first bit is the highest.
TROVIK_FOLDING_TARGET inline __m128i InBitOrder(__m128i block, bool highBitFirst) {
  if (!highBitFirst) return block;
  return _mm_shuffle_epi8(block, _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15));
}

TROVIK_FOLDING_TARGET inline __m128i BlockAt(const uint8_t* at, bool highBitFirst) {
  return InBitOrder(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)), highBitFirst);
}

// block moved on, joined by next.
TROVIK_FOLDING_TARGET inline __m128i Fold(__m128i block, FoldBy by, __m128i next) {
  __m128i constants = _mm_set_epi64x(static_cast<long long>(by.high), static_cast<long long>(by.low));
  __m128i low = _mm_clmulepi64_si128(block, constants, 0x00);
  __m128i high = _mm_clmulepi64_si128(block, constants, 0x11);
  return _mm_xor_si128(_mm_xor_si128(low, high), next);
}

// The blocks (at least four) folded into 16 bytes, in the bytes' own order;
// start joins the first block.
TROVIK_FOLDING_TARGET void FoldBlocks(const uint8_t* at, std::size_t blocks, const FoldConstants& folding,
                                      __m128i start, uint8_t* out) {
  bool highBitFirst = folding.highBitFirst;
  __m128i r0 = _mm_xor_si128(BlockAt(at, highBitFirst), start);
  __m128i r1 = BlockAt(at + blockBytes, highBitFirst);
  __m128i r2 = BlockAt(at + 2 * blockBytes, highBitFirst);
  __m128i r3 = BlockAt(at + 3 * blockBytes, highBitFirst);
  std::size_t done = 4;
  for (; done + 4 <= blocks; done += 4) {
    const uint8_t* next = at + done * blockBytes;
    r0 = Fold(r0, folding.by512, BlockAt(next, highBitFirst));
    r1 = Fold(r1, folding.by512, BlockAt(next + blockBytes, highBitFirst));
    r2 = Fold(r2, folding.by512, BlockAt(next + 2 * blockBytes, highBitFirst));
    r3 = Fold(r3, folding.by512, BlockAt(next + 3 * blockBytes, highBitFirst));
  }
  __m128i all = Fold(r0, folding.by384, Fold(r1, folding.by256, Fold(r2, folding.by128, r3)));
  for (; done < blocks; ++done) all = Fold(all, folding.by128, BlockAt(at + done * blockBytes, highBitFirst));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), InBitOrder(all, highBitFirst));
}

// The same four times as wide where the processor multiplies four pairs at
// once (AVX-512 with VPCLMULQDQ): four remainders of 64 bytes, moved on 256
// bytes a step.
#define TROVIK_WIDE_FOLDING_TARGET __attribute__((target("pclmul,ssse3,avx512f,avx512bw,vpclmulqdq")))

bool ProcessorFoldsWide() {
  return ProcessorFolds() && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
         __builtin_cpu_supports("vpclmulqdq");
}

TROVIK_WIDE_FOLDING_TARGET inline __m512i WideAt(const uint8_t* at, bool highBitFirst) {
  __m512i blocks = _mm512_loadu_si512(at);
  if (!highBitFirst) return blocks;
  // Each 16-byte block reversed within itself: byte k from byte 15 - k.
  constexpr long long firstHalf = 0x08090A0B0C0D0E0F;
  constexpr long long secondHalf = 0x0001020304050607;
  return _mm512_shuffle_epi8(blocks, _mm512_set4_epi64(secondHalf, firstHalf, secondHalf, firstHalf));
}

TROVIK_WIDE_FOLDING_TARGET inline __m512i WideFold(__m512i blocks, FoldBy by, __m512i next) {
  long long low64 = static_cast<long long>(by.low);
  long long high64 = static_cast<long long>(by.high);
  __m512i constants = _mm512_set4_epi64(high64, low64, high64, low64);
  __m512i low = _mm512_clmulepi64_epi128(blocks, constants, 0x00);
  __m512i high = _mm512_clmulepi64_epi128(blocks, constants, 0x11);
  return _mm512_xor_si512(_mm512_xor_si512(low, high), next);
}

// As FoldBlocks, for at least 16 blocks.
TROVIK_WIDE_FOLDING_TARGET void FoldBlocksWide(const uint8_t* at, std::size_t blocks, const FoldConstants& folding,
                                               __m128i start, uint8_t* out) {
  bool highBitFirst = folding.highBitFirst;
  constexpr std::size_t wideBytes = 4 * blockBytes;
  __m512i r0 = _mm512_xor_si512(WideAt(at, highBitFirst), _mm512_zextsi128_si512(start));
  __m512i r1 = WideAt(at + wideBytes, highBitFirst);
  __m512i r2 = WideAt(at + 2 * wideBytes, highBitFirst);
  __m512i r3 = WideAt(at + 3 * wideBytes, highBitFirst);
  std::size_t done = 16;
  for (; done + 16 <= blocks; done += 16) {
    const uint8_t* next = at + done * blockBytes;
    r0 = WideFold(r0, folding.by2048, WideAt(next, highBitFirst));
    r1 = WideFold(r1, folding.by2048, WideAt(next + wideBytes, highBitFirst));
    r2 = WideFold(r2, folding.by2048, WideAt(next + 2 * wideBytes, highBitFirst));
    r3 = WideFold(r3, folding.by2048, WideAt(next + 3 * wideBytes, highBitFirst));
  }
  __m512i four = WideFold(r0, folding.by1536, WideFold(r1, folding.by1024, WideFold(r2, folding.by512, r3)));
  // The lanes taken out with the others' bits cleared, not left undefined.
  constexpr __mmask8 wholeLane = 0x0F;
  __m128i lane0 = _mm512_maskz_extracti32x4_epi32(wholeLane, four, 0);
  __m128i lane1 = _mm512_maskz_extracti32x4_epi32(wholeLane, four, 1);
  __m128i lane2 = _mm512_maskz_extracti32x4_epi32(wholeLane, four, 2);
  __m128i lane3 = _mm512_maskz_extracti32x4_epi32(wholeLane, four, 3);
  __m128i all = Fold(lane0, folding.by384, Fold(lane1, folding.by256, Fold(lane2, folding.by128, lane3)));
  for (; done < blocks; ++done) all = Fold(all, folding.by128, BlockAt(at + done * blockBytes, highBitFirst));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), InBitOrder(all, highBitFirst));
}

// The blocks folded into 16 bytes as widely as the processor and the method
// allow; false when they are left to the tables. start joins the first block.
bool Folded(const uint8_t* at, std::size_t blocks, const FoldConstants& folding, __m128i start, CrcMethod method,
            uint8_t* out) {
  if (method == CrcMethod::Tables || blocks < leastFoldedBlocks || !ProcessorFolds()) return false;
  if (method == CrcMethod::Fastest && blocks >= leastWideBlocks && ProcessorFoldsWide()) {
    FoldBlocksWide(at, blocks, folding, start, out);
  } else {
    FoldBlocks(at, blocks, folding, start, out);
  }
  return true;
}

#endif

}  // namespace

uint16_t Crc16(std::span<const uint8_t> bytes, uint16_t start, [[maybe_unused]] CrcMethod method) {
#ifdef TROVIK_CRC_FOLDING
  std::size_t blocks = bytes.size() / blockBytes;
  uint8_t folded[blockBytes];
  // The start joins the first two bytes.
  __m128i first = _mm_set_epi64x(static_cast<long long>(uint64_t{start} << 48), 0);
  if (Folded(bytes.data(), blocks, crc16Folding, first, method, folded)) {
    uint16_t crc = Crc16ByTables(folded, blockBytes, 0);
    return Crc16ByTables(bytes.data() + blocks * blockBytes, bytes.size() - blocks * blockBytes, crc);
  }
#endif
  return Crc16ByTables(bytes.data(), bytes.size(), start);
}

uint32_t UdiCrc32(std::span<const uint8_t> bytes, [[maybe_unused]] CrcMethod method) {
#ifdef TROVIK_CRC_FOLDING
  std::size_t blocks = bytes.size() / blockBytes;
  uint8_t folded[blockBytes];
  if (Folded(bytes.data(), blocks, udiFolding, _mm_setzero_si128(), method, folded)) {
    uint32_t d = UdiByTables(folded, blockBytes, 0);
    d = UdiByTables(bytes.data() + blocks * blockBytes, bytes.size() - blocks * blockBytes, d);
    return d ^ 0xFFFFFFFF;
  }
#endif
  return UdiByTables(bytes.data(), bytes.size(), 0) ^ 0xFFFFFFFF;
}

}  // namespace image

// TeleDisk's "advanced compression": in a "td" image everything after the
// 12-byte header is packed, by Teledisk 1.x with LZW, by 2.x with LZSS and
// adaptive Huffman coding (LZHUF). Both take arbitrary bytes: every read is
// bound to the input, and the output stops at a limit.
#pragma once
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace image {

// How an unpacking ended.
enum class UnpackEnd : uint8_t {
  Whole,    // the packed bytes were used up where the stream may end
  Cut,      // the packed bytes end inside a block whose length was given
  BadCode,  // an LZW code names no string known at that point
  Limit,    // the output reached the limit; the rest was not unpacked
};

struct Unpacked {
  std::vector<uint8_t> bytes;
  UnpackEnd end = UnpackEnd::Whole;
  std::size_t at = 0;  // byte of the packed input where an early end was met
};

constexpr int lzhufRingBytes = 4096;
constexpr int lzhufLookAhead = 60;
constexpr int lzhufThreshold = 2;  // a match is longer than this
// Symbols: the 256 byte values, then match lengths 3..60 as 256..313.
constexpr int lzhufSymbols = 256 - lzhufThreshold + lzhufLookAhead;

// The adaptive Huffman tree of LZHUF, which packer and unpacker keep in step
// by updating it with every symbol. Nodes are kept in order of frequency;
// a node's children are son and son + 1, a leaf's son is nodes + symbol.
class LzhufModel {
 public:
  static constexpr int nodes = lzhufSymbols * 2 - 1;
  static constexpr int root = nodes - 1;

  LzhufModel();
  bool IsLeaf(int node) const { return son_[static_cast<std::size_t>(node)] >= nodes; }
  // The child a bit of the code leads to from an inner node.
  int Child(int node, unsigned bit) const { return son_[static_cast<std::size_t>(node)] + static_cast<int>(bit & 1); }
  int SymbolOf(int leafNode) const { return son_[static_cast<std::size_t>(leafNode)] - nodes; }
  // The code of symbol as it stands, root first, one bit a byte.
  void Path(int symbol, std::vector<uint8_t>& bits) const;
  // Counts symbol once more, reordering the tree (and halving every count
  // when the root's reaches 0x8000).
  void Update(int symbol);

 private:
  void Rebuild();
  std::array<uint16_t, nodes + 1> frequency_{};
  std::array<int16_t, nodes + lzhufSymbols> parent_{};
  std::array<int16_t, nodes> son_{};
};

// Teledisk 2.x: Okumura's LZHUF with a 4096-byte ring buffer first filled
// with blanks, a 60-byte look-ahead and matches of 3 or more bytes. The
// stream has no length of its own: it is unpacked until its bits run out;
// a symbol that would need bits past the end is not given. An unpacking
// stopped at a limit goes on from there when asked for more (a catalog
// reading unpacks a few kilobytes first, and more only if it must).
class LzhufUnpacker {
 public:
  explicit LzhufUnpacker(std::span<const uint8_t> packed);
  // Unpacks on until limit bytes are out (end Limit) or the packed bytes end.
  const Unpacked& UnpackTo(std::size_t limit);
  Unpacked& Result() { return result_; }

 private:
  class Bits {
   public:
    explicit Bits(std::span<const uint8_t> bytes) : bytes_(bytes), endBits_(bytes.size() * 8) {}
    unsigned Bit();
    unsigned Take(int count);  // 1 to 8 bits, the first the highest
    bool Over() const { return Position() > endBits_; }
    bool AtEnd() const { return Position() >= endBits_; }
    std::size_t ByteAt() const { return std::min(Position() >> 3, bytes_.size()); }

   private:
    std::size_t Position() const { return filled_ * 8 - static_cast<std::size_t>(count_); }
    void Fill();
    std::span<const uint8_t> bytes_;
    std::size_t endBits_;
    uint64_t word_ = 0;
    int count_ = 0;           // bits left in word_
    std::size_t filled_ = 0;  // bytes put into word_ so far
  };
  Bits bits_;
  std::size_t packedBytes_;
  LzhufModel tree_;
  std::array<uint8_t, lzhufRingBytes> ring_;
  unsigned r_ = lzhufRingBytes - lzhufLookAhead;
  // A match the last limit cut: where its next byte comes from, and how
  // many are left.
  unsigned matchFrom_ = 0;
  std::size_t matchLeft_ = 0;
  bool finished_ = false;
  Unpacked result_;
};

// Teledisk 1.x: blocks of at most 4096 12-bit codes, each block behind a
// little-endian word of three times its code count; two codes fill three
// bytes (the first in the low 12 bits), the last byte of an odd count is
// left out. The table starts afresh with each block and stops growing when
// full at 4096 entries. Taken further as LzhufUnpacker is.
class LzwUnpacker {
 public:
  explicit LzwUnpacker(std::span<const uint8_t> packed) : packed_(packed) {}
  const Unpacked& UnpackTo(std::size_t limit);
  Unpacked& Result() { return result_; }

 private:
  class Table {
   public:
    void Reset() { next_ = 256; }
    bool Full() const { return next_ >= 4096; }
    unsigned Next() const { return static_cast<unsigned>(next_); }
    void Add(unsigned prefix, uint8_t last);
    uint8_t First(unsigned code) const { return code < 256 ? static_cast<uint8_t>(code) : first_[code]; }
    std::size_t Length(unsigned code) const { return code < 256 ? 1 : length_[code]; }
    // Appends bytes from .. of the string of a known code to out, no further
    // than limit; the bytes appended.
    std::size_t Append(unsigned code, std::size_t from, std::vector<uint8_t>& out, std::size_t limit) const;

   private:
    int next_ = 256;
    std::array<uint16_t, 4096> prefix_{};
    std::array<uint8_t, 4096> last_{};
    std::array<uint8_t, 4096> first_{};
    std::array<uint16_t, 4096> length_{};  // a string is at most one byte longer than its code count
  };
  std::span<const uint8_t> packed_;
  std::size_t position_ = 0;  // of the next block's header, or of the block's codes
  bool inBlock_ = false;
  std::size_t codes_ = 0;
  std::size_t next_ = 0;  // the block's next code
  std::size_t blockAt_ = 0;
  bool cut_ = false;
  bool havePrevious_ = false;
  unsigned previous_ = 0;
  // A string the last limit cut: its code and the bytes of it given.
  bool pending_ = false;
  std::size_t pendingGiven_ = 0;
  bool finished_ = false;
  Table table_;
  Unpacked result_;
};

// One unpacking to limit, from the start.
Unpacked UnpackLzhuf(std::span<const uint8_t> packed, std::size_t limit);
Unpacked UnpackLzw(std::span<const uint8_t> packed, std::size_t limit);

}  // namespace image

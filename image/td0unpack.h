// TeleDisk's "advanced compression": in a "td" image everything after the
// 12-byte header is packed, by Teledisk 1.x with LZW, by 2.x with LZSS and
// adaptive Huffman coding (LZHUF). Both take arbitrary bytes: every read is
// bound to the input, and the output stops at a limit.
#pragma once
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
// a symbol that would need bits past the end is not given.
Unpacked UnpackLzhuf(std::span<const uint8_t> packed, std::size_t limit);

// Teledisk 1.x: blocks of at most 4096 12-bit codes, each block behind a
// little-endian word of three times its code count; two codes fill three
// bytes (the first in the low 12 bits), the last byte of an odd count is
// left out. The table starts afresh with each block and stops growing when
// full at 4096 entries.
Unpacked UnpackLzw(std::span<const uint8_t> packed, std::size_t limit);

}  // namespace image

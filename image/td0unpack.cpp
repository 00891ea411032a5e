#include "image/td0unpack.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace image {

namespace {

// ---------------------------------------------------------------- LZHUF

constexpr int ringBytes = lzhufRingBytes;
constexpr int lookAhead = lzhufLookAhead;
constexpr int threshold = lzhufThreshold;
constexpr int tableSize = LzhufModel::nodes;
constexpr int symbolCount = lzhufSymbols;
constexpr unsigned maxFrequency = 0x8000;  // the tree is rebuilt when the root reaches it

// The upper six bits of a match position are coded by the first byte read:
// 32 byte values give 0, then 16 each give 1..3, 8 each 4..11, 4 each
// 12..23, 2 each 24..47 and 1 each 48..63. The bits of the code are those
// of the byte's top bits, three for the first group up to eight for the last.
struct PositionCodes {
  std::array<uint8_t, 256> upper{};
  std::array<uint8_t, 256> bits{};
};

constexpr PositionCodes MakePositionCodes() {
  PositionCodes codes;
  constexpr int groupCodes[] = {1, 3, 8, 12, 24, 16};
  constexpr int groupBytes[] = {32, 16, 8, 4, 2, 1};
  int byte = 0;
  int upper = 0;
  for (int group = 0; group < 6; ++group) {
    for (int code = 0; code < groupCodes[group]; ++code, ++upper) {
      for (int i = 0; i < groupBytes[group]; ++i, ++byte) {
        codes.upper[static_cast<std::size_t>(byte)] = static_cast<uint8_t>(upper);
        codes.bits[static_cast<std::size_t>(byte)] = static_cast<uint8_t>(group + 3);
      }
    }
  }
  return codes;
}

constexpr PositionCodes positionCodes = MakePositionCodes();

// Bits from the first byte's top bit on; past the end they read as 0 and
// are counted, so that the caller sees that a symbol ran over. The bits are
// taken from a 64-bit word, filled a byte at a time, its next bit on top.
class BitReader {
 public:
  explicit BitReader(std::span<const uint8_t> bytes) : bytes_(bytes), endBits_(bytes.size() * 8) {}
  unsigned Bit() {
    if (count_ == 0) Fill();
    unsigned bit = static_cast<unsigned>(word_ >> 63);
    word_ <<= 1;
    --count_;
    return bit;
  }
  // The next count bits (1 to 8), the first the highest.
  unsigned Bits(int count) {
    if (count_ < count) Fill();
    unsigned value = static_cast<unsigned>(word_ >> (64 - count));
    word_ <<= count;
    count_ -= count;
    return value;
  }
  unsigned Byte() { return Bits(8); }
  bool Over() const { return Position() > endBits_; }
  bool AtEnd() const { return Position() >= endBits_; }
  std::size_t ByteAt() const { return std::min(Position() >> 3, bytes_.size()); }

 private:
  std::size_t Position() const { return filled_ * 8 - static_cast<std::size_t>(count_); }
  // Tops the word up to at least 57 bits; bytes past the end are 0.
  void Fill() {
    while (count_ <= 56) {
      uint64_t byte = filled_ < bytes_.size() ? bytes_[filled_] : 0;
      word_ |= byte << (56 - count_);
      count_ += 8;
      ++filled_;
    }
  }
  std::span<const uint8_t> bytes_;
  std::size_t endBits_;
  uint64_t word_ = 0;
  int count_ = 0;           // bits left in word_
  std::size_t filled_ = 0;  // bytes put into word_ so far
};

unsigned DecodePosition(BitReader& bits) {
  unsigned first = bits.Byte();
  int more = positionCodes.bits[first] - 2;
  unsigned value = (first << more) | bits.Bits(more);
  return (static_cast<unsigned>(positionCodes.upper[first]) << 6) | (value & 0x3F);
}

// ---------------------------------------------------------------- LZW

constexpr int codeBits = 12;
constexpr int tableEntries = 1 << codeBits;
constexpr std::size_t blockHeaderBytes = 2;

// Code index of a block whose codes begin at data: two codes to three bytes.
unsigned CodeAt(const uint8_t* data, std::size_t index) {
  const uint8_t* pair = data + index / 2 * 3;
  if (index % 2 == 0) return pair[0] | ((pair[1] & 0x0Fu) << 8);
  return (pair[1] >> 4) | (static_cast<unsigned>(pair[2]) << 4);
}

class LzwTable {
 public:
  void Reset() { next_ = 256; }
  bool Full() const { return next_ >= tableEntries; }
  unsigned Next() const { return static_cast<unsigned>(next_); }
  void Add(unsigned prefix, uint8_t last) {
    if (Full()) return;
    prefix_[static_cast<std::size_t>(next_)] = static_cast<uint16_t>(prefix);
    last_[static_cast<std::size_t>(next_)] = last;
    first_[static_cast<std::size_t>(next_)] = First(prefix);
    length_[static_cast<std::size_t>(next_)] = static_cast<uint16_t>(Length(prefix) + 1);
    ++next_;
  }
  uint8_t First(unsigned code) const { return code < 256 ? static_cast<uint8_t>(code) : first_[code]; }
  std::size_t Length(unsigned code) const { return code < 256 ? 1 : length_[code]; }
  // Appends the string of a known code to out, no further than limit: its
  // bytes are written from the last back, those past the limit skipped.
  void Append(unsigned code, std::vector<uint8_t>& out, std::size_t limit) {
    std::size_t start = out.size();
    if (start >= limit) return;
    std::size_t length = Length(code);
    std::size_t kept = std::min(length, limit - start);
    out.resize(start + kept);
    uint8_t* to = out.data() + start;
    unsigned c = code;
    for (std::size_t i = length; i > kept; --i) c = prefix_[c];
    for (std::size_t i = kept; i > 1; --i) {
      to[i - 1] = last_[c];
      c = prefix_[c];
    }
    to[0] = static_cast<uint8_t>(c);
  }

 private:
  int next_ = 256;
  std::array<uint16_t, tableEntries> prefix_{};
  std::array<uint8_t, tableEntries> last_{};
  std::array<uint8_t, tableEntries> first_{};
  std::array<uint16_t, tableEntries> length_{};  // a string is at most one byte longer than its code count
};

}  // namespace

LzhufModel::LzhufModel() {
  for (int i = 0; i < symbolCount; ++i) {
    frequency_[i] = 1;
    son_[i] = static_cast<int16_t>(i + tableSize);
    parent_[i + tableSize] = static_cast<int16_t>(i);
  }
  for (int i = 0, j = symbolCount; j <= root; i += 2, ++j) {
    frequency_[j] = static_cast<uint16_t>(frequency_[i] + frequency_[i + 1]);
    son_[j] = static_cast<int16_t>(i);
    parent_[i] = parent_[i + 1] = static_cast<int16_t>(j);
  }
  frequency_[tableSize] = 0xFFFF;  // stops the search for a larger frequency
  parent_[root] = 0;
}

void LzhufModel::Path(int symbol, std::vector<uint8_t>& bits) const {
  bits.clear();
  for (int node = parent_[symbol + tableSize]; node != root; node = parent_[node]) {
    bits.push_back(static_cast<uint8_t>(node & 1));
  }
  std::reverse(bits.begin(), bits.end());
}

void LzhufModel::Update(int symbol) {
  if (frequency_[root] == maxFrequency) Rebuild();
  int node = parent_[symbol + tableSize];
  do {
    unsigned count = ++frequency_[node];
    int last = node + 1;
    if (count > frequency_[last]) {
      while (count > frequency_[++last]) {
      }
      --last;
      // The node moves up to the last place of its old frequency.
      frequency_[node] = frequency_[last];
      frequency_[last] = static_cast<uint16_t>(count);
      int child = son_[node];
      parent_[child] = static_cast<int16_t>(last);
      if (child < tableSize) parent_[child + 1] = static_cast<int16_t>(last);
      int other = son_[last];
      son_[last] = static_cast<int16_t>(child);
      parent_[other] = static_cast<int16_t>(node);
      if (other < tableSize) parent_[other + 1] = static_cast<int16_t>(node);
      son_[node] = static_cast<int16_t>(other);
      node = last;
    }
    node = parent_[node];
  } while (node != 0);
}

void LzhufModel::Rebuild() {
  int j = 0;
  for (int i = 0; i < tableSize; ++i) {
    if (son_[i] >= tableSize) {
      frequency_[j] = static_cast<uint16_t>((frequency_[i] + 1) / 2);
      son_[j] = son_[i];
      ++j;
    }
  }
  for (int i = 0, k = symbolCount; k < tableSize; i += 2, ++k) {
    unsigned sum = frequency_[i] + frequency_[i + 1];
    frequency_[k] = static_cast<uint16_t>(sum);
    int place = k - 1;
    while (sum < frequency_[place]) --place;
    ++place;
    std::size_t moved = static_cast<std::size_t>(k - place);
    std::memmove(&frequency_[place + 1], &frequency_[place], moved * sizeof frequency_[0]);
    frequency_[place] = static_cast<uint16_t>(sum);
    std::memmove(&son_[place + 1], &son_[place], moved * sizeof son_[0]);
    son_[place] = static_cast<int16_t>(i);
  }
  for (int i = 0; i < tableSize; ++i) {
    int child = son_[i];
    parent_[child] = static_cast<int16_t>(i);
    if (child < tableSize) parent_[child + 1] = static_cast<int16_t>(i);
  }
}

Unpacked UnpackLzhuf(std::span<const uint8_t> packed, std::size_t limit) {
  Unpacked result;
  BitReader bits(packed);
  LzhufModel tree;
  std::array<uint8_t, ringBytes> ring;
  ring.fill(' ');
  unsigned r = ringBytes - lookAhead;
  // The output is written through a pointer into bytes grown ahead of it, a
  // match at a time, and cut to what was written at the end.
  std::vector<uint8_t>& out = result.bytes;
  std::size_t size = 0;
  std::size_t reach = std::min(limit, packed.size() * 4 + lookAhead);
  out.resize(reach);
  auto finish = [&] {
    out.resize(size);
    return std::move(result);
  };
  while (!bits.AtEnd()) {
    if (size >= limit) {
      result.end = UnpackEnd::Limit;
      result.at = bits.ByteAt();
      return finish();
    }
    if (reach - size < lookAhead && reach < limit) {
      reach = std::min(limit, std::max(reach * 2, size + lookAhead));
      out.resize(reach);
    }
    int node = LzhufModel::root;
    while (!tree.IsLeaf(node)) node = tree.Child(node, bits.Bit());
    int symbol = tree.SymbolOf(node);
    tree.Update(symbol);
    if (bits.Over()) break;
    if (symbol < 256) {
      out[size++] = static_cast<uint8_t>(symbol);
      ring[r] = static_cast<uint8_t>(symbol);
      r = (r + 1) & (ringBytes - 1);
      continue;
    }
    unsigned position = DecodePosition(bits);
    if (bits.Over()) break;
    unsigned from = (r - position - 1) & (ringBytes - 1);
    std::size_t length = std::min(static_cast<std::size_t>(symbol - 255 + threshold), limit - size);
    uint8_t* to = out.data() + size;
    for (std::size_t k = 0; k < length; ++k) {
      uint8_t byte = ring[(from + k) & (ringBytes - 1)];
      to[k] = byte;
      ring[r] = byte;
      r = (r + 1) & (ringBytes - 1);
    }
    size += length;
  }
  return finish();
}

Unpacked UnpackLzw(std::span<const uint8_t> packed, std::size_t limit) {
  Unpacked result;
  LzwTable table;
  std::size_t position = 0;
  while (position < packed.size()) {
    if (packed.size() - position < blockHeaderBytes) {
      result.end = UnpackEnd::Cut;
      result.at = position;
      return result;
    }
    std::size_t codes = (packed[position] | (packed[position + 1] << 8)) / 3u;
    std::size_t blockAt = position;
    position += blockHeaderBytes;
    std::size_t dataBytes = (codes * 3 + 1) / 2;
    std::size_t available = packed.size() - position;
    bool cut = dataBytes > available;
    // Of a block cut short, the codes whose bytes are all there.
    if (cut) codes = available * 2 / 3;
    const uint8_t* data = packed.data() + position;
    table.Reset();
    bool havePrevious = false;
    unsigned previous = 0;
    for (std::size_t i = 0; i < codes; ++i) {
      if (result.bytes.size() >= limit) {
        result.end = UnpackEnd::Limit;
        result.at = position + i * 3 / 2;
        return result;
      }
      unsigned code = CodeAt(data, i);
      if (code < table.Next()) {
        if (havePrevious) table.Add(previous, table.First(code));
        table.Append(code, result.bytes, limit);
      } else if (havePrevious && code == table.Next()) {
        // The string being defined: the previous one and its own first byte.
        table.Add(previous, table.First(previous));
        table.Append(code, result.bytes, limit);
      } else {
        result.end = UnpackEnd::BadCode;
        result.at = position + i * 3 / 2;
        return result;
      }
      previous = code;
      havePrevious = true;
    }
    if (cut) {
      result.end = UnpackEnd::Cut;
      result.at = blockAt;
      return result;
    }
    position += dataBytes;
  }
  return result;
}

}  // namespace image

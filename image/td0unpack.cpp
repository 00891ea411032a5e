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

// ---------------------------------------------------------------- LZW

constexpr std::size_t blockHeaderBytes = 2;

// Code index of a block whose codes begin at data: two codes to three bytes.
unsigned CodeAt(const uint8_t* data, std::size_t index) {
  const uint8_t* pair = data + index / 2 * 3;
  if (index % 2 == 0) return pair[0] | ((pair[1] & 0x0Fu) << 8);
  return (pair[1] >> 4) | (static_cast<unsigned>(pair[2]) << 4);
}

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
      // The frequencies rise with the node's number, so those after node
      // below count are one run of count - 1, which the node moves to the
      // end of. Runs are long while the tree is young (hundreds of leaves
      // of 1): found by steps that double, then halved, not one by one.
      // frequency_[tableSize] (0xFFFF) ends every run.
      int step = 1;
      while (last + step < tableSize && count > frequency_[last + step]) step *= 2;
      int high = std::min(last + step, tableSize);  // the first beyond the run is at or before high
      last += step / 2;                             // within the run
      while (high - last > 1) {
        int middle = last + (high - last) / 2;
        if (count > frequency_[middle]) {
          last = middle;
        } else {
          high = middle;
        }
      }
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

// Bits from the first byte's top bit on; past the end they read as 0 and
// are counted, so that the caller sees that a symbol ran over. The bits are
// taken from a 64-bit word, filled a byte at a time, its next bit on top.
unsigned LzhufUnpacker::Bits::Bit() {
  if (count_ == 0) Fill();
  unsigned bit = static_cast<unsigned>(word_ >> 63);
  word_ <<= 1;
  --count_;
  return bit;
}

unsigned LzhufUnpacker::Bits::Take(int count) {
  if (count_ < count) Fill();
  unsigned value = static_cast<unsigned>(word_ >> (64 - count));
  word_ <<= count;
  count_ -= count;
  return value;
}

// Tops the word up to at least 57 bits; bytes past the end are 0.
void LzhufUnpacker::Bits::Fill() {
  while (count_ <= 56) {
    uint64_t byte = filled_ < bytes_.size() ? bytes_[filled_] : 0;
    word_ |= byte << (56 - count_);
    count_ += 8;
    ++filled_;
  }
}

LzhufUnpacker::LzhufUnpacker(std::span<const uint8_t> packed) : bits_(packed), packedBytes_(packed.size()) {
  ring_.fill(' ');
}

const Unpacked& LzhufUnpacker::UnpackTo(std::size_t limit) {
  std::vector<uint8_t>& out = result_.bytes;
  std::size_t size = out.size();
  if (finished_) return result_;
  // The output is written through a pointer into bytes grown ahead of it, a
  // match at a time, and cut to what was written at the end.
  std::size_t reach = std::min(limit, std::max(size * 2, packedBytes_ * 4) + lookAhead);
  out.resize(reach);
  auto copyMatch = [&] {
    std::size_t length = std::min(matchLeft_, limit - size);
    uint8_t* to = out.data() + size;
    for (std::size_t k = 0; k < length; ++k) {
      uint8_t byte = ring_[(matchFrom_ + k) & (ringBytes - 1)];
      to[k] = byte;
      ring_[r_] = byte;
      r_ = (r_ + 1) & (ringBytes - 1);
    }
    matchFrom_ = static_cast<unsigned>((matchFrom_ + length) & (ringBytes - 1));
    matchLeft_ -= length;
    size += length;
  };
  if (matchLeft_ > 0) copyMatch();
  while (!bits_.AtEnd()) {
    if (size >= limit) {
      result_.end = UnpackEnd::Limit;
      result_.at = bits_.ByteAt();
      out.resize(size);
      return result_;
    }
    if (reach - size < lookAhead && reach < limit) {
      reach = std::min(limit, std::max(reach * 2, size + lookAhead));
      out.resize(reach);
    }
    int node = LzhufModel::root;
    while (!tree_.IsLeaf(node)) node = tree_.Child(node, bits_.Bit());
    int symbol = tree_.SymbolOf(node);
    tree_.Update(symbol);
    if (bits_.Over()) break;
    if (symbol < 256) {
      out[size++] = static_cast<uint8_t>(symbol);
      ring_[r_] = static_cast<uint8_t>(symbol);
      r_ = (r_ + 1) & (ringBytes - 1);
      continue;
    }
    // The upper six bits of the position by the first byte's code, the
    // lower six as they come.
    unsigned first = bits_.Take(8);
    int more = positionCodes.bits[first] - 2;
    unsigned value = (first << more) | bits_.Take(more);
    unsigned position = (static_cast<unsigned>(positionCodes.upper[first]) << 6) | (value & 0x3F);
    if (bits_.Over()) break;
    matchFrom_ = (r_ - position - 1) & (ringBytes - 1);
    matchLeft_ = static_cast<std::size_t>(symbol - 255 + threshold);
    copyMatch();
  }
  // The last match of the stream cut by the limit: its rest comes next time.
  if (matchLeft_ > 0) {
    result_.end = UnpackEnd::Limit;
    result_.at = bits_.ByteAt();
    out.resize(size);
    return result_;
  }
  finished_ = true;
  result_.end = UnpackEnd::Whole;
  result_.at = 0;
  out.resize(size);
  return result_;
}

void LzwUnpacker::Table::Add(unsigned prefix, uint8_t last) {
  if (Full()) return;
  prefix_[static_cast<std::size_t>(next_)] = static_cast<uint16_t>(prefix);
  last_[static_cast<std::size_t>(next_)] = last;
  first_[static_cast<std::size_t>(next_)] = First(prefix);
  length_[static_cast<std::size_t>(next_)] = static_cast<uint16_t>(Length(prefix) + 1);
  ++next_;
}

// The bytes of a string are found from its last back: those past the part
// wanted are stepped over, the rest written from the end of the part.
std::size_t LzwUnpacker::Table::Append(unsigned code, std::size_t from, std::vector<uint8_t>& out,
                                       std::size_t limit) const {
  std::size_t start = out.size();
  std::size_t length = Length(code);
  if (start >= limit || from >= length) return 0;
  std::size_t kept = std::min(length - from, limit - start);
  std::size_t end = from + kept;
  out.resize(start + kept);
  uint8_t* to = out.data() + start - from;
  unsigned c = code;
  for (std::size_t i = length; i > end; --i) c = prefix_[c];
  for (std::size_t i = end; i > from; --i) {
    if (i == 1) {
      to[0] = static_cast<uint8_t>(c);
      break;
    }
    to[i - 1] = last_[c];
    c = prefix_[c];
  }
  return kept;
}

const Unpacked& LzwUnpacker::UnpackTo(std::size_t limit) {
  std::vector<uint8_t>& out = result_.bytes;
  if (finished_) return result_;
  auto stop = [&](UnpackEnd end, std::size_t at) -> const Unpacked& {
    result_.end = end;
    result_.at = at;
    finished_ = end != UnpackEnd::Limit;
    return result_;
  };
  if (pending_) {
    pendingGiven_ += table_.Append(previous_, pendingGiven_, out, limit);
    if (pendingGiven_ < table_.Length(previous_)) return stop(UnpackEnd::Limit, position_ + next_ * 3 / 2);
    pending_ = false;
  }
  for (;;) {
    if (!inBlock_) {
      if (position_ >= packed_.size()) return stop(UnpackEnd::Whole, 0);
      if (packed_.size() - position_ < blockHeaderBytes) return stop(UnpackEnd::Cut, position_);
      codes_ = (packed_[position_] | (packed_[position_ + 1] << 8)) / 3u;
      blockAt_ = position_;
      position_ += blockHeaderBytes;
      std::size_t dataBytes = (codes_ * 3 + 1) / 2;
      std::size_t available = packed_.size() - position_;
      cut_ = dataBytes > available;
      // Of a block cut short, the codes whose bytes are all there.
      if (cut_) codes_ = available * 2 / 3;
      table_.Reset();
      havePrevious_ = false;
      next_ = 0;
      inBlock_ = true;
    }
    const uint8_t* data = packed_.data() + position_;
    while (next_ < codes_) {
      if (out.size() >= limit) return stop(UnpackEnd::Limit, position_ + next_ * 3 / 2);
      unsigned code = CodeAt(data, next_);
      if (code < table_.Next()) {
        if (havePrevious_) table_.Add(previous_, table_.First(code));
      } else if (havePrevious_ && code == table_.Next()) {
        // The string being defined: the previous one and its own first byte.
        table_.Add(previous_, table_.First(previous_));
      } else {
        return stop(UnpackEnd::BadCode, position_ + next_ * 3 / 2);
      }
      std::size_t given = table_.Append(code, 0, out, limit);
      previous_ = code;
      havePrevious_ = true;
      ++next_;
      if (given < table_.Length(code)) {
        pending_ = true;
        pendingGiven_ = given;
        return stop(UnpackEnd::Limit, position_ + next_ * 3 / 2);
      }
    }
    if (cut_) return stop(UnpackEnd::Cut, blockAt_);
    position_ += (codes_ * 3 + 1) / 2;
    inBlock_ = false;
  }
}

Unpacked UnpackLzhuf(std::span<const uint8_t> packed, std::size_t limit) {
  LzhufUnpacker unpacker(packed);
  unpacker.UnpackTo(limit);
  return std::move(unpacker.Result());
}

Unpacked UnpackLzw(std::span<const uint8_t> packed, std::size_t limit) {
  LzwUnpacker unpacker(packed);
  unpacker.UnpackTo(limit);
  return std::move(unpacker.Result());
}

}  // namespace image

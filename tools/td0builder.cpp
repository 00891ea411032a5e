/*
 * Turns track plans into a TeleDisk image. Td0TracksOf and PcTracks make the plans, and Td0Bytes
 * writes the header, the optional comment and the tracks, calling Td0Block for the sectors' data
 * unless a plan brings its own block. The body is built plain first, with its CRCs, and then
 * packed as a whole by PackLzhuf or PackLzw, while the header stays unpacked. Both packers keep a
 * state that an unpacker has to rebuild step by step, so the order of their table and tree updates
 * is part of the format.
 */
#include "tools/td0builder.h"

#include <algorithm>
#include <unordered_map>

#include "image/td0.h"
#include "image/td0unpack.h"

namespace diskbuilder {

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint8_t commentFlag = 0x80;
// The largest count that fits a fragment's count byte.
constexpr int longestFragment = 255;
constexpr int shortestRun = 4;  // words

void PutWord(Bytes& bytes, unsigned value) {
  bytes.push_back(static_cast<uint8_t>(value & 0xFF));
  bytes.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
}

// Compares the later words with the first. A single word counts as repeated; fewer than two bytes
// do not.
bool OneWord(std::span<const uint8_t> data) {
  for (std::size_t i = 2; i + 1 < data.size(); i += 2) {
    if (data[i] != data[0] || data[i + 1] != data[1]) return false;
  }
  return data.size() >= 2;
}

// Walks the data word by word, gathering words outside long runs in literal and writing them out
// when a run or the end of the data comes.
Bytes RleBlock(std::span<const uint8_t> data) {
  Bytes block{2};
  std::size_t words = data.size() / 2;
  Bytes literal;
  auto flushLiteral = [&] {
    for (std::size_t at = 0; at < literal.size();) {
      // The limit is 254, an even number, so that a split falls between words: 512 literal bytes
      // become fragments of 254, 254 and 4.
      std::size_t count = std::min<std::size_t>(literal.size() - at, longestFragment - 1);
      block.push_back(0);
      block.push_back(static_cast<uint8_t>(count));
      block.insert(block.end(), literal.begin() + static_cast<std::ptrdiff_t>(at),
                   literal.begin() + static_cast<std::ptrdiff_t>(at + count));
      at += count;
    }
    literal.clear();
  };
  std::size_t word = 0;
  while (word < words) {
    std::size_t run = 1;
    while (word + run < words && data[2 * (word + run)] == data[2 * word] &&
           data[2 * (word + run) + 1] == data[2 * word + 1]) {
      ++run;
    }
    if (run < shortestRun) {
      literal.push_back(data[2 * word]);
      literal.push_back(data[2 * word + 1]);
      ++word;
      continue;
    }
    // The gathered literals stand before the run in the sector, so they have to be written before
    // its repeat fragments.
    flushLiteral();
    for (std::size_t left = run; left > 0;) {
      // Counts words, not bytes: a run of 256 equal words becomes a fragment of 255 and one of 1.
      std::size_t count = std::min<std::size_t>(left, longestFragment);
      block.push_back(1);
      block.push_back(static_cast<uint8_t>(count));
      block.push_back(data[2 * word]);
      block.push_back(data[2 * word + 1]);
      left -= count;
    }
    word += run;
  }
  // An odd last byte goes as a literal of its own.
  if (data.size() % 2 != 0) literal.push_back(data.back());
  flushLiteral();
  return block;
}

// Track and sector headers have room for one CRC byte, the low one. The XOR with a constant other
// than 0 makes a wrong CRC differ from the right one whatever its value.
uint8_t LowCrc(std::span<const uint8_t> bytes, bool wrong) {
  uint8_t crc = static_cast<uint8_t>(Td0Crc(bytes) & 0xFF);
  return wrong ? static_cast<uint8_t>(crc ^ 0x5A) : crc;
}

// ---------------------------------------------------------------- LZHUF

class BitWriter {
 public:
  void Put(unsigned bit) {
    // Bits enter from the right, so the first bit put ends up as the highest of its byte.
    current_ = static_cast<uint8_t>((current_ << 1) | (bit & 1));
    if (++count_ == 8) {
      bytes_.push_back(current_);
      current_ = 0;
      count_ = 0;
    }
  }
  void Put(unsigned value, int bits) {
    for (int i = bits - 1; i >= 0; --i) Put((value >> i) & 1);
  }
  // Bits still wanted to fill the last byte.
  int Wanted() const { return count_ == 0 ? 0 : 8 - count_; }
  // Fills an unfinished byte with zero bits; when the bits already end on a byte boundary, nothing
  // is added.
  Bytes Finish() {
    while (count_ != 0) Put(0);
    return bytes_;
  }

 private:
  Bytes bytes_;
  uint8_t current_ = 0;
  int count_ = 0;
};

// The first byte of the code of the upper six bits of a match position, and
// how many of its top bits are written: 1 code of 3 bits, 3 of 4, 8 of 5, 12
// of 6, 24 of 7 and 16 of 8, each covering 2^(8 - bits) byte values.
void PositionCode(unsigned upper, unsigned& firstByte, int& bits) {
  static const unsigned codes[] = {1, 3, 8, 12, 24, 16};
  unsigned byte = 0;
  unsigned first = 0;
  for (int group = 0; group < 6; ++group) {
    int width = group + 3;
    unsigned span = 1u << (8 - width);
    // Upper 5 falls in the third group, which starts at value 4 and byte 80 with a span of 8,
    // giving first byte 88 and 5 bits. The groups hold 64 values together, so upper must be below
    // 64 or the outputs stay unset.
    if (upper < first + codes[group]) {
      firstByte = byte + (upper - first) * span;
      bits = width;
      return;
    }
    byte += codes[group] * span;
    first += codes[group];
  }
}

// Bits from node down to an inner node count levels below it. The padding
// of the last byte follows them, so that it decodes to no symbol: a tree of
// 314 leaves is 9 levels deep or more, so such a path of 7 bits is there.
bool InnerPath(const image::LzhufModel& model, int node, int count, std::vector<uint8_t>& path) {
  // The leaf test comes before the count test, because a path that ends on a leaf would decode to
  // a symbol. A failed branch takes its bit off again, so path is unchanged when false is
  // returned.
  if (model.IsLeaf(node)) return false;
  if (count == 0) return true;
  for (uint8_t bit = 0; bit < 2; ++bit) {
    path.push_back(bit);
    if (InnerPath(model, model.Child(node, bit), count - 1, path)) return true;
    path.pop_back();
  }
  return false;
}

// ---------------------------------------------------------------- LZW

constexpr unsigned lzwTable = 4096;
constexpr std::size_t lzwBlockCodes = 4096;

}  // namespace

Bytes LzwBlock(const std::vector<uint16_t>& codes) {
  Bytes out;
  // The header word counts half bytes, three to a code: 3 codes give 9, though they take 5 bytes.
  PutWord(out, static_cast<unsigned>(codes.size() * 3));
  for (std::size_t i = 0; i < codes.size(); i += 2) {
    unsigned first = codes[i];
    unsigned second = i + 1 < codes.size() ? codes[i + 1] : 0;
    out.push_back(static_cast<uint8_t>(first & 0xFF));
    // Codes 0x123 and 0x456 become 23 61 45: the middle byte holds the top of the first code and
    // the low four bits of the second. Codes must be below 4096 to fit.
    out.push_back(static_cast<uint8_t>((first >> 8) | ((second & 0x0F) << 4)));
    // An odd last code takes two bytes, the upper half of the second being 0.
    if (i + 1 < codes.size()) out.push_back(static_cast<uint8_t>(second >> 4));
  }
  return out;
}

uint16_t Td0Crc(std::span<const uint8_t> bytes) {
  uint16_t crc = 0;
  for (uint8_t byte : bytes) {
    // The byte goes into the high half because the bits are taken highest first; the casts drop
    // what is shifted beyond 16 bits.
    crc = static_cast<uint16_t>(crc ^ (byte << 8));
    for (int bit = 0; bit < 8; ++bit) crc = static_cast<uint16_t>(crc & 0x8000 ? (crc << 1) ^ 0xA097 : crc << 1);
  }
  return crc;
}

Bytes Td0Block(std::span<const uint8_t> data, Td0Method method) {
  if (method == Td0Method::Best) {
    if (OneWord(data)) return Td0Block(data, Td0Method::Pattern);
    Bytes rle = RleBlock(data);
    // The added 1 is Raw's method byte. For 256 bytes without a run, Rle needs 1 + 256 + 4 = 261
    // bytes against 257, so Raw is taken; at equal length Rle stays.
    return rle.size() > data.size() + 1 ? Td0Block(data, Td0Method::Raw) : rle;
  }
  if (method == Td0Method::Pattern) {
    Bytes block{1};
    // The repeat count is in words: 128 for a sector of 256 bytes. Data shorter than a word has
    // its missing pattern bytes written as 0.
    PutWord(block, static_cast<unsigned>(data.size() / 2));
    block.push_back(data.size() > 0 ? data[0] : 0);
    block.push_back(data.size() > 1 ? data[1] : 0);
    return block;
  }
  if (method == Td0Method::Rle) return RleBlock(data);
  Bytes block{0};
  block.insert(block.end(), data.begin(), data.end());
  return block;
}

std::vector<Td0TrackPlan> Td0TracksOf(const Disk& disk, const Td0Layout& layout) {
  Bytes area = TrdBytes(disk);
  int heads = layout.sides == 1 ? 1 : 2;
  constexpr std::size_t trackBytes = image::sectorsPerTrack * image::sectorBytes;
  std::vector<Td0TrackPlan> tracks;
  for (std::size_t track = 0; track < area.size() / trackBytes; ++track) {
    Td0TrackPlan plan;
    plan.cylinder = static_cast<uint8_t>(track / static_cast<std::size_t>(heads));
    plan.head = static_cast<uint8_t>(track % static_cast<std::size_t>(heads));
    for (int number = 1; number <= image::sectorsPerTrack; ++number) {
      Td0SectorPlan sector;
      sector.cylinder = plan.cylinder;
      sector.head = layout.sideIdsZero ? 0 : plan.head;
      sector.number = static_cast<uint8_t>(number);
      sector.method = layout.method;
      // Sector numbers start at 1 but positions at 0: sector 2 of track 1 starts at 4096 + 256 =
      // 4352.
      auto from = area.begin() + static_cast<std::ptrdiff_t>(track * trackBytes + (number - 1) * image::sectorBytes);
      sector.data.assign(from, from + image::sectorBytes);
      plan.sectors.push_back(std::move(sector));
    }
    tracks.push_back(std::move(plan));
  }
  return tracks;
}

std::vector<Td0TrackPlan> PcTracks(int cylinders, int heads) {
  constexpr int pcSectors = 9;
  constexpr int pcSectorBytes = 512;
  std::vector<Td0TrackPlan> tracks;
  for (int cylinder = 0; cylinder < cylinders; ++cylinder) {
    for (int head = 0; head < heads; ++head) {
      Td0TrackPlan plan;
      plan.cylinder = static_cast<uint8_t>(cylinder);
      plan.head = static_cast<uint8_t>(head);
      for (int number = 1; number <= pcSectors; ++number) {
        Td0SectorPlan sector;
        sector.cylinder = plan.cylinder;
        sector.head = plan.head;
        sector.number = static_cast<uint8_t>(number);
        // 128 << 2 = 512, which has to agree with pcSectorBytes.
        sector.sizeCode = 2;
        // The position in the disk read as one run of sectors: with two heads, cylinder 1, head 0,
        // sector 1 starts at 18 * 512 = 9216.
        uint32_t base = static_cast<uint32_t>(((cylinder * heads + head) * pcSectors + number - 1) * pcSectorBytes);
        for (uint32_t i = 0; i < pcSectorBytes; ++i) sector.data.push_back(PatternByte(base + i));
        plan.sectors.push_back(std::move(sector));
      }
      tracks.push_back(std::move(plan));
    }
  }
  return tracks;
}

Bytes Td0Bytes(const std::vector<Td0TrackPlan>& tracks, const Td0Layout& layout) {
  bool packed = layout.packing != Td0Packing::None;
  // The case of the signature tells a reader whether the bytes after the header are packed.
  Bytes header{static_cast<uint8_t>(packed ? 't' : 'T'),
               static_cast<uint8_t>(packed ? 'd' : 'D'),
               0,     // volume sequence: the first
               0x2A,  // check byte shared by the volumes of a set
               layout.version,
               0,  // 250 kbit/s
               3,  // 3.5-inch drive
               static_cast<uint8_t>(layout.withComment ? commentFlag : 0),
               0,  // not read by DOS allocation
               layout.sides};
  // Taken over the ten bytes before its own word is appended.
  uint16_t headerCrc = Td0Crc(header);
  PutWord(header, layout.wrongHeaderCrc ? headerCrc ^ 0x5A5Au : headerCrc);

  Bytes body;
  if (layout.withComment) {
    Bytes text;
    for (char c : layout.comment) text.push_back(c == '\n' ? 0 : static_cast<uint8_t>(c));
    // Built apart from the body because its CRC is written ahead of it. The CRC covers the length,
    // the time stamp and the text, while the length counts the text alone.
    Bytes covered;
    PutWord(covered, static_cast<unsigned>(text.size()));
    for (uint8_t stamp : {124, 0, 2, 3, 4, 5}) covered.push_back(stamp);  // 2024-01-02 03:04:05
    covered.insert(covered.end(), text.begin(), text.end());
    uint16_t crc = Td0Crc(covered);
    PutWord(body, layout.wrongCommentCrc ? crc ^ 0x5A5Au : crc);
    body.insert(body.end(), covered.begin(), covered.end());
  }
  for (const Td0TrackPlan& track : tracks) {
    Bytes trackHeader{static_cast<uint8_t>(track.sectors.size()), track.cylinder, track.head};
    trackHeader.push_back(LowCrc(trackHeader, track.wrongCrc || layout.wrongTrackCrcs));
    body.insert(body.end(), trackHeader.begin(), trackHeader.end());
    for (const Td0SectorPlan& sector : track.sectors) {
      Bytes id{sector.cylinder, sector.head, sector.number, sector.sizeCode, sector.flags};
      bool wrong = sector.wrongCrc || layout.wrongSectorCrcs;
      // A sector without a data block still gets its header, but neither a length word nor data
      // follows it.
      bool dataBlock = (sector.flags & (image::td0Skipped | image::td0NoData)) == 0 && sector.sizeCode <= 7;
      // The CRC is over the sector's plain bytes, not their encoded block, so a block given by
      // hand leaves it as it was. Without a data block it covers the five header bytes instead.
      id.push_back(LowCrc(dataBlock ? std::span<const uint8_t>(sector.data) : std::span<const uint8_t>(id), wrong));
      body.insert(body.end(), id.begin(), id.end());
      if (!dataBlock) continue;
      Bytes block = sector.block ? *sector.block : Td0Block(sector.data, sector.method);
      // The length includes the method byte at the front of the block.
      PutWord(body, static_cast<unsigned>(block.size()));
      body.insert(body.end(), block.begin(), block.end());
    }
  }
  if (layout.endMark) {
    for (uint8_t byte : {0xFF, 0, 0, 0}) body.push_back(byte);
  }
  // Packing comes last because the CRCs inside the body are those of the unpacked bytes.
  if (layout.packing == Td0Packing::Lzhuf) body = PackLzhuf(body);
  if (layout.packing == Td0Packing::Lzw) body = PackLzw(body);
  header.insert(header.end(), body.begin(), body.end());
  return header;
}

Bytes Td0Bytes(const Disk& disk, const Td0Layout& layout) { return Td0Bytes(Td0TracksOf(disk, layout), layout); }

// Takes the longest match found at the current place, or a literal when none is long enough.
// Literals and match lengths share one adaptive tree; distances are written with fixed codes.
Bytes PackLzhuf(std::span<const uint8_t> bytes) {
  constexpr std::size_t farthest = image::lzhufRingBytes;
  constexpr std::size_t longest = image::lzhufLookAhead;
  constexpr std::size_t shortest = image::lzhufThreshold + 1;
  // Limits the search on repetitive input, at the price of missing a longer match further back.
  constexpr int chainLimit = 64;
  image::LzhufModel model;
  BitWriter out;
  std::vector<uint8_t> path;
  auto putSymbol = [&](int symbol) {
    // The path is taken before the update, because an unpacker still has the old tree when it
    // reads the symbol.
    model.Path(symbol, path);
    for (uint8_t bit : path) out.Put(bit);
    model.Update(symbol);
  };
  // Earlier places of each three-byte string, latest first.
  std::unordered_map<uint32_t, std::vector<std::size_t>> places;
  auto key = [&](std::size_t at) {
    return static_cast<uint32_t>(bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16));
  };
  auto remember = [&](std::size_t at) {
    // The last places of the input have no full string left, and key would read past the end.
    if (at + shortest <= bytes.size()) places[key(at)].push_back(at);
  };
  std::size_t at = 0;
  while (at < bytes.size()) {
    std::size_t bestLength = 0;
    std::size_t bestFrom = 0;
    if (at + shortest <= bytes.size()) {
      auto found = places.find(key(at));
      if (found != places.end()) {
        int tried = 0;
        for (auto from = found->second.rbegin(); from != found->second.rend() && tried < chainLimit; ++from, ++tried) {
          // Places are tried from the latest back, so once one is too far the rest are too.
          if (at - *from > farthest) break;
          std::size_t length = 0;
          // A match may run on into the bytes it produces itself: a long run of one byte is a
          // literal and then matches at distance 1. The limit keeps the comparison inside the
          // input.
          std::size_t most = std::min(longest, bytes.size() - at);
          while (length < most && bytes[*from + length] == bytes[at + length]) ++length;
          // On equal lengths the nearer place is kept.
          if (length > bestLength) {
            bestLength = length;
            bestFrom = *from;
          }
        }
      }
    }
    if (bestLength < shortest) {
      putSymbol(bytes[at]);
      remember(at);
      ++at;
      continue;
    }
    // Lengths follow the 256 literals: the shortest match is symbol 256.
    putSymbol(static_cast<int>(bestLength + 255 - image::lzhufThreshold));
    // The distance back, less one: the upper six bits by their code, the
    // lower six as they are.
    unsigned position = static_cast<unsigned>(at - bestFrom - 1);
    // A distance of 400 gives position 399, upper 6 and lower 15: PositionCode returns 96 and 5
    // bits, so 12 is written in five bits, then 15 in six.
    unsigned firstByte = 0;
    int bits = 0;
    PositionCode(position >> 6, firstByte, bits);
    out.Put(firstByte >> (8 - bits), bits);
    out.Put(position & 0x3F, 6);
    // Places inside the match are remembered too, so that later matches can start there.
    for (std::size_t k = 0; k < bestLength; ++k) remember(at + k);
    at += bestLength;
  }
  path.clear();
  // Searches the tree as the last update left it, which is the one an unpacker holds at the end.
  // When no bits are wanted the path is empty.
  InnerPath(model, image::LzhufModel::root, out.Wanted(), path);
  for (uint8_t bit : path) out.Put(bit);
  return out.Finish();
}

// Four bytes of 97 give the codes 97, 256, 97: the second code stands for the pair entered after
// the first was written. The table and the code counter start afresh with each block.
Bytes PackLzw(std::span<const uint8_t> bytes) {
  Bytes out;
  std::size_t at = 0;
  while (at < bytes.size()) {
    std::unordered_map<uint32_t, uint16_t> table;  // prefix code << 8 | byte -> code
    unsigned next = 256;
    std::vector<uint16_t> codes;
    unsigned string = bytes[at++];
    for (;;) {
      if (at < bytes.size()) {
        auto found = table.find(string << 8 | bytes[at]);
        if (found != table.end()) {
          string = found->second;
          ++at;
          continue;
        }
      }
      codes.push_back(static_cast<uint16_t>(string));
      // Leaves before the next byte is taken, so when the block is full that byte starts the next
      // one and none is lost.
      if (codes.size() == lzwBlockCodes || at >= bytes.size()) break;
      // A full table takes no more strings, but those in it stay in use until the block ends.
      if (next < lzwTable) table[string << 8 | bytes[at]] = static_cast<uint16_t>(next++);
      string = bytes[at++];
    }
    Bytes block = LzwBlock(codes);
    out.insert(out.end(), block.begin(), block.end());
  }
  return out;
}

}  // namespace diskbuilder

#include "image/pzx.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "base/bytes.h"

// The layout is the PZX format's version 1.0 (Patrik Rak, "PZX - Perfect ZX
// Tape", 2007): every block a tag, a little-endian 32-bit length and that
// many bytes.

namespace image {

namespace {

constexpr std::size_t blockHeadBytes = 8;

std::string Block(int number) { return "block " + std::to_string(number); }

uint32_t Tag(const char (&letters)[5]) {
  return static_cast<uint32_t>(static_cast<uint8_t>(letters[0])) |
         static_cast<uint32_t>(static_cast<uint8_t>(letters[1])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(letters[2])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(letters[3])) << 24;
}

// The tag's letters, a byte outside printable ASCII as \xNN.
std::string TagText(uint32_t tag) {
  std::string text;
  for (int i = 0; i < 4; ++i) {
    uint8_t byte = static_cast<uint8_t>(tag >> (8 * i));
    if (byte >= 0x20 && byte < 0x7F && byte != '"' && byte != '\\') {
      text.push_back(static_cast<char>(byte));
    } else {
      const char digits[] = "0123456789ABCDEF";
      text += "\\x";
      text.push_back(digits[byte >> 4]);
      text.push_back(digits[byte & 15]);
    }
  }
  return "\"" + text + "\"";
}

// PZXT's info keys as tapeInfo names them.
std::string InfoName(std::string_view key) {
  if (key == "Publisher") return "publisher";
  if (key == "Author") return "authors";
  if (key == "Year") return "year";
  if (key == "Language") return "language";
  if (key == "Type") return "type";
  if (key == "Price") return "price";
  if (key == "Protection") return "loader";
  if (key == "Origin") return "origin";
  if (key == "Comment") return "comment";
  return std::string(key);
}

// A PULS block's pulses as runs of a count and a duration; the total count
// is returned. Every word read is inside body.
struct Run {
  uint64_t count;
  uint32_t duration;
};

uint64_t Pulses(std::span<const uint8_t> body, std::vector<Run>* runs) {
  uint64_t total = 0;
  std::size_t at = 0;
  while (at + 2 <= body.size()) {
    uint32_t count = 1;
    uint32_t duration = base::Word(body.data() + at);
    at += 2;
    if (duration > 0x8000) {
      count = duration & 0x7FFF;
      if (at + 2 > body.size()) break;
      duration = base::Word(body.data() + at);
      at += 2;
    }
    if (duration >= 0x8000) {
      if (at + 2 > body.size()) break;
      duration = (duration & 0x7FFF) << 16 | base::Word(body.data() + at);
      at += 2;
    }
    total += count;
    // Only the first few runs are kept: the ROM's pilot and syncs are three.
    if (runs != nullptr && runs->size() < 4) runs->push_back(Run{count, duration});
  }
  return total;
}

}  // namespace

bool IsPzx(std::span<const uint8_t> bytes) { return bytes.size() >= 4 && std::memcmp(bytes.data(), "PZXT", 4) == 0; }

Tape ReadPzxTape(std::span<const uint8_t> bytes) {
  Tape tape;
  TapeWarnings warnings;
  std::size_t at = 0;
  int number = 0;
  // The pilot and syncs of the PULS block just before, for the DATA after it.
  std::optional<BlockTiming> leader;
  std::size_t leaderIndex = 0;
  while (at < bytes.size()) {
    if (BlockListFull(tape.list.size(), at, warnings)) break;
    TapeBlock block;
    block.number = ++number;
    block.tagged = true;
    block.offset = static_cast<int64_t>(at);
    if (bytes.size() - at < blockHeadBytes) {
      warnings.Add(
          "cut", Warning{Block(block.number) + " is cut short: the tape ends inside its tag and length", block.offset});
      tape.cut = true;
      break;
    }
    block.id = base::DoubleWord(bytes.data() + at);
    uint64_t length = base::DoubleWord(bytes.data() + at + 4);
    if (bytes.size() - at - blockHeadBytes < length) {
      warnings.Add("cut", Warning{Block(block.number) + " (" + TagText(block.id) + ") is cut short: it declares " +
                                      std::to_string(length) + " bytes, the tape holds " +
                                      std::to_string(bytes.size() - at - blockHeadBytes) + ": the reading ends there",
                                  block.offset});
      tape.cut = true;
      break;
    }
    block.size = blockHeadBytes + length;
    std::span<const uint8_t> body = bytes.subspan(at + blockHeadBytes, static_cast<std::size_t>(length));
    std::optional<BlockTiming> before = std::move(leader);
    leader.reset();
    if (block.id == Tag("PZXT")) {
      block.kind = BlockKind::Info;
      if (body.size() >= 2) {
        block.detail = "version " + std::to_string(body[0]) + "." + std::to_string(body[1]);
        if (body[0] != 1) {
          warnings.Add("version", Warning{Block(block.number) + ": the tape says PZX version " +
                                              std::to_string(body[0]) + "." + std::to_string(body[1]) + ": read as 1.0",
                                          block.offset});
        }
        // NUL-ended texts: the title, then pairs of a key and its value.
        std::vector<std::string> texts;
        std::size_t from = 2;
        while (from < body.size()) {
          const uint8_t* end = static_cast<const uint8_t*>(std::memchr(body.data() + from, 0, body.size() - from));
          std::size_t stop = end == nullptr ? body.size() : static_cast<std::size_t>(end - body.data());
          texts.emplace_back(reinterpret_cast<const char*>(body.data() + from), stop - from);
          from = stop + 1;
        }
        if (!texts.empty()) tape.info.emplace_back("title", texts[0]);
        for (std::size_t t = 1; t + 1 < texts.size(); t += 2) tape.info.emplace_back(InfoName(texts[t]), texts[t + 1]);
      }
    } else if (block.id == Tag("PULS")) {
      block.kind = BlockKind::Pulses;
      std::vector<Run> runs;
      uint64_t total = Pulses(body, &runs);
      block.detail = std::to_string(total) + (total == 1 ? " pulse" : " pulses");
      // A pilot of one length and two syncs, as the ROM saves before data.
      if (runs.size() == 3 && runs[1].count == 1 && runs[2].count == 1) {
        BlockTiming timing;
        timing.pilot = static_cast<int>(runs[0].duration);
        timing.pilotPulses = static_cast<int>(std::min<uint64_t>(runs[0].count, 0x7FFFFFFF));
        timing.sync1 = static_cast<int>(runs[1].duration);
        timing.sync2 = static_cast<int>(runs[2].duration);
        leader = timing;
        leaderIndex = tape.list.size();
      }
    } else if (block.id == Tag("DATA")) {
      block.kind = BlockKind::Data;
      if (body.size() < 8) {
        warnings.Add("blocks too short for their fields",
                     Warning{Block(block.number) + " (DATA) is too short for its fields", block.offset});
      } else {
        uint64_t bits = base::DoubleWord(body.data()) & 0x7FFFFFFF;
        std::size_t p0 = body[6], p1 = body[7];
        uint64_t dataAt = 8 + 2 * (p0 + p1);
        uint64_t count = (bits + 7) / 8;
        if (dataAt + count > body.size()) {
          warnings.Add(
              "blocks too short for their fields",
              Warning{Block(block.number) + " (DATA): its pulses and bits reach past its length", block.offset});
        } else {
          block.carriesBytes = true;
          block.dataOffset = block.offset + static_cast<int64_t>(blockHeadBytes + dataAt);
          block.dataLength = static_cast<uint32_t>(count);
          block.dataHeld = block.dataLength;
          BlockTiming timing = before.value_or(BlockTiming{});
          timing.pulsesOnly = !before.has_value();
          auto pulse = [&](std::size_t index) { return static_cast<int>(base::Word(body.data() + 8 + 2 * index)); };
          bool twoEach = p0 == 2 && p1 == 2 && pulse(0) == pulse(1) && pulse(2) == pulse(3);
          timing.zero = p0 > 0 ? pulse(0) : 0;
          timing.one = p1 > 0 ? pulse(p0) : 0;
          timing.usedBits = bits % 8 == 0 ? 8 : static_cast<int>(bits % 8);
          block.timing = timing;
          block.detail = std::to_string(bits) + " bits, " + std::to_string(p0) + " and " + std::to_string(p1) +
                         " pulses a bit, a tail of " + std::to_string(base::Word(body.data() + 4));
          if (count > 0 && twoEach && IsRomTiming(timing, body[dataAt])) {
            block.romTiming = true;
            tape.list[leaderIndex].romTiming = true;
          }
        }
      }
    } else if (block.id == Tag("PAUS")) {
      block.kind = BlockKind::Pause;
      if (body.size() >= 4) {
        uint32_t duration = base::DoubleWord(body.data()) & 0x7FFFFFFF;
        // T-states of the 3.5 MHz clock as milliseconds.
        block.pause = static_cast<int>(duration / 3500);
        block.detail = std::to_string(duration) + " T-states";
      }
    } else if (block.id == Tag("BRWS")) {
      block.kind = BlockKind::Browse;
      block.text.assign(reinterpret_cast<const char*>(body.data()), body.size());
      block.hasText = true;
    } else if (block.id == Tag("STOP")) {
      block.kind = BlockKind::Stop;
      if (body.size() >= 2 && base::Word(body.data()) == 1) block.detail = "only on a 48K machine";
    } else {
      block.kind = BlockKind::Unknown;
      warnings.Add("unknown tags", Warning{Block(block.number) + ": the tag " + TagText(block.id) +
                                               " is of no PZX version this reader knows: skipped by its length (" +
                                               std::to_string(length) + " bytes)",
                                           block.offset});
    }
    if (block.number == 1 && block.kind != BlockKind::Info) {
      warnings.Add("no header", Warning{"the tape does not begin with a PZXT block", 0});
    }
    CheckBlockSum(block, bytes, warnings);
    at += static_cast<std::size_t>(block.size);
    tape.list.push_back(std::move(block));
  }
  tape.blocks = number - (tape.cut ? 1 : 0);
  AddTapeFiles(tape, bytes, warnings);
  if (tape.list.size() <= 1 && !tape.cut) {
    warnings.Add("empty", Warning{"the tape is empty: it holds no block after its header", -1});
  }
  tape.warnings = warnings.Take();
  return tape;
}

Opened ReadPzx(std::span<const uint8_t> bytes) { return DiskOfTape(Format::Pzx, ReadPzxTape(bytes), bytes); }

}  // namespace image

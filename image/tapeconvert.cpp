/*
 * Builds the bytes of a TAP or a TZX from a disk's list of tape blocks, whose offsets point into
 * the tape bytes the disk keeps. The TAP path writes its blocks itself; both TZX paths start from
 * a header and share one block writer, which goes by the disk's format. What is lost never stops
 * the writing: the bytes are made in their lossy form, and the losses and the count of dropped
 * blocks are returned beside them, so a caller must look at the losses before using the bytes.
 */
#include "image/tapeconvert.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "image/tap.h"
#include "image/tzx.h"
#include "base/bytes.h"

namespace image {

namespace {

constexpr std::size_t tapBlockMaxBytes = 0xFFFF;

std::string Block(int number) { return "block " + std::to_string(number); }

// The span owns nothing, so the disk must outlive it.
std::span<const uint8_t> TapeBytes(const Disk& disk) {
  if (!disk.tapeBytes) return {};
  return *disk.tapeBytes;
}

// The bytes of a block (a run of like ones whole) as the file holds them.
std::span<const uint8_t> RawBlock(const TapeBlock& block, std::span<const uint8_t> bytes) {
  // Size times repeats is taken in 64 bits and then clipped to the file: 2 bytes repeated 3 times
  // at offset 10 are bytes 10 to 15, or only 10 to 13 in a file of 14 bytes. The test of from
  // comes first because the subtraction below is unsigned and would wrap.
  uint64_t from = static_cast<uint64_t>(block.offset);
  uint64_t count = block.size * static_cast<uint64_t>(block.repeats);
  if (from > bytes.size()) return {};
  return bytes.subspan(static_cast<std::size_t>(from),
                       static_cast<std::size_t>(std::min<uint64_t>(count, bytes.size() - from)));
}

// Low byte first, so 0x1234 becomes 34 12. Higher bits are dropped without notice; callers must
// pass a value that fits.
void Put16(std::vector<uint8_t>& to, uint32_t value) {
  to.push_back(static_cast<uint8_t>(value & 0xFF));
  to.push_back(static_cast<uint8_t>(value >> 8 & 0xFF));
}

void Put24(std::vector<uint8_t>& to, uint32_t value) {
  Put16(to, value & 0xFFFF);
  to.push_back(static_cast<uint8_t>(value >> 16 & 0xFF));
}

void Put32(std::vector<uint8_t>& to, uint32_t value) {
  Put16(to, value & 0xFFFF);
  Put16(to, value >> 16);
}

void Append(std::vector<uint8_t>& to, std::span<const uint8_t> more) { to.insert(to.end(), more.begin(), more.end()); }

// Whether a block without bytes makes a sound a loader may need: a TAP has
// no place for it, and leaving it out changes how the tape loads.
bool Sounds(const TapeBlock& block) {
  // Only asked of blocks that carry no bytes. A pulse block that is the ROM's pilot and sync is no
  // loss, since a TAP block implies them.
  switch (block.kind) {
    case BlockKind::PureTone:
    case BlockKind::Pulses:
    case BlockKind::DirectRecording:
    case BlockKind::Csw:
    case BlockKind::Generalized:
    case BlockKind::C64Rom:
    case BlockKind::C64Turbo:
    case BlockKind::Unknown: return !block.romTiming;
    default: return false;
  }
}

// What a TAP does not keep of a block that matters to loading it.
std::optional<std::string> TapLoss(const TapeBlock& block) {
  // The order of the tests matters: a cut block is left to CutLoss, and the length is tested
  // before the timing because a block over 65535 bytes does not fit even at the ROM's speed.
  std::string named = Block(block.number) + ": ";
  if (block.carriesBytes) {
    if (block.dataHeld < block.dataLength) return std::nullopt;  // the cut, said once for the tape
    if (block.dataLength > tapBlockMaxBytes) {
      return named + "its " + std::to_string(block.dataLength) +
             " bytes are more than a TAP block holds (65535); --lossy leaves it out";
    }
    if (block.romTiming) return std::nullopt;
    std::string bits;
    if (block.timing && block.timing->usedBits != 8) {
      bits = " (" + std::to_string(block.timing->usedBits) + " bits of its last byte used)";
    }
    switch (block.kind) {
      case BlockKind::Turbo:
        return named + "turbo speed data" + bits + ": a TAP keeps its bytes, not its timing; --lossy writes the bytes";
      case BlockKind::PureData:
        return named + "pure data" + bits + ": a TAP keeps its bytes, not its timing; --lossy writes the bytes";
      case BlockKind::Generalized:
        return named + "generalized data" + bits +
               ": a TAP keeps its bytes, not their symbols; --lossy writes the bytes";
      default:
        return named + "data of its own timing" + bits +
               ": a TAP keeps its bytes, not their pulses; --lossy writes the bytes";
    }
  }
  if (!Sounds(block)) return std::nullopt;
  return named + std::string(BlockKindName(block.kind)) + ": a TAP keeps data blocks only; --lossy leaves it out";
}

std::string CutLoss(const Disk& disk, std::string_view blocksOf) {
  // A run counts as all its blocks: a last entry numbered 7 with 3 repeats covers 7 to 9, so the
  // cut is put at block 10. With no blocks it is put at block 1.
  int last = disk.tapeBlocks.empty() ? 0 : disk.tapeBlocks.back().number + disk.tapeBlocks.back().repeats - 1;
  return "the tape ends inside " + Block(last + 1) + " or the one after it: " + std::string(blocksOf);
}

// ---------------------------------------------------------------- PZX as TZX

void TzxStandard(std::vector<uint8_t>& to, std::span<const uint8_t> content, uint16_t pause) {
  // The ID, the pause in ms, the length word, then flag, body and checksum as they are. The
  // content must fit the length word.
  to.push_back(0x10);
  Put16(to, pause);
  Put16(to, static_cast<uint32_t>(content.size()));
  Append(to, content);
}

void TzxPauseOf(std::vector<uint8_t>& to, uint64_t ms) {
  // A pause word holds 65535 ms at most, so 70000 ms becomes blocks of 65535 and 4465. Zero writes
  // nothing, which matters because a TZX pause of 0 means stop the tape.
  while (ms > 0) {
    uint32_t part = static_cast<uint32_t>(std::min<uint64_t>(ms, 0xFFFF));
    to.push_back(0x20);
    Put16(to, part);
    ms -= part;
  }
}

// A PZX PULS block's pulses as tones (0x12) and pulse lists (0x13).
void TzxPulsesOf(std::vector<uint8_t>& to, std::span<const uint8_t> body, std::vector<std::string>& losses,
                 int number) {
  std::vector<uint16_t> single;
  // A pulse list counts its pulses in one byte, so 600 single pulses become lists of 255, 255 and
  // 90.
  auto flush = [&] {
    for (std::size_t from = 0; from < single.size(); from += 255) {
      std::size_t count = std::min<std::size_t>(255, single.size() - from);
      to.push_back(0x13);
      to.push_back(static_cast<uint8_t>(count));
      for (std::size_t p = 0; p < count; ++p) Put16(to, single[from + p]);
    }
    single.clear();
  };
  bool tooLong = false;
  std::size_t at = 0;
  while (at + 2 <= body.size()) {
    uint32_t count = 1;
    uint32_t duration = base::Word(body.data() + at);
    at += 2;
    // A word above 0x8000 is a repeat count for the duration after it: 0x8003, 0x0878 is 3 pulses
    // of 2168. Exactly 0x8000 is no count and falls through to the long form below.
    if (duration > 0x8000) {
      count = duration & 0x7FFF;
      if (at + 2 > body.size()) break;
      duration = base::Word(body.data() + at);
      at += 2;
    }
    // A duration with its top bit set takes a second word for its low 16 bits. After a count word,
    // 0x8001, 0x1170 gives 0x11170, or 70000 T-states, which is then shortened to 65535. An entry
    // cut off by the end of the body ends the loop, and the pulses before it are kept.
    if (duration >= 0x8000) {
      if (at + 2 > body.size()) break;
      duration = (duration & 0x7FFF) << 16 | base::Word(body.data() + at);
      at += 2;
    }
    if (duration > 0xFFFF) {
      tooLong = true;
      duration = 0xFFFF;
    }
    if (count == 1) {
      single.push_back(static_cast<uint16_t>(duration));
    } else if (count > 1) {
      // The single pulses gathered so far come before this tone on the tape, so they must be
      // written first.
      flush();
      to.push_back(0x12);
      Put16(to, duration);
      Put16(to, count);
    }
  }
  flush();
  if (tooLong) {
    losses.push_back(Block(number) +
                     ": a pulse longer than 65535 T-states, more than a TZX pulse holds; --lossy shortens it");
  }
}

// A PZX DATA block: its bits as pure data when each bit is two like pulses,
// else as generalized data of two symbols.
void TzxDataOf(std::vector<uint8_t>& to, const TapeBlock& block, std::span<const uint8_t> bytes) {
  std::span<const uint8_t> body =
      bytes.subspan(static_cast<std::size_t>(block.offset) + 8, static_cast<std::size_t>(block.size - 8));
  // The body starts with the bit count in the low 31 bits; bytes 6 and 7 say how many pulses make
  // a 0 and a 1, and their duration words follow from byte 8, those of the 0 first.
  uint32_t bits = base::DoubleWord(body.data()) & 0x7FFFFFFF;
  std::size_t p0 = body[6], p1 = body[7];
  auto pulse = [&](std::size_t index) { return base::Word(body.data() + 8 + 2 * index); };
  std::span<const uint8_t> data = BlockBytes(block, bytes);
  // A full last byte is given as 8, not 0: 16 bits give 8, 20 bits give 4.
  uint8_t used = static_cast<uint8_t>(bits % 8 == 0 ? 8 : bits % 8);
  // A standard block brings its own pilot and sync, which is why TzxBlocksOf leaves out the pulse
  // block holding them.
  if (block.romTiming) {
    TzxStandard(to, data, 0);
    return;
  }
  // Pure data plays each bit as two equal pulses, so 855, 855 and 1710, 1710 fit. The counts are
  // tested first because pulses 2 and 3 belong to the 1 only when the 0 has two.
  if (p0 == 2 && p1 == 2 && pulse(0) == pulse(1) && pulse(2) == pulse(3)) {
    to.push_back(0x14);
    Put16(to, pulse(0));
    Put16(to, pulse(2));
    to.push_back(used);
    Put16(to, 0);
    Put24(to, static_cast<uint32_t>(data.size()));
    Append(to, data);
    return;
  }
  std::vector<uint8_t> gen;
  // Both symbols take the same number of words: with 2 pulses for a 0 and 4 for a 1, the 0 is
  // padded with two zeros.
  std::size_t npd = std::max<std::size_t>(std::max(p0, p1), 1);
  Put16(gen, 0);     // no pause
  Put32(gen, 0);     // no pilot
  gen.push_back(0);  // its pulses
  gen.push_back(0);  // its symbols
  Put32(gen, bits);
  gen.push_back(static_cast<uint8_t>(npd));
  // With two symbols each takes one bit of the data, so the data bytes go in unchanged.
  gen.push_back(2);
  for (std::size_t symbol = 0; symbol < 2; ++symbol) {
    gen.push_back(0);
    std::size_t count = symbol == 0 ? p0 : p1;
    std::size_t first = symbol == 0 ? 0 : p0;
    for (std::size_t p = 0; p < npd; ++p) Put16(gen, p < count ? pulse(first + p) : 0);
  }
  Append(gen, data);
  to.push_back(0x19);
  // The length covers all that follows it, so the block is built apart and measured first.
  Put32(to, static_cast<uint32_t>(gen.size()));
  Append(to, gen);
}

// PZXT's texts as a TZX archive information block.
void TzxInfoOf(std::vector<uint8_t>& to, const TapeInfo& info) {
  // The position in this table is the text ID written, so the order must stay: year is 3. Other
  // names get 0xFF and are put before their text, except comment, which needs no label.
  static const char* const names[] = {"title", "publisher", "authors", "year",  "language",
                                      "type",  "price",     "loader",  "origin"};
  std::vector<uint8_t> texts;
  int count = 0;
  for (const auto& [name, value] : info) {
    if (count == 255) break;
    int id = 0xFF;
    for (int i = 0; i < 9; ++i) {
      if (name == names[i]) id = i;
    }
    std::string text = id == 0xFF && name != "comment" ? name + ": " + value : value;
    text.resize(std::min<std::size_t>(text.size(), 255));
    // The block's length word also counts the byte holding the number of texts, so the texts may
    // take 65534 bytes at most.
    if (texts.size() + 2 + text.size() > 0xFFFE) break;
    texts.push_back(static_cast<uint8_t>(id));
    texts.push_back(static_cast<uint8_t>(text.size()));
    texts.insert(texts.end(), text.begin(), text.end());
    ++count;
  }
  if (count == 0) return;
  to.push_back(0x32);
  Put16(to, static_cast<uint32_t>(texts.size() + 1));
  to.push_back(static_cast<uint8_t>(count));
  Append(to, texts);
}

// The blocks [first, last] of the disk's tape as TZX blocks.
void TzxBlocksOf(const Disk& disk, std::size_t first, std::size_t last, TapeConversion& made) {
  std::span<const uint8_t> bytes = TapeBytes(disk);
  // An index past the end is harmless: the second test stops the loop.
  for (std::size_t k = first; k <= last && k < disk.tapeBlocks.size(); ++k) {
    const TapeBlock& block = disk.tapeBlocks[k];
    if (disk.format == Format::Tzx) {
      Append(made.bytes, RawBlock(block, bytes));
      continue;
    }
    if (disk.format == Format::Tap) {
      for (int r = 0; r < block.repeats; ++r) {
        if (block.dataHeld < block.dataLength) continue;  // cut short: said once for the tape
        std::span<const uint8_t> content = bytes.subspan(static_cast<std::size_t>(block.dataOffset), block.dataLength);
        TzxStandard(made.bytes, content, tzxPauseAfterBlock);
      }
      continue;
    }
    std::span<const uint8_t> body;
    // The tag and its size word take 8 bytes. A shorter block leaves the body empty, so the cases
    // below test its size before reading.
    if (block.size >= 8) {
      body = bytes.subspan(static_cast<std::size_t>(block.offset) + 8, static_cast<std::size_t>(block.size - 8));
    }
    switch (block.kind) {
      case BlockKind::Info: break;  // as archive information, once, in front
      case BlockKind::Pulses:
        if (!block.romTiming) TzxPulsesOf(made.bytes, body, made.losses, block.number);
        break;
      case BlockKind::Data:
        if (block.carriesBytes) {
          TzxDataOf(made.bytes, block, bytes);
        } else {
          ++made.droppedWithoutBytes;
        }
        break;
      case BlockKind::Pause: {
        uint64_t tstates = body.size() >= 4 ? base::DoubleWord(body.data()) & 0x7FFFFFFF : 0;
        // At 3.5 MHz a millisecond is 3500 T-states. 7000 give 2 ms, and 1000 are raised to 1 ms
        // so that a short pause does not vanish.
        TzxPauseOf(made.bytes, tstates == 0 ? 0 : std::max<uint64_t>(tstates / 3500, 1));
        break;
      }
      case BlockKind::Browse: {
        std::size_t count = std::min<std::size_t>(body.size(), 255);
        made.bytes.push_back(0x30);
        made.bytes.push_back(static_cast<uint8_t>(count));
        Append(made.bytes, body.first(count));
        break;
      }
      case BlockKind::Stop:
        // A value of 1 stops only a 48K machine (0x2A, with an empty body); otherwise a pause of 0
        // stops any.
        if (body.size() >= 2 && base::Word(body.data()) == 1) {
          Append(made.bytes, std::vector<uint8_t>{0x2A, 0, 0, 0, 0});
        } else {
          Append(made.bytes, std::vector<uint8_t>{0x20, 0, 0});
        }
        break;
      default: ++made.droppedWithoutBytes; break;
    }
  }
}

}  // namespace

std::string DroppedNote(int count, std::string_view target) {
  return std::to_string(count) + (count == 1 ? " block" : " blocks") +
         " without bytes (texts, pauses, groups, archive information and the like) " + (count == 1 ? "is" : "are") +
         " not kept: " + std::string(target) + " has no place for them";
}

TapeConversion TapOfTape(const Disk& disk) {
  TapeConversion made;
  std::span<const uint8_t> bytes = TapeBytes(disk);
  for (const TapeBlock& block : disk.tapeBlocks) {
    if (std::optional<std::string> loss = TapLoss(block)) {
      made.losses.push_back(*loss);
    }
    // A TAP's own empty blocks carry no bytes but are still written, as a length word of 0.
    bool tapBlock = block.carriesBytes || (disk.format == Format::Tap && block.kind == BlockKind::Standard);
    if (!tapBlock) {
      // Sounding blocks are already among the losses and the ROM's pilot is implied, so neither is
      // counted here.
      if (!Sounds(block) && !(block.kind == BlockKind::Pulses && block.romTiming)) {
        made.droppedWithoutBytes += block.repeats;
      }
      continue;
    }
    if (block.dataHeld < block.dataLength || block.dataLength > tapBlockMaxBytes) continue;
    std::span<const uint8_t> content = bytes.subspan(static_cast<std::size_t>(block.dataOffset), block.dataLength);
    for (int r = 0; r < block.repeats; ++r) {
      Put16(made.bytes, block.dataLength);
      Append(made.bytes, content);
    }
  }
  if (disk.tapeCut) made.losses.push_back(CutLoss(disk, "--lossy writes the blocks before it"));
  return made;
}

TapeConversion TzxOfTape(const Disk& disk) {
  TapeConversion made;
  made.bytes = TzxHeader();
  if (disk.format == Format::Pzx) TzxInfoOf(made.bytes, disk.tapeInfo);
  // The test keeps size() - 1 from wrapping on an empty list.
  if (!disk.tapeBlocks.empty()) TzxBlocksOf(disk, 0, disk.tapeBlocks.size() - 1, made);
  if (disk.tapeCut) made.losses.push_back(CutLoss(disk, "--lossy writes the blocks before it"));
  return made;
}

TapeConversion TzxOfTapeFiles(const Disk& disk, std::span<const int> numbers) {
  TapeConversion made;
  made.bytes = TzxHeader();
  // A run takes one entry but several numbers, so a number is searched for, not used as an index:
  // with entries 1, 2 (3 repeats) and 5, number 3 is at index 1 and number 5 at index 2. The
  // search needs the numbers to ascend.
  auto indexOf = [&](int number) {
    auto found = std::lower_bound(disk.tapeBlocks.begin(), disk.tapeBlocks.end(), number,
                                  [](const TapeBlock& block, int n) { return block.number + block.repeats - 1 < n; });
    return static_cast<std::size_t>(found - disk.tapeBlocks.begin());
  };
  for (int number : numbers) {
    // Numbers outside the catalog are passed over without a loss; one given twice is written
    // twice.
    if (number < 1 || static_cast<std::size_t>(number) > disk.tapeFiles.size()) continue;
    const TapeFacts& facts = disk.tapeFiles[static_cast<std::size_t>(number - 1)];
    // A file without a header block starts at its data block.
    std::size_t first = indexOf(facts.headerBlock > 0 ? facts.headerBlock : facts.dataBlock);
    std::size_t last = indexOf(facts.dataBlock);
    // The blocks without bytes before it, back to the file before it.
    while (first > 0 && !disk.tapeBlocks[first - 1].carriesBytes &&
           !(disk.format == Format::Tap && disk.tapeBlocks[first - 1].kind == BlockKind::Standard)) {
      --first;
    }
    TzxBlocksOf(disk, first, last, made);
  }
  return made;
}

}  // namespace image

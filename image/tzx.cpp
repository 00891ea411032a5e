/*
 * Walks the blocks of a TZX tape into a Tape, and wraps TAP data as TZX for the opposite
 * direction. ReadTzxTape takes each block's length from LayoutOf, checks that the input holds it
 * all, lets Describe fill in the fields of the IDs it handles, and merges runs of identical
 * blocks. Reads of block fields go through Body, which is bound first to the rest of the input and
 * then to the one block. Warnings gather in one TapeWarnings through the whole walk and move into
 * the tape at the end.
 */
#include "image/tzx.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "base/bytes.h"
#include "base/hex.h"

// The layout of every block is the TZX format's revision 1.20 (World of
// Spectrum's "TZX format" document, 2006): the offsets below count from the
// byte after the ID.

namespace image {

namespace {

constexpr char tzxSignature[] = "ZXTape!\x1A";
// Leaves out the zero that ends the string literal, which is no part of the signature.
constexpr std::size_t tzxSignatureBytes = 8;

std::string Block(int number) { return "block " + std::to_string(number); }

std::string Id(uint32_t id) { return "ID " + base::Hex(static_cast<int>(id), 2); }

// The bytes of a block past its ID, read with a bound check: a read beyond
// what the file holds gives 0, and Has says beforehand whether it would.
struct Body {
  std::span<const uint8_t> bytes;  // from the byte after the ID to the end of the file
  // Takes 64 bits so that a 4-byte length plus its fixed part cannot wrap to a small number and
  // pass.
  bool Has(uint64_t count) const { return count <= bytes.size(); }
  uint32_t Byte(std::size_t at) const { return at < bytes.size() ? bytes[at] : 0; }
  // All or nothing: if just one of the two bytes is held, the result is 0 and not half a value.
  uint32_t Word(std::size_t at) const { return Has(at + 2) ? base::Word(bytes.data() + at) : 0; }
  uint32_t Triple(std::size_t at) const {
    // Little-endian: the bytes 01 02 03 give 0x030201.
    return Has(at + 3) ? static_cast<uint32_t>(base::Word(bytes.data() + at)) | Byte(at + 2) << 16 : 0;
  }
  uint32_t Double(std::size_t at) const { return Has(at + 4) ? base::DoubleWord(bytes.data() + at) : 0; }
  std::string Text(std::size_t at, std::size_t count) const {
    // A text that is held in part comes back empty, not shortened.
    if (!Has(static_cast<uint64_t>(at) + count)) return {};
    return std::string(reinterpret_cast<const char*>(bytes.data() + at), count);
  }
};

// The archive information's text IDs (0x00..0x08, 0xFF) as tapeInfo names them.
const char* InfoName(uint32_t id) {
  switch (id) {
    case 0x00: return "title";
    case 0x01: return "publisher";
    case 0x02: return "authors";
    case 0x03: return "year";
    case 0x04: return "language";
    case 0x05: return "type";
    case 0x06: return "price";
    case 0x07: return "loader";
    case 0x08: return "origin";
    case 0xFF: return "comment";
  }
  // For such an ID Describe makes up a name from its hex value.
  return nullptr;
}

// What one block's layout says before its contents are looked at: how many
// bytes after the ID its fixed part takes (which must be there to read the
// rest), and from it, the whole block's bytes after the ID.
struct Layout {
  // The length field lies within these bytes. Where it is missing it reads as 0 and length equals
  // fixed, which the caller's check then finds too long for the input.
  uint64_t fixed = 0;
  uint64_t length = 0;
  // False just for the fallback of LayoutOf; the caller then skips the block by its length and
  // does not call Describe.
  bool known = true;
};

// The sums are made in 64 bits, as a 4-byte length near its maximum would wrap in 32. An ID added
// here needs its case in KindOf too, and one in Describe if its fields are to be shown.
Layout LayoutOf(uint32_t id, const Body& body) {
  switch (id) {
    case 0x10: return {4, 4 + uint64_t{body.Word(2)}};
    case 0x11: return {18, 18 + uint64_t{body.Triple(15)}};
    case 0x12: return {4, 4};
    // A count byte, then a word for each pulse: 3 pulses make 7 bytes.
    case 0x13: return {1, 1 + 2 * uint64_t{body.Byte(0)}};
    case 0x14: return {10, 10 + uint64_t{body.Triple(7)}};
    case 0x15: return {8, 8 + uint64_t{body.Triple(5)}};
    case 0x16:
    case 0x17:
    case 0x18:
    case 0x19:
    case 0x2A:
    case 0x2B: return {4, 4 + uint64_t{body.Double(0)}};
    case 0x20: return {2, 2};
    case 0x21: return {1, 1 + uint64_t{body.Byte(0)}};
    case 0x22:
    case 0x25:
    case 0x27: return {0, 0};
    case 0x23:
    case 0x24: return {2, 2};
    case 0x26: return {2, 2 + 2 * uint64_t{body.Word(0)}};
    case 0x28:
    case 0x32: return {2, 2 + uint64_t{body.Word(0)}};
    case 0x30: return {1, 1 + uint64_t{body.Byte(0)}};
    case 0x31: return {2, 2 + uint64_t{body.Byte(1)}};
    // Each entry takes three bytes after the count.
    case 0x33: return {1, 1 + 3 * uint64_t{body.Byte(0)}};
    case 0x34: return {8, 8};
    case 0x35: return {20, 20 + uint64_t{body.Double(16)}};
    case 0x40: return {4, 4 + uint64_t{body.Triple(1)}};
    case 0x5A: return {9, 9};
  }
  // Every ID after 1.10 begins with a 4-byte length of the rest.
  return {4, 4 + uint64_t{body.Double(0)}, false};
}

// Gives Unknown for the same IDs that LayoutOf marks as not known; the two switches must stay in
// step.
BlockKind KindOf(uint32_t id) {
  switch (id) {
    case 0x10: return BlockKind::Standard;
    case 0x11: return BlockKind::Turbo;
    case 0x12: return BlockKind::PureTone;
    case 0x13: return BlockKind::Pulses;
    case 0x14: return BlockKind::PureData;
    case 0x15: return BlockKind::DirectRecording;
    case 0x16: return BlockKind::C64Rom;
    case 0x17: return BlockKind::C64Turbo;
    case 0x18: return BlockKind::Csw;
    case 0x19: return BlockKind::Generalized;
    case 0x20: return BlockKind::Pause;
    case 0x21: return BlockKind::GroupStart;
    case 0x22: return BlockKind::GroupEnd;
    case 0x23: return BlockKind::Jump;
    case 0x24: return BlockKind::LoopStart;
    case 0x25: return BlockKind::LoopEnd;
    case 0x26: return BlockKind::Call;
    case 0x27: return BlockKind::Return;
    case 0x28: return BlockKind::Select;
    case 0x2A: return BlockKind::StopIf48K;
    case 0x2B: return BlockKind::SetLevel;
    case 0x30: return BlockKind::Text;
    case 0x31: return BlockKind::Message;
    case 0x32: return BlockKind::ArchiveInfo;
    case 0x33: return BlockKind::Hardware;
    case 0x34: return BlockKind::EmulationInfo;
    case 0x35: return BlockKind::Custom;
    case 0x40: return BlockKind::Snapshot;
    case 0x5A: return BlockKind::Glue;
  }
  return BlockKind::Unknown;
}

// Zero gets a plus as well: 3 gives "+3", 0 gives "+0", -2 gives "-2".
std::string Signed(int value) { return (value >= 0 ? "+" : "") + std::to_string(value); }

// The symbols of a generalized data block's table: each a flag byte and
// pulses words; the lengths of the first pulses of symbols 0 and 1 as a clause.
std::string SymbolText(const Body& body, std::size_t at, uint32_t symbols, uint32_t pulses) {
  std::string text;
  for (uint32_t s = 0; s < std::min<uint32_t>(symbols, 2); ++s) {
    // Entries have a fixed stride whatever their used length: with 2 pulses each takes 5 bytes, so
    // symbol 1 starts at at + 5.
    std::size_t from = at + s * (1 + 2 * pulses);
    text += (s == 0 ? "symbol 0:" : ", symbol 1:");
    for (uint32_t p = 0; p < pulses; ++p) {
      uint32_t length = body.Word(from + 1 + 2 * p);
      // A zero length ends the symbol's pulses early; the rest of its entry is unused.
      if (length == 0) break;
      text += " " + std::to_string(length);
    }
  }
  return text;
}

// Fills in what the block of a known layout says; its bytes are all held.
void Describe(TapeBlock& block, const Body& body, uint64_t length, int64_t bodyOffset, Tape& tape,
              TapeWarnings& warnings) {
  // Turns an offset within the body into one within the whole input, so that later steps can read
  // the data without the Body. Held equals the full length because a block cut short ends the
  // reading before Describe is called.
  auto carry = [&](std::size_t at, uint64_t count) {
    block.carriesBytes = true;
    block.dataOffset = bodyOffset + static_cast<int64_t>(at);
    block.dataLength = static_cast<uint32_t>(count);
    block.dataHeld = block.dataLength;
  };
  // Sets hasText even for an empty text, so a block with a text of no characters still differs
  // from one without.
  auto text = [&](std::size_t at, std::size_t count) {
    block.text = body.Text(at, count);
    block.hasText = true;
  };
  switch (block.id) {
    case 0x10:
      block.pause = static_cast<int>(body.Word(0));
      carry(4, body.Word(2));
      break;
    // The fixed part is 18 bytes: six timing words, the used bits at 12, the pause at 13 and the
    // 3-byte data length at 15; the data follow.
    case 0x11: {
      BlockTiming timing;
      timing.pilot = static_cast<int>(body.Word(0));
      timing.sync1 = static_cast<int>(body.Word(2));
      timing.sync2 = static_cast<int>(body.Word(4));
      timing.zero = static_cast<int>(body.Word(6));
      timing.one = static_cast<int>(body.Word(8));
      timing.pilotPulses = static_cast<int>(body.Word(10));
      timing.usedBits = static_cast<int>(body.Byte(12));
      block.timing = timing;
      block.pause = static_cast<int>(body.Word(13));
      carry(18, body.Triple(15));
      break;
    }
    case 0x12: block.detail = std::to_string(body.Word(2)) + " pulses of " + std::to_string(body.Word(0)); break;
    case 0x13: {
      uint32_t count = body.Byte(0);
      block.detail = std::to_string(count) + (count == 1 ? " pulse:" : " pulses:");
      for (uint32_t p = 0; p < count; ++p) block.detail += " " + std::to_string(body.Word(1 + 2 * p));
      break;
    }
    case 0x14: {
      BlockTiming timing;
      timing.zero = static_cast<int>(body.Word(0));
      timing.one = static_cast<int>(body.Word(2));
      timing.usedBits = static_cast<int>(body.Byte(4));
      // This block has no pilot or sync fields, so those members of timing are not set here.
      timing.pulsesOnly = true;
      block.timing = timing;
      block.pause = static_cast<int>(body.Word(5));
      carry(10, body.Triple(7));
      break;
    }
    // The samples are summed up in the detail and not handed to carry, since they are levels over
    // time and not bytes of a loader.
    case 0x15:
      block.pause = static_cast<int>(body.Word(2));
      block.detail = std::to_string(body.Triple(5)) + " bytes, " + std::to_string(body.Word(0)) +
                     " T-states a sample, " + std::to_string(body.Byte(4)) + " bits used in the last";
      break;
    case 0x18:
      // Offsets count the 4-byte length too, so the fields end at 14. A shorter block is listed
      // without these details.
      if (length >= 4 + 10) {
        block.pause = static_cast<int>(body.Word(4));
        uint32_t compression = body.Byte(9);
        block.detail = std::to_string(body.Triple(6)) + " Hz, " +
                       (compression == 1   ? "RLE"
                        : compression == 2 ? "Z-RLE"
                                           : "compression " + std::to_string(compression)) +
                       ", " + std::to_string(body.Double(10)) + " pulses";
      }
      break;
    case 0x19: {
      // The 4-byte length and 14 bytes of counts must be there before the tables can be located.
      if (length < 4 + 14) {
        warnings.Add(
            "blocks too short for their fields",
            Warning{Block(block.number) + " (" + Id(block.id) + ") is too short for its fields", block.offset});
        break;
      }
      block.pause = static_cast<int>(body.Word(4));
      uint64_t totp = body.Double(6), npp = body.Byte(10), asp = body.Byte(11);
      uint64_t totd = body.Double(12), npd = body.Byte(16), asd = body.Byte(17);
      // The alphabet size is one byte, in which 0 stands for 256.
      if (asp == 0) asp = 256;
      if (asd == 0) asd = 256;
      // A table is present just when its stream has symbols. Each entry is a flag byte and npp
      // words, so 2 symbols of up to 2 pulses take 2 * 5 = 10 bytes.
      uint64_t pilotTable = totp > 0 ? asp * (1 + 2 * npp) : 0;
      uint64_t dataTable = totd > 0 ? asd * (1 + 2 * npd) : 0;
      // Counts the bits one data symbol takes, the smallest number that can tell asd symbols
      // apart: 2 need 1, 3 need 2, 256 need 8.
      uint64_t bits = 0;
      while ((uint64_t{1} << bits) < asd) ++bits;
      // The order is pilot table, pilot runs of 3 bytes (a symbol and a repeat word), data table,
      // data stream. With a 10-byte pilot table, 2 runs and a 10-byte data table the data start at
      // 18 + 10 + 6 + 10 = 44.
      uint64_t dataAt = 18 + pilotTable + 3 * totp + dataTable;
      // Rounded up to whole bytes: 10 symbols of 1 bit take (10 + 7) / 8 = 2.
      uint64_t dataBytes = (totd * bits + 7) / 8;
      block.detail =
          std::to_string(totp) + " pilot runs, " + std::to_string(totd) + " data symbols of " + std::to_string(asd);
      // Must come before the table is read and before carry, whose length is trusted to lie within
      // the block. The 64-bit sums cannot wrap, as the counts have at most 32 bits.
      if (dataAt + dataBytes > length) {
        warnings.Add("blocks too short for their fields",
                     Warning{Block(block.number) + " (" + Id(block.id) +
                                 "): its symbol tables and streams reach past its length",
                             block.offset});
        break;
      }
      if (totd > 0) block.detail += " (" + SymbolText(body, 18 + pilotTable + 3 * totp, asd, npd) + ")";
      // Two data symbols are bits, as a ROM-style loader's bytes are.
      if (asd == 2 && totd > 0) {
        carry(dataAt, dataBytes);
        BlockTiming timing;
        // The stream may end inside a byte: 20 symbols leave 4 bits used in the last one, while 16
        // fill it and give 8.
        timing.usedBits = totd % 8 == 0 ? 8 : static_cast<int>(totd % 8);
        timing.pulsesOnly = true;
        std::size_t table = 18 + pilotTable + 3 * totp;
        // The first pulse of each symbol stands for its bit's timing. The extra 1 steps over the
        // flag byte: with npd 2, the words are at table + 1 and table + 6.
        timing.zero = static_cast<int>(body.Word(table + 1));
        timing.one = static_cast<int>(body.Word(table + 1 + 1 + 2 * npd));
        block.timing = timing;
      }
      break;
    }
    case 0x20: {
      uint32_t pause = body.Word(0);
      block.pause = static_cast<int>(pause);
      // A pause of 0 is not a silence of no length but an order to stop.
      if (pause == 0) block.detail = "stop the tape";
      break;
    }
    case 0x21: text(1, body.Byte(0)); break;
    case 0x23: {
      // The offset is signed and relative to this block: 0xFFFE in block 5 is -2 and leads to
      // block 3.
      int jump = static_cast<int16_t>(body.Word(0));
      block.detail = "jump " + Signed(jump) + " (to block " + std::to_string(block.number + jump) + ")";
      break;
    }
    case 0x24: block.detail = "repeat " + std::to_string(body.Word(0)) + " times"; break;
    case 0x26: {
      uint32_t count = body.Word(0);
      block.detail = std::to_string(count) + (count == 1 ? " call:" : " calls:");
      // Lists at most 16 targets to keep the detail short; the count before them is the full one.
      for (uint32_t c = 0; c < count && c < 16; ++c) {
        int jump = static_cast<int16_t>(body.Word(2 + 2 * c));
        block.detail += " " + Signed(jump);
      }
      if (count > 16) block.detail += " ...";
      break;
    }
    case 0x28: {
      // Read at offset 2, after the length word. If the block ends before it, this gives 0 and the
      // loop does not run.
      uint32_t count = body.Byte(2);
      std::size_t at = 3;
      std::string selections;
      // Each entry is a signed jump word, a length byte and the text. The loop needs the three
      // leading bytes inside the block, and the check below then needs the text there too, so an
      // overlong entry ends the list and those before it are kept.
      for (uint32_t c = 0; c < count && at + 3 <= length; ++c) {
        int jump = static_cast<int16_t>(body.Word(at));
        std::size_t size = body.Byte(at + 2);
        if (at + 3 + size > length) break;
        if (c > 0) selections += "; ";
        selections += Signed(jump) + " " + body.Text(at + 3, size);
        at += 3 + size;
      }
      block.text = selections;
      block.hasText = true;
      break;
    }
    case 0x2A: break;
    case 0x2B:
      if (length >= 5) block.detail = "level " + std::string(body.Byte(4) != 0 ? "high" : "low");
      break;
    case 0x30: text(1, body.Byte(0)); break;
    case 0x31:
      block.detail = "shown for " + std::to_string(body.Byte(0)) + " s";
      text(2, body.Byte(1));
      break;
    case 0x32: {
      uint32_t count = body.Byte(2);
      std::size_t at = 3;
      // Each entry is an ID byte, a length byte and the text. They go to the tape's info, not to
      // this block, so several such blocks add to one list in tape order.
      for (uint32_t c = 0; c < count && at + 2 <= length; ++c) {
        uint32_t id = body.Byte(at);
        std::size_t size = body.Byte(at + 1);
        if (at + 2 + size > length) break;
        std::string value = body.Text(at + 2, size);
        const char* name = InfoName(id);
        if (name != nullptr) {
          tape.info.emplace_back(name, value);
        } else {
          // An ID without a name keeps its text under its number, so nothing read is lost.
          tape.info.emplace_back("text " + base::Hex(static_cast<int>(id), 2), value);
        }
        at += 2 + size;
      }
      // This is the count the block states, even if the loop stopped sooner.
      block.detail = std::to_string(count) + (count == 1 ? " text" : " texts");
      break;
    }
    case 0x33: {
      uint32_t count = body.Byte(0);
      block.detail = std::to_string(count) + (count == 1 ? " machine or device" : " machines and devices");
      break;
    }
    case 0x35: text(0, 16); break;
    case 0x5A: break;
    default: break;
  }
}

}  // namespace

bool IsTzx(std::span<const uint8_t> bytes) {
  // The size is tested first, so the comparison cannot read past a short input.
  return bytes.size() >= tzxSignatureBytes && std::memcmp(bytes.data(), tzxSignature, tzxSignatureBytes) == 0;
}

Tape ReadTzxTape(std::span<const uint8_t> bytes) {
  Tape tape;
  TapeWarnings warnings;
  // Without a full header there is nothing to walk: the tape comes back marked as cut, with no
  // blocks.
  if (bytes.size() < tzxHeaderBytes || !IsTzx(bytes)) {
    warnings.Add("header", Warning{"the file ends inside the TZX header (10 bytes)", 0});
    tape.cut = true;
    tape.warnings = warnings.Take();
    return tape;
  }
  uint32_t major = bytes[8], minor = bytes[9];
  // Another version is no reason to stop: the reading goes on after the warning. A lower minor
  // number passes without one.
  if (major != tzxMajor || minor > tzxMinor) {
    warnings.Add("version", Warning{"the tape says TZX version " + std::to_string(major) + "." +
                                        (minor < 10 ? "0" : "") + std::to_string(minor) + ": read as 1.20",
                                    8});
  }
  std::size_t at = tzxHeaderBytes;
  int number = 0;
  while (at < bytes.size()) {
    // Stops the walk but keeps the blocks listed so far.
    if (BlockListFull(tape.list.size(), at, warnings)) break;
    TapeBlock block;
    // Counts each block met, also those later merged into a run, so that the targets of jumps
    // match positions on the tape.
    block.number = ++number;
    block.id = bytes[at];
    block.kind = KindOf(block.id);
    block.offset = static_cast<int64_t>(at);
    Body body{bytes.subspan(at + 1)};
    Layout layout = LayoutOf(block.id, body);
    // Nothing after such a block can be found, as the next one starts where this ends, so the walk
    // ends and the block is not listed. In the message the added 1 is the ID byte: a standard
    // block of 6912 data bytes needs 1 + 4 + 6912 = 6917.
    if (!body.Has(layout.fixed) || !body.Has(layout.length)) {
      warnings.Add(
          "cut",
          Warning{Block(block.number) + " (" + Id(block.id) + ", " + std::string(BlockKindName(block.kind)) +
                      ") is cut short: it needs " + std::to_string(1 + std::max(layout.fixed, layout.length)) +
                      " bytes, the tape holds " + std::to_string(1 + body.bytes.size()) + ": the reading ends there",
                  block.offset});
      tape.cut = true;
      break;
    }
    block.size = 1 + layout.length;
    // Narrowed to the one block, so a field past its end reads as 0 and not as bytes of the next
    // block.
    Body whole{body.bytes.first(static_cast<std::size_t>(layout.length))};
    // The length can still be relied on for stepping over, as the fallback layout reads it from
    // the block; the 4 taken off in the message is the length field itself.
    if (!layout.known) {
      warnings.Add("unknown IDs", Warning{Block(block.number) + ": " + Id(block.id) +
                                              " is of no TZX revision this reader knows: skipped by its length (" +
                                              std::to_string(layout.length - 4) + " bytes)",
                                          block.offset});
    } else if (block.kind == BlockKind::C64Rom || block.kind == BlockKind::C64Turbo ||
               block.kind == BlockKind::EmulationInfo || block.kind == BlockKind::Snapshot) {
      warnings.Add("old IDs",
                   Warning{Block(block.number) + ": " + Id(block.id) + " (" + std::string(BlockKindName(block.kind)) +
                               ") belongs to old revisions of the format: skipped by its length",
                           block.offset});
    } else {
      // The body begins one byte after the block's offset, behind the ID.
      Describe(block, whole, layout.length, block.offset + 1, tape, warnings);
    }
    // Comes after Describe, which sets where the block's data lie.
    CheckBlockSum(block, bytes, warnings);
    if (block.kind == BlockKind::Standard) block.romTiming = true;
    // A turbo block without data has no first byte to look at, hence the test of the length. Its
    // timing was set by Describe.
    if (block.kind == BlockKind::Turbo && block.dataLength > 0) {
      block.romTiming = IsRomTiming(*block.timing, bytes[static_cast<std::size_t>(block.dataOffset)]);
    }
    // Must come before the merging below, whose continue would otherwise read the same block
    // forever. The ID byte makes the step at least 1, even for a block without a body.
    at += static_cast<std::size_t>(block.size);
    // A run of like blocks without bytes (one ID, the same bytes) is listed once.
    if (!block.carriesBytes && !tape.list.empty()) {
      TapeBlock& last = tape.list.back();
      // The new block must directly follow the run: one of size 5 at offset 100 with 3 repeats is
      // continued at 115. Jumps and calls are left out because their targets are relative, so
      // equal bytes lead to different blocks.
      if (!last.carriesBytes && last.id == block.id &&
          last.size * static_cast<uint64_t>(last.repeats) == static_cast<uint64_t>(block.offset - last.offset) &&
          block.size == last.size && block.kind != BlockKind::Jump && block.kind != BlockKind::Call &&
          std::memcmp(bytes.data() + last.offset, bytes.data() + block.offset, static_cast<std::size_t>(block.size)) ==
              0) {
        last.repeats++;
        continue;
      }
    }
    tape.list.push_back(std::move(block));
  }
  // The last entry may stand for a run: number 7 with 3 repeats ends at block 9.
  tape.blocks = tape.list.empty() ? 0 : tape.list.back().number + tape.list.back().repeats - 1;
  // Needs the finished list, so it follows the walk.
  AddTapeFiles(tape, bytes, warnings);
  // A cut tape has its own warning already and is not called empty as well.
  if (tape.list.empty() && !tape.cut) {
    warnings.Add("empty", Warning{"the tape is empty: it holds the TZX header and no block", -1});
  }
  tape.warnings = warnings.Take();
  return tape;
}

Opened ReadTzx(std::span<const uint8_t> bytes) { return DiskOfTape(Format::Tzx, ReadTzxTape(bytes), bytes); }

std::vector<uint8_t> TzxHeader() {
  // The end pointer stops before the literal's closing zero; with the two version bytes the header
  // has 10 bytes.
  std::vector<uint8_t> header(tzxSignature, tzxSignature + tzxSignatureBytes);
  header.push_back(tzxMajor);
  header.push_back(tzxMinor);
  return header;
}

std::vector<uint8_t> TzxOfTap(std::span<const uint8_t> tap) {
  std::vector<uint8_t> tzx = TzxHeader();
  std::size_t at = 0;
  // Each TAP block is a length word and its bytes. A single byte left at the end is no length and
  // is dropped.
  while (at + 2 <= tap.size()) {
    std::size_t length = base::Word(tap.data() + at);
    // A last block that promises more than is left is written with what is there: for a length of
    // 19 with 10 bytes left, 10 is stored, so the TZX block is whole in itself.
    std::size_t held = std::min(length, tap.size() - at - 2);
    // The order is that of a standard block, as Describe reads it: ID, pause word, length word,
    // data. The TAP bytes go in unchanged.
    tzx.push_back(0x10);
    tzx.push_back(static_cast<uint8_t>(tzxPauseAfterBlock & 0xFF));
    tzx.push_back(static_cast<uint8_t>(tzxPauseAfterBlock >> 8));
    tzx.push_back(static_cast<uint8_t>(held & 0xFF));
    tzx.push_back(static_cast<uint8_t>(held >> 8));
    tzx.insert(tzx.end(), tap.begin() + static_cast<std::ptrdiff_t>(at + 2),
               tap.begin() + static_cast<std::ptrdiff_t>(at + 2 + held));
    // Held differs from length just at the last block, where this step reaches the end and stops
    // the loop.
    at += 2 + held;
  }
  return tzx;
}

}  // namespace image

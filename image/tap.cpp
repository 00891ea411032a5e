/*
 * Reads a TAP tape into blocks and files, lays the files out as a TR-DOS disk, and turns catalog
 * entries back into tape blocks. Reading goes from ReadTap through ReadTape, where the block list
 * must be complete before AddTapeFiles pairs headers with data, and on to DiskOfTape. One
 * TapeWarnings gathers what is wrong on the way, so damaged input still yields what can be read.
 * The disk keeps the tape's facts in catalog order, and TapOfFiles and LeftOnDisk find them there
 * by catalog number.
 */
#include "image/tap.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "image/catalogfile.h"
#include "image/freshdisk.h"
#include "base/bytes.h"
#include "base/hex.h"

namespace image {

namespace {

constexpr std::size_t lengthWordBytes = 2;
// A header block: the flag, 17 bytes, the checksum.
constexpr std::size_t headerBlockBytes = 1 + tapHeaderBytes + 1;
constexpr int tapeNameBytes = 10;
// 0x80 ends a program's variables; TR-DOS follows it with 0xAA and the autostart line.
constexpr uint8_t endOfVariables = 0x80;
constexpr uint8_t autostartMark = 0xAA;
// The two marker bytes and the two of the line: the tail TrdosBytesOf appends and TapeFileOf looks
// for, so a change to one concerns the other.
constexpr std::size_t autostartTailBytes = 4;

using base::Word;

// Over a whole block with its checksum the result is 0 when the sum holds: flag 0xFF and body 0x01
// store 0xFE, and 0xFF ^ 0x01 ^ 0xFE is 0. No bytes give 0 as well.
uint8_t Xor(std::span<const uint8_t> bytes) {
  uint8_t sum = 0;
  for (uint8_t byte : bytes) sum ^= byte;
  return sum;
}

std::string Hex(uint8_t value) { return base::Hex(value, 2); }

std::string Block(int number) { return "block " + std::to_string(number); }

// The name between quotes, its bytes as printable ASCII or \xNN.
std::string Quoted(const uint8_t (&name)[tapeNameBytes]) {
  // Trailing spaces are padding and are dropped, those inside the name stay; ten spaces come out
  // as an empty pair of quotes.
  std::size_t end = tapeNameBytes;
  while (end > 0 && name[end - 1] == ' ') --end;
  std::string text = "\"";
  for (std::size_t i = 0; i < end; ++i) {
    // The quote and the backslash are escaped too, or a name could seem to end early or to contain
    // an escape it does not have.
    if (name[i] >= 0x20 && name[i] < 0x7F && name[i] != '"' && name[i] != '\\') {
      text.push_back(static_cast<char>(name[i]));
    } else {
      // Backslash, x, two digits and the closing zero.
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", name[i]);
      text += escaped;
    }
  }
  return text + "\"";
}

// Whether the block is a header as the ROM saves one: 19 bytes, flag 0x00,
// a type 0..3.
bool IsHeaderBlock(const TapeBlock& block, std::span<const uint8_t> bytes) {
  // Only a block held whole passes, so the flag and type can be read below. The checksum is not
  // asked about: a header whose sum fails still counts as a header, with a warning.
  if (!block.carriesBytes || block.dataLength != headerBlockBytes || block.dataHeld < block.dataLength) return false;
  std::span<const uint8_t> content = BlockBytes(block, bytes);
  return content[0] == tapHeaderFlag && content[1] <= 3;
}

// Whether the block gives a file: it has a flag and a checksum, or is cut
// short with some bytes held.
bool GivesFile(const TapeBlock& block) {
  // A whole block of 2 bytes gives a file without data, a whole one of 1 byte gives none. One that
  // declares 100 bytes and holds 1 gives a file, also without data.
  return block.carriesBytes && (block.dataLength >= 2 || (block.dataHeld < block.dataLength && block.dataHeld > 0));
}

// The block's flag; 0xFF for a block cut short before it.
uint8_t FlagOf(const TapeBlock& block, std::span<const uint8_t> bytes) {
  std::span<const uint8_t> content = BlockBytes(block, bytes);
  return content.empty() ? tapDataFlag : content[0];
}

// The bytes between flag and checksum that the tape holds.
std::span<const uint8_t> DataOf(const TapeBlock& block, std::span<const uint8_t> bytes) {
  std::span<const uint8_t> content = BlockBytes(block, bytes);
  if (content.size() <= 1) return {};
  // A cut block has lost its checksum, so its last held byte is data. Of 10 declared bytes, 10
  // held give 8 bytes of data and 6 held give 5.
  bool cut = block.dataHeld < block.dataLength;
  std::size_t end = cut ? content.size() : content.size() - 1;
  return content.subspan(1, end - 1);
}

// A TAP's blocks: each a length word and that many bytes.
std::vector<TapeBlock> Blocks(std::span<const uint8_t> bytes, Tape& tape, TapeWarnings& warnings) {
  std::vector<TapeBlock> blocks;
  std::size_t at = 0;
  int number = 0;
  while (at < bytes.size()) {
    // Asked while at is still the first byte of the next block, the byte the warning names.
    if (BlockListFull(blocks.size(), at, warnings)) break;
    TapeBlock block;
    // The number rises for a block folded into a run too, so that messages give its true place on
    // the tape.
    block.number = ++number;
    block.id = 0x10;
    block.kind = BlockKind::Standard;
    block.romTiming = true;
    block.offset = static_cast<int64_t>(at);
    if (bytes.size() - at < lengthWordBytes) {
      warnings.Add("cut", Warning{"the tape ends inside the length of " + Block(block.number), block.offset});
      tape.cut = true;
      break;
    }
    std::size_t declared = Word(bytes.data() + at);
    at += lengthWordBytes;
    // Keeps the block inside the file: with 500 declared and 120 left, held is 120 and at lands on
    // the end, which stops the loop.
    std::size_t held = std::min(declared, bytes.size() - at);
    block.dataOffset = static_cast<int64_t>(at);
    block.dataLength = static_cast<uint32_t>(declared);
    block.dataHeld = static_cast<uint32_t>(held);
    block.size = lengthWordBytes + held;
    // A whole block of 0 or 1 bytes has no room for flag and checksum. A cut one counts as
    // carrying bytes even when none are held; GivesFile sorts that case out.
    block.carriesBytes = declared >= 2 || held < declared;
    at += held;
    if (held < declared) {
      warnings.Add("cut", Warning{Block(block.number) + " is cut short: it declares " + std::to_string(declared) +
                                      " bytes, the tape holds " + std::to_string(held),
                                  block.offset});
      tape.cut = true;
    } else if (declared < 2) {
      warnings.AddMade("too few bytes for a flag and a checksum", block.offset, [&] {
        return Block(block.number) + " holds " + std::to_string(declared) + (declared == 1 ? " byte" : " bytes") +
               ", too few for a flag and a checksum";
      });
      // A run of empty blocks (a file of zeros) is listed once.
      if (!blocks.empty() && !blocks.back().carriesBytes && blocks.back().dataLength == block.dataLength &&
          blocks.back().number + blocks.back().repeats == block.number) {
        // The first block of the run stands for the rest: empty blocks 5, 6 and 7 become one entry
        // numbered 5 whose repeats rose twice. The list does not grow, so a long run does not use
        // up maxTapeBlocks.
        blocks.back().repeats++;
        continue;
      }
    }
    // Must come before the push, since it sets checksumOk on the block that is then moved into the
    // list.
    CheckBlockSum(block, bytes, warnings);
    blocks.push_back(std::move(block));
  }
  // The last entry may be a run: number 5 with 3 repeats makes 7 blocks. A block cut inside its
  // length word was not listed and is not counted.
  tape.blocks = blocks.empty() ? 0 : blocks.back().number + blocks.back().repeats - 1;
  return blocks;
}

}  // namespace

std::string_view TapeTypeName(TapeType type) {
  switch (type) {
    case TapeType::Program: return "Program";
    case TapeType::NumberArray: return "Number array";
    case TapeType::CharacterArray: return "Character array";
    case TapeType::Bytes: return "Bytes";
  }
  return "Bytes";
}

// Finds the kind in counts_, adding it when new, and raises its count. Kinds are told apart by
// their text, so a caller must word the same kind the same way each time. Entries stay in the
// order first met, which is the order of Take's closing lines.
bool TapeWarnings::Keeps(std::string_view kind, int64_t offset) {
  // The kind met last is the one met again, most often.
  auto count = !counts_.empty() && counts_.back().kind == kind
                   ? counts_.end() - 1
                   : std::find_if(counts_.begin(), counts_.end(), [&](const Count& c) { return c.kind == kind; });
  if (count == counts_.end()) {
    counts_.push_back(Count{std::string(kind), 0, -1});
    count = counts_.end() - 1;
  }
  if (++count->seen <= warningsOfAKind) return true;
  // Set by the first warning left out, so that the closing line points to where the unlisted ones
  // begin.
  if (count->firstLeft < 0) count->firstLeft = offset;
  return false;
}

void TapeWarnings::Add(std::string_view kind, Warning warning) {
  if (Keeps(kind, warning.offset)) kept_.push_back(std::move(warning));
}

// Meant for the end of the reading: the counts are cleared and the kept warnings moved out. A kind
// seen 5 times more than warningsOfAKind gets the line "and 5 more like it".
std::vector<Warning> TapeWarnings::Take() {
  for (const Count& count : counts_) {
    if (count.seen <= warningsOfAKind) continue;
    kept_.push_back(Warning{
        "and " + std::to_string(count.seen - warningsOfAKind) + " more like it (" + count.kind + ")", count.firstLeft});
  }
  counts_.clear();
  return std::move(kept_);
}

// The result is a view into bytes and lives no longer than they do. It is clipped to the end of
// the file and may be empty, so callers must look at its size rather than at dataLength.
std::span<const uint8_t> BlockBytes(const TapeBlock& block, std::span<const uint8_t> bytes) {
  if (!block.carriesBytes || block.dataOffset < 0 || static_cast<uint64_t>(block.dataOffset) > bytes.size()) return {};
  std::size_t from = static_cast<std::size_t>(block.dataOffset);
  return bytes.subspan(from, std::min<std::size_t>(block.dataHeld, bytes.size() - from));
}

bool BlockListFull(std::size_t blocks, std::size_t at, TapeWarnings& warnings) {
  if (blocks < static_cast<std::size_t>(maxTapeBlocks)) return false;
  warnings.Add("too many blocks", Warning{"the tape holds more than " + std::to_string(maxTapeBlocks) +
                                              " blocks: the rest, from byte " + std::to_string(at) + ", is not read",
                                          static_cast<int64_t>(at)});
  return true;
}

void CheckBlockSum(TapeBlock& block, std::span<const uint8_t> bytes, TapeWarnings& warnings) {
  // Without a complete checksum there is nothing to compare, and checksumOk stays as it was.
  if (!block.carriesBytes || block.dataHeld < block.dataLength || block.dataLength < 2) return;
  std::span<const uint8_t> content = BlockBytes(block, bytes);
  block.checksumOk = Xor(content) == 0;
  if (block.checksumOk) return;
  uint8_t stored = content.back();
  uint8_t sum = Xor(content.first(content.size() - 1));
  // The offset is that of the checksum byte, the last of the block: data at 2 with length 19 gives
  // 20.
  warnings.AddMade("checksums that fail", block.dataOffset + static_cast<int64_t>(block.dataLength) - 1, [&] {
    return Block(block.number) + ": the checksum is " + Hex(stored) + ", its bytes give " + Hex(sum);
  });
}

void AddTapeFiles(Tape& tape, std::span<const uint8_t> bytes, TapeWarnings& warnings) {
  const std::vector<TapeBlock>& blocks = tape.list;
  // The blocks that give files, in order.
  std::vector<std::size_t> carriers;
  for (std::size_t k = 0; k < blocks.size(); ++k) {
    // Blocks that give no file drop out here, so a header still finds its data when such blocks
    // lie between the two.
    if (GivesFile(blocks[k])) carriers.push_back(k);
  }
  for (std::size_t c = 0; c < carriers.size(); ++c) {
    const TapeBlock& block = blocks[carriers[c]];
    TapeFile file;
    TapeFacts& facts = file.facts;
    if (IsHeaderBlock(block, bytes)) {
      // Steps over the flag, so the type is at 0, the name at 1, and the three words at 11, 13 and
      // 15. IsHeaderBlock has already limited the type to 0..3, which the cast below relies on.
      const uint8_t* header = BlockBytes(block, bytes).data() + 1;
      facts.type = static_cast<TapeType>(header[0]);
      std::memcpy(facts.name, header + 1, tapeNameBytes);
      facts.length = Word(header + 11);
      facts.param1 = Word(header + 13);
      facts.param2 = Word(header + 15);
      facts.headerBlock = block.number;
      // The flag of the next block does not matter: one with flag 0x00 that is no proper header is
      // taken as data. Of two headers in a row the first is left out and the second gets its own
      // turn.
      bool followed = c + 1 < carriers.size() && !IsHeaderBlock(blocks[carriers[c + 1]], bytes);
      if (!followed) {
        warnings.Add("headers without data", Warning{Block(block.number) + " is the header of " + Quoted(facts.name) +
                                                         ", and no data block follows it: left out",
                                                     block.offset});
        continue;
      }
      // Moving c on uses the data block up; otherwise the loop would make a second, headerless
      // file of it.
      const TapeBlock& data = blocks[carriers[++c]];
      facts.dataBlock = data.number;
      facts.flag = FlagOf(data, bytes);
      facts.dataKind = data.kind;
      std::span<const uint8_t> held = DataOf(data, bytes);
      file.data.assign(held.begin(), held.end());
      // A cut block has its own warning already, so only whole ones are compared. facts.length
      // keeps the header's figure while file.data has the bytes really there.
      if (data.dataHeld == data.dataLength && held.size() != facts.length) {
        warnings.Add("lengths other than their headers declare",
                     Warning{Block(data.number) + " holds " + std::to_string(held.size()) + " bytes, its header (" +
                                 Block(block.number) + ") declares " + std::to_string(facts.length),
                             data.offset});
      }
    } else {
      // Data a loader of its own reads: kept as bytes, with its flag.
      facts.type = TapeType::Bytes;
      facts.headerless = true;
      std::memset(facts.name, ' ', tapeNameBytes);
      // Kept to the 8 characters a catalog entry takes: "block999" just fits, and from 1000 on the
      // short form "b1000" keeps the digits from being cut off.
      std::string name =
          block.number < 1000 ? "block" + std::to_string(block.number) : "b" + std::to_string(block.number);
      std::memcpy(facts.name, name.data(), std::min<std::size_t>(name.size(), 8));
      facts.dataBlock = block.number;
      facts.flag = FlagOf(block, bytes);
      facts.dataKind = block.kind;
      std::span<const uint8_t> held = DataOf(block, bytes);
      file.data.assign(held.begin(), held.end());
      // The field has 16 bits: 70000 bytes are given as 65535, while the data keeps its full size.
      facts.length = static_cast<uint16_t>(std::min<std::size_t>(file.data.size(), 0xFFFF));
    }
    tape.files.push_back(std::move(file));
  }
}

Tape ReadTape(std::span<const uint8_t> bytes) {
  Tape tape;
  TapeWarnings warnings;
  // Blocks also sets the tape's cut and blocks through the reference. The order of these steps
  // matters: files are made from the list, and Take comes after both have added their warnings.
  tape.list = Blocks(bytes, tape, warnings);
  AddTapeFiles(tape, bytes, warnings);
  tape.warnings = warnings.Take();
  return tape;
}

bool LooksLikeTape(std::span<const uint8_t> bytes) {
  // The least a tape can be: the length word, a flag and a checksum.
  if (bytes.size() < lengthWordBytes + 2) return false;
  std::size_t length = Word(bytes.data());
  // A file that starts with two zero bytes declares length 0 and is refused here. What follows the
  // first block is not looked at.
  if (length < 2 || bytes.size() - lengthWordBytes < length) return false;
  std::span<const uint8_t> block = bytes.subspan(lengthWordBytes, length);
  if (Xor(block) != 0) return false;
  // A header therefore starts with bytes 13 00 00 (0x13 is 19) and a type; other blocks of flag
  // 0x00 are refused, though ReadTape would take them.
  if (block[0] == tapHeaderFlag) return length == headerBlockBytes && block[1] <= 3;
  return block[0] == tapDataFlag;
}

CatalogEntry TrdosEntryOf(const TapeFile& file) {
  const TapeFacts& facts = file.facts;
  CatalogEntry entry{};
  std::memcpy(entry.name, facts.name, sizeof entry.name);
  // A tape has no deleted files; on a disk a first byte 0x01 marks one, and
  // 0x00 ends the catalog.
  if (entry.name[0] == deletedByte || entry.name[0] == 0) entry.name[0] = '_';
  // Lengths come from the bytes held, not from the header's claim, so the entry of a cut file
  // agrees with what is laid on the disk.
  uint32_t held = static_cast<uint32_t>(file.data.size());
  uint16_t length = static_cast<uint16_t>(std::min<uint32_t>(held, 0xFFFF));
  switch (facts.type) {
    case TapeType::Program:
      entry.type = 'B';
      entry.start = length;
      // The program cannot be longer than what is held: 300 bytes with param2 250 give start 300
      // and length 250, while 200 bytes give 200 for both.
      entry.length = std::min(facts.param2, length);
      break;
    case TapeType::NumberArray:
    case TapeType::CharacterArray:
      entry.type = 'D';
      entry.start = facts.param1;
      entry.length = length;
      break;
    case TapeType::Bytes:
      entry.type = 'C';
      entry.start = facts.param1;
      entry.length = length;
      break;
  }
  std::size_t bytes = TrdosBytesOf(file).size();
  // Rounded up with the autostart tail counted: 254 bytes and the 4 of the tail are 258, two
  // sectors of 256. The limit of 255 keeps the cast from wrapping.
  entry.sectorCount = static_cast<uint8_t>(std::min<std::size_t>((bytes + sectorBytes - 1) / sectorBytes, 255));
  return entry;
}

std::vector<uint8_t> TrdosBytesOf(const TapeFile& file) {
  std::vector<uint8_t> bytes = file.data;
  if (file.facts.type == TapeType::Program && file.facts.param1 < tapNoAutostart) {
    bytes.push_back(endOfVariables);
    bytes.push_back(autostartMark);
    bytes.push_back(static_cast<uint8_t>(file.facts.param1 & 0xFF));
    bytes.push_back(static_cast<uint8_t>(file.facts.param1 >> 8));
  }
  return bytes;
}

Opened DiskOfTape(Format format, Tape tape, std::span<const uint8_t> bytes) {
  std::vector<Warning> warnings = std::move(tape.warnings);
  std::vector<Warning> notOnDisk;  // each file left off, for Disk::leftOff
  std::vector<std::vector<uint8_t>> contents;
  // These point into tape.files, which must neither grow nor be moved from while they are in use.
  std::vector<const TapeFile*> kept;
  int leftOff = 0;
  for (std::size_t f = 0; f < tape.files.size(); ++f) {
    const TapeFile& file = tape.files[f];
    int block = file.facts.dataBlock;
    // Measured with the tail: a program of 65278 bytes fits without an autostart line, but with
    // one it needs 65282 against a limit of 65280.
    if (TrdosBytesOf(file).size() > trdosFileMaxBytes) {
      ++leftOff;
      notOnDisk.push_back(Warning{
          Block(block) + " (" + Quoted(file.facts.name) + "): its " + std::to_string(TrdosBytesOf(file).size()) +
              " bytes are more than a TR-DOS file holds (" + std::to_string(trdosFileMaxBytes) + ")",
          -1});
      warnings.push_back(Warning{notOnDisk.back().text + ": left off the disk", -1});
      continue;
    }
    // Counts the files kept, since one left off for its size takes no catalog entry. This file and
    // those after it are added at once: stopping at index 128 of 130 adds 2.
    if (kept.size() == static_cast<std::size_t>(catalogEntries)) {
      leftOff += static_cast<int>(tape.files.size() - f);
      notOnDisk.push_back(
          Warning{Block(block) + " and the files after it: the tape holds more files than a disk's catalog (128)", -1});
      warnings.push_back(Warning{"the tape holds more files than a disk's catalog (128): " + Block(block) +
                                     " and the files after it are left off the disk",
                                 -1});
      break;
    }
    std::vector<uint8_t> content = TrdosBytesOf(file);
    // Copied onto a disk, a file fills its last sector up with 0.
    content.resize((content.size() + sectorBytes - 1) / sectorBytes * sectorBytes, 0);
    contents.push_back(std::move(content));
    kept.push_back(&file);
  }
  std::vector<LaidFile> laid(kept.size());
  for (std::size_t k = 0; k < kept.size(); ++k) {
    // The entry is made from the tape file, not from the padded content, so its length fields do
    // not count the zeros of the last sector.
    laid[k].entry = TrdosEntryOf(*kept[k]);
    laid[k].bytes = contents[k];
  }
  Opened opened = LaidDisk(format, laid);
  Disk& disk = opened.disk;
  // The same order as laid, without the files left off: the facts for catalog number n are at n -
  // 1. TapOfFiles and LeftOnDisk rely on this.
  for (const TapeFile* file : kept) disk.tapeFiles.push_back(file->facts);
  disk.fileSize = static_cast<int64_t>(bytes.size());
  // Put in front, so the warnings of the tape come before those LaidDisk gave.
  disk.warnings.insert(disk.warnings.begin(), warnings.begin(), warnings.end());
  disk.tapeBlocks = std::move(tape.list);
  disk.tapeInfo = std::move(tape.info);
  // The disk gets its own copy of the tape, so the offsets in tapeBlocks keep their meaning after
  // the caller's bytes are gone.
  disk.tapeBytes = std::make_shared<const std::vector<uint8_t>>(bytes.begin(), bytes.end());
  disk.tapeFilesLeftOff = leftOff;
  disk.leftOff.insert(disk.leftOff.begin(), notOnDisk.begin(), notOnDisk.end());
  disk.tapeCut = tape.cut;
  return opened;
}

Opened ReadTap(std::span<const uint8_t> bytes) { return DiskOfTape(Format::Tap, ReadTape(bytes), bytes); }

TapeFile TapeFileOf(const CatalogEntry& entry, std::span<const uint8_t> data, std::span<const uint8_t> sectors) {
  TapeFile file;
  TapeFacts& facts = file.facts;
  std::memset(facts.name, ' ', tapeNameBytes);
  // The catalog's name is shorter than the tape's; the rest keeps the spaces set above.
  std::memcpy(facts.name, entry.name, sizeof entry.name);
  file.data.assign(data.begin(), data.end());
  uint16_t length = static_cast<uint16_t>(std::min<std::size_t>(data.size(), 0xFFFF));
  facts.length = length;
  switch (entry.type) {
    case 'B': {
      facts.type = TapeType::Program;
      // Program and variables end where start says; the marker follows.
      std::size_t end = entry.start;
      // Where start is less than length, or lies past the bytes given, it cannot mark the end and
      // the data stays whole. Start 300 and length 250 cut 512 bytes down to 300.
      if (entry.start >= entry.length && end <= data.size()) {
        file.data.resize(end);
        facts.length = entry.start;
      }
      facts.param2 = std::min(entry.length, facts.length);
      facts.param1 = tapNoAutostart;
      // All four bytes must lie inside sectors before the first is read. With start 300 the marker
      // is at 300 and 301, and the line at 302 and 303, low byte first.
      if (end + autostartTailBytes <= sectors.size() && sectors[end] == endOfVariables &&
          sectors[end + 1] == autostartMark) {
        uint16_t line = Word(sectors.data() + end + 2);
        // A number of 32768 or more is no line, so the program stays without autostart.
        if (line < tapNoAutostart) facts.param1 = line;
      }
      break;
    }
    case 'D':
      // Start 0xC100 has the high byte 0xC1 with bit 6 set, a character array; 0x8100 has 0x81
      // with it clear, a number array.
      facts.type = (entry.start >> 8 & 0x40) != 0 ? TapeType::CharacterArray : TapeType::NumberArray;
      facts.param1 = entry.start;
      facts.param2 = tapNoAutostart;
      break;
    default:
      facts.type = TapeType::Bytes;
      facts.param1 = entry.start;
      facts.param2 = tapNoAutostart;
      break;
  }
  return file;
}

std::vector<uint8_t> TapBytes(std::span<const TapeFile> files) {
  std::vector<uint8_t> tape;
  auto putBlock = [&tape](uint8_t flag, std::span<const uint8_t> bytes) {
    // The length counts flag and checksum: the 17 bytes of a header give 19, written as 13 00.
    std::size_t length = bytes.size() + 2;
    tape.push_back(static_cast<uint8_t>(length & 0xFF));
    tape.push_back(static_cast<uint8_t>(length >> 8));
    tape.push_back(flag);
    tape.insert(tape.end(), bytes.begin(), bytes.end());
    tape.push_back(static_cast<uint8_t>(flag ^ Xor(bytes)));
  };
  for (const TapeFile& file : files) {
    const TapeFacts& facts = file.facts;
    uint8_t header[tapHeaderBytes];
    header[0] = static_cast<uint8_t>(facts.type);
    std::memcpy(header + 1, facts.name, tapeNameBytes);
    // The size of the data written, not facts.length, which may still be the figure of a header
    // that disagreed with its data.
    base::PutWord(header + 11, static_cast<uint16_t>(file.data.size()));
    base::PutWord(header + 13, facts.param1);
    base::PutWord(header + 15, facts.param2);
    // A headerless file goes out as its data block alone with the flag it had; the header filled
    // in above is then not used.
    if (!facts.headerless) putBlock(tapHeaderFlag, header);
    putBlock(facts.headerless ? facts.flag : tapDataFlag, file.data);
  }
  return tape;
}

std::vector<std::string> LeftOnDisk(const Disk& disk, std::span<const int> numbers) {
  std::vector<std::string> left;
  if (!IsTape(disk)) return left;
  bool all = numbers.empty();
  // Indexed by block number, with slot 0 idle since numbers start at 1. The size comes from the
  // last entry, so the list has to be in order of number.
  std::vector<bool> fileBlock(disk.tapeBlocks.empty() ? 0
                                                      : static_cast<std::size_t>(disk.tapeBlocks.back().number) + 1);
  auto mark = [&](int number) {
    if (number > 0 && static_cast<std::size_t>(number) < fileBlock.size())
      fileBlock[static_cast<std::size_t>(number)] = true;
  };
  for (std::size_t f = 0; f < disk.tapeFiles.size(); ++f) {
    // Numbers count from 1 and tapeFiles from 0, hence the + 1.
    if (!all && std::find(numbers.begin(), numbers.end(), static_cast<int>(f) + 1) == numbers.end()) continue;
    const TapeFacts& facts = disk.tapeFiles[f];
    mark(facts.headerBlock);
    mark(facts.dataBlock);
    std::string named = Block(facts.dataBlock) + " (" + Quoted(facts.name) + ")";
    if (facts.headerless && facts.flag != tapDataFlag) {
      left.push_back(named + ": its flag " + Hex(facts.flag) + " is not kept: a TR-DOS file has no flag");
    }
    // The same two values that TrdosEntryOf replaces with '_'; the two tests have to agree.
    if (facts.name[0] == deletedByte || facts.name[0] == 0) {
      left.push_back(named + ": its name begins with byte " + Hex(facts.name[0]) +
                     ", which a disk's catalog reads as a deleted file or its end: it is _ there");
    }
  }
  int withoutFile = 0;
  for (const TapeBlock& block : disk.tapeBlocks) {
    bool ofAFile =
        block.number < static_cast<int>(fileBlock.size()) && fileBlock[static_cast<std::size_t>(block.number)];
    // Limited to blocks of the files asked for, as marked above. Blocks read from a TAP have
    // romTiming set and are of kind Standard, so they add nothing in this loop.
    if (block.carriesBytes && block.timing && ofAFile && !block.romTiming) {
      left.push_back(Block(block.number) + " (" + std::string(BlockKindName(block.kind)) +
                     "): its timing is not kept, its bytes are");
    } else if (!block.carriesBytes && block.kind != BlockKind::Standard) {
      // A run listed once counts for as many blocks as it stands for.
      withoutFile += block.repeats;
    }
  }
  // These blocks belong to no file, so they are not mentioned when certain files were asked for.
  if (all && withoutFile > 0) {
    left.push_back(std::to_string(withoutFile) + (withoutFile == 1 ? " block" : " blocks") +
                   " without a file (tones, pauses, texts and the like) left on the tape");
  }
  return left;
}

Written TapOfFiles(const Disk& disk, std::span<const int> numbers) {
  Written written;
  std::vector<TapeFile> files;
  // The tape follows the order of numbers, and a number given twice writes its file twice. One
  // outside the catalog is passed over without a warning.
  for (int number : numbers) {
    if (number < 1 || number > catalogEntries) continue;
    const CatalogEntry& entry = disk.catalog[static_cast<std::size_t>(number - 1)];
    HeldFile raw = FileBytes(disk, entry, FileMode::Raw);
    // Handed to TapeFileOf as the sectors, where it looks for the autostart marker; the raw bytes
    // become the data.
    HeldFile viewed = FileBytes(disk, entry, FileMode::Viewed);
    std::string named = "file " + std::to_string(number) + " (" + EntryTitle(entry) + ")";
    // A file of no bytes is a tape file of no bytes, as SAVE "x" CODE 0,0 makes one.
    if (raw.bytes.empty() && raw.extent.byteCount > 0) {
      // byteCount above 0 tells a file whose bytes are lacking from one that is really empty,
      // which is written.
      written.warnings.push_back(Warning{named + " has no bytes the disk holds: left off the tape", -1});
      continue;
    }
    if (raw.Missing() > 0) {
      written.warnings.push_back(Warning{named + ": the image lacks " + std::to_string(raw.Missing()) + " of its " +
                                             std::to_string(raw.extent.byteCount) +
                                             " bytes: written with what it holds",
                                         -1});
    }
    TapeFile file = TapeFileOf(entry, raw.bytes, viewed.bytes);
    if (IsTape(disk) && static_cast<std::size_t>(number) <= disk.tapeFiles.size()) {
      // The tape's own header: the whole name, its first byte as the tape has it, and the flag.
      const TapeFacts& facts = disk.tapeFiles[static_cast<std::size_t>(number - 1)];
      // All ten bytes, which brings back the last two and a first byte the catalog shows as '_'.
      std::memcpy(file.facts.name, facts.name, tapeNameBytes);
      file.facts.headerless = facts.headerless;
      file.facts.flag = facts.flag;
      if (!facts.headerless) {
        // The catalog has no place for every parameter, so TapeFileOf had to fill in param2 for
        // bytes and arrays. The type and the length still come from the disk.
        file.facts.param1 = facts.param1;
        file.facts.param2 = facts.param2;
      }
    }
    files.push_back(std::move(file));
  }
  written.bytes = TapBytes(files);
  return written;
}

}  // namespace image

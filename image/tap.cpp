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
constexpr std::size_t autostartTailBytes = 4;

using base::Word;

uint8_t Xor(std::span<const uint8_t> bytes) {
  uint8_t sum = 0;
  for (uint8_t byte : bytes) sum ^= byte;
  return sum;
}

std::string Hex(uint8_t value) { return base::Hex(value, 2); }

std::string Block(int number) { return "block " + std::to_string(number); }

// The name between quotes, its bytes as printable ASCII or \xNN.
std::string Quoted(const uint8_t (&name)[tapeNameBytes]) {
  std::size_t end = tapeNameBytes;
  while (end > 0 && name[end - 1] == ' ') --end;
  std::string text = "\"";
  for (std::size_t i = 0; i < end; ++i) {
    if (name[i] >= 0x20 && name[i] < 0x7F && name[i] != '"' && name[i] != '\\') {
      text.push_back(static_cast<char>(name[i]));
    } else {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", name[i]);
      text += escaped;
    }
  }
  return text + "\"";
}

// One block as the tape holds it.
struct RawBlock {
  int number = 0;
  int64_t offset = 0;                // of its length word
  std::size_t declared = 0;          // the length word
  std::span<const uint8_t> content;  // flag, bytes, checksum, as far as the tape goes
  bool Cut() const { return content.size() < declared; }
  bool IsHeader() const {
    return declared == headerBlockBytes && !Cut() && content[0] == tapHeaderFlag && content[1] <= 3;
  }
  // The bytes between flag and checksum that the tape holds.
  std::span<const uint8_t> Data() const {
    if (content.size() <= 1) return {};
    std::size_t end = Cut() ? content.size() : content.size() - 1;
    return content.subspan(1, end - 1);
  }
};

std::vector<RawBlock> Blocks(std::span<const uint8_t> bytes, std::vector<Warning>& warnings) {
  std::vector<RawBlock> blocks;
  std::size_t at = 0;
  while (at < bytes.size()) {
    RawBlock block;
    block.number = static_cast<int>(blocks.size()) + 1;
    block.offset = static_cast<int64_t>(at);
    if (bytes.size() - at < lengthWordBytes) {
      warnings.push_back(Warning{"the tape ends inside the length of " + Block(block.number), block.offset});
      break;
    }
    block.declared = Word(bytes.data() + at);
    at += lengthWordBytes;
    block.content = bytes.subspan(at, std::min(block.declared, bytes.size() - at));
    at += block.content.size();
    if (block.Cut()) {
      warnings.push_back(Warning{Block(block.number) + " is cut short: it declares " + std::to_string(block.declared) +
                                     " bytes, the tape holds " + std::to_string(block.content.size()),
                                 block.offset});
    } else if (block.declared < 2) {
      warnings.push_back(Warning{Block(block.number) + " holds " + std::to_string(block.declared) +
                                     (block.declared == 1 ? " byte" : " bytes") + ", too few for a flag and a checksum",
                                 block.offset});
    } else if (Xor(block.content) != 0) {
      uint8_t stored = block.content.back();
      uint8_t sum = Xor(block.content.first(block.content.size() - 1));
      warnings.push_back(
          Warning{Block(block.number) + ": the checksum is " + Hex(stored) + ", its bytes give " + Hex(sum),
                  block.offset + static_cast<int64_t>(lengthWordBytes + block.declared - 1)});
    }
    blocks.push_back(block);
  }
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

Tape ReadTape(std::span<const uint8_t> bytes) {
  Tape tape;
  std::vector<RawBlock> blocks = Blocks(bytes, tape.warnings);
  tape.blocks = static_cast<int>(blocks.size());
  for (std::size_t k = 0; k < blocks.size(); ++k) {
    const RawBlock& block = blocks[k];
    if (block.declared < 2 && !block.Cut()) continue;
    TapeFile file;
    TapeFacts& facts = file.facts;
    if (block.IsHeader()) {
      const uint8_t* header = block.content.data() + 1;
      facts.type = static_cast<TapeType>(header[0]);
      std::memcpy(facts.name, header + 1, tapeNameBytes);
      facts.length = Word(header + 11);
      facts.param1 = Word(header + 13);
      facts.param2 = Word(header + 15);
      facts.headerBlock = block.number;
      bool followed =
          k + 1 < blocks.size() && !blocks[k + 1].IsHeader() && (blocks[k + 1].declared >= 2 || blocks[k + 1].Cut());
      if (!followed) {
        tape.warnings.push_back(Warning{Block(block.number) + " is the header of " + Quoted(facts.name) +
                                            ", and no data block follows it: left out",
                                        block.offset});
        continue;
      }
      const RawBlock& data = blocks[++k];
      facts.dataBlock = data.number;
      std::span<const uint8_t> held = data.Data();
      file.data.assign(held.begin(), held.end());
      if (!data.Cut() && held.size() != facts.length) {
        tape.warnings.push_back(Warning{Block(data.number) + " holds " + std::to_string(held.size()) +
                                            " bytes, its header (" + Block(block.number) + ") declares " +
                                            std::to_string(facts.length),
                                        data.offset});
      }
    } else {
      // Data a loader of its own reads: kept as bytes.
      facts.type = TapeType::Bytes;
      facts.headerless = true;
      std::memset(facts.name, ' ', tapeNameBytes);
      std::string name =
          block.number < 1000 ? "block" + std::to_string(block.number) : "b" + std::to_string(block.number);
      std::memcpy(facts.name, name.data(), std::min<std::size_t>(name.size(), 8));
      facts.dataBlock = block.number;
      std::span<const uint8_t> held = block.Data();
      file.data.assign(held.begin(), held.end());
      facts.length = static_cast<uint16_t>(std::min<std::size_t>(file.data.size(), 0xFFFF));
    }
    tape.files.push_back(std::move(file));
  }
  return tape;
}

bool LooksLikeTape(std::span<const uint8_t> bytes) {
  if (bytes.size() < lengthWordBytes + 2) return false;
  std::size_t length = Word(bytes.data());
  if (length < 2 || bytes.size() - lengthWordBytes < length) return false;
  std::span<const uint8_t> block = bytes.subspan(lengthWordBytes, length);
  if (Xor(block) != 0) return false;
  if (block[0] == tapHeaderFlag) return length == headerBlockBytes && block[1] <= 3;
  return block[0] == tapDataFlag;
}

CatalogEntry TrdosEntryOf(const TapeFile& file) {
  const TapeFacts& facts = file.facts;
  CatalogEntry entry{};
  std::memcpy(entry.name, facts.name, sizeof entry.name);
  uint32_t held = static_cast<uint32_t>(file.data.size());
  uint16_t length = static_cast<uint16_t>(std::min<uint32_t>(held, 0xFFFF));
  switch (facts.type) {
    case TapeType::Program:
      entry.type = 'B';
      entry.start = length;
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

Opened ReadTap(std::span<const uint8_t> bytes) {
  Tape tape = ReadTape(bytes);
  std::vector<Warning> warnings = std::move(tape.warnings);
  std::vector<std::vector<uint8_t>> contents;
  std::vector<const TapeFile*> kept;
  for (const TapeFile& file : tape.files) {
    std::vector<uint8_t> content = TrdosBytesOf(file);
    int block = file.facts.dataBlock;
    if (content.size() > trdosFileMaxBytes) {
      warnings.push_back(Warning{Block(block) + " (" + Quoted(file.facts.name) + "): its " +
                                     std::to_string(content.size()) + " bytes are more than a TR-DOS file holds (" +
                                     std::to_string(trdosFileMaxBytes) + "): left off the disk",
                                 -1});
      continue;
    }
    if (kept.size() == static_cast<std::size_t>(catalogEntries)) {
      warnings.push_back(Warning{"the tape holds more files than a disk's catalog (128): " + Block(block) +
                                     " and the files after it are left off the disk",
                                 -1});
      break;
    }
    // Copied onto a disk, a file fills its last sector up with 0.
    content.resize((content.size() + sectorBytes - 1) / sectorBytes * sectorBytes, 0);
    contents.push_back(std::move(content));
    kept.push_back(&file);
  }
  std::vector<LaidFile> laid(kept.size());
  for (std::size_t k = 0; k < kept.size(); ++k) {
    laid[k].entry = TrdosEntryOf(*kept[k]);
    laid[k].bytes = contents[k];
  }
  Opened opened = LaidDisk(Format::Tap, laid);
  for (const TapeFile* file : kept) opened.disk.tapeFiles.push_back(file->facts);
  opened.disk.fileSize = static_cast<int64_t>(bytes.size());
  opened.disk.warnings.insert(opened.disk.warnings.begin(), warnings.begin(), warnings.end());
  return opened;
}

TapeFile TapeFileOf(const CatalogEntry& entry, std::span<const uint8_t> data, std::span<const uint8_t> sectors) {
  TapeFile file;
  TapeFacts& facts = file.facts;
  std::memset(facts.name, ' ', tapeNameBytes);
  std::memcpy(facts.name, entry.name, sizeof entry.name);
  file.data.assign(data.begin(), data.end());
  uint16_t length = static_cast<uint16_t>(std::min<std::size_t>(data.size(), 0xFFFF));
  facts.length = length;
  switch (entry.type) {
    case 'B': {
      facts.type = TapeType::Program;
      // Program and variables end where start says; the marker follows.
      std::size_t end = entry.start;
      if (entry.start >= entry.length && end <= data.size()) {
        file.data.resize(end);
        facts.length = entry.start;
      }
      facts.param2 = std::min(entry.length, facts.length);
      facts.param1 = tapNoAutostart;
      if (end + autostartTailBytes <= sectors.size() && sectors[end] == endOfVariables &&
          sectors[end + 1] == autostartMark) {
        uint16_t line = Word(sectors.data() + end + 2);
        if (line < tapNoAutostart) facts.param1 = line;
      }
      break;
    }
    case 'D':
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
    base::PutWord(header + 11, static_cast<uint16_t>(file.data.size()));
    base::PutWord(header + 13, facts.param1);
    base::PutWord(header + 15, facts.param2);
    putBlock(tapHeaderFlag, header);
    putBlock(tapDataFlag, file.data);
  }
  return tape;
}

Written TapOfFiles(const Disk& disk, std::span<const int> numbers) {
  Written written;
  std::vector<TapeFile> files;
  for (int number : numbers) {
    if (number < 1 || number > catalogEntries) continue;
    const CatalogEntry& entry = disk.catalog[static_cast<std::size_t>(number - 1)];
    HeldFile raw = FileBytes(disk, entry, FileMode::Raw);
    HeldFile viewed = FileBytes(disk, entry, FileMode::Viewed);
    std::string named = "file " + std::to_string(number) + " (" + EntryTitle(entry) + ")";
    if (raw.bytes.empty()) {
      written.warnings.push_back(Warning{named + " has no bytes the disk holds: left off the tape", -1});
      continue;
    }
    if (raw.Missing() > 0) {
      written.warnings.push_back(Warning{named + ": the image lacks " + std::to_string(raw.Missing()) + " of its " +
                                             std::to_string(raw.extent.byteCount) +
                                             " bytes: written with what it holds",
                                         -1});
    }
    files.push_back(TapeFileOf(entry, raw.bytes, viewed.bytes));
  }
  written.bytes = TapBytes(files);
  return written;
}

}  // namespace image

// Arbitrary bytes through the Z80 disassembler and the reading of USR's
// operands from a BASIC program.
//
// Input: bytes 0..1 the origin, little-endian; byte 2 the number of entry
// points (its low three bits), each two bytes little-endian; then the file.
//
// Besides the sanitizers, the lines must hold together: they cover the
// file's bytes in order, each at least one byte and at most the 128 one DEFB
// line of sjasmplus takes; a label is L and the line's address in hex; an
// instruction is 1..4 bytes and never reaches past the file; USR's
// addresses come each once.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "base/hex.h"
#include "views/basicusr.h"
#include "views/z80disassembly.h"
#include "views/z80instruction.h"

namespace {

void Check(bool holds) {
  if (!holds) __builtin_trap();
}

constexpr std::size_t maxLineBytes = 128;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  uint16_t origin = static_cast<uint16_t>(data[0] | (data[1] << 8));
  std::size_t entryCount = data[2] & 7;
  std::size_t at = 3;
  std::vector<uint16_t> entries;
  for (std::size_t e = 0; e < entryCount && at + 2 <= size; ++e, at += 2) {
    entries.push_back(static_cast<uint16_t>(data[at] | (data[at + 1] << 8)));
  }
  std::span<const uint8_t> file(data + at, size - at);

  views::Disassembly disassembly = views::Disassemble(file, origin, entries);
  std::size_t offset = 0;
  for (const views::AsmLine& line : disassembly.lines) {
    Check(line.offset == offset);
    Check(line.size >= 1 && line.size <= maxLineBytes);
    Check(line.address == static_cast<uint16_t>(origin + offset));
    Check(line.label.empty() || line.label == "L" + base::Hex(line.address, 4).substr(2));
    Check(!line.text.empty());
    offset += line.size;
  }
  Check(offset == file.size());
  Check(views::AsmListing(disassembly).size() >= disassembly.lines.size() + disassembly.names.size() + 1);

  for (std::size_t i = 0; i < file.size() && i < 64; ++i) {
    views::Z80Instruction instruction = views::DecodeZ80(file.subspan(i), static_cast<uint16_t>(origin + i));
    Check(instruction.length <= 4 && instruction.length <= file.size() - i);
  }
  std::vector<uint16_t> usr = views::UsrAddresses(file);
  for (std::size_t i = 0; i < usr.size(); ++i) {
    for (std::size_t j = i + 1; j < usr.size(); ++j) Check(usr[i] != usr[j]);
  }
  return 0;
}

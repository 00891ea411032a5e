// One Z80 instruction from its bytes: every instruction the CPU has, the
// undocumented ones too (IXH, IXL, IYH, IYL; SLL; the DDCB and FDCB forms
// that copy their result into a register; IN F,(C); OUT (C),0), written in
// the syntax sjasmplus assembles. What an assembler would write with other
// bytes (the ED codes that mirror NEG, RETN or IM or do nothing, ED 63 and
// ED 6B, the DDCB/FDCB BIT forms with a register field, an index prefix the
// next instruction ignores) comes as bytes with what the CPU does with them.
#pragma once
#include <cstdint>
#include <span>
#include <string>

namespace views {

// What the 16-bit value an instruction holds stands for.
enum class Z80Word : uint8_t {
  none,
  target,     // where JP, JR, CALL or DJNZ may send execution
  restart,    // the address of RST N (written as a number, never a name)
  memory,     // the address of a load from or a store to (nn)
  immediate,  // a value loaded into a register pair
};

struct Z80Instruction {
  // Bytes taken: 1..4; 0 when the bytes end before the instruction does.
  uint8_t length = 0;
  // The text is head, then the word written as the caller chooses (a label,
  // a name, a number), then tail: "call " 0x1601 "", "ld hl,(" 0x5C53 ")".
  std::string head;
  std::string tail;
  Z80Word wordUse = Z80Word::none;
  uint16_t word = 0;
  bool relative = false;  // JR and DJNZ: word is the address the offset reaches
  // No assembler writes these bytes for the text: they go as DEFB, the text
  // (what the CPU does with them) and note (why they are bytes) beside them.
  bool asBytes = false;
  std::string note;
  // Whether execution may go on to the next instruction: not after JP, JR,
  // RET, RETI, RETN or JP (HL) that always leave.
  bool continues = true;
};

// The instruction at the start of bytes, which stands at address (JR and
// DJNZ reach address + length + offset).
Z80Instruction DecodeZ80(std::span<const uint8_t> bytes, uint16_t address);

// head + word + tail with the word as 0x and four upper-case hex digits (RST's
// as two).
std::string Z80Text(const Z80Instruction& instruction);

}  // namespace views

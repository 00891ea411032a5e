// The asm view: a code file as Z80 assembly that sjasmplus assembles back to
// the file's bytes. Code and data are told apart by following the code from
// its entry points; what nothing reaches is data.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "views/lines.h"

namespace views {

struct AsmLine {
  uint16_t address = 0;
  std::size_t offset = 0;  // of its first byte in the file
  std::size_t size = 0;    // its bytes
  std::string label;       // "L8000" where something refers to it; else empty
  std::string text;        // "ld a,0x02", "DEFB 0x01,0x02", "DEFM \"text\""
  std::string comment;     // without the semicolon; may be empty
  bool code = false;       // reached from an entry point (an instruction, or
                           // the bytes after RST 0x28 or RST 0x08)
};

struct AsmName {
  std::string name;
  uint16_t address = 0;
};

struct Disassembly {
  uint16_t origin = 0;
  // The names the lines use for places outside the file (ROM routines,
  // TR-DOS entry points, system variables), sorted by address.
  std::vector<AsmName> names;
  std::vector<AsmLine> lines;
};

// bytes stand at origin onwards (past 0xFFFF they go on from 0x0000).
// Entry points: the file's first byte, and every one of entryPoints that
// lies inside it. From each, instructions are decoded and followed: JP, JR,
// CALL, DJNZ and RST targets inside the file, both ways of a condition,
// until an instruction that always leaves (JP, JR, RET, RETI, RETN,
// JP (HL)) or a byte already read. After RST 0x28 the calculator's
// operations follow, each with its operands (stk-data's literal, a jump's
// offset, a series' constants), up to and including end-calc (0x38); after
// RST 0x08 the report's byte (execution goes on after it only for a byte
// that is no 48K report: Interface 1's hook codes return).
//
// Lines are instructions, calculator operations and reports, and data:
// DEFM for a run of four or more printable characters (0x20..0x7E but " and
// \), DEFB for the rest, eight bytes to a line, a line broken where a label
// stands. Labels are L and four hex digits, on every line that an
// instruction's target or word points at; ROM and TR-DOS routines outside
// the file are named by RoutineName, system variables by SystemVariableAt.
Disassembly Disassemble(std::span<const uint8_t> bytes, uint16_t origin, std::span<const uint16_t> entryPoints);

// The disassembly as sjasmplus source: ORG, an EQU for every name, then a
// line for each AsmLine, the label in the first eight columns, the comment
// from column 33 on.
Lines AsmListing(const Disassembly& disassembly);

// AsmListing's lines as one text, each ended by a line feed.
std::string AsmSource(const Disassembly& disassembly);

// One line of AsmListing.
std::string AsmLineText(const AsmLine& line);

}  // namespace views

// The Z80 disassembler: every opcode of every table decoded as z80dasm
// (Debian's z80dasm, run with -u for the undocumented instructions) decodes
// the same bytes; how code is told from data; the calculator's bytes after
// RST 0x28 and the report after RST 0x08, against hand-made fixtures whose
// meaning comes from "The Complete Spectrum ROM Disassembly".
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "run.h"
#include "views/z80disassembly.h"
#include "views/z80instruction.h"
#include "views/z80names.h"

namespace {

// The tables, each opcode in a slot of eight bytes at slot * 8: the prefix,
// the opcode and fixed operand bytes (a displacement of 5, a byte 0x34 or
// 0x12, a word 0x1234 or 0x1205), then NOPs.
constexpr std::size_t slotBytes = 8;
struct Table {
  const char* name;
  std::vector<uint8_t> (*bytes)(uint8_t op);
};
const Table tables[] = {
    {"main",
     [](uint8_t op) {
       return std::vector<uint8_t>{op, 0x34, 0x12};
     }},
    {"CB",
     [](uint8_t op) {
       return std::vector<uint8_t>{0xCB, op};
     }},
    {"ED",
     [](uint8_t op) {
       return std::vector<uint8_t>{0xED, op, 0x34, 0x12};
     }},
    {"DD",
     [](uint8_t op) {
       return std::vector<uint8_t>{0xDD, op, 0x05, 0x12};
     }},
    {"FD",
     [](uint8_t op) {
       return std::vector<uint8_t>{0xFD, op, 0x05, 0x12};
     }},
    {"DDCB",
     [](uint8_t op) {
       return std::vector<uint8_t>{0xDD, 0xCB, 0x05, op};
     }},
    {"FDCB",
     [](uint8_t op) {
       return std::vector<uint8_t>{0xFD, 0xCB, 0xFB, op};
     }},
};

// The codes z80dasm -u calls illegal (its "defb ...;next byte illegal after
// ed" and "illegal sequence"), left out of the comparison; each is checked
// below to be one the disassembler writes as bytes with what the CPU does.
// ED: the codes that do nothing (00-3F, 77, 7F, 80-9F but the block
// instructions, C0-FF), the mirrors of NEG (4C 54 5C 64 6C 74 7C), of RETN
// (55 5D 65 6D 75 7D) and of IM (4E 66 6E 76 7E), and the second codes of
// LD (nn),HL and LD HL,(nn) (63, 6B). DD and FD: every opcode
// that leaves HL alone, where the prefix changes nothing.
std::set<std::pair<std::string, int>> IllegalForZ80dasm(const std::string& table) {
  std::set<std::pair<std::string, int>> codes;
  if (table == "ED") {
    for (int op = 0; op < 256; ++op) {
      bool block = op >= 0xA0 && op <= 0xBF && (op & 7) <= 3;
      bool defined = (op >= 0x40 && op <= 0x7F) || block;
      if (!defined) codes.insert({table, op});
    }
    for (int op : {0x4C, 0x54, 0x5C, 0x64, 0x6C, 0x74, 0x7C, 0x55, 0x5D, 0x65, 0x6D,
                   0x75, 0x7D, 0x4E, 0x66, 0x6E, 0x76, 0x7E, 0x77, 0x7F, 0x63, 0x6B}) {
      codes.insert({table, op});
    }
  }
  if (table == "DD" || table == "FD") {
    // The opcodes an index prefix changes: those with HL, H, L or (HL).
    std::set<int> changed = {0x09, 0x19, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x29, 0x2A, 0x2B, 0x2C,
                             0x2D, 0x2E, 0x34, 0x35, 0x36, 0x39, 0xE1, 0xE3, 0xE5, 0xE9, 0xF9};
    for (int op = 0x40; op <= 0xBF; ++op) {
      int y = (op >> 3) & 7, z = op & 7;
      bool usesHl = y == 4 || y == 5 || y == 6 || z == 4 || z == 5 || z == 6;
      if (op >= 0x80) usesHl = z == 4 || z == 5 || z == 6;
      if (op != 0x76 && usesHl) changed.insert(op);
    }
    for (int op = 0; op < 256; ++op) {
      if (!changed.count(op) && op != 0xCB) codes.insert({table, op});
    }
  }
  return codes;
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// One notation for both: lower case, no blanks, every number in decimal
// (z80dasm's 0abh and this program's 0xAB), SLI as SLL, z80dasm's
// "rlc (ix+5) & ld b,(ix+5)" as "rlc (ix+5),b", a relative "$+N" as the
// address it reaches.
bool IsHexDigit(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }
bool IsWordCharacter(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }

// Every number in decimal: 0x1F and z80dasm's 01fh (a digit first, h last).
std::string Decimal(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    bool wordStart = i == 0 || !IsWordCharacter(text[i - 1]);
    if (wordStart && text.compare(i, 2, "0x") == 0) {
      std::size_t end = i + 2;
      while (end < text.size() && IsHexDigit(text[end])) ++end;
      out += std::to_string(std::stoul(text.substr(i + 2, end - i - 2), nullptr, 16));
      i = end;
      continue;
    }
    if (wordStart && std::isdigit(static_cast<unsigned char>(text[i]))) {
      std::size_t end = i;
      while (end < text.size() && IsHexDigit(text[end])) ++end;
      bool hex = end < text.size() && text[end] == 'h' && (end + 1 == text.size() || !IsWordCharacter(text[end + 1]));
      out += hex ? std::to_string(std::stoul(text.substr(i, end - i), nullptr, 16)) : text.substr(i, end - i);
      i = hex ? end + 1 : end;
      continue;
    }
    out += text[i++];
  }
  return out;
}

// One notation for both: lower case, no blanks, every number in decimal,
// SLI as SLL, z80dasm's "rlc (ix+5) & ld b,(ix+5)" as "rlc (ix+5),b", a
// relative "$+N" as the address it reaches. z80dasm writes the DDCB/FDCB
// BIT forms with a register field in that copying form too, though BIT
// stores nothing: there the register is left out.
std::string Normal(std::string text, int address) {
  text = Decimal(Lower(text));
  text.erase(
      std::remove_if(text.begin(), text.end(), [](char c) { return std::isspace(static_cast<unsigned char>(c)); }),
      text.end());
  std::size_t copy = text.find("&ld");
  if (copy != std::string::npos) {
    std::size_t comma = text.find(',', copy);
    std::string reg = text.substr(copy + 3, comma - copy - 3);
    text = text.substr(0, copy);
    if (text.rfind("bit", 0) != 0) text += "," + reg;
  }
  std::size_t dollar = text.find('$');
  if (dollar != std::string::npos) {
    std::size_t end = dollar + 1;
    if (end < text.size() && (text[end] == '+' || text[end] == '-')) ++end;
    while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
    int offset = end > dollar + 1 ? std::stoi(text.substr(dollar + 1, end - dollar - 1)) : 0;
    text = text.substr(0, dollar) + std::to_string((address + offset) & 0xFFFF) + text.substr(end);
  }
  if (text.rfind("sli", 0) == 0) text.replace(0, 3, "sll");
  return text;
}

// z80dasm's lines by address: the instruction's text, "illegal" for the
// codes it calls so.
std::map<int, std::string> Z80dasmLines(const std::vector<uint8_t>& bytes) {
  char pattern[] = "/tmp/trovik-z80-XXXXXX";
  int fd = mkstemp(pattern);
  std::map<int, std::string> lines;
  if (fd < 0) return lines;
  close(fd);
  std::string path = pattern;
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  FILE* pipe = popen(("z80dasm -u -a -g 0 '" + path + "' 2>/dev/null").c_str(), "r");
  std::string output;
  char buffer[4096];
  while (pipe != nullptr && std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
  if (pipe != nullptr) pclose(pipe);
  std::remove(path.c_str());
  std::istringstream in(output);
  std::string line;
  // "\tTEXT\t\t;ADDR" with ADDR four hex digits at the end.
  while (std::getline(in, line)) {
    std::size_t semicolon = line.rfind(';');
    if (line.empty() || line[0] != '\t' || semicolon == std::string::npos || line.size() - semicolon != 5) continue;
    std::string address = line.substr(semicolon + 1);
    if (!std::all_of(address.begin(), address.end(), IsHexDigit)) continue;
    std::string text = line.substr(1, semicolon - 1);
    while (!text.empty() && (text.back() == '\t' || text.back() == ' ')) text.pop_back();
    if (text.find("illegal") != std::string::npos) text = "illegal";
    lines[std::stoi(address, nullptr, 16)] = text;
  }
  return lines;
}

TEST(Z80Decoding, EveryOpcodeOfEveryTableAsZ80dasmDecodesIt) {
  if (!testsupport::HaveTool("z80dasm")) GTEST_SKIP() << "z80dasm (Debian package z80dasm) is not installed";
  for (const Table& table : tables) {
    std::vector<uint8_t> bytes;
    for (int op = 0; op < 256; ++op) {
      std::vector<uint8_t> slot = table.bytes(static_cast<uint8_t>(op));
      slot.resize(slotBytes, 0x00);
      bytes.insert(bytes.end(), slot.begin(), slot.end());
    }
    std::map<int, std::string> theirs = Z80dasmLines(bytes);
    ASSERT_FALSE(theirs.empty()) << "z80dasm gave no lines";
    std::set<std::pair<std::string, int>> illegal = IllegalForZ80dasm(table.name);
    for (int op = 0; op < 256; ++op) {
      // The prefixes of the other tables.
      bool prefix = op == 0xCB || op == 0xDD || op == 0xED || op == 0xFD;
      if (std::string(table.name) == "main" && prefix) continue;
      if ((std::string(table.name) == "DD" || std::string(table.name) == "FD") && op == 0xCB) continue;
      int address = op * static_cast<int>(slotBytes);
      std::span<const uint8_t> slot(bytes.data() + address, slotBytes);
      views::Z80Instruction mine = views::DecodeZ80(slot, static_cast<uint16_t>(address));
      std::string where = std::string(table.name) + " " + std::to_string(op);
      ASSERT_GT(mine.length, 0) << where;
      ASSERT_TRUE(theirs.count(address)) << where << ": z80dasm took other lengths before it";
      std::string their = theirs[address];
      if (illegal.count({table.name, op})) {
        EXPECT_EQ(their, "illegal") << where << " is listed as illegal for z80dasm";
        EXPECT_TRUE(mine.asBytes) << where << ": " << views::Z80Text(mine);
        continue;
      }
      EXPECT_EQ(Normal(views::Z80Text(mine), address), Normal(their, address)) << where;
      // The next slot is where z80dasm's next instruction after the NOPs is.
      int next = address + mine.length;
      EXPECT_TRUE(next == address + static_cast<int>(slotBytes) || theirs.count(next)) << where << ": its length";
    }
  }
}

// The bytes as the lines show them, for the cases below.
std::vector<std::string> Texts(const views::Disassembly& disassembly) {
  std::vector<std::string> texts;
  for (const views::AsmLine& line : disassembly.lines) texts.push_back(views::AsmLineText(line));
  return texts;
}

TEST(Z80Disassembly, FollowsCodeAndLeavesWhatNothingReachesAsData) {
  // 8000: jr 8006; "Hello"; 8007: call 8100? no: outside; ld a,(hl); ret; then bytes nothing reaches.
  const std::vector<uint8_t> bytes = {0x18, 0x05, 'H',  'e',  'l',  'l',  'o',  0x3E, 0x02,
                                      0xCD, 0x01, 0x16, 0x20, 0xF9, 0xC9, 0x01, 0x02, 0x03};
  views::Disassembly d = views::Disassemble(bytes, 0x8000, {});
  std::vector<std::string> expected = {
      "L8000:  jr L8007",
      "        DEFM \"Hello\"",
      "L8007:  ld a,0x02",
      "        call OpenChannel",
      "        jr nz,L8007",
      "        ret",
      "        DEFB 0x01,0x02,0x03",
  };
  EXPECT_EQ(Texts(d), expected);
  ASSERT_EQ(d.names.size(), 1u);
  EXPECT_EQ(d.names[0].name, "OpenChannel");
  EXPECT_EQ(d.names[0].address, 0x1601);
  EXPECT_TRUE(d.lines[0].code);
  EXPECT_FALSE(d.lines[1].code);
  EXPECT_FALSE(d.lines.back().code);
}

TEST(Z80Disassembly, EntryPointsReachWhatTheStartDoesNot) {
  const std::vector<uint8_t> bytes = {0xC9, 0x3E, 0x01, 0xC9};
  const std::vector<uint16_t> entries = {0x6001, 0x9000};  // the second outside the file
  std::vector<std::string> expected = {"L6000:  ret", "L6001:  ld a,0x01", "        ret"};
  EXPECT_EQ(Texts(views::Disassemble(bytes, 0x6000, entries)), expected);
  std::vector<std::string> alone = {"L6000:  ret", "        DEFB 0x3E,0x01,0xC9"};
  EXPECT_EQ(Texts(views::Disassemble(bytes, 0x6000, {})), alone);
}

TEST(Z80Disassembly, SystemVariablesAndRelativeJumpsOutsideTheFile) {
  // ld hl,(23635); ld (23673),a; jr back out of the file; ld iy,23610.
  const std::vector<uint8_t> bytes = {0x2A, 0x53, 0x5C, 0x32, 0x79, 0x5C, 0xFD, 0x21, 0x3A, 0x5C, 0x18, 0xF0};
  std::vector<std::string> expected = {"L8000:  ld hl,(PROG)", "        ld (FRAMES+1),a", "        ld iy,ERR_NR",
                                       "        jr $-14"};
  views::Disassembly d = views::Disassemble(bytes, 0x8000, {});
  EXPECT_EQ(Texts(d), expected);
  ASSERT_EQ(d.names.size(), 3u);
  EXPECT_EQ(d.names[1].name, "PROG");
  EXPECT_EQ(d.names[1].address, 0x5C53);
}

// After RST 0x28: the calculator's operations with their operands, each a
// line, through end-calc; then code again. The bytes are BEEP's own start
// (0x03F8 in the ROM): duplicate, int, st-mem-0, subtract, stk-data with
// its literal EC 6C 98 1F F5 (exponent 0x2C + 0x50, mantissa EC981FF5:
// 0xEC981FF5 / 2^36 = 0.0577622650...), multiply, stk-one, addition; then
// a jump-true whose offset 2 counts from the offset's own byte (0x800F), as
// the ROM's JUMP adds it to the pointer at that byte; end-calc.
TEST(Z80Disassembly, CalculatorBytesAfterRst28) {
  const std::vector<uint8_t> bytes = {0xEF, 0x31, 0x27, 0xC0, 0x03, 0x34, 0xEC, 0x6C, 0x98,
                                      0x1F, 0xF5, 0x04, 0xA1, 0x0F, 0x00, 0x02, 0x38, 0xC9};
  std::vector<std::string> expected = {
      "L8000:  rst 0x28                ; Calculator",
      "        DEFB 0x31               ; duplicate",
      "        DEFB 0x27               ; int",
      "        DEFB 0xC0               ; st-mem-0",
      "        DEFB 0x03               ; subtract",
      "        DEFB 0x34,0xEC,0x6C,0x98,0x1F,0xF5 ; stk-data .057762265",
      "        DEFB 0x04               ; multiply",
      "        DEFB 0xA1               ; stk-one",
      "        DEFB 0x0F               ; addition",
      "        DEFB 0x00,0x02          ; jump-true to 0x8011",
      "        DEFB 0x38               ; end-calc",
      "        ret",
  };
  EXPECT_EQ(Texts(views::Disassemble(bytes, 0x8000, {})), expected);
}

TEST(Z80Disassembly, ReportAfterRst8) {
  // rst 8 with report B: nothing after it runs. With a hook code (0x31,
  // Interface 1's) execution comes back.
  const std::vector<uint8_t> report = {0xCF, 0x0A, 0xC9};
  std::vector<std::string> expected = {"L8000:  rst 0x08                ; ReportError",
                                       "        DEFB 0x0A               ; report B Integer out of range",
                                       "        DEFB 0xC9"};
  EXPECT_EQ(Texts(views::Disassemble(report, 0x8000, {})), expected);
  const std::vector<uint8_t> hook = {0xCF, 0x31, 0xC9};
  views::Disassembly d = views::Disassemble(hook, 0x8000, {});
  ASSERT_EQ(d.lines.size(), 3u);
  EXPECT_EQ(d.lines[2].text, "ret");
  EXPECT_EQ(views::ReportText(0xFF), "0 OK");
  EXPECT_EQ(views::ReportText(0x1A), "R Tape loading error");
}

TEST(Z80Disassembly, CodesWithoutAnInstructionOfTheirOwnAreBytesWithAComment) {
  const std::vector<uint8_t> bytes = {0xED, 0x4C, 0xED, 0x63, 0x00, 0x90, 0xDD,
                                      0xCB, 0x02, 0x40, 0xDD, 0x00, 0xED, 0x00};
  std::vector<std::string> expected = {
      "L8000:  DEFB 0xED,0x4C          ; neg: a second code of neg",
      "        DEFB 0xED,0x63,0x00,0x90 ; ld (L9000-0x...),hl",
  };
  views::Disassembly d = views::Disassemble(bytes, 0x8000, {});
  std::vector<std::string> texts = Texts(d);
  ASSERT_EQ(texts.size(), 6u);
  EXPECT_EQ(texts[0], "L8000:  DEFB 0xED,0x4C          ; neg: a second code of neg");
  EXPECT_EQ(texts[1],
            "        DEFB 0xED,0x63,0x00,0x90 ; ld (0x9000),hl: the second code of this load, which assemblers give "
            "one byte shorter");
  EXPECT_EQ(texts[2], "        DEFB 0xDD,0xCB,0x02,0x40 ; bit 0,(ix+2): a second code of this bit test");
  EXPECT_EQ(texts[3], "        DEFB 0xDD               ; nop: a prefix for ix that the next instruction ignores");
  EXPECT_EQ(texts[4], "        nop");
  EXPECT_EQ(texts[5], "        DEFB 0xED,0x00          ; nop: ED and this byte do nothing, as two NOPs");
}

TEST(Z80Names, RoutinesTrdosAndSystemVariables) {
  EXPECT_EQ(views::RoutineName(0x3D13), "TrdosFunction");
  EXPECT_EQ(views::RoutineName(0x3D2F), "TrdosJumpToStacked");
  for (uint16_t address : {0x0D6B, 0x1601, 0x203C, 0x0DAF, 0x04C2, 0x0556, 0x15DE, 0x2D28}) {
    EXPECT_FALSE(views::RoutineName(address).empty()) << address;
  }
  EXPECT_TRUE(views::RoutineName(0x1602).empty());
  // Every address 0x5C00..0x5CB5 lies in one variable, none outside.
  for (int address = 0x5C00; address <= 0x5CB5; ++address) {
    EXPECT_TRUE(views::SystemVariableAt(static_cast<uint16_t>(address))) << address;
  }
  EXPECT_FALSE(views::SystemVariableAt(0x5BFF));
  EXPECT_FALSE(views::SystemVariableAt(0x5CB6));
  EXPECT_EQ(views::SystemVariableAt(0x5C3A)->name, "ERR_NR");
  EXPECT_EQ(views::SystemVariableAt(0x5CB5)->name, "P_RAMT");
  EXPECT_EQ(views::SystemVariableAt(0x5CB5)->offset, 1);
}

}  // namespace

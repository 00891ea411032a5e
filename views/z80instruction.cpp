/*
 * Splits one Z80 instruction into text, a 16-bit word and flags by taking the opcode's bit fields
 * as indexes into name tables. DecodeZ80 makes a Decoder for a single call, and its Run picks a
 * path by the first byte: DD or FD, CB, ED, or the main table. The paths read bytes through Next,
 * which moves at_ along, and fill out_; Finish then sets the length from at_, or returns an empty
 * result if the bytes ran out. Behind DD or FD the main table is used again with index_ set, and
 * indexUsed_ tells afterwards whether the prefix changed anything. Z80Text joins the pieces with
 * the word as a number.
 */
#include "views/z80instruction.h"

#include <array>
#include <string_view>

#include "base/hex.h"

namespace views {

namespace {

// The usual reading of an opcode's bits: x = bits 7-6, y = 5-3, z = 2-0,
// p = y >> 1, q = y & 1 (as in Zilog's tables, and Cristian Dinu's
// "Decoding Z80 opcodes").
constexpr std::array<std::string_view, 8> registers = {"b", "c", "d", "e", "h", "l", "(hl)", "a"};
constexpr std::array<std::string_view, 4> pairs = {"bc", "de", "hl", "sp"};
// PUSH and POP have AF where the other pair instructions have SP, so index 3 needs a table of its
// own.
constexpr std::array<std::string_view, 4> pairsWithAf = {"bc", "de", "hl", "af"};
constexpr std::array<std::string_view, 8> conditions = {"nz", "z", "nc", "c", "po", "pe", "p", "m"};
// The entries carry their own space or comma, so the operand is appended directly: "add a," + "b"
// but "sub " + "b".
constexpr std::array<std::string_view, 8> arithmetic = {"add a,", "adc a,", "sub ", "sbc a,",
                                                        "and ",   "xor ",   "or ",  "cp "};
constexpr std::array<std::string_view, 8> rotations = {"rlc", "rrc", "rl", "rr", "sla", "sra", "sll", "srl"};
constexpr std::array<std::string_view, 8> accumulatorOps = {"rlca", "rrca", "rla", "rra", "daa", "cpl", "scf", "ccf"};
// Rows go by y - 4 and columns by z: ED B0 has y 6 and z 0, which gives row 2, column 0, "ldir".
constexpr std::array<std::array<std::string_view, 4>, 4> blockOps = {{
    {"ldi", "cpi", "ini", "outi"},
    {"ldd", "cpd", "ind", "outd"},
    {"ldir", "cpir", "inir", "otir"},
    {"lddr", "cpdr", "indr", "otdr"},
}};

std::string HexByte(uint8_t value) { return base::Hex(value, 2); }

// The signed displacement of (ix+d) as the assembler reads it.
std::string Displaced(std::string_view index, uint8_t displacement) {
  // Widened to int so that the sign can be written apart from the size: 0xFE gives "(ix-2)", and
  // 0x80 negates to 128 without overflow.
  int d = static_cast<int8_t>(displacement);
  return "(" + std::string(index) + (d < 0 ? "-" : "+") + std::to_string(d < 0 ? -d : d) + ")";
}

// Reads one instruction; the index register ("ix", "iy") or none.
class Decoder {
 public:
  Decoder(std::span<const uint8_t> bytes, uint16_t address) : bytes_(bytes), address_(address) {}

  // Empty input gives length 0. at_ is set after the DD/FD test because Indexed sets it itself.
  Z80Instruction Run() {
    if (bytes_.empty()) return {};
    uint8_t first = bytes_[0];
    if (first == 0xDD || first == 0xFD) return Indexed(first == 0xDD ? "ix" : "iy");
    at_ = 1;
    if (first == 0xCB) return Rotations();
    if (first == 0xED) return Extended();
    Main(first);
    return Finish();
  }

 private:
  std::span<const uint8_t> bytes_;
  uint16_t address_;
  std::size_t at_ = 0;  // the next byte to read
  bool truncated_ = false;
  std::string_view index_;  // empty: HL
  // Set by Pair and Register when the index register replaces HL, H, L or (HL); Indexed reads it
  // after Main to decide whether the prefix counts.
  bool indexUsed_ = false;
  uint8_t displacement_ = 0;
  bool displacementRead_ = false;
  Z80Instruction out_;

  // Past the end this returns 0 and sets truncated_ rather than stopping, so callers need no check
  // of their own; Finish throws away the text built from such zeros.
  uint8_t Next() {
    if (at_ >= bytes_.size()) {
      truncated_ = true;
      return 0;
    }
    return bytes_[at_++];
  }
  uint16_t NextWord() {
    // The low byte comes first in memory and has to be read in its own statement: the two sides of
    // | have no fixed order of evaluation.
    uint8_t low = Next();
    return static_cast<uint16_t>(low | (Next() << 8));
  }

  Z80Instruction Finish() {
    if (truncated_) return {};
    out_.length = static_cast<uint8_t>(at_);
    return out_;
  }

  void Text(std::string head) { out_.head = std::move(head); }
  void Word(std::string head, Z80Word use, uint16_t word, std::string tail = {}) {
    out_.head = std::move(head);
    out_.wordUse = use;
    out_.word = word;
    out_.tail = std::move(tail);
  }
  void Relative(std::string head) {
    // The offset has to be read before at_ is used, since it counts from the end of the
    // instruction. 18 FE at 0x8000: at_ is 2 and the offset -2, so the target is 0x8000 itself.
    // The cast wraps the sum to 16 bits.
    int8_t offset = static_cast<int8_t>(Next());
    Word(std::move(head), Z80Word::target, static_cast<uint16_t>(address_ + at_ + offset));
    out_.relative = true;
  }

  // HL, H, L and (HL) become IX, IXH, IXL and (IX+d) behind a prefix.
  std::string Pair(std::string_view pair) {
    // BC, DE, SP and AF pass through without setting indexUsed_, so a prefix before "pop bc" is
    // still reported as ignored.
    if (pair != "hl" || index_.empty()) return std::string(pair);
    indexUsed_ = true;
    return std::string(index_);
  }
  // For r 6 behind a prefix this also consumes the displacement byte, so it must be called before
  // any immediate that follows is read. With halvesToo false, H and L keep their plain names.
  std::string Register(int r, bool halvesToo = true) {
    if (index_.empty()) return std::string(registers[r]);
    if (r == 6) {
      indexUsed_ = true;
      if (!displacementRead_) {
        displacement_ = Next();
        displacementRead_ = true;
      }
      return Displaced(index_, displacement_);
    }
    if ((r == 4 || r == 5) && halvesToo) {
      indexUsed_ = true;
      return std::string(index_) + (r == 4 ? "h" : "l");
    }
    return std::string(registers[r]);
  }

  void Main(uint8_t op) {
    int x = op >> 6, y = (op >> 3) & 7, z = op & 7, p = y >> 1, q = y & 1;
    switch (x) {
      case 0: MainZeroToThree(y, z, p, q); break;
      case 1:
        // 0x76 stands where "ld (hl),(hl)" would be in the pattern.
        if (y == 6 && z == 6) {
          Text("halt");
        } else {
          // LD H,(IX+d) keeps H: the halves stand in only where no (IX+d) is.
          bool memory = y == 6 || z == 6;
          std::string to = Register(y, !memory);
          Text("ld " + to + "," + Register(z, !memory));
        }
        break;
      case 2: Text(std::string(arithmetic[y]) + Register(z)); break;
      default: MainCToF(op, y, z, p, q); break;
    }
  }

  void MainZeroToThree(int y, int z, int p, int q) {
    switch (z) {
      case 0:
        if (y == 0) Text("nop");
        if (y == 1) Text("ex af,af'");
        if (y == 2) Relative("djnz ");
        if (y == 3) {
          Relative("jr ");
          out_.continues = false;
        }
        // JR has just the first four conditions: 0x20 has y 4 and gives nz, 0x38 has y 7 and gives
        // c.
        if (y >= 4) Relative("jr " + std::string(conditions[y - 4]) + ",");
        break;
      case 1:
        if (q == 0) {
          std::string pair = Pair(pairs[p]);
          Word("ld " + pair + ",", Z80Word::immediate, NextWord());
        } else {
          // Both operands go through Pair, so DD 29 becomes "add ix,ix" and DD 09 "add ix,bc".
          std::string to = Pair("hl");
          Text("add " + to + "," + Pair(pairs[p]));
        }
        break;
      case 2: {
        if (p < 2) {
          Text(q == 0 ? "ld (" + std::string(pairs[p]) + "),a" : "ld a,(" + std::string(pairs[p]) + ")");
        } else if (p == 2) {
          std::string pair = Pair("hl");
          uint16_t word = NextWord();
          if (q == 0) {
            Word("ld (", Z80Word::memory, word, ")," + pair);
          } else {
            Word("ld " + pair + ",(", Z80Word::memory, word, ")");
          }
        } else {
          uint16_t word = NextWord();
          if (q == 0) {
            Word("ld (", Z80Word::memory, word, "),a");
          } else {
            Word("ld a,(", Z80Word::memory, word, ")");
          }
        }
        break;
      }
      case 3: Text((q == 0 ? "inc " : "dec ") + Pair(pairs[p])); break;
      case 4: Text("inc " + Register(y)); break;
      case 5: Text("dec " + Register(y)); break;
      case 6: {
        // A statement of its own keeps the byte order: in DD 36 05 20 the displacement 05 is read
        // here, the value 0x20 after it.
        std::string to = Register(y);
        Text("ld " + to + "," + HexByte(Next()));
        break;
      }
      default: Text(std::string(accumulatorOps[y])); break;
    }
  }

  void MainCToF(uint8_t op, int y, int z, int p, int q) {
    switch (z) {
      case 0: Text("ret " + std::string(conditions[y])); break;
      case 1:
        if (q == 0) {
          Text("pop " + Pair(pairsWithAf[p]));
        } else if (p == 0) {
          Text("ret");
          out_.continues = false;
        } else if (p == 1) {
          Text("exx");
        } else if (p == 2) {
          // Pair, not Register(6): the jump goes to the address in IX itself, and no displacement
          // byte follows the opcode.
          Text("jp (" + Pair("hl") + ")");
          out_.continues = false;
        } else {
          Text("ld sp," + Pair("hl"));
        }
        break;
      case 2: Word("jp " + std::string(conditions[y]) + ",", Z80Word::target, NextWord()); break;
      case 3:
        switch (y) {
          case 0:
            Word("jp ", Z80Word::target, NextWord());
            out_.continues = false;
            break;
          case 2: Text("out (" + HexByte(Next()) + "),a"); break;
          case 3: Text("in a,(" + HexByte(Next()) + ")"); break;
          case 4: Text("ex (sp)," + Pair("hl")); break;
          // Written without Pair because a DD or FD prefix does not change this exchange;
          // indexUsed_ stays false and the prefix comes out alone.
          case 5: Text("ex de,hl"); break;
          case 6: Text("di"); break;
          case 7: Text("ei"); break;
          default: break;  // 0xCB: read before
        }
        break;
      case 4: Word("call " + std::string(conditions[y]) + ",", Z80Word::target, NextWord()); break;
      case 5:
        if (q == 0) {
          Text("push " + Pair(pairsWithAf[p]));
        } else {
          Word("call ", Z80Word::target, NextWord());  // p 0; the prefixes are read before
        }
        break;
      case 6: Text(std::string(arithmetic[y]) + HexByte(Next())); break;
      // The address is in the opcode's bits 5-3: 0xEF & 0x38 is 0x28. As with CALL, continues
      // stays true.
      default: Word("rst ", Z80Word::restart, static_cast<uint16_t>(op & 0x38)); break;
    }
  }

  // The byte after CB has the operation or bit number in y and the operand in z: 7E is x 1, y 7, z
  // 6, "bit 7,(hl)".
  Z80Instruction Rotations() {
    uint8_t op = Next();
    int x = op >> 6, y = (op >> 3) & 7, z = op & 7;
    std::string target(registers[z]);
    if (x == 0) {
      Text(std::string(rotations[y]) + " " + target);
    } else {
      Text(std::string(x == 1 ? "bit " : x == 2 ? "res " : "set ") + std::to_string(y) + "," + target);
    }
    return Finish();
  }

  void AsBytes(std::string text, std::string note) {
    Text(std::move(text));
    out_.asBytes = true;
    out_.note = std::move(note);
  }

  Z80Instruction Extended() {
    uint8_t op = Next();
    int x = op >> 6, y = (op >> 3) & 7, z = op & 7, p = y >> 1, q = y & 1;
    if (x == 1) {
      switch (z) {
        // Code 6, (HL) elsewhere, is no memory operand here: IN then sets just the flags, and OUT
        // writes 0.
        case 0: Text(y == 6 ? "in f,(c)" : "in " + std::string(registers[y]) + ",(c)"); break;
        case 1: Text(y == 6 ? "out (c),0" : "out (c)," + std::string(registers[y])); break;
        case 2: Text(std::string(q == 0 ? "sbc hl," : "adc hl,") + std::string(pairs[p])); break;
        case 3: {
          uint16_t word = NextWord();
          if (q == 0) {
            Word("ld (", Z80Word::memory, word, ")," + std::string(pairs[p]));
          } else {
            Word("ld " + std::string(pairs[p]) + ",(", Z80Word::memory, word, ")");
          }
          // With HL the opcodes 0x22 and 0x2A give the same text in three bytes, so assembling it
          // would shift what follows by one byte.
          if (p == 2) {
            out_.asBytes = true;
            out_.note = "the second code of this load, which assemblers give one byte shorter";
          }
          break;
        }
        case 4:
          if (y == 0) {
            Text("neg");
          } else {
            AsBytes("neg", "a second code of neg");
          }
          break;
        case 5:
          if (y == 1) {
            Text("reti");
          } else if (y == 0) {
            Text("retn");
          } else {
            AsBytes("retn", "a second code of retn");
          }
          // Applies to the second codes too, since they return just as RETN does.
          out_.continues = false;
          break;
        case 6: {
          // y 0..7: IM 0, 0/1, 1, 2 twice; the undefined 0/1 acts as IM 0.
          constexpr int modes[8] = {0, 0, 1, 2, 0, 0, 1, 2};
          std::string text = "im " + std::to_string(modes[y]);
          if (y == 0 || y == 2 || y == 3) {
            Text(text);
          } else {
            AsBytes(text, "a second code of " + text);
          }
          break;
        }
        default: {
          constexpr std::array<std::string_view, 6> loads = {"ld i,a", "ld r,a", "ld a,i", "ld a,r", "rrd", "rld"};
          if (y < 6) {
            Text(std::string(loads[y]));
          } else {
            AsBytes("nop", "ED and this byte do nothing, as two NOPs");
          }
          break;
        }
      }
    } else if (x == 2 && z <= 3 && y >= 4) {
      Text(std::string(blockOps[y - 4][z]));
    } else {
      AsBytes("nop", "ED and this byte do nothing, as two NOPs");
    }
    return Finish();
  }

  // DD or FD, then the instruction it changes; a prefix that changes nothing
  // (before another prefix, ED, or an instruction without HL) is one byte.
  Z80Instruction Indexed(std::string_view index) {
    index_ = index;
    at_ = 1;
    // A prefix as the last byte has length 0, as its instruction is incomplete.
    if (bytes_.size() < 2) return {};
    uint8_t op = bytes_[1];
    // The result for a prefix without effect: one byte long, so that the caller decodes the next
    // byte as an instruction in its own right.
    Z80Instruction alone;
    alone.length = 1;
    alone.head = "nop";
    alone.asBytes = true;
    alone.note = std::string("a prefix for ") + std::string(index) + " that the next instruction ignores";
    if (op == 0xDD || op == 0xFD || op == 0xED) return alone;
    at_ = 2;
    if (op == 0xCB) return IndexedRotations();
    Main(op);
    // Tested before Finish, so what Main read and wrote is dropped, even if it ran out of bytes:
    // DD 01 with nothing after it still gives the one-byte prefix.
    if (!indexUsed_) return alone;
    return Finish();
  }

  Z80Instruction IndexedRotations() {
    // Here the displacement stands before the operation byte: DD CB 05 46 reads 05, then 46, and
    // gives "bit 0,(ix+5)" with length 4.
    displacement_ = Next();
    uint8_t op = Next();
    int x = op >> 6, y = (op >> 3) & 7, z = op & 7;
    std::string place = Displaced(index_, displacement_);
    // The result goes to (IX+d) and, unless z is 6, to register z as well.
    std::string copy = z == 6 ? std::string() : "," + std::string(registers[z]);
    if (x == 0) {
      Text(std::string(rotations[y]) + " " + place + copy);
    } else if (x == 1) {
      Text("bit " + std::to_string(y) + "," + place);
      // BIT has no result to copy, so the other values of z repeat the same test; the text stands
      // for the code with z 6.
      if (z != 6) {
        out_.asBytes = true;
        out_.note = "a second code of this bit test";
      }
    } else {
      Text(std::string(x == 2 ? "res " : "set ") + std::to_string(y) + "," + place + copy);
    }
    return Finish();
  }
};

}  // namespace

Z80Instruction DecodeZ80(std::span<const uint8_t> bytes, uint16_t address) { return Decoder(bytes, address).Run(); }

std::string Z80Text(const Z80Instruction& instruction) {
  // Stays empty when the instruction has no word, so that head and tail are joined directly.
  std::string word;
  if (instruction.wordUse == Z80Word::restart) {
    word = base::Hex(instruction.word, 2);
  } else if (instruction.wordUse != Z80Word::none) {
    word = base::Hex(instruction.word, 4);
  }
  return instruction.head + word + instruction.tail;
}

}  // namespace views

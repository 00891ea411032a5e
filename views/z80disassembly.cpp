/*
 * Disassembles a block of Z80 code by following it from its start and the given entry points, then
 * writes it as assembler source. Follower decodes along each path, claims the bytes it reads as
 * items and queues the jump targets it meets. Writer needs the finished items: it settles the
 * labels first, then walks the block from front to back, writing claimed bytes as instructions or
 * commented DEFB lines and the rest as data. The listing and the source text come from one line
 * generator, so their content agrees.
 */
#include "views/z80disassembly.h"

#include <algorithm>
#include <map>

#include "base/hex.h"
#include "views/number.h"
#include "views/z80instruction.h"
#include "views/z80names.h"

namespace views {

namespace {

constexpr uint8_t calculatorRestart = 0xEF;  // RST 0x28
constexpr uint8_t errorRestart = 0xCF;       // RST 0x08
constexpr uint8_t endCalculation = 0x38;
constexpr uint8_t jumpTrue = 0x00;
constexpr uint8_t jump = 0x33;
constexpr uint8_t stackData = 0x34;
constexpr uint8_t decrementJump = 0x35;
constexpr std::size_t maxDefb = 8;
constexpr std::size_t maxDefm = 32;
constexpr std::size_t minDefm = 4;
constexpr std::size_t commentColumn = 32;
constexpr std::size_t labelColumns = 8;
// The ROM's own series have 6, 8 and 12 constants; more than this is read
// as bytes that are no calculator's (and would not fit one DEFB line).
constexpr std::size_t maxSeriesConstants = 16;

// The last two kinds are data the code reads, so they are written as DEFB lines with a comment
// saying what they mean.
enum class ItemKind : uint8_t { instruction, calculator, report };

// Something the code reaches: an instruction, or bytes RST 0x28 or 0x08
// read. Kept small (an instruction's text is made again when it is
// written): a file of 48 KB holds some 20,000 of them.
struct Item {
  // Counted from the start of the bytes, not a Z80 address; Follower::Address converts it.
  uint32_t offset = 0;
  uint32_t size = 0;
  ItemKind kind = ItemKind::instruction;
  Z80Word wordUse = Z80Word::none;
  uint16_t word = 0;
  int32_t comment = -1;  // of a calculator operation or a report: its index in comments_
};

// The quote and the backslash are left out because the text goes unescaped between double quotes
// in a DEFM.
bool Printable(uint8_t byte) { return byte >= 0x20 && byte <= 0x7E && byte != '"' && byte != '\\'; }

std::string ByteList(std::span<const uint8_t> bytes) {
  std::string text = "DEFB ";
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i > 0) text += ',';
    text += base::Hex(bytes[i], 2);
  }
  return text;
}

// The length of the calculator's compact literal (stk-data's operand, a
// series' constant) at bytes[0]: the first byte's top two bits are the count
// of mantissa bytes less one; its low six bits the exponent less 0x50, or,
// when 0, the exponent (less 0x50) in the next byte. 0 when the bytes end
// first. The ROM's STK-DATA (0x33C6) reads them so.
std::size_t LiteralLength(std::span<const uint8_t> bytes) {
  if (bytes.empty()) return 0;
  // For example 0x40 has low bits 0, so an exponent byte follows, and top bits 1, so two mantissa
  // bytes do: 1 + 1 + 2 = 4.
  std::size_t length = 1 + ((bytes[0] & 0x3F) == 0 ? 1 : 0) + ((bytes[0] >> 6) + 1);
  return length <= bytes.size() ? length : 0;
}

// The literal must be exactly the bytes LiteralLength measured, since nothing is checked here.
// Mantissa bytes that are not given stay 0. For 0x40 0xB0 0x00 0x0A the exponent is 0xB0 + 0x50,
// which wraps to 0x00 in a byte, and the number begins 0x00 0x00 0x0A.
std::string LiteralValue(std::span<const uint8_t> literal) {
  std::array<uint8_t, numberBytes> number{};
  std::size_t at = 1;
  uint8_t exponent = literal[0] & 0x3F;
  if (exponent == 0) exponent = literal[at++];
  number[0] = static_cast<uint8_t>(exponent + 0x50);
  for (std::size_t m = 1; at < literal.size(); ++m) number[m] = literal[at++];
  return NumberText(NumberValue(number));
}

// Finds what the code reaches. A byte belongs to at most one item, and the first path to claim it
// wins; later paths stop there. This also ends loops in the code being read.
class Follower {
 public:
  Follower(std::span<const uint8_t> bytes, uint16_t origin) : bytes_(bytes), origin_(origin), owner_(bytes.size(), -1) {
    items_.reserve(bytes.size() / 2 + 1);
  }

  std::span<const uint8_t> bytes_;
  uint16_t origin_;
  std::vector<int32_t> owner_;  // the item each byte belongs to, -1 none
  std::vector<Item> items_;
  // Offsets still to be followed, taken from the back, so the newest target comes first.
  std::vector<std::size_t> pending_;

  uint16_t Address(std::size_t offset) const { return static_cast<uint16_t>(origin_ + offset); }
  std::optional<std::size_t> OffsetOf(uint16_t address) const {
    // The subtraction wraps at 16 bits, so a block that runs past 0xFFFF still works: with origin
    // 0xFFF0, address 0x0005 is offset 0x15. An address below the origin becomes a large offset
    // and normally fails the size check.
    std::size_t offset = static_cast<uint16_t>(address - origin_);
    if (offset < bytes_.size()) return offset;
    return std::nullopt;
  }
  bool Free(std::size_t offset, std::size_t count) const {
    if (offset + count > bytes_.size()) return false;
    return std::all_of(owner_.begin() + static_cast<std::ptrdiff_t>(offset),
                       owner_.begin() + static_cast<std::ptrdiff_t>(offset + count), [](int32_t o) { return o < 0; });
  }
  std::vector<std::string> comments_;

  void Add(Item item) {
    // The item's index is the size of items_ before the push, so the bytes must be claimed first.
    std::fill_n(owner_.begin() + static_cast<std::ptrdiff_t>(item.offset), item.size,
                static_cast<int32_t>(items_.size()));
    items_.push_back(item);
  }
  void Commented(std::size_t offset, std::size_t size, ItemKind kind, std::string comment) {
    comments_.push_back(std::move(comment));
    Add(Item{static_cast<uint32_t>(offset), static_cast<uint32_t>(size), kind, Z80Word::none, 0,
             static_cast<int32_t>(comments_.size() - 1)});
  }

  // Uses a list of its own instead of recursion, so long chains of jumps do not deepen the call
  // stack. Claims from earlier runs remain, so a start that is already claimed adds nothing.
  void Run(std::size_t start) {
    pending_.push_back(start);
    while (!pending_.empty()) {
      std::size_t offset = pending_.back();
      pending_.pop_back();
      Follow(offset);
    }
  }

  void Follow(std::size_t offset) {
    while (offset < bytes_.size() && owner_[offset] < 0) {
      Z80Instruction instruction = DecodeZ80(bytes_.subspan(offset), Address(offset));
      // An instruction of length 0 would claim nothing and leave the offset where it is, so the
      // loop would not end. One that overlaps claimed bytes is dropped and ends the path.
      if (instruction.length == 0 || !Free(offset, instruction.length)) return;
      uint8_t opcode = bytes_[offset];
      bool continues = instruction.continues;
      if (instruction.wordUse == Z80Word::target || instruction.wordUse == Z80Word::restart) {
        // The target is only queued; this path goes on with the next instruction if the decoder
        // says that execution continues. Targets outside the block are ignored.
        if (std::optional<std::size_t> target = OffsetOf(instruction.word)) pending_.push_back(*target);
      }
      Add(Item{static_cast<uint32_t>(offset), instruction.length, ItemKind::instruction, instruction.wordUse,
               instruction.word, -1});
      offset += items_.back().size;
      if (items_.back().size == 1 && opcode == calculatorRestart) {
        // Calculator moves offset past the operations it reads, so decoding resumes behind
        // end-calc. If it fails, the operations already claimed stay claimed and the path ends.
        if (!Calculator(offset)) return;
      } else if (items_.back().size == 1 && opcode == errorRestart) {
        if (!Free(offset, 1)) return;
        uint8_t code = bytes_[offset];
        std::string_view report = ReportText(code);
        Commented(offset, 1, ItemKind::report,
                  report.empty() ? "no report of the 48K ROM: a hook code, which comes back"
                                 : "report " + std::string(report));
        ++offset;
        if (!report.empty()) return;  // the ROM does not come back from a report
      }
      if (!continues) return;
    }
  }

  // The operations after RST 0x28, through end-calc: false when the bytes
  // end first or run into what is read already.
  bool Calculator(std::size_t& offset) {
    while (true) {
      if (!Free(offset, 1)) return false;
      uint8_t op = bytes_[offset];
      std::string_view name = CalculatorOperation(op);
      std::string comment = name.empty() ? "no operation of the calculator" : std::string(name);
      std::size_t size = 1;
      if (op == jumpTrue || op == jump || op == decrementJump) {
        if (!Free(offset, 2)) return false;
        int8_t jumpOffset = static_cast<int8_t>(bytes_[offset + 1]);
        // The distance counts from the byte that holds it: an operation at 0x8000 followed by 0x05
        // goes to 0x8006. The target appears only in the comment, as operations are read straight
        // through and jumps among them are not followed.
        comment += " to " + base::Hex(static_cast<uint16_t>(Address(offset + 1) + jumpOffset), 4);
        size = 2;
      } else if (op == stackData || (op & 0xE0) == 0x80) {
        // The low five bits of a series operation count its constants: 0x86 is followed by 6, 0x8C
        // by 12. Each literal has its own length, so size grows as they are measured.
        std::size_t count = op == stackData ? 1 : op & 0x1F;
        if (count > maxSeriesConstants) return false;
        for (std::size_t c = 0; c < count; ++c) {
          std::size_t length = offset + size < bytes_.size() ? LiteralLength(bytes_.subspan(offset + size)) : 0;
          if (length == 0) return false;
          comment += (c == 0 ? " " : ", ") + LiteralValue(bytes_.subspan(offset + size, length));
          size += length;
        }
      }
      // The literals were checked only against the end of the bytes; this makes sure that no other
      // item holds any of them.
      if (!Free(offset, size)) return false;
      Commented(offset, size, ItemKind::calculator, std::move(comment));
      offset += size;
      if (op == endCalculation) return true;
    }
  }
};

std::string LabelOf(uint16_t address) { return "L" + base::Hex(address, 4).substr(2); }

// Zero gives no text, so a name or $ stands alone; a negative number brings its own sign.
std::string Signed(int value) {
  return value == 0 ? "" : value > 0 ? "+" + std::to_string(value) : std::to_string(value);
}

// Turns a finished Follower into lines. It keeps a reference to it, so the Follower must outlive
// it.
class Writer {
 public:
  // All labels are settled here, before any line is written, because an instruction may refer to
  // an address further on. Restarts mark nothing, as their operand is written as a plain number.
  Writer(const Follower& follower, std::span<const uint16_t> entryPoints) : f_(follower) {
    labelled_.assign(f_.bytes_.size(), false);
    auto mark = [this](uint16_t address) {
      std::optional<std::size_t> offset = f_.OffsetOf(address);
      // An address inside an item gets no label, because no line starts there to carry it;
      // WordText then falls back to a number or a distance.
      if (offset && LineStart(*offset)) labelled_[*offset] = true;
    };
    for (uint16_t entry : entryPoints) mark(entry);
    for (const Item& item : f_.items_) {
      if (item.wordUse != Z80Word::none && item.wordUse != Z80Word::restart) mark(item.word);
    }
  }

  Disassembly Run() {
    Disassembly out;
    out.origin = f_.origin_;
    out.lines.reserve(f_.items_.size() + f_.bytes_.size() / 8 + 1);
    std::size_t offset = 0;
    const std::size_t size = f_.bytes_.size();
    while (offset < size) {
      if (f_.owner_[offset] >= 0) {
        // The offset is at the item's first byte here: items do not overlap, and a data run stops
        // at the first claimed byte.
        const Item& item = f_.items_[static_cast<std::size_t>(f_.owner_[offset])];
        out.lines.push_back(ItemLine(item));
        offset += item.size;
        continue;
      }
      // A run of data is cut at each label, so that the labelled byte starts a line of its own.
      std::size_t end = offset + 1;
      while (end < size && f_.owner_[end] < 0 && !labelled_[end]) ++end;
      DataLines(offset, end, out.lines);
      offset = end;
    }
    // Copied only after the loop, since writing the items is what fills names_. The map puts the
    // names in address order.
    for (const auto& [address, name] : names_) out.names.push_back(AsmName{name, address});
    return out;
  }

 private:
  const Follower& f_;
  std::vector<bool> labelled_;
  std::map<uint16_t, std::string> names_;

  bool LineStart(std::size_t offset) const {
    int32_t owner = f_.owner_[offset];
    return owner < 0 || f_.items_[static_cast<std::size_t>(owner)].offset == offset;
  }

  AsmLine Line(std::size_t offset, std::size_t size, bool code) const {
    AsmLine line;
    line.address = f_.Address(offset);
    line.offset = offset;
    line.size = size;
    line.code = code;
    if (labelled_[offset]) line.label = LabelOf(line.address);
    return line;
  }

  std::string Named(std::string_view name, uint16_t address) {
    // Records the name for an EQU line; a name used again for the same address is entered once.
    names_.emplace(address, std::string(name));
    return std::string(name);
  }

  std::string WordText(const Z80Instruction& instruction, uint16_t at) {
    uint16_t word = instruction.word;
    // Taken as a signed 16-bit distance, so an instruction at 0x8000 that goes to 0x7FFE is
    // written as $-2.
    int distance = static_cast<int16_t>(static_cast<uint16_t>(word - at));
    std::optional<std::size_t> inside = f_.OffsetOf(word);
    switch (instruction.wordUse) {
      case Z80Word::none: return {};
      case Z80Word::restart: return base::Hex(word, 2);
      case Z80Word::target:
        // A relative jump across 0xFFFF to 0x0000 is written by its distance.
        if (inside && labelled_[*inside] && (!instruction.relative || at + distance == word)) return LabelOf(word);
        if (!inside) {
          std::string_view name = RoutineName(word);
          if (!name.empty()) return Named(name, word);
        }
        return instruction.relative ? "$" + Signed(distance) : base::Hex(word, 4);
      default:
        if (inside && labelled_[*inside]) return LabelOf(word);
        // Names of system variables are used only for addresses outside the block; inside it, the
        // block's own bytes are what lies there.
        if (!inside) {
          if (std::optional<SystemVariablePlace> variable = SystemVariableAt(word)) {
            return Named(variable->name, variable->start) + Signed(variable->offset);
          }
        }
        return base::Hex(word, 4);
    }
  }

  AsmLine ItemLine(const Item& item) {
    AsmLine line = Line(item.offset, item.size, true);
    std::span<const uint8_t> bytes = f_.bytes_.subspan(item.offset, item.size);
    if (item.kind != ItemKind::instruction) {
      line.text = ByteList(bytes);
      line.comment = f_.comments_[static_cast<std::size_t>(item.comment)];
      return line;
    }
    // As it was read: a lone prefix is known by the byte after it.
    Z80Instruction instruction = DecodeZ80(f_.bytes_.subspan(item.offset), line.address);
    std::string text = instruction.head + WordText(instruction, line.address) + instruction.tail;
    // Such an instruction is written as its bytes, and its text moves into the comment with the
    // decoder's note.
    if (instruction.asBytes) {
      line.text = ByteList(bytes);
      line.comment = text + ": " + instruction.note;
    } else {
      line.text = std::move(text);
      if (instruction.wordUse == Z80Word::restart) line.comment = std::string(RoutineName(instruction.word));
    }
    return line;
  }

  // Splits unclaimed bytes into DEFM lines for runs of at least minDefm printable characters and
  // DEFB lines for the rest. A run of 34 gives a DEFM of 32; the 2 left over are too short for
  // another and go into a DEFB.
  void DataLines(std::size_t offset, std::size_t end, std::vector<AsmLine>& lines) const {
    auto printableRun = [&](std::size_t from) {
      std::size_t to = from;
      while (to < end && Printable(f_.bytes_[to])) ++to;
      return to - from;
    };
    while (offset < end) {
      std::size_t run = printableRun(offset);
      if (run >= minDefm) {
        std::size_t count = std::min(run, maxDefm);
        AsmLine line = Line(offset, count, false);
        line.text = "DEFM \"" +
                    std::string(f_.bytes_.begin() + static_cast<std::ptrdiff_t>(offset),
                                f_.bytes_.begin() + static_cast<std::ptrdiff_t>(offset + count)) +
                    "\"";
        lines.push_back(std::move(line));
        offset += count;
        continue;
      }
      std::size_t count = 0;
      // A DEFB line ends early where a run long enough for a DEFM begins, so the text is not split
      // between the two forms.
      while (offset + count < end && count < maxDefb && (count == 0 || printableRun(offset + count) < minDefm)) {
        ++count;
      }
      AsmLine line = Line(offset, count, false);
      line.text = ByteList(f_.bytes_.subspan(offset, count));
      lines.push_back(std::move(line));
      offset += count;
    }
  }
};

}  // namespace

Disassembly Disassemble(std::span<const uint8_t> bytes, uint16_t origin, std::span<const uint16_t> entryPoints) {
  Follower follower(bytes, origin);
  // The start is followed before the entry points, so where two readings overlap, the one from the
  // start is kept.
  if (!bytes.empty()) follower.Run(0);
  for (uint16_t entry : entryPoints) {
    if (std::optional<std::size_t> offset = follower.OffsetOf(entry)) follower.Run(*offset);
  }
  std::vector<uint16_t> labelledEntries(entryPoints.begin(), entryPoints.end());
  // The origin is followed like an entry point, so it gets a label like one.
  if (!bytes.empty()) labelledEntries.push_back(origin);
  return Writer(follower, labelledEntries).Run();
}

std::string AsmLineText(const AsmLine& line) {
  std::string text = line.label.empty() ? std::string() : line.label + ":";
  // Taking at least one more than the present length keeps a space after a label that fills its
  // columns; the comment column below works the same way.
  text.resize(std::max(labelColumns, text.size() + 1), ' ');
  text += line.text;
  if (!line.comment.empty()) {
    text.resize(std::max(commentColumn, text.size() + 1), ' ');
    text += "; " + line.comment;
  }
  return text;
}

namespace {

// Each line of the source in turn, without its line feed.
template <typename Take>
void ForEachSourceLine(const Disassembly& disassembly, Take take) {
  take("        ORG " + base::Hex(disassembly.origin, 4));
  for (const AsmName& name : disassembly.names) take(name.name + " EQU " + base::Hex(name.address, 4));
  // Starting from the origin keeps the first line from looking like a wrap past 0xFFFF.
  uint16_t last = disassembly.origin;
  for (const AsmLine& line : disassembly.lines) {
    // Past 0xFFFF the bytes go on from 0x0000.
    if (line.address < last) take("        ORG 0x0000");
    last = line.address;
    take(AsmLineText(line));
  }
}

}  // namespace

Lines AsmListing(const Disassembly& disassembly) {
  Lines lines;
  lines.reserve(disassembly.lines.size() + disassembly.names.size() + 2);
  ForEachSourceLine(disassembly, [&](const std::string& text) { lines.push_back(AsciiLine(text)); });
  return lines;
}

std::string AsmSource(const Disassembly& disassembly) {
  std::string source;
  source.reserve(disassembly.lines.size() * 32);
  ForEachSourceLine(disassembly, [&](const std::string& text) {
    source += text;
    source += '\n';
  });
  return source;
}

}  // namespace views

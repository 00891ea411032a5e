/*
 * Turns an image already read into the text a listing prints: aligned lines for disks and tapes, a
 * tape's blocks, JSON, ls -l lines for extfs, and lines of complaint. The functions outside the
 * unnamed namespace take the disk as const and return a string, leaving the printing and the exit
 * status to their caller. ListingText and ListingJson build on the small line and field makers
 * above them. The JSON is made by JsonMembers objects that append to one shared string, so the
 * scopes they live in decide where each closing brace falls.
 */
#include "cli/listing.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "cli/catalog.h"
#include "cli/entrytext.h"
#include "cli/json.h"
#include "cli/selection.h"
#include "image/hobeta.h"
#include "image/catalogfile.h"
#include "image/tap.h"
#include "base/hex.h"
#include "platform/printable.h"

namespace cli {

namespace {

constexpr std::size_t nameColumnGlyphs = 12;  // 8 name bytes, a full stop, 3 extension bytes

// Counts glyphs, not bytes, because a glyph of a display name can take three bytes and printf's
// field width would pad it too little. Text already wider than the column is left uncut.
std::string Padded(std::string text, std::size_t glyphs) {
  std::size_t count = GlyphCount(text);
  if (count < glyphs) text.append(glyphs - count, ' ');
  return text;
}

// The line ends in its newline, and ListingText relies on that when it inserts a digest one
// character before the end.
std::string FileLine(const image::CatalogEntry& entry) {
  char numbers[64];
  std::snprintf(numbers, sizeof numbers, " %5s %5u %3u %3u %2u", StartText(entry).c_str(), entry.length,
                entry.sectorCount, entry.firstTrack, entry.firstSector);
  std::string line = "  " + Padded(DisplayName(entry), nameColumnGlyphs) + " " + TypeText(entry) + numbers;
  if (image::IsDeleted(entry)) line += "  deleted";
  return line + "\n";
}

// The digest of what extract --raw writes of the file; none for a file of no bytes.
std::optional<std::string> FileSha256(const image::Disk& disk, const image::CatalogEntry& entry) {
  image::HeldFile file = image::FileBytes(disk, entry, image::FileMode::Raw);
  // The callers show the missing digest as - in text and as null in JSON.
  if (file.bytes.empty()) return std::nullopt;
  return image::Sha256Text(image::Sha256Of(file.bytes));
}

// The tape's name of a file: its 10 bytes, the blanks after them cut.
std::string TapeName(const image::TapeFacts& facts) {
  // Cut from the end only, so blanks inside or before the name stay; a name of ten blanks comes
  // out empty.
  std::size_t end = sizeof facts.name;
  while (end > 0 && facts.name[end - 1] == ' ') --end;
  std::string name;
  for (std::size_t i = 0; i < end; ++i) {
    uint8_t byte = facts.name[i];
    // One character for each byte, whatever the byte is, so the result's size is still the length
    // of the name on tape, which TapeLine tests.
    name.push_back(byte >= 0x20 && byte < 0x7F ? static_cast<char>(byte) : '?');
  }
  return name;
}

// LINE 10, 16384, a(), a$(), or - for a program that does not start itself.
std::string TapeStartText(const image::TapeFacts& facts) {
  // For an array, the low five bits of the parameter's high byte number the variable's letter from
  // 1: 0x8100 gives 0x81, then 1, so a; 0xC200 gives 2, so b. Worked out for every type but used
  // only by the two array cases.
  char letter = static_cast<char>('a' + ((facts.param1 >> 8) & 0x1F) - 1);
  switch (facts.type) {
    case image::TapeType::Program:
      // A parameter below the limit is the line the program starts at; from the limit up it means
      // no start.
      return facts.param1 < image::tapNoAutostart ? "LINE " + std::to_string(facts.param1) : "-";
    case image::TapeType::NumberArray: return std::string(1, letter) + "()";
    case image::TapeType::CharacterArray: return std::string(1, letter) + "$()";
    case image::TapeType::Bytes: break;
  }
  return std::to_string(facts.param1);
}

// Unlike FileLine this returns no newline, so that ListingText can add a digest before it ends the
// line.
std::string TapeLine(const image::CatalogEntry& entry, const image::TapeFacts& facts) {
  char numbers[96];
  // The length of a type B entry is taken from its start field; ListingText's total makes the same
  // choice, and the two must agree for the total to match the lines.
  std::snprintf(numbers, sizeof numbers, " %-15s %10s %5u", std::string(image::TapeTypeName(facts.type)).c_str(),
                TapeStartText(facts).c_str(), entry.type == 'B' ? entry.start : entry.length);
  // A header block number of 0 marks data without a header. With header 3 and data 4 the text is
  // "blocks 3-4", with header 0 it is "block 4, no header".
  std::string blocks = facts.headerBlock > 0
                           ? "blocks " + std::to_string(facts.headerBlock) + "-" + std::to_string(facts.dataBlock)
                           : "block " + std::to_string(facts.dataBlock) + ", no header";
  std::string line = "  " + Padded(DisplayName(entry), nameColumnGlyphs) + numbers + "  " + blocks;
  if (facts.flag != image::tapDataFlag) line += ", flag " + base::Hex(facts.flag, 2);
  if (facts.dataKind != image::BlockKind::Standard) line += ", " + std::string(image::BlockKindName(facts.dataKind));
  std::string name = TapeName(facts);
  // The tape's own name is added where the catalog's eight bytes cannot carry it: "screen one" has
  // ten characters and is quoted, "loader" is not. A name that opens with a control byte is quoted
  // too, if more than that byte remains.
  if (name.size() > 8 || (facts.name[0] < 0x20 && name.size() > 1)) line += "  \"" + name + "\"";
  return line;
}

// A tape's text with every byte outside printable ASCII as \xNN.
std::string EscapedText(std::string_view text) {
  std::string out;
  for (char c : text) {
    uint8_t byte = static_cast<uint8_t>(c);
    // The backslash is escaped as well, as \x5C, so that a backslash in the result can only be the
    // start of an escape.
    if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
      out.push_back(c);
    } else {
      const char digits[] = "0123456789ABCDEF";
      out += "\\x";
      out.push_back(digits[byte >> 4]);
      out.push_back(digits[byte & 15]);
    }
  }
  return out;
}

std::string NumberText(int value) { return std::to_string(value); }

// The timing of a block where it is not the ROM's, as a clause.
std::string TimingText(const image::BlockTiming& timing, uint8_t flag) {
  // The flag is needed for the comparison because the ROM sends a longer pilot before a header
  // than before data.
  if (image::IsRomTiming(timing, flag)) return "";
  // Each clause begins with its own comma, since BlockLine appends the result straight after the
  // length or the checksum.
  std::string text;
  // A block of pulses only has no pilot or sync to show, but its bit lengths still count.
  if (!timing.pulsesOnly) {
    text += ", pilot " + NumberText(timing.pilotPulses) + " x " + NumberText(timing.pilot) + ", sync " +
            NumberText(timing.sync1) + "/" + NumberText(timing.sync2);
  }
  text += ", bits " + NumberText(timing.zero) + "/" + NumberText(timing.one);
  if (timing.usedBits != 8) text += ", " + NumberText(timing.usedBits) + " bits of the last byte used";
  return text;
}

// A PZX tag's four letters, or a TZX ID in hex.
std::string IdText(const image::TapeBlock& block) {
  if (!block.tagged) return base::Hex(static_cast<int>(block.id), 2);
  std::string tag;
  // The first letter sits in the lowest byte: an id of 0x54585A50 reads P, Z, X, T.
  // AppendBlockJson takes the letters apart in the same order.
  for (int i = 0; i < 4; ++i) tag.push_back(static_cast<char>(block.id >> (8 * i)));
  return EscapedText(tag);
}

// Lays out number, ID and kind in fixed columns, then whatever else is known of the block as a
// list of parts. The bytes are the whole tape's, from which BlockBytes picks this block's.
std::string BlockLine(const image::TapeBlock& block, std::span<const uint8_t> bytes) {
  std::string number = NumberText(block.number);
  // A run of like blocks is kept as one: number 5 with 3 repeats shows as 5-7.
  if (block.repeats > 1) number += "-" + NumberText(block.number + block.repeats - 1);
  // The three columns take 32 characters with their blanks; snprintf cuts what would not fit
  // rather than write past the buffer.
  char head[64];
  std::snprintf(head, sizeof head, "  %-7s %-4s %-17s", number.c_str(), IdText(block).c_str(),
                std::string(image::BlockKindName(block.kind)).c_str());
  std::string line = head;
  // Collected first and joined at the end, so the separators come out right whichever parts are
  // absent.
  std::vector<std::string> parts;
  if (block.carriesBytes) {
    std::span<const uint8_t> content = image::BlockBytes(block, bytes);
    std::string part;
    // With no content the flag counts as 0, which is not printed but still goes to TimingText.
    uint8_t flag = content.empty() ? 0 : content[0];
    if (!content.empty()) part += "flag " + base::Hex(flag, 2) + ", ";
    part += NumberText(static_cast<int>(block.dataLength)) + (block.dataLength == 1 ? " byte" : " bytes");
    // The checksum is judged only when every byte is there: a block of 6914 bytes with 6000 held
    // says "(6000 held)" and neither PASS nor FAIL. Below two bytes there is no room for both a
    // flag and a checksum, so none is claimed.
    if (block.dataHeld < block.dataLength) {
      part += " (" + NumberText(static_cast<int>(block.dataHeld)) + " held)";
    } else if (block.dataLength >= 2) {
      part += std::string(", checksum ") + (block.checksumOk ? "PASS" : "FAIL");
    }
    if (block.timing) part += TimingText(*block.timing, flag);
    parts.push_back(part);
  } else if (block.kind == image::BlockKind::Standard) {
    // A standard block that carries no bytes still shows the length it declares.
    parts.push_back(NumberText(static_cast<int>(block.dataLength)) + (block.dataLength == 1 ? " byte" : " bytes"));
  }
  if (!block.detail.empty()) parts.push_back(block.detail);
  if (block.hasText) parts.push_back("\"" + EscapedText(block.text) + "\"");
  if (block.pause) parts.push_back("pause " + NumberText(*block.pause) + " ms");
  // The first part follows a blank, later ones a semicolon. A block without parts would end in the
  // padding of its last column, which the loop after this one trims.
  for (std::size_t i = 0; i < parts.size(); ++i) line += (i == 0 ? " " : "; ") + parts[i];
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line + "\n";
}

// The columns' headings, each over its column as FileLine lays it out:
// the type, the start, the length in bytes, the sectors, the first track and
// the first sector.
std::string HeadingLine() {
  // The widths repeat those in FileLine's format, so a change to one needs the same change in the
  // other.
  char numbers[64];
  std::snprintf(numbers, sizeof numbers, " %5s %5s %3s %3s %2s", "Start", "Bytes", "Sec", "Trk", "Sc");
  return "  " + Padded("Name", nameColumnGlyphs) + " T" + numbers + "\n";
}

// A tape's headings, over the columns TapeLine lays out.
std::string TapeHeadingLine() {
  // These widths are tied to the format in TapeLine in the same way.
  char numbers[96];
  std::snprintf(numbers, sizeof numbers, " %-15s %10s %5s", "Type", "Start", "Bytes");
  return "  " + Padded("Name", nameColumnGlyphs) + numbers + "  Blocks\n";
}

// Asks for deleted files whatever the user chose, so the heading can mention them when they are
// not listed.
int DeletedCount(const image::Disk& disk) {
  int count = 0;
  for (int number : FileNumbers(disk, true)) count += image::IsDeleted(Entry(disk, number)) ? 1 : 0;
  return count;
}

// One object's members appended to out, each after a comma but the first.
class JsonMembers {
 public:
  // The braces follow the object's lifetime: the constructor opens, the destructor closes. A
  // nested object must therefore be gone before its parent takes another key, or the key lands
  // inside the wrong object.
  explicit JsonMembers(std::string& out) : out_(out) { out_.push_back('{'); }
  ~JsonMembers() { out_.push_back('}'); }
  // A copy would write a second closing brace when it is destroyed.
  JsonMembers(const JsonMembers&) = delete;
  JsonMembers& operator=(const JsonMembers&) = delete;

  // The comma when one is due, and "name": in one piece.
  std::string& Key(std::string_view name) {
    // The name goes in as it stands, without escaping, and only as much of it as fits: 40 bytes
    // less the comma, two quotes and the colon leave 36, or 37 for the first key.
    char key[40];
    std::size_t length = 0;
    if (!first_) key[length++] = ',';
    first_ = false;
    key[length++] = '"';
    name.copy(key + length, sizeof key - length - 2);
    length += std::min(name.size(), sizeof key - length - 2);
    key[length++] = '"';
    key[length++] = ':';
    out_.append(key, length);
    // The value must be appended to this string next, before any other key.
    return out_;
  }
  void Number(std::string_view name, long long value) {
    // The longest value, -9223372036854775808, takes 20 characters, so to_chars cannot run out of
    // room here.
    char digits[24];
    auto result = std::to_chars(digits, digits + sizeof digits, value);
    Key(name).append(digits, static_cast<std::size_t>(result.ptr - digits));
  }
  void Text(std::string_view name, std::string_view utf8) { AppendJsonText(Key(name), utf8); }
  void Bytes(std::string_view name, std::span<const uint8_t> bytes) { AppendJsonBytes(Key(name), bytes); }
  void Boolean(std::string_view name, bool value) { Key(name).append(value ? "true" : "false"); }

 private:
  std::string& out_;
  bool first_ = true;
};

// Writes one block as an object of its own; fields that do not apply are left out rather than set
// to null. Commas between blocks are the caller's.
void AppendBlockJson(std::string& json, const image::TapeBlock& block, std::span<const uint8_t> bytes) {
  JsonMembers members(json);
  members.Number("number", block.number);
  if (block.tagged) {
    std::string tag;
    for (int i = 0; i < 4; ++i) tag.push_back(static_cast<char>(block.id >> (8 * i)));
    members.Bytes("tag", std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(tag.data()), tag.size()));
  } else {
    members.Number("id", block.id);
  }
  members.Text("kind", image::BlockKindName(block.kind));
  if (block.repeats > 1) members.Number("repeats", block.repeats);
  if (block.pause) members.Number("pause", *block.pause);
  // Unlike BlockLine, this gives checksumOk for a block that is short of bytes too; a reader tells
  // such a block by its dataHeld.
  if (block.carriesBytes || block.kind == image::BlockKind::Standard) {
    std::span<const uint8_t> content = image::BlockBytes(block, bytes);
    if (!content.empty()) members.Number("flag", content[0]);
    members.Number("dataLength", block.dataLength);
    if (block.dataHeld < block.dataLength) members.Number("dataHeld", block.dataHeld);
    members.Boolean("checksumOk", block.checksumOk);
  }
  if (block.timing) {
    const image::BlockTiming& timing = *block.timing;
    members.Key("timing");
    // Opens its brace right after the key just written, and closes it at the end of this scope,
    // before text and detail are added to the outer object.
    JsonMembers times(json);
    if (!timing.pulsesOnly) {
      times.Number("pilot", timing.pilot);
      times.Number("pilotPulses", timing.pilotPulses);
      times.Number("sync1", timing.sync1);
      times.Number("sync2", timing.sync2);
    }
    times.Number("zero", timing.zero);
    times.Number("one", timing.one);
    times.Number("usedBits", timing.usedBits);
  }
  if (block.hasText) members.Text("text", block.text);
  if (!block.detail.empty()) members.Text("detail", block.detail);
}

// Checks no bounds and writes no terminating zero; the caller's buffer must have room for the
// text.
char* Put(char* at, std::string_view text) {
  std::memcpy(at, text.data(), text.size());
  return at + text.size();
}

// Tells to_chars that 24 bytes are free, so at least that many must be left in the buffer.
char* PutNumber(char* at, long long value) { return std::to_chars(at, at + 24, value).ptr; }

// One file's object, made in a buffer of room enough and appended at once:
// a listing of many images writes many of them.
void AppendEntryJson(std::string& out, int number, const image::CatalogEntry& entry) {
  std::string display = DisplayName(entry);
  // The keys and seven numbers take under 200 bytes; a display name is at
  // most 12 glyphs of 3 bytes.
  char buffer[256 + JsonRoom(sizeof entry.name) + JsonRoom(1) + JsonRoom(12 * 3)];
  // Nothing from here on checks for the buffer's end. The literals are sized for every byte
  // escaped, 8 bytes for the type and 218 for a display name of 36, and the 256 cover the keys and
  // numbers; a new field needs its share added.
  char* start = buffer;
  char* at = buffer;
  at = PutNumber(Put(at, "{\"number\":"), number);
  // The name is written as bytes, which a reader can recover exactly; the display form beside it
  // is for showing.
  at = PutJsonBytes(Put(at, ",\"name\":"), entry.name);
  at = PutJsonText(Put(at, ",\"display\":"), display);
  at = PutJsonBytes(Put(at, ",\"type\":"), std::span<const uint8_t>(&entry.type, 1));
  at = PutNumber(Put(at, ",\"start\":"), entry.start);
  at = PutNumber(Put(at, ",\"length\":"), entry.length);
  at = PutNumber(Put(at, ",\"sectors\":"), entry.sectorCount);
  at = PutNumber(Put(at, ",\"track\":"), entry.firstTrack);
  at = PutNumber(Put(at, ",\"sector\":"), entry.firstSector);
  // The closing brace must stay the last byte, because ListingJson takes it off again when it has
  // more to add.
  at = Put(at, image::IsDeleted(entry) ? ",\"deleted\":true}" : ",\"deleted\":false}");
  out.append(start, static_cast<std::size_t>(at - start));
}

// ls -l's ten characters: the kind, then rwx for the owner, group and others.
std::string ModeText(char kind, unsigned permissions) {
  std::string text(1, kind);
  // Takes the three octal digits from the left: 0644 gives 6, 4, 4 and so rw-r--r--. Bits above
  // them are ignored.
  for (int shift = 6; shift >= 0; shift -= 3) {
    text += (permissions >> shift) & 4 ? 'r' : '-';
    text += (permissions >> shift) & 2 ? 'w' : '-';
    text += (permissions >> shift) & 1 ? 'x' : '-';
  }
  return text;
}

// MM-DD-YYYY hh:mm in local time, as mc reads an extfs date. The catalog
// has no dates: without the image's, a fixed one keeps the list the same
// from run to run.
std::string DateText(long long modified) {
  std::time_t when = static_cast<std::time_t>(modified);
  std::tm local{};
  char text[32];
  // A negative time gets the fixed date, and so does one that cannot be converted or formatted, so
  // the column is never empty.
  if (modified < 0 || localtime_r(&when, &local) == nullptr ||
      std::strftime(text, sizeof text, "%m-%d-%Y %H:%M", &local) == 0) {
    return "01-01-1980 00:00";
  }
  return text;
}

}  // namespace

// Tapes and disks share only the digest clause: a tape returns from its own branch, without label,
// free sectors or deleted count. Column headings and the total are added for people alone, so
// scripts get just the image's line and the file lines.
std::string ListingText(std::string_view path, const image::Disk& disk, bool withDeleted, bool forPeople,
                        const ListingExtras& extras) {
  std::vector<int> files = FileNumbers(disk, withDeleted);
  std::string digest = extras.imageSha256 ? ", sha256 " + image::Sha256Text(*extras.imageSha256) : "";
  if (image::IsTape(disk)) {
    std::string text = platform::TerminalSafe(path) + ": " + std::string(image::FormatName(disk.format)) + ", " +
                       std::to_string(disk.tapeFiles.size()) + (disk.tapeFiles.size() == 1 ? " file" : " files") +
                       digest + "\n";
    if (forPeople) text += TapeHeadingLine();
    long long bytes = 0;
    std::size_t count = 0;
    // Catalog and tape facts run side by side, entry i of one describing entry i of the other. The
    // loop stops where the catalog is full, while the heading counts the whole tape: 130 files are
    // announced as 130 but, with 128 entries, listed and totalled as 128.
    for (std::size_t i = 0; i < disk.tapeFiles.size() && i < image::catalogEntries; ++i) {
      std::string line = TapeLine(disk.catalog[i], disk.tapeFiles[i]);
      if (extras.fileHashes) line += "  " + FileSha256(disk, disk.catalog[i]).value_or("-");
      text += line + "\n";
      // The bytes the line shows: a program's start field holds its whole length.
      bytes += disk.catalog[i].type == 'B' ? disk.catalog[i].start : disk.catalog[i].length;
      ++count;
    }
    if (forPeople) {
      text += "  Total: " + std::to_string(count) + (count == 1 ? " file, " : " files, ") + std::to_string(bytes) +
              " bytes\n";
    }
    return text;
  }
  // Both counts come from walking the entries, not from the counts in the disk's info, which
  // ListingJson reports instead.
  int deleted = DeletedCount(disk);
  int live = static_cast<int>(FileNumbers(disk, false).size());
  std::string text = platform::TerminalSafe(path);
  text += ": " + std::string(image::FormatName(disk.format)) + ", label \"" + LabelText(disk.info) + "\", " +
          std::to_string(live) + (live == 1 ? " file, " : " files, ");
  if (deleted > 0) text += std::to_string(deleted) + " deleted, ";
  text += std::to_string(disk.info.freeSectors) + " free sectors" + digest + "\n";
  if (forPeople) text += HeadingLine();
  long long bytes = 0, sectors = 0;
  for (int number : files) {
    const image::CatalogEntry& entry = Entry(disk, number);
    std::string line = FileLine(entry);
    // Put in just before the newline that FileLine ends with.
    if (extras.fileHashes) line.insert(line.size() - 1, "  " + FileSha256(disk, entry).value_or("-"));
    text += line;
    // The sums cover the lines shown, so deleted files count in them when they are listed.
    bytes += entry.length;
    sectors += entry.sectorCount;
  }
  if (forPeople) {
    std::size_t count = files.size();
    text += "  Total: " + std::to_string(count) + (count == 1 ? " file, " : " files, ") + std::to_string(bytes) +
            " bytes, " + std::to_string(sectors) + " sectors\n";
  }
  return text;
}

std::string BlocksText(std::string_view path, const image::Disk& disk) {
  std::string shown = platform::TerminalSafe(path);
  if (!image::IsTape(disk)) return shown + ": " + std::string(image::FormatName(disk.format)) + ", a disk: no blocks\n";
  // Taken from the last block's number and repeats, so that runs kept as one count in full: a last
  // block numbered 9 with 3 repeats makes 11.
  int count = disk.tapeBlocks.empty() ? 0 : disk.tapeBlocks.back().number + disk.tapeBlocks.back().repeats - 1;
  std::string text = shown + ": " + std::string(image::FormatName(disk.format)) + ", " + NumberText(count) +
                     (count == 1 ? " block\n" : " blocks\n");
  std::span<const uint8_t> bytes;
  // Without the tape's bytes the span stays empty, and the blocks are described from what was
  // noted about them.
  if (disk.tapeBytes) bytes = *disk.tapeBytes;
  for (const image::TapeBlock& block : disk.tapeBlocks) text += BlockLine(block, bytes);
  for (const auto& [name, value] : disk.tapeInfo) text += "  " + name + ": " + EscapedText(value) + "\n";
  return text;
}

std::string TapeComplaints(std::string_view path, const image::Disk& disk) {
  std::string text;
  if (!image::IsTape(disk)) return text;
  for (const image::Warning& warning : disk.warnings) {
    const std::string& said = warning.text;
    // Warnings are picked by their wording alone, so these phrases must match the reader's texts;
    // rewording one there silently drops its complaint here.
    if (said.find("is cut short") != std::string::npos || said.find("the tape ends inside") != std::string::npos ||
        said.find("the tape is empty") != std::string::npos ||
        said.find("the file ends inside the TZX header") != std::string::npos) {
      text += "trovik: " + platform::TerminalSafe(path) + ": " + platform::TerminalSafe(said) + "\n";
    }
  }
  return text;
}

// Builds the whole record in one string, each nested object in a scope of its own. Arrays are
// bracketed and their commas placed by hand, since JsonMembers looks after an object's members
// only.
std::string ListingJson(std::string_view path, const image::Disk& disk, bool withDeleted, const ListingExtras& extras) {
  const image::DiskInfo& info = disk.info;
  std::string json;
  json.reserve(1024);
  {
    JsonMembers members(json);
    members.Text("path", path);
    // A path that is not UTF-8 loses bytes as text: its bytes too, as a name's.
    if (!IsUtf8(path)) {
      members.Bytes("pathBytes", std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(path.data()), path.size()));
    }
    // Both members are left out for an image that is not from an archive.
    if (!extras.archive.empty()) {
      members.Text("archive", extras.archive);
      members.Text("member", extras.member);
    }
    members.Text("format", image::FormatName(disk.format));
    if (extras.imageSha256) members.Text("sha256", image::Sha256Text(*extras.imageSha256));
    members.Number("size", disk.fileSize);
    members.Number("cylinders", disk.geometry.cylinders);
    members.Number("heads", disk.geometry.heads);
    // The label is given twice, as exact bytes and as the text shown to people.
    members.Bytes("label", info.diskLabel);
    members.Text("labelText", LabelText(info));
    members.Number("diskType", info.diskType);
    members.Number("fileCount", info.fileCount);
    members.Number("deletedCount", info.deletedCount);
    members.Number("freeSectors", info.freeSectors);
    members.Number("firstFreeTrack", info.firstFreeTrack);
    members.Number("firstFreeSector", info.firstFreeSector);
    members.Key("warnings").push_back('[');
    for (std::size_t i = 0; i < disk.warnings.size(); ++i) {
      if (i > 0) json.push_back(',');
      JsonMembers warning(json);
      warning.Text("text", disk.warnings[i].text);
      // A negative offset means the warning points at no place in the file, and the member is left
      // out.
      if (disk.warnings[i].offset >= 0) warning.Number("offset", disk.warnings[i].offset);
    }
    json.push_back(']');
    members.Key("files").push_back('[');
    bool first = true;
    for (int number : FileNumbers(disk, withDeleted)) {
      if (!first) json.push_back(',');
      first = false;
      AppendEntryJson(json, number, Entry(disk, number));
      // The file's own closing brace reopened for what follows.
      std::size_t index = static_cast<std::size_t>(number - 1);
      // The brace is put back at the end of the loop under this same condition. The two tests must
      // stay alike, or a file's object ends up with one brace too many or too few.
      if (extras.fileHashes || index < disk.tapeFiles.size()) json.pop_back();
      if (extras.fileHashes) {
        std::optional<std::string> digest = FileSha256(disk, Entry(disk, number));
        // The member is there for each file once hashes are asked for, with null where there are
        // no bytes to digest.
        json += ",\"sha256\":" + (digest ? "\"" + *digest + "\"" : std::string("null"));
      }
      if (index < disk.tapeFiles.size()) {
        const image::TapeFacts& facts = disk.tapeFiles[index];
        json += ",\"tape\":";
        // Closed at the end of this scope, before the file's own brace goes back on.
        JsonMembers tape(json);
        tape.Text("type", image::TapeTypeName(facts.type));
        tape.Bytes("name", facts.name);
        tape.Text("nameText", TapeName(facts));
        tape.Number("length", facts.length);
        tape.Number("param1", facts.param1);
        tape.Number("param2", facts.param2);
        if (facts.headerBlock > 0) tape.Number("headerBlock", facts.headerBlock);
        tape.Number("dataBlock", facts.dataBlock);
        tape.Text("kind", image::BlockKindName(facts.dataKind));
        tape.Number("flag", facts.flag);
      }
      if (extras.fileHashes || index < disk.tapeFiles.size()) json.push_back('}');
    }
    json.push_back(']');
    if (image::IsTape(disk)) {
      members.Key("blocks").push_back('[');
      std::span<const uint8_t> bytes;
      if (disk.tapeBytes) bytes = *disk.tapeBytes;
      for (std::size_t i = 0; i < disk.tapeBlocks.size(); ++i) {
        if (i > 0) json.push_back(',');
        AppendBlockJson(json, disk.tapeBlocks[i], bytes);
      }
      json.push_back(']');
      members.Key("tapeInfo");
      // Hides the disk's info of the same name within this block, and closes before the outer
      // object does.
      JsonMembers info(json);
      for (std::size_t i = 0; i < disk.tapeInfo.size(); ++i) {
        // A field given twice is one text, its values a line apart.
        bool seen = false;
        // JSON readers disagree on repeated names, so each is written once, at its first place.
        // Author A, Title T, Author B gives Author with A and B on two lines, then Title; the
        // third field is skipped as already seen.
        for (std::size_t j = 0; j < i; ++j) seen = seen || disk.tapeInfo[j].first == disk.tapeInfo[i].first;
        if (seen) continue;
        std::string value = disk.tapeInfo[i].second;
        for (std::size_t j = i + 1; j < disk.tapeInfo.size(); ++j) {
          if (disk.tapeInfo[j].first == disk.tapeInfo[i].first) value += "\n" + disk.tapeInfo[j].second;
        }
        info.Text(disk.tapeInfo[i].first, value);
      }
    }
  }
  // The scope above has ended, so the outer brace is already written and the newline falls after
  // it.
  json.push_back('\n');
  return json;
}

// Lists the live files twice, first raw at the top, then in Hobeta form under a directory named
// hobeta. Owner, group and link count are fixed, and each line carries the image's own date.
std::string ExtfsListing(const image::Disk& disk, const ExtfsStamp& stamp) {
  // Files lose the execute bits whatever the image has.
  std::string fileLead = ModeText('-', stamp.permissions & 0666) + " 1 0 0 ";
  // A directory must be searchable by whoever may read it, so each read bit is copied two places
  // down to execute: 0644 becomes 0755, and 0640 becomes 0750.
  std::string directoryLead = ModeText('d', (stamp.permissions & 0666) | ((stamp.permissions & 0444) >> 2)) + " 1 0 0 ";
  std::string dateText = " " + DateText(stamp.modified) + " ";
  std::vector<int> files = FileNumbers(disk, false);
  std::string text;
  for (image::FileMode mode : {image::FileMode::Raw, image::FileMode::Hobeta}) {
    bool hobeta = mode == image::FileMode::Hobeta;
    // The directory's line comes before the files that lie in it.
    if (hobeta) text += directoryLead + "0" + dateText + "hobeta\n";
    for (const PlannedFile& file : PlanFiles(disk, files, mode)) {
      // A Hobeta file is its data with a header in front, so the size shown grows by the header.
      uint32_t size = file.held + (hobeta ? image::hobetaHeaderBytes : 0);
      text +=
          fileLead + std::to_string(size) + dateText + (hobeta ? "hobeta/" : "") + std::string(file.name.View()) + "\n";
    }
  }
  return text;
}

std::string ImageErrorLine(std::string_view path, const image::Error& error) {
  std::string line = "trovik: " + platform::TerminalSafe(path) + ": " + platform::TerminalSafe(error.detail);
  // An error without detail still gets a reason after the name.
  if (error.detail.empty()) line += "cannot be read";
  return line + "\n";
}

// Gives at most one line, for the first warning that fits, and an empty string for other formats,
// so a caller may append the result for any image.
std::string HobetaDoubtLine(std::string_view path, const image::Disk& disk) {
  if (disk.format != image::Format::Hobeta) return "";
  for (const image::Warning& warning : disk.warnings) {
    // The reader's warning of a header whose checksum fails (its bytes 15-16).
    if (warning.offset != image::hobetaChecksumOffset) continue;
    return "trovik: " + platform::TerminalSafe(path) + ": warning: " + platform::TerminalSafe(warning.text) +
           ": it may not be a Hobeta file\n";
  }
  return "";
}

}  // namespace cli

/*
 * Drives the program in a terminal and checks it against results worked out a second way. Begin
 * sets up a Script and starts the program; Play and PlayAll then type keys and add their codes to
 * the script's history, from which ExpectedNow replays the session in process for comparison;
 * EndsWith closes it. The other half reads a disk image's data area directly: DataArea yields the
 * sectors in logical order, and ListedEntries, ListWindowDifferences and ExpectRequest derive from
 * them the list rows and extracted files that should appear. FilesIn and FileDifferences compare
 * those files with a real directory.
 */
#include "sessions.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cctype>
#include <cstring>
#include <stdexcept>

#include "app/startup.h"
#include "headless.h"
#include "imagebuilder.h"
#include "platform/keyboard.h"
#include "platform/keycodes.h"
#include "platform/video.h"

namespace e2e {

Keys Key(std::string_view bytes, uint16_t code) { return Keys{std::string(bytes), {code}}; }

// Bytes and codes are joined in the same order, so the terminal and the in-process replay receive
// the same key sequence.
Keys operator+(Keys first, const Keys& second) {
  first.bytes += second.bytes;
  first.codes.insert(first.codes.end(), second.codes.begin(), second.codes.end());
  return first;
}

// Zero or fewer times gives empty Keys, which type nothing and add no code.
Keys operator*(const Keys& keys, int times) {
  Keys result;
  for (int i = 0; i < times; ++i) result = result + keys;
  return result;
}

// Positions count from 1: At(1) is Home alone, At(4) is Home and three Downs. Starting with Home
// makes the result independent of where the cursor stood.
Keys press::At(int position) { return home + down * (position - 1); }

namespace {

// No file and no deleted file, once fileCount is lowered to the entries
// before one whose name starts with byte 0.
bool IsEmptyDisk(const std::vector<uint8_t>& area) {
  // The catalog's 128 entries of 16 bytes fill 0x000 to 0x7FF and the disk information sector
  // follows up to 0x8FF. An area that ends earlier does not count as an empty disk.
  if (area.size() < 0x900) return false;
  bool noFile = area[0x8E4] == 0 || area[0] == 0;
  return noFile && area[0x8F4] == 0;
}

bool IsFdiName(const std::string& fileName) {
  std::string tail = fileName.size() >= 4 ? fileName.substr(fileName.size() - 4) : "";
  // Setting bit 0x20 lowers ASCII capitals and leaves the dot as it is, so ".FDI" and ".fdi" both
  // match.
  for (char& c : tail) c = static_cast<char>(c | 0x20);
  return tail == ".fdi";
}

}  // namespace

Video ExpectedNow(const Script& script) {
  // The typed keys are left out here: they change nothing in the empty-disk wait.
  if (script.emptyDisk) return ExpectedEmptyDiskVideo(script.image, script.fileName);
  return ExpectedVideo(script.image, script.fileName, script.typed);
}

testing::AssertionResult Begin(Script& script, const std::vector<uint8_t>& image, const std::string& fileName,
                               const StartOptions& options) {
  script.image = image;
  script.fileName = fileName;
  script.typed.clear();
  // Must be settled before ExpectedNow, which picks the kind of replay by this flag. An .fdi name
  // on an image without the FDI signature throws here, before the program is started.
  script.emptyDisk = IsEmptyDisk(DataArea(image, IsFdiName(fileName)));
  Video expected = ExpectedNow(script);
  script.directory = StartOnImage(script.session, image, fileName, options);
  if (WaitForVideo(script.session, expected)) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "the first screen on " << fileName << " differs:\n"
                                     << VideoDifferences(script.session, expected) << ScreenDump(script.session);
}

testing::AssertionResult Play(Script& script, const Step& step) {
  Type(script.session, step.keys.bytes);
  // The history has to include this step before ExpectedNow runs, because each check replays all
  // keys from the start of the session. A script's total is therefore bounded by the key queue:
  // ExpectedVideo throws once the history reaches its size.
  script.typed.insert(script.typed.end(), step.keys.codes.begin(), step.keys.codes.end());
  Video expected = ExpectedNow(script);
  if (WaitForVideo(script.session, expected)) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "after " << step.label << " the screen differs:\n"
                                     << VideoDifferences(script.session, expected) << ScreenDump(script.session);
}

testing::AssertionResult PlayAll(Script& script, const std::vector<Step>& steps) {
  for (const Step& step : steps) {
    testing::AssertionResult result = Play(script, step);
    // Later steps build on this screen, so going on would only report consequences of the first
    // difference.
    if (!result) return result;
  }
  return testing::AssertionSuccess();
}

testing::AssertionResult EndsWith(Script& script, std::string_view bytes, int signal, ExitStatus expected) {
  // A nonzero signal takes precedence, and bytes is then ignored.
  if (signal != 0) {
    SendSignal(script.session, signal);
  } else {
    Type(script.session, bytes);
  }
  // The terminal is examined only after the exit, since the program may still be restoring it
  // until then.
  ExitStatus status = WaitForExit(script.session);
  std::string left = TerminalLeftChanged(script.session);
  if (status.ended == expected.ended && status.code == expected.code && status.signal == expected.signal &&
      left.empty()) {
    return testing::AssertionSuccess();
  }
  return testing::AssertionFailure() << Describe(status) << ", expected " << Describe(expected)
                                     << (left.empty() ? "" : "; left changed:\n") << left << "\n"
                                     << ScreenDump(script.session);
}

Video ExpectedEmptyDiskVideo(const std::vector<uint8_t>& image, const std::string& fileName) {
  testsupport::StartHeadless(image, fileName);
  // Esc is queued before the wait begins, because nothing could push it once EmptyDiskWait is
  // running on this thread.
  platform::PushKeyCode(platform::keyEsc);
  app::EmptyDiskWait();
  return CurrentVideo();
}

namespace {

constexpr std::size_t sectorBytes = 256;
constexpr int sectorsPerTrack = 16;

// Low byte first: 0x34, 0x12 gives 0x1234. Reading past the end throws std::out_of_range through
// at().
uint32_t Word(const std::vector<uint8_t>& bytes, std::size_t at) {
  return static_cast<uint32_t>(bytes.at(at) | bytes.at(at + 1) << 8);
}

// An FDI file: "FDI", a write-protect byte, cylinders, heads, the offsets of
// the description and of the data, the length of extra header bytes (all
// words), the extra bytes, then a header per track in cylinder-then-head
// order: the track's offset from the data (4 bytes), 2 reserved bytes, its
// sector count, and per sector cylinder, head, number, size code, flags and
// its offset from the track's data (a word).
std::vector<uint8_t> FdiDataArea(const std::vector<uint8_t>& file) {
  if (file.size() < 14 || std::memcmp(file.data(), "FDI", 3) != 0) throw std::runtime_error("no FDI signature");
  uint32_t cylinders = Word(file, 4);
  uint32_t heads = Word(file, 6);
  uint32_t dataOffset = Word(file, 10);
  // The track headers start after the 14 fixed bytes and the extra ones; with no extra bytes the
  // first is at 14.
  std::size_t at = 14 + Word(file, 12);
  std::vector<uint8_t> area;
  for (uint32_t track = 0; track < cylinders * heads; ++track) {
    // A file cut off within the track headers yields the tracks gathered so far.
    if (at + 7 > file.size()) break;
    // The top byte is widened to unsigned before its shift, as a value of 0x80 or more would not
    // fit a signed int.
    uint32_t trackOffset = static_cast<uint32_t>(file[at] | file[at + 1] << 8 | file[at + 2] << 16) |
                           static_cast<uint32_t>(file[at + 3]) << 24;
    int sectors = file[at + 6];
    // Slots go by sector number, not by table order, which undoes any interleave: number 9 listed
    // second still lands in slot 8. If a number occurs twice, the later usable entry wins.
    std::size_t found[sectorsPerTrack] = {};
    bool have[sectorsPerTrack] = {};
    for (int i = 0; i < sectors; ++i) {
      std::size_t entry = at + 7 + 7 * static_cast<std::size_t>(i);
      if (entry + 7 > file.size()) break;
      int number = file[entry + 2];
      std::size_t place = static_cast<std::size_t>(dataOffset) + trackOffset + Word(file, entry + 5);
      // Size code 1: 256 bytes, the only size TR-DOS uses.
      if (file[entry + 3] == 1 && number >= 1 && number <= sectorsPerTrack && place + sectorBytes <= file.size()) {
        found[number - 1] = place;
        have[number - 1] = true;
      }
    }
    // The step uses the declared sector count, usable or not: 16 sectors make a header of 7 + 112
    // = 119 bytes.
    at += 7 + 7 * static_cast<std::size_t>(sectors);
    for (int s = 0; s < sectorsPerTrack; ++s) {
      // Offsets into the area are computed from track and sector, so skipping a gap would shift
      // everything behind it. Sectors of this track before the gap stay: if number 5 is missing, 1
      // to 4 are kept.
      if (!have[s]) return area;
      area.insert(area.end(), file.begin() + static_cast<std::ptrdiff_t>(found[s]),
                  file.begin() + static_cast<std::ptrdiff_t>(found[s] + sectorBytes));
    }
  }
  return area;
}

bool IsLowerLetter(uint8_t byte) { return byte >= 'a' && byte <= 'z'; }

// Bytes 9 and 10 otherwise hold the start address; three lower-case letters in a row mark them as
// the rest of an extension.
bool HasThreeLetterExtension(const uint8_t* entry) {
  return IsLowerLetter(entry[8]) && IsLowerLetter(entry[9]) && IsLowerLetter(entry[10]);
}

// A value wider than the field is kept whole, not cut.
std::string RightAligned(unsigned value, std::size_t width) {
  std::string digits = std::to_string(value);
  return digits.size() >= width ? digits : std::string(width - digits.size(), ' ') + digits;
}

std::string Glyphs(const uint8_t* bytes, std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += Utf8(Cp437ToUnicode(bytes[i]));
  return text;
}

// cells counts screen columns, which can be fewer than the bytes of text, as text is UTF-8.
struct Field {
  int column;
  int cells;
  std::string text;
};

// Name with extension at column 3; start, length, sectors, track and sector
// right-aligned at 18, 26, 35, 42 and 48 in 5, 5, 3, 3 and 2 cells.
std::vector<Field> RowFields(const uint8_t* entry) {
  uint8_t name[12];
  std::memcpy(name, entry, 8);
  name[8] = '.';
  bool three = HasThreeLetterExtension(entry);
  name[9] = entry[8];
  name[10] = three ? entry[9] : ' ';
  name[11] = three ? entry[10] : ' ';
  unsigned start = static_cast<unsigned>(entry[9] | entry[10] << 8);
  unsigned length = static_cast<unsigned>(entry[11] | entry[12] << 8);
  std::vector<Field> fields = {
      {3, 12, Glyphs(name, 12)},           {18, 5, three ? std::string("  -  ") : RightAligned(start, 5)},
      {26, 5, RightAligned(length, 5)},    {35, 3, RightAligned(entry[13], 3)},
      {42, 3, RightAligned(entry[15], 3)}, {48, 2, RightAligned(entry[14], 2)},
  };
  for (Field& field : fields) {
    // The numeric texts are ASCII, so bytes equal cells. This widens the sector field to 3 cells
    // when its byte is 100 or more; the name keeps its 12 cells because its glyphs can take
    // several bytes each.
    if (field.column != 3) field.cells = static_cast<int>(field.text.size());
  }
  return fields;
}

// index counts from 1, so entry 128 starts at 0x7F0. Nothing is checked here: the caller must make
// sure the area reaches that far.
const uint8_t* EntryBytes(const std::vector<uint8_t>& area, int index) {
  return area.data() + static_cast<std::size_t>(index - 1) * 16;
}

// A name or extension byte that cannot stand in a Linux file name, that the
// name part refuses, or that would act on a terminal listing the directory.
bool Control(uint8_t byte) { return byte < 0x20 || byte == 0x7F; }
// Control is tested first also because strchr would find a zero byte at the end of its string.
// Padding spaces become underscores: "file001 " gives "file001_".
uint8_t NameChar(uint8_t byte) { return Control(byte) || std::strchr("<>.\\:*?|\"/+= ", byte) != nullptr ? '_' : byte; }
uint8_t ExtensionChar(uint8_t byte) { return Control(byte) || byte == '/' || byte == '\\' || byte == ':' ? '_' : byte; }

std::string Folded(std::string text) {
  // toupper needs a value in unsigned char range; a negative char would be undefined behaviour.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

std::vector<uint8_t> DataArea(const std::vector<uint8_t>& file, bool fdi) { return fdi ? FdiDataArea(file) : file; }

std::vector<int> ListedEntries(const std::vector<uint8_t>& area, bool showDeleted) {
  std::vector<int> listed;
  if (area.size() < 0x900) return listed;
  int fileCount = area[0x8E4];
  for (int k = 1; k <= fileCount && k <= 128; ++k) {
    uint8_t first = EntryBytes(area, k)[0];
    // A zero first byte ends the catalog, whereas a deleted entry is only passed over and later
    // ones keep their numbers: with entry 2 deleted and hidden, the list is 1, 3, 4.
    if (first == 0) break;
    if (first == 1 && !showDeleted) continue;
    listed.push_back(k);
  }
  return listed;
}

std::string ListWindowDifferences(const Session& session, const std::vector<uint8_t>& area,
                                  const std::vector<int>& listed, int top, int rows) {
  std::string report;
  for (int row = 1; row <= rows; ++row) {
    // top is the number of list entries scrolled off above, so with top 0 the first row, on screen
    // row 6, shows listed[0].
    std::size_t position = static_cast<std::size_t>(top + row);
    if (position > listed.size()) return "window row " + std::to_string(row) + " lies past the list\n";
    for (const Field& field : RowFields(EntryBytes(area, listed[position - 1]))) {
      std::string shown = Text(session, field.column, row + 5, field.cells);
      if (shown != field.text) {
        report += "row " + std::to_string(row + 5) + " (entry " + std::to_string(listed[position - 1]) + "), column " +
                  std::to_string(field.column) + ": shows '" + shown + "', expected '" + field.text + "'\n";
      }
    }
  }
  return report;
}

std::vector<uint8_t> FullCatalogImage(const std::vector<int>& deleted) {
  diskbuilder::Disk disk = diskbuilder::EmptyDisk("FULL CAT");
  const uint8_t types[] = {'B', 'C', 'D', '#'};
  for (int i = 1; i <= 128; ++i) {
    char name[9];
    std::snprintf(name, sizeof name, "file%03d", i);
    // Lengths run from 1 to 760, hence at most three sectors: file 1 has 212 bytes in one sector,
    // file 3 has 634 in three.
    uint16_t length = static_cast<uint16_t>(1 + (i * 211) % 760);
    if (i % 10 == 0) {
      // The start word carries the last two letters, low byte first, so entry bytes 8 to 10 read
      // "txt".
      diskbuilder::AddFile(disk, name, 't', 'x' | 't' << 8, length);
    } else if (i == 9) {
      diskbuilder::AddFile(disk, "\a\b\n\rctl", 'C', 32768, length);
    } else {
      // The largest start, 128 * 509 = 65152, still fits 16 bits.
      diskbuilder::AddFile(disk, name, types[i % 4], static_cast<uint16_t>(i * 509), length);
    }
  }
  // Deleting comes last, when all 128 entries have been added.
  for (int index : deleted) diskbuilder::DeleteFile(disk, index);
  return diskbuilder::TrdBytes(disk);
}

void ExpectRequest(Files& files, const std::vector<uint8_t>& area, const std::vector<int>& entries, bool hobeta) {
  // Clashes are looked for within this request only; a name already in files from an earlier call
  // is overwritten.
  std::vector<std::string> taken;
  for (int index : entries) {
    const uint8_t* entry = EntryBytes(area, index);
    if (entry[0] == 1) continue;
    unsigned length = static_cast<unsigned>(entry[11] | entry[12] << 8);
    unsigned sectors = entry[13];
    // Sectors holding more than one sector beyond the length: the file is taken whole.
    unsigned count = sectors * 256 > length + 256 ? sectors * 256 : length;
    // A BASIC program keeps its variables: the start field counts both.
    unsigned start = static_cast<unsigned>(entry[9] | entry[10] << 8);
    // With length 300, start 340 and 2 sectors, 340 bytes are taken. A start beyond the file's
    // sectors is not used as a size.
    if (entry[8] == 'B' && start > count && start <= sectors * 256) count = start;
    // Hobeta contents are whole sectors: 340 becomes 512.
    if (hobeta) count = (count + 255) / 256 * 256;
    // Rounding can still fall short of the catalog's sector count: length 512 in 3 sectors passes
    // the test above as 512 and is raised to 768 here.
    if (hobeta && count > 0 && count < sectors * 256) count = sectors * 256;
    // An entry of length 0 with at most one sector produces no file.
    if (count == 0) continue;

    std::string name;
    for (int i = 0; i < 8; ++i) name += static_cast<char>(NameChar(entry[i]));
    uint8_t extension[3] = {entry[8], ' ', ' '};
    if (hobeta) {
      // The type letter moves behind a dollar sign, so a BASIC program is stored with the ending
      // ".$B".
      extension[0] = '$';
      extension[1] = entry[8];
    } else if (HasThreeLetterExtension(entry)) {
      extension[1] = entry[9];
      extension[2] = entry[10];
    }
    std::string tail;
    int used = 3;
    while (used > 0 && extension[used - 1] == ' ') --used;
    if (used > 0) tail = ".";
    for (int i = 0; i < used; ++i) tail += static_cast<char>(ExtensionChar(extension[i]));
    std::string stored = name + tail;
    // Names of one request differ in more than case.
    for (int suffix = 2; std::find(taken.begin(), taken.end(), Folded(stored)) != taken.end(); ++suffix) {
      // The number goes before the extension: a second "file001_.C" is stored as "file001_~2.C".
      stored = name + "~" + std::to_string(suffix) + tail;
    }
    taken.push_back(Folded(stored));

    std::vector<uint8_t> bytes;
    if (hobeta) {
      // The header takes 17 bytes: the first 13 of the catalog entry with the name unaltered, a
      // zero, the sector count, and a checksum over those 15, low byte first.
      bytes.assign(entry, entry + 13);
      bytes.push_back(0);
      bytes.push_back(entry[13]);
      unsigned sum = 0;
      for (int i = 0; i < 15; ++i) sum += 257u * bytes[static_cast<std::size_t>(i)] + static_cast<unsigned>(i);
      bytes.push_back(static_cast<uint8_t>(sum & 0xFF));
      bytes.push_back(static_cast<uint8_t>((sum >> 8) & 0xFF));
    }
    // Sectors count from 0 with 16 to a logical track: track 1, sector 2 is at (16 + 2) * 256 =
    // 4608.
    std::size_t position = (static_cast<std::size_t>(entry[15]) * 16 + entry[14]) * 256;
    // An area that ends early shortens the contents; the Hobeta header still states the full
    // sector count.
    for (std::size_t i = position; i < position + count && i < area.size(); ++i) bytes.push_back(area[i]);
    files[stored] = bytes;
  }
}

Files FilesIn(const std::string& directory, const std::string& except) {
  Files files;
  DIR* listing = opendir(directory.c_str());
  if (listing == nullptr) throw std::runtime_error("cannot list " + directory);
  while (dirent* item = readdir(listing)) {
    std::string name = item->d_name;
    if (name == "." || name == ".." || name == except) continue;
    struct stat status;
    std::string path = directory + "/" + name;
    // lstat does not follow links, so a symbolic link is also listed under the marked name and
    // FileDifferences reports it as not expected.
    if (lstat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
      files[name + " (not a regular file)"] = {};
      continue;
    }
    files[name] = diskbuilder::ReadFileBytes(path);
  }
  closedir(listing);
  return files;
}

std::string FileDifferences(const Files& expected, const Files& found) {
  std::string report;
  for (const auto& [name, bytes] : expected) {
    auto there = found.find(name);
    if (there == found.end()) {
      report += "missing: " + name + "\n";
      continue;
    }
    if (there->second == bytes) continue;
    // If one content is the beginning of the other, this stops at the shorter size: 3 bytes
    // against 5 with the same start reports byte 3, counted from 0.
    std::size_t at = 0;
    while (at < bytes.size() && at < there->second.size() && bytes[at] == there->second[at]) ++at;
    report += name + ": " + std::to_string(there->second.size()) + " bytes, expected " + std::to_string(bytes.size()) +
              ", first difference at byte " + std::to_string(at) + "\n";
  }
  // The first loop sees only expected names; this one finds the extra files. An empty report means
  // both sets are equal.
  for (const auto& entry : found) {
    if (expected.count(entry.first) == 0) report += "not expected: " + entry.first + "\n";
  }
  return report;
}

}  // namespace e2e

// Extraction into the current directory: the files' bytes, their names, the
// summary lines, and what happens to files that were there before.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "browser/marks.h"
#include "browser/visiblelist.h"
#include "browser/extract.h"
#include "files.h"
#include "platform/runtime.h"
#include "platform/filewriter.h"
#include "expected.h"
#include "headless.h"
#include "browser/loadeddisk.h"
#include "image/hobeta.h"
#include "image/records.h"
#include "imagebuilder.h"
#include "platform/keycodes.h"
#include "screen/message.h"

namespace {

using Bytes = std::vector<uint8_t>;

// ---------------------------------------------------------------- helpers

constexpr int messageCells = 48;
// Posted before each request, numbered so that an earlier one is not taken for it.
int markerNumber = 0;

// A disk whose data area, from track 1 on, holds the builder's pattern, so
// that bytes taken from the wrong place show.
diskbuilder::Disk PatternDisk(int tracks = diskbuilder::standardTracks) {
  diskbuilder::Disk disk = diskbuilder::EmptyDisk("TESTDISK", tracks);
  // Offset 4096 is 16 sectors of 256 bytes, the whole of track 0, which stays as EmptyDisk made
  // it.
  for (std::size_t i = 4096; i < disk.dataArea.size(); ++i) {
    disk.dataArea[i] = diskbuilder::PatternByte(static_cast<uint32_t>(i));
  }
  return disk;
}

// count bytes of the image from the data-area position on, as far as the image reaches.
Bytes ImageSlice(const Bytes& imageBytes, std::size_t dataOffset, uint32_t position, uint32_t count) {
  // Both ends are cut to the image, so a start past the end gives an empty result. With 40960
  // bytes of image, 6912 bytes asked for at 37632 end at 40960 and not at 44544, which leaves
  // 3328.
  std::size_t from = std::min(imageBytes.size(), dataOffset + position);
  std::size_t to = std::min(imageBytes.size(), from + count);
  return Bytes(imageBytes.begin() + static_cast<std::ptrdiff_t>(from),
               imageBytes.begin() + static_cast<std::ptrdiff_t>(to));
}

Bytes Concat(Bytes first, const Bytes& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

using testsupport::HobetaHeaderOf;

// Builds the twelve characters by which the messages name a file: eight of the name, a dot and
// three for the type. Where the entry carries a three-letter extension, the start address holds
// its last two letters, low byte first; otherwise two blanks fill the place.
std::string DisplayNameOf(const image::CatalogEntry& entry) {
  std::string name(reinterpret_cast<const char*>(entry.name), 8);
  name += '.';
  if (image::ThreeLetterExtension(entry)) {
    name += static_cast<char>(entry.type);
    name += static_cast<char>(entry.start & 0xFF);
    name += static_cast<char>(entry.start >> 8);
  } else {
    name += static_cast<char>(entry.type);
    name += "  ";
  }
  return name;
}

// A message as the message area shows it, blank-filled.
std::string Padded(const std::string& text) { return testsupport::Padded(text, messageCells); }

std::vector<std::string> PaddedAll(const std::vector<std::string>& texts) {
  std::vector<std::string> lines;
  for (const std::string& text : texts) lines.push_back(Padded(text));
  return lines;
}

// Lets a test list the expected names in any order before they are compared with NamesIn.
std::vector<std::string> Sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

bool FileExists(const std::string& name) {
  // lstat does not follow links, so a symbolic link whose target is missing still counts as a file
  // that is there.
  struct stat status;
  return lstat(name.c_str(), &status) == 0;
}

void RemoveFilesBut(const std::string& kept) {
  for (const std::string& name : testsupport::NamesIn(".")) {
    if (name != kept) unlink(name.c_str());
  }
}

// The bar on list position p, the window scrolled as far as needed.
void PutCursorOn(int position) {
  // The list position is topOffset plus cursorRow, with rows counted from 1. One position past the
  // page gives an offset of 1 and the bar on the last row.
  if (position <= browser::pageRows) {
    browser::topOffset = 0;
    browser::cursorRow = static_cast<uint8_t>(position);
  } else {
    browser::topOffset = static_cast<uint8_t>(position - browser::pageRows);
    browser::cursorRow = browser::pageRows;
  }
}

void MarkPositions(const std::vector<int>& positions) {
  // The flags are set straight in the list, without the key handling, so the marks have to be
  // counted afterwards. An empty list of positions marks nothing, and the request then takes the
  // file under the bar.
  for (int p : positions) browser::visibleList[p].marked = true;
  browser::CountMarks(false);
}

// Runs one request and returns the message lines it posted (48 cells each).
std::vector<std::string> ExtractAndRead(uint8_t mode) {
  // The marker goes up first, and whatever stands below it afterwards belongs to this request. A
  // request that posts nothing leaves the marker on the last row and gives an empty list.
  std::string marker = "-- request " + std::to_string(++markerNumber) + " --";
  screen::ShowMessage(marker);
  browser::hobetaMode = mode;
  browser::ExtractFiles();
  for (int row = 21; row <= screen::messageRow; ++row) {
    if (testsupport::RowText(row, 3, 50) != Padded(marker)) continue;
    std::vector<std::string> lines;
    for (int later = row + 1; later <= screen::messageRow; ++later) lines.push_back(testsupport::RowText(later, 3, 50));
    return lines;
  }
  // The marker has scrolled out of the area. This text matches no expected line, so the comparison
  // in the test fails and shows why.
  return {"(more lines than the message area holds)"};
}

// ---------------------------------------------------------------- byte counts

struct CountCase {
  uint16_t length;
  uint8_t sectorCount;
  // With length 100 and 2 sectors, the sectors hold 412 bytes beyond the length, more than 256, so
  // all 512 are taken. With length 256 and 2 sectors the excess is exactly 256 and the length
  // stands. Length 0 with 1 sector also keeps its length, and a count of 0 is refused.
  int rawBytes;     // -1: refused with "Incorrect File Length"
  // Starting from the raw count, 257 bytes become 512 and 1000 become 1024. Length 256 with 2
  // sectors gives 512 although 256 is already whole, because the header declares two sectors.
  int hobetaBytes;  // body behind the header; -1: refused
};

// The rule: the length, unless the sectors hold more than one sector beyond it;
// a Hobeta body is then made up to whole sectors, and to no fewer than the
// sectors its header declares.
const CountCase countCases[] = {
    {0, 0, -1, -1},         {0, 1, -1, -1},
    {0, 2, 512, 512},       {100, 1, 100, 256},
    {256, 2, 256, 512},     {100, 2, 512, 512},
    {300, 2, 300, 512},     {256, 1, 256, 256},
    {257, 1, 257, 512},     {511, 1, 511, 512},
    {6912, 27, 6912, 6912}, {1000, 1, 1000, 1024},  // a length beyond the sectors runs into the sectors after them
    {0, 255, 65280, 65280}, {65535, 255, 65535, 65536},
};

TEST(ExtractBytes, TheByteCountRuleInBothModes) {
  // The cases lie 17 tracks apart, the last of the fourteen on track 222, so the disk is made
  // larger than the standard one to hold their data.
  diskbuilder::Disk disk = PatternDisk(256);
  // One entry per case, each at its own place; some start inside a track.
  uint8_t track = 1;
  for (std::size_t i = 0; i < std::size(countCases); ++i) {
    const CountCase& c = countCases[i];
    std::string name = "f" + std::to_string(i);
    // Starting sectors go round 0, 5 and 10, so the sector has to enter the position as well as
    // the track.
    uint8_t sector = static_cast<uint8_t>(i % 3 * 5);
    diskbuilder::PutEntry(disk, diskbuilder::MakeEntry(name, 'C', 32768, c.length, c.sectorCount, sector, track));
    // 17 tracks are 272 sectors. The largest body, 65536 bytes or 256 sectors, started at sector
    // 10 ends within them, so no case reads the data of the next.
    track = static_cast<uint8_t>(track + 17);
  }
  disk.info.fileCount = static_cast<uint8_t>(disk.entries.size());
  Bytes imageBytes = diskbuilder::TrdBytes(disk);
  testsupport::StartHeadless(imageBytes);

  for (std::size_t i = 0; i < std::size(countCases); ++i) {
    const CountCase& c = countCases[i];
    const image::CatalogEntry& entry = disk.entries[i];
    // The stored name is filled with underscores to eight characters: "f0" gets six of them and
    // "f13" five.
    std::string base = "f" + std::to_string(i) + std::string(7 - std::to_string(i).size(), '_');
    SCOPED_TRACE("length " + std::to_string(c.length) + ", sectors " + std::to_string(c.sectorCount));
    for (uint8_t mode : {0, 1}) {
      std::string fileName = base + (mode == 1 ? ".$C" : ".C");
      int expected = mode == 1 ? c.hobetaBytes : c.rawBytes;
      // Nothing is marked in this test, so the bar alone chooses the file.
      PutCursorOn(static_cast<int>(i) + 1);
      std::vector<std::string> lines = ExtractAndRead(mode);
      // A refusal leaves no file at all, not even an empty one, and posts its one line in both
      // modes.
      if (expected < 0) {
        EXPECT_FALSE(FileExists(fileName)) << fileName;
        EXPECT_EQ(lines, std::vector<std::string>{Padded("Incorrect File Length")});
        continue;
      }
      // The expected bytes come from the image by the entry's position, not from the entry's
      // sectors, so a length beyond the sectors takes in what lies behind them.
      Bytes want = ImageSlice(imageBytes, 0, image::DataAreaPosition(entry), static_cast<uint32_t>(expected));
      if (mode == 1) want = Concat(HobetaHeaderOf(entry), want);
      EXPECT_EQ(diskbuilder::ReadFileBytes(fileName), want) << fileName;
      // The message gives the output name a fixed width of twelve characters, with blanks where
      // the extension is shorter than three. The blanks are not part of the name on disk.
      std::string outputName = base + (mode == 1 ? ".$C " : ".C  ");
      EXPECT_EQ(lines, PaddedAll({"File " + DisplayNameOf(entry) + " extracted to " + outputName}));
    }
  }
}

TEST(ExtractBytes, TheWorkedHobetaHeader) {
  diskbuilder::Disk disk = diskbuilder::EmptyDisk();
  diskbuilder::AddFile(disk, "screen", 'C', 16384, 6912);
  Bytes imageBytes = diskbuilder::TrdBytes(disk);
  testsupport::StartHeadless(imageBytes);

  // Eight name bytes and the type, then low byte first the start 0x4000 and the length 0x1B00,
  // which is 6912, then a zero, the sector count 27 and the checksum. The first fifteen bytes add
  // up to 889; 889 * 257 + 105 is 228578, and its low 16 bits are 0x7CE2, stored as E2 7C.
  const Bytes worked = {0x73, 0x63, 0x72, 0x65, 0x65, 0x6E, 0x20, 0x20, 0x43,
                        0x00, 0x40, 0x00, 0x1B, 0x00, 0x1B, 0xE2, 0x7C};
  // The browser's catalog counts from 1, while the builder's entries count from 0.
  image::HobetaHeader header = image::MakeHobetaHeader(browser::catalog[1]);
  EXPECT_EQ(Bytes(header.bytes, header.bytes + sizeof header.bytes), worked);

  PutCursorOn(1);
  ExtractAndRead(1);
  Bytes file = diskbuilder::ReadFileBytes("screen__.$C");
  // Must hold before the file is split at byte 17, since the iterators below would run past the
  // end of a shorter one. 6912 is 27 whole sectors, so the body needs no filling.
  ASSERT_EQ(file.size(), 17u + 6912u);
  EXPECT_EQ(Bytes(file.begin(), file.begin() + 17), worked);
  EXPECT_EQ(Bytes(file.begin() + 17, file.end()), ImageSlice(imageBytes, 0, 4096, 6912));

  PutCursorOn(1);
  ExtractAndRead(0);
  EXPECT_EQ(diskbuilder::ReadFileBytes("screen__.C"), ImageSlice(imageBytes, 0, 4096, 6912));
}

TEST(ExtractBytes, TheChecksumKeepsSixteenBitsAndTheNameIsTakenAsStored) {
  diskbuilder::Disk disk = PatternDisk();
  // The largest values make the checksum overflow: fourteen bytes of 255 add up to 3570, and 3570
  // * 257 + 105 is 917595, far beyond 65535. The name is set by memset because its bytes are not
  // text.
  image::CatalogEntry full = diskbuilder::MakeEntry("", 0xFF, 0xFFFF, 0xFFFF, 0xFF, 0, 1);
  std::memset(full.name, 0xFF, sizeof full.name);
  diskbuilder::PutEntry(disk, full);
  // Name bytes that the file name may not hold go into the header unchanged.
  diskbuilder::PutEntry(disk, diskbuilder::MakeEntry("a.b c*?", 'B', 10, 300, 2, 0, 20));
  disk.info.fileCount = 2;
  testsupport::StartHeadless(diskbuilder::TrdBytes(disk));
  for (int index : {1, 2}) {
    image::HobetaHeader header = image::MakeHobetaHeader(browser::catalog[index]);
    EXPECT_EQ(Bytes(header.bytes, header.bytes + sizeof header.bytes), HobetaHeaderOf(disk.entries[index - 1]))
        << index;
  }
}

TEST(ExtractBytes, ADataPositionPastTheImageEndGivesAShortFile) {
  diskbuilder::Disk disk = PatternDisk();
  // The image is cut after 10 tracks.
  diskbuilder::PutEntry(disk, diskbuilder::MakeEntry("beyond", 'C', 0, 6912, 27, 0, 100));
  // Track 9 sector 3 is sector 147, at byte 37632. The image ends at 40960, so 3328 bytes are
  // there and 3584 of the 6912 are missing.
  diskbuilder::PutEntry(disk, diskbuilder::MakeEntry("across", 'C', 0, 6912, 27, 3, 9));
  // The largest position an entry can name: 255 * 16 + 255 is sector 4335, at byte 1109760, which
  // would not fit in 16 bits.
  diskbuilder::PutEntry(disk, diskbuilder::MakeEntry("maxpos", 'C', 0, 300, 2, 255, 255));
  disk.info.fileCount = 3;
  Bytes imageBytes = diskbuilder::TrdBytes(disk, 10 * 4096);
  testsupport::StartHeadless(imageBytes);
  // Written with what there is, each named with the bytes it lacks, and
  // none counted as extracted.
  MarkPositions({1, 2});
  EXPECT_EQ(ExtractAndRead(0),
            PaddedAll({"In part: beyond  .C   lacks 6912 bytes", "In part: across  .C   lacks 3584 bytes"}));
  // The request before has cleared its marks, so this one goes by the bar. For the same reason the
  // marks are set again for the Hobeta round.
  PutCursorOn(3);
  EXPECT_EQ(ExtractAndRead(0), PaddedAll({"In part: maxpos  .C   lacks 300 bytes"}));
  MarkPositions({1, 2});
  EXPECT_EQ(ExtractAndRead(1),
            PaddedAll({"In part: beyond  .C   lacks 6912 bytes", "In part: across  .C   lacks 3584 bytes"}));
  PutCursorOn(3);
  // The raw file lacked 300 bytes; the Hobeta body is made up to two sectors, so 512 are missing
  // here.
  EXPECT_EQ(ExtractAndRead(1), PaddedAll({"In part: maxpos  .C   lacks 512 bytes"}));

  // A file with no data at all is still written: empty as a raw file, and as the bare 17-byte
  // header in the Hobeta form.
  EXPECT_EQ(diskbuilder::ReadFileBytes("beyond__.C"), Bytes{});
  EXPECT_EQ(diskbuilder::ReadFileBytes("beyond__.$C"), HobetaHeaderOf(disk.entries[0]));
  Bytes across = ImageSlice(imageBytes, 0, (9 * 16 + 3) * 256, 6912);
  // Checks the expectation itself: the cut image holds 13 of the file's 27 sectors.
  EXPECT_EQ(across.size(), 13u * 256u);
  EXPECT_EQ(diskbuilder::ReadFileBytes("across__.C"), across);
  EXPECT_EQ(diskbuilder::ReadFileBytes("across__.$C"), Concat(HobetaHeaderOf(disk.entries[1]), across));
  EXPECT_EQ(diskbuilder::ReadFileBytes("maxpos__.C"), Bytes{});
  EXPECT_EQ(diskbuilder::ReadFileBytes("maxpos__.$C"), HobetaHeaderOf(disk.entries[2]));
}

TEST(ExtractBytes, AnFdiImageIsReadBehindItsHeader) {
  diskbuilder::Disk disk = diskbuilder::EmptyDisk();
  diskbuilder::AddFile(disk, "one", 'C', 0, 700);
  diskbuilder::AddFile(disk, "two", 'B', 0, 5000);
  testsupport::StartHeadless(diskbuilder::HeaderlessFdiBytes(disk), "test.fdi");
  // The TRD form of the same disk serves as the reference, because positions in the data area are
  // the same in both formats. An extraction that forgot the FDI header would take its bytes from
  // too early in the file.
  Bytes area = diskbuilder::TrdBytes(disk);
  MarkPositions({1, 2});
  ExtractAndRead(0);
  EXPECT_EQ(diskbuilder::ReadFileBytes("one_____.C"), ImageSlice(area, 0, 4096, 700));
  // The first file's 700 bytes take three sectors, so the second starts 768 bytes after it.
  EXPECT_EQ(diskbuilder::ReadFileBytes("two_____.B"), ImageSlice(area, 0, 4096 + 3 * 256, 5000));
}

// ---------------------------------------------------------------- names

struct NameCase {
  const char* what;
  image::CatalogEntry entry;
  std::string rawName;  // as stored in the directory
  std::string hobetaName;
  std::string rawOutputName;  // the 12 characters of the message
};

// The array type admits a literal of exactly eight characters and its closing zero; another length
// does not compile. memcpy takes the eight bytes as they are, so a zero among them does not end
// the name.
image::CatalogEntry WithNameBytes(image::CatalogEntry entry, const char (&bytes)[9]) {
  std::memcpy(entry.name, bytes, 8);
  return entry;
}

TEST(ExtractNames, StoredNamesAndOutputNames) {
  // Together with type t this spells txt: the second letter is the low byte of the start address
  // and the third the high byte.
  const uint16_t txt = 'x' | 't' << 8;
  const NameCase cases[] = {
      {"short name", diskbuilder::MakeEntry("boot", 'B', 10, 100, 1, 0, 1), "boot____.B", "boot____.$B",
       "boot____.B  "},
      {"three-letter extension", diskbuilder::MakeEntry("readme", 't', txt, 100, 1, 0, 1), "readme__.txt",
       "readme__.$t", "readme__.txt"},
      {"upper-case letters are no extension", diskbuilder::MakeEntry("README", 'T', 'X' | 'T' << 8, 100, 1, 0, 1),
       "README__.T", "README__.$T", "README__.T  "},
      {"the thirteen refused name bytes", WithNameBytes(diskbuilder::MakeEntry("", 'C', 0, 100, 1, 0, 1), "><.\\:*?|"),
       "________.C", "________.$C", "________.C  "},
      {"and the rest of them", WithNameBytes(diskbuilder::MakeEntry("", 'C', 0, 100, 1, 0, 1), "\"/+= abc"),
       "_____abc.C", "_____abc.$C", "_____abc.C  "},
      {"a zero byte cannot end a name early",
       WithNameBytes(diskbuilder::MakeEntry("", 'C', 0, 100, 1, 0, 1), "ab\0cdefg"), "ab_cdefg.C", "ab_cdefg.$C",
       "ab_cdefg.C  "},
      // A name listed in a terminal must not act on it.
      {"control bytes turn into _, high bytes pass",
       WithNameBytes(diskbuilder::MakeEntry("", 'C', 0, 100, 1, 0, 1), "\x1B[2J\x7F\xE9\xFFz"), "_[2J_\xE9\xFFz.C",
       "_[2J_\xE9\xFFz.$C", "_[2J_\xE9\xFFz.C  "},
      {"a control type", diskbuilder::MakeEntry("esc", 0x1B, 0, 100, 1, 0, 1), "esc_____._", "esc_____.$_",
       "esc_____._  "},
      // CSI, OSC, ST and the rest of 0x80-0x9F act on an 8-bit terminal;
      // C2 and one of them is the same control in UTF-8.
      {"C1 controls and their UTF-8 forms turn into _",
       WithNameBytes(diskbuilder::MakeEntry("", 'C', 0, 100, 1, 0, 1),
                     "\x9B"
                     "2J\xC2\x9D\x80\xC2\xA0"),
       "_2J___\xC2\xA0.C", "_2J___\xC2\xA0.$C", "_2J___\xC2\xA0.C  "},
      {"a C1 type", diskbuilder::MakeEntry("csi", 0x9B, 0, 100, 1, 0, 1), "csi_____._", "csi_____.$_", "csi_____._  "},
      {"a slash type", diskbuilder::MakeEntry("slash", '/', 0, 100, 1, 0, 1), "slash___._", "slash___.$_",
       "slash___._  "},
      {"a backslash type", diskbuilder::MakeEntry("back", '\\', 0, 100, 1, 0, 1), "back____._", "back____.$_",
       "back____._  "},
      {"a colon type", diskbuilder::MakeEntry("colon", ':', 0, 100, 1, 0, 1), "colon___._", "colon___.$_",
       "colon___._  "},
      {"a zero type", diskbuilder::MakeEntry("zero", 0, 0, 100, 1, 0, 1), "zero____._", "zero____.$_", "zero____._  "},
      {"other type bytes are kept", diskbuilder::MakeEntry("star", '*', 0, 100, 1, 0, 1), "star____.*", "star____.$*",
       "star____.*  "},
      {"a blank type leaves no extension", diskbuilder::MakeEntry("blank", ' ', 0, 100, 1, 0, 1), "blank___",
       "blank___.$", "blank___.   "},
      {"a full stop type", diskbuilder::MakeEntry("dot", '.', 0, 100, 1, 0, 1), "dot_____..", "dot_____.$.",
       "dot_____..  "},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.what);
    diskbuilder::Disk disk = PatternDisk();
    diskbuilder::PutEntry(disk, c.entry);
    disk.info.fileCount = 1;
    Bytes imageBytes = diskbuilder::TrdBytes(disk);
    // Started again for each case, because the directory is later compared as a whole and files
    // from the case before would count against it.
    testsupport::StartHeadless(imageBytes);
    Bytes data = ImageSlice(imageBytes, 0, 4096, 100);

    PutCursorOn(1);
    std::vector<std::string> lines = ExtractAndRead(0);
    // The twelve characters can differ from the name on disk: a blank type gives "blank___." and
    // three blanks here, while the file is called "blank___" without the dot.
    EXPECT_EQ(std::string(browser::outputName.chars, 12), c.rawOutputName);
    EXPECT_EQ(lines, PaddedAll({"File " + DisplayNameOf(c.entry) + " extracted to " + c.rawOutputName}));
    PutCursorOn(1);
    ExtractAndRead(1);
    // The raw and the Hobeta file stand side by side, so neither name may replace the other.
    EXPECT_EQ(testsupport::NamesIn("."), Sorted({"test.trd", c.rawName, c.hobetaName}));
    EXPECT_EQ(diskbuilder::ReadFileBytes(c.rawName), data);
    // The length is 100, but the Hobeta body runs to the end of the sector.
    EXPECT_EQ(diskbuilder::ReadFileBytes(c.hobetaName),
              Concat(HobetaHeaderOf(c.entry), ImageSlice(imageBytes, 0, 4096, 256)));
  }
}

// When a name has been used within the request, the next file gets ~2, then ~3, in front of the
// dot. The names as written to disk decide, so "a.b" and "a b", both turned into a_b, count as
// one.
TEST(ExtractNames, EntriesOfOneRequestWithOneNameAreAllKept) {
  diskbuilder::Disk disk = diskbuilder::EmptyDisk();
  // A multi-part file: three entries of one name and type.
  diskbuilder::AddFile(disk, "demo", 'C', 24576, 6912);
  diskbuilder::AddFile(disk, "demo", 'C', 24576, 6912);
  diskbuilder::AddFile(disk, "demo", 'C', 24576, 1000);
  // Different in the catalog, alike once sanitised.
  diskbuilder::AddFile(disk, "a.b", 'B', 10, 300);
  diskbuilder::AddFile(disk, "a b", 'B', 10, 400);
  Bytes imageBytes = diskbuilder::TrdBytes(disk);
  testsupport::StartHeadless(imageBytes);
  auto data = [&](int index) {
    const image::CatalogEntry& entry = disk.entries[static_cast<std::size_t>(index - 1)];
    return ImageSlice(imageBytes, 0, image::DataAreaPosition(entry), entry.length);
  };

  MarkPositions({1, 2, 3, 4, 5});
  EXPECT_EQ(ExtractAndRead(0), std::vector<std::string>{Padded("5 files extracted.")});
  EXPECT_EQ(testsupport::NamesIn("."),
            Sorted({"test.trd", "demo____.C", "demo____~2.C", "demo____~3.C", "a_b_____.B", "a_b_____~2.B"}));
  EXPECT_EQ(diskbuilder::ReadFileBytes("demo____.C"), data(1));
  EXPECT_EQ(diskbuilder::ReadFileBytes("demo____~2.C"), data(2));
  EXPECT_EQ(diskbuilder::ReadFileBytes("demo____~3.C"), data(3));
  EXPECT_EQ(diskbuilder::ReadFileBytes("a_b_____.B"), data(4));
  EXPECT_EQ(diskbuilder::ReadFileBytes("a_b_____~2.B"), data(5));

  // Two of them again: the files of the earlier request are replaced, and
  // within this request the second still gets its own name.
  MarkPositions({2, 3});
  EXPECT_EQ(ExtractAndRead(0), std::vector<std::string>{Padded("2 files extracted.")});
  // The count of used names starts anew with each request. Entry 2 therefore takes the plain name
  // and entry 3 takes ~2, while the ~3 file from the first request is not touched.
  EXPECT_EQ(diskbuilder::ReadFileBytes("demo____.C"), data(2));
  EXPECT_EQ(diskbuilder::ReadFileBytes("demo____~2.C"), data(3));
  EXPECT_EQ(diskbuilder::ReadFileBytes("demo____~3.C"), data(3));

  MarkPositions({1, 2});
  // Hobeta names carry their own extension, so the raw files already there cause no suffix, and
  // the first of the two gets the plain name.
  EXPECT_EQ(ExtractAndRead(1), std::vector<std::string>{Padded("2 hobeta files extracted.")});
  EXPECT_EQ(diskbuilder::ReadFileBytes("demo____.$C"), Concat(HobetaHeaderOf(disk.entries[0]), data(1)));
  EXPECT_EQ(diskbuilder::ReadFileBytes("demo____~2.$C"), Concat(HobetaHeaderOf(disk.entries[1]), data(2)));
}

TEST(ExtractNames, AFullCatalogOfOneNameFitsItsSuffixes) {
  diskbuilder::Disk disk = diskbuilder::EmptyDisk();
  // Entry n is n bytes long, so the size of a file tells which entry it came from. 128 is the most
  // entries a catalog holds.
  for (int i = 0; i < 128; ++i) diskbuilder::AddFile(disk, "same", 'C', 0, static_cast<uint16_t>(1 + i));
  testsupport::StartHeadless(diskbuilder::TrdBytes(disk));
  browser::MarkAll();
  ASSERT_EQ(browser::markedCount, 128);
  EXPECT_EQ(ExtractAndRead(0), std::vector<std::string>{Padded("128 files extracted.")});
  std::vector<std::string> want = {"test.trd", "same____.C"};
  // The suffix grows to three digits, which makes the name longer than the twelve characters shown
  // in a message.
  for (int suffix = 2; suffix <= 128; ++suffix) want.push_back("same____~" + std::to_string(suffix) + ".C");
  EXPECT_EQ(testsupport::NamesIn("."), Sorted(want));
  // Entry 128 is the last and longest.
  EXPECT_EQ(diskbuilder::ReadFileBytes("same____~128.C").size(), 128u);
}

// ---------------------------------------------------------------- files already there

TEST(ExtractExisting, AnEarlierFileIsReplacedWhole) {
  diskbuilder::Disk disk = diskbuilder::EmptyDisk();
  diskbuilder::AddFile(disk, "boot", 'B', 10, 100);
  Bytes imageBytes = diskbuilder::TrdBytes(disk);
  std::string dir = testsupport::StartHeadless(imageBytes);
  // Longer than the 100 bytes that replace it, so a file written over in place without being cut
  // would keep a tail of 0xAA.
  diskbuilder::WriteFileBytes("boot____.B", Bytes(5000, 0xAA));
  chmod("boot____.B", 0600);
  // The umask belongs to the whole process, so it is fixed for the request and put back straight
  // after. The old file's mode 0600 must not survive: 0666 less 022 is 0644.
  mode_t oldMask = umask(022);
  PutCursorOn(1);
  ExtractAndRead(0);
  umask(oldMask);
  EXPECT_EQ(diskbuilder::ReadFileBytes("boot____.B"), ImageSlice(imageBytes, 0, 4096, 100));
  struct stat status;
  ASSERT_EQ(stat("boot____.B", &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0644u) << "created with 0666 less the umask";
  EXPECT_EQ(testsupport::NamesIn("."), Sorted({"test.trd", "boot____.B"}));
}

TEST(ExtractExisting, ASymbolicLinkIsReplacedAndItsTargetKept) {
  diskbuilder::Disk disk = diskbuilder::EmptyDisk();
  diskbuilder::AddFile(disk, "boot", 'B', 10, 100);
  diskbuilder::AddFile(disk, "code", 'C', 0, 300);
  Bytes imageBytes = diskbuilder::TrdBytes(disk);
  std::string dir = testsupport::StartHeadless(imageBytes);
  std::string outside = testsupport::MakeTempDir();
  diskbuilder::WriteFileBytes(outside + "/target", Bytes{'k', 'e', 'e', 'p'});
  ASSERT_EQ(symlink((outside + "/target").c_str(), "boot____.B"), 0);
  // This link points at nothing. Writing through it would create the missing target, which the
  // last check of the test looks for.
  ASSERT_EQ(symlink((outside + "/missing").c_str(), "code____.C"), 0);
  MarkPositions({1, 2});
  EXPECT_EQ(ExtractAndRead(0), std::vector<std::string>{Padded("2 files extracted.")});
  for (const char* name : {"boot____.B", "code____.C"}) {
    struct stat status;
    // lstat looks at the name itself; stat would follow a link left in place and report its target
    // as a regular file.
    ASSERT_EQ(lstat(name, &status), 0);
    EXPECT_TRUE(S_ISREG(status.st_mode)) << name;
  }
  EXPECT_EQ(diskbuilder::ReadFileBytes("boot____.B"), ImageSlice(imageBytes, 0, 4096, 100));
  // The first file takes one sector, so the second starts at 4096 + 256.
  EXPECT_EQ(diskbuilder::ReadFileBytes("code____.C"), ImageSlice(imageBytes, 0, 4096 + 256, 300));
  EXPECT_EQ(diskbuilder::ReadFileBytes(outside + "/target"), (Bytes{'k', 'e', 'e', 'p'}));
  struct stat status;
  EXPECT_NE(lstat((outside + "/missing").c_str(), &status), 0);
}

struct ImageNameCase {
  const char* what;
  const char* imageFile;  // the name the image is opened by
  const char* otherName;  // a hard link to it, or "" for none
};

TEST(ExtractExisting, TheOpenImageIsNeverReplaced) {
  const ImageNameCase cases[] = {
      {"the image's own name", "game____.trd", ""},
      {"another link to the image", "disk.trd", "game____.trd"},
  };
  for (const ImageNameCase& c : cases) {
    SCOPED_TRACE(c.what);
    diskbuilder::Disk disk = diskbuilder::EmptyDisk();
    // Type t with r and d in the start address gives the extension trd, so this entry's raw file
    // would be called game____.trd.
    diskbuilder::AddFile(disk, "game", 't', 'r' | 'd' << 8, 3000);
    diskbuilder::AddFile(disk, "boot", 'B', 10, 100);
    Bytes imageBytes = diskbuilder::TrdBytes(disk);
    testsupport::StartHeadless(imageBytes, c.imageFile);
    if (*c.otherName != 0) {
      // A hard link is the same file under a second name. The name the image was opened by does
      // not give it away, so the two have to be recognised as one file.
      ASSERT_EQ(link(c.imageFile, c.otherName), 0);
    }

    MarkPositions({1, 2});
    // The skipped file does not end the request: boot is still extracted, and it alone is counted.
    EXPECT_EQ(ExtractAndRead(0), (std::vector<std::string>{Padded("Skipped: would overwrite the disk image"),
                                                           Padded("1 files extracted.")}));
    EXPECT_EQ(diskbuilder::ReadFileBytes(c.imageFile), imageBytes);
    EXPECT_EQ(diskbuilder::ReadFileBytes("game____.trd"), imageBytes);
    EXPECT_TRUE(FileExists("boot____.B"));

    // Alone and unmarked it is refused too, and no line names it.
    PutCursorOn(1);
    EXPECT_EQ(ExtractAndRead(0), std::vector<std::string>{Padded("Skipped: would overwrite the disk image")});
    // As a Hobeta file it has a name of its own.
    PutCursorOn(1);
    ExtractAndRead(1);
    // 3000 bytes are made up to 12 sectors, 3072 bytes.
    EXPECT_EQ(diskbuilder::ReadFileBytes("game____.$t"),
              Concat(HobetaHeaderOf(disk.entries[0]), ImageSlice(imageBytes, 0, 4096, 3072)));
  }
}

// ---------------------------------------------------------------- the request and its lines

TEST(ExtractRequest, TheSummaryLines) {
  diskbuilder::Disk disk = diskbuilder::EmptyDisk();
  diskbuilder::AddFile(disk, "boot", 'B', 10, 100);       // position 1
  diskbuilder::AddFile(disk, "gone", 'C', 0, 500);        // 2, deleted
  diskbuilder::AddFile(disk, "code", 'C', 0, 300);        // 3
  diskbuilder::AddFile(disk, "empty", 'C', 0, 0, {}, 1);  // 4, refused
  diskbuilder::AddFile(disk, "lost", 'C', 0, 700);        // 5, deleted
  diskbuilder::DeleteFile(disk, 2);
  diskbuilder::DeleteFile(disk, 5);
  testsupport::StartHeadless(diskbuilder::TrdBytes(disk));
  // With deleted files shown, list positions and catalog numbers agree, which the cases below
  // depend on. The list has to be rebuilt before the setting takes effect on it.
  browser::showDeleted = 1;
  browser::RebuildVisibleList();
  ASSERT_EQ(browser::visibleCount, 5);

  struct LineCase {
    const char* what;
    std::vector<int> marked;  // empty: nothing marked, the bar on position `cursor`
    int cursor;
    uint8_t mode;
    std::vector<std::string> lines;
    std::vector<std::string> files;
  };
  const LineCase cases[] = {
      {"one marked file", {3}, 1, 0, {"1 files extracted."}, {"code____.C"}},
      {"one marked Hobeta file", {3}, 1, 1, {"1 hobeta files extracted."}, {"code____.$C"}},
      {"nothing marked", {}, 1, 0, {"File boot    .B   extracted to boot____.B  "}, {"boot____.B"}},
      {"nothing marked, Hobeta", {}, 1, 1, {"File boot    .B   extracted to boot____.$B "}, {"boot____.$B"}},
      {"the bar on a deleted file", {}, 2, 0, {"1 deleted file skipped."}, {}},
      {"the bar on a refused file", {}, 4, 0, {"Incorrect File Length"}, {}},
      {"only deleted files marked", {2, 5}, 1, 1, {"2 deleted files skipped."}, {}},
      {"deleted ones are not counted",
       {1, 2, 3, 5},
       1,
       0,
       {"2 files extracted.", "2 deleted files skipped."},
       {"boot____.B", "code____.C"}},
      {"a refused one is not counted",
       {3, 4},
       1,
       1,
       {"Incorrect File Length", "1 hobeta files extracted."},
       {"code____.$C"}},
      {"a refused one alone", {4}, 1, 0, {"Incorrect File Length"}, {}},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The program is started once for the whole table, so what the case before extracted is
    // removed here, leaving the image.
    RemoveFilesBut("test.trd");
    PutCursorOn(c.cursor);
    MarkPositions(c.marked);
    // The order of the lines is held too: a refusal comes as its file is reached, then the count
    // of extracted files, then the deleted ones skipped. With nothing extracted, the count line is
    // left out.
    EXPECT_EQ(ExtractAndRead(c.mode), PaddedAll(c.lines));
    std::vector<std::string> files = c.files;
    files.push_back("test.trd");
    EXPECT_EQ(testsupport::NamesIn("."), Sorted(files));
    // Marks are cleared even when the files were refused or deleted. The next case needs this,
    // since MarkPositions adds marks and takes none away.
    EXPECT_EQ(browser::markedCount, 0);
    for (int p = 1; p <= browser::visibleCount; ++p) EXPECT_FALSE(browser::visibleList[p].marked) << p;
    EXPECT_EQ(browser::CurrentPosition(), c.cursor) << "the bar does not move";
  }
}

TEST(ExtractRequest, TheKeysChooseTheKindOfFileEachTime) {
  diskbuilder::Disk disk = diskbuilder::EmptyDisk();
  diskbuilder::AddFile(disk, "boot", 'B', 10, 100);
  diskbuilder::AddFile(disk, "code", 'C', 32768, 300);
  diskbuilder::AddFile(disk, "screen", 'C', 16384, 6912);
  Bytes imageBytes = diskbuilder::TrdBytes(disk);
  testsupport::StartHeadless(imageBytes);
  // The count is passed in because one entry is read both ways: file 2 has 300 bytes, but 512 in
  // its Hobeta body.
  auto data = [&](int index, uint32_t count) {
    return ImageSlice(imageBytes, 0, image::DataAreaPosition(disk.entries[static_cast<std::size_t>(index - 1)]), count);
  };
  // Files 1 and 2 marked and taken as Hobeta files; then, nothing marked, the
  // bar on file 3 as a raw file; then that file again as a Hobeta file.
  testsupport::RunKeys({platform::keySpace, platform::keySpace, platform::keyF4, platform::keyAltF4, platform::keyF4});
  // Space marks a file and moves the bar down, so two of them leave the bar on file 3. The first
  // F4 takes the marked pair and clears the marks, and the keys after it then act on the bar.
  EXPECT_EQ(testsupport::NamesIn("."), Sorted({"test.trd", "boot____.$B", "code____.$C", "screen__.C", "screen__.$C"}));
  EXPECT_EQ(diskbuilder::ReadFileBytes("boot____.$B"), Concat(HobetaHeaderOf(disk.entries[0]), data(1, 256)));
  EXPECT_EQ(diskbuilder::ReadFileBytes("code____.$C"), Concat(HobetaHeaderOf(disk.entries[1]), data(2, 512)));
  EXPECT_EQ(diskbuilder::ReadFileBytes("screen__.C"), data(3, 6912));
  EXPECT_EQ(diskbuilder::ReadFileBytes("screen__.$C"), Concat(HobetaHeaderOf(disk.entries[2]), data(3, 6912)));
  // Three requests post one line each, in the order of the keys, on the last rows of the message
  // area.
  EXPECT_EQ(testsupport::RowText(21, 3, 50), Padded("2 hobeta files extracted."));
  EXPECT_EQ(testsupport::RowText(22, 3, 50), Padded("File screen  .C   extracted to screen__.C  "));
  EXPECT_EQ(testsupport::RowText(23, 3, 50), Padded("File screen  .C   extracted to screen__.$C "));
  EXPECT_EQ(browser::markedCount, 0);
}

TEST(ExtractRequest, AnEmptyListGivesNothingToDo) {
  diskbuilder::Disk disk = diskbuilder::EmptyDisk();
  diskbuilder::AddFile(disk, "gone", 'C', 0, 500);
  diskbuilder::AddFile(disk, "lost", 'C', 0, 700);
  diskbuilder::DeleteFile(disk, 1);
  diskbuilder::DeleteFile(disk, 2);
  testsupport::StartHeadless(diskbuilder::TrdBytes(disk));
  // Deleted files are not shown here, so a catalog with two entries still gives an empty list and
  // the bar has no file to stand on.
  ASSERT_EQ(browser::visibleCount, 0);
  for (uint8_t mode : {0, 1}) {
    // Not even a message is posted: the marker stays the last line.
    EXPECT_EQ(ExtractAndRead(mode), std::vector<std::string>{});
    EXPECT_EQ(testsupport::NamesIn("."), Sorted({"test.trd"}));
    EXPECT_EQ(browser::markedCount, 0);
  }
}

// ---------------------------------------------------------------- failures

struct FaultCase {
  const char* what;
  uint8_t mode;
  rlim_t sizeLimit;        // RLIM_INFINITY: none
  bool lockedDirectory;    // the current directory cannot be written
  bool directoryInTheWay;  // a directory holds the file's name
  // The errno value of the failure, which the child passes on as its exit status.
  int status;
};

// Runs the request in a child process, which the run-time error report ends;
// returns its exit status, or -1 when it did not exit.
int StatusOfRequestInChild(const FaultCase& c) {
  // The size limit and the change of user last for the life of a process and could not be undone
  // here, so they are set in a child. The directory's mode outlives it, and the caller puts that
  // back.
  pid_t child = fork();
  if (child == 0) {
    // The program's own set-up, which must keep a size limit from killing it
    // (SIGXFSZ) before the temporary file is removed.
    platform::PrepareRuntime();
    if (c.sizeLimit != RLIM_INFINITY) {
      rlimit limit;
      getrlimit(RLIMIT_FSIZE, &limit);
      // Lowers the soft limit alone and keeps the hard one as it was read.
      limit.rlim_cur = c.sizeLimit;
      // Statuses 240 to 242 mark a set-up that failed, apart from the errno values the cases
      // expect. _exit leaves without running the exit handlers or flushing the buffers copied from
      // the parent.
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(240);
    }
    if (c.lockedDirectory) {
      if (chmod(".", 0555) != 0) _exit(241);
      // The superuser writes anywhere: the request runs as nobody instead.
      if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(242);
    }
    PutCursorOn(1);
    browser::hobetaMode = c.mode;
    browser::ExtractFiles();
    // Reached when the request came back without ending the program. 0 is no case's expected
    // status, so an unreported failure shows.
    _exit(0);
  }
  int status = 0;
  // A child killed by a signal, as SIGXFSZ would do, ends here as -1 and so matches no case.
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// The limits stop the write at different points: 1000 and 1024 inside the 6912 raw bytes, 0 and 10
// before the 17-byte header is complete, 3000 in the body behind it. In each case the file that
// held the name before must keep its content.
TEST(ExtractFailure, AFailingWriteStopsTheProgramAndLosesNothing) {
  const FaultCase cases[] = {
      {"an unwritable directory", 0, RLIM_INFINITY, true, false, EACCES},
      {"an unwritable directory, Hobeta", 1, RLIM_INFINITY, true, false, EACCES},
      // A write taken in part is tried again, which gives the system's own error.
      {"a size limit inside a block", 0, 1000, false, false, EFBIG},
      {"a size limit at the end of a block", 0, 1024, false, false, EFBIG},
      {"a size limit inside the header", 1, 10, false, false, EFBIG},
      {"no room even for the header", 1, 0, false, false, EFBIG},
      {"a size limit in the Hobeta body", 1, 3000, false, false, EFBIG},
      {"a directory of the same name", 0, RLIM_INFINITY, false, true, EISDIR},
  };
  diskbuilder::Disk disk = diskbuilder::EmptyDisk();
  diskbuilder::AddFile(disk, "screen", 'C', 16384, 6912);
  Bytes imageBytes = diskbuilder::TrdBytes(disk);
  const Bytes oldContent = {'o', 'l', 'd'};
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::StartHeadless(imageBytes);
    std::string name = c.mode == 1 ? "screen__.$C" : "screen__.C";
    if (c.directoryInTheWay) {
      ASSERT_EQ(mkdir(name.c_str(), 0755), 0);
    } else {
      diskbuilder::WriteFileBytes(name, oldContent);
    }
    // Taken after the old file or the directory is in place, so a later difference can come from
    // the request alone.
    std::vector<std::string> before = testsupport::NamesIn(".");

    int status = StatusOfRequestInChild(c);
    // The child may have taken away the right to write in this directory; it is given back before
    // anything else happens there.
    chmod(".", 0755);
    // The child could not give up the superuser's rights, and with them the write would succeed,
    // so the case proves nothing and is passed over.
    if (status == 242) {
      std::printf("note: cannot run as another user here; \"%s\" not tried\n", c.what);
      continue;
    }
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(testsupport::NamesIn("."), before) << "no temporary file is left behind";
    if (c.directoryInTheWay) {
      struct stat status;
      EXPECT_TRUE(stat(name.c_str(), &status) == 0 && S_ISDIR(status.st_mode));
    } else {
      EXPECT_EQ(diskbuilder::ReadFileBytes(name), oldContent);
    }
  }
}

}  // namespace

namespace {

// Regression: a SIGTERM that came while a file was being written ended the
// program at once and left the hidden temporary file behind; and a size
// limit's SIGXFSZ ended a program that did not ignore it. Here a size limit
// of 1 byte raises SIGXFSZ inside the write, and the program's handler for
// it would send SIGTERM: the writer takes that SIGXFSZ itself, so the
// handler never runs, the write fails with EFBIG ("File too large"), and no
// temporary file is left. tests/unit/signalledwrites_test.cpp sends each
// ending signal from outside, mid-write.
TEST(ExtractFailure, ASizeLimitIsTheWritesErrorAndNoSignal) {
  testsupport::StartHeadless(diskbuilder::TrdBytes(diskbuilder::EmptyDisk()));
  pid_t child = fork();
  if (child == 0) {
    static const uint8_t block[3] = {'n', 'e', 'w'};
    struct sigaction raising {};
    raising.sa_handler = [](int) { kill(getpid(), SIGTERM); };
    sigaction(SIGXFSZ, &raising, nullptr);
    // One byte is allowed and the block has three, so the write cannot finish. Soft and hard limit
    // are both lowered, in the child alone.
    rlimit limit{1, 1};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(240);
    // Both kinds of write are tried under the same handler and limit, so each has to deal with the
    // signal by itself.
    for (platform::Content content : {platform::Content::HostFile, platform::Content::Image}) {
      platform::WriteOutcome error =
          content == platform::Content::Image
              ? platform::WriteImage(AT_FDCWD, "whole.C", block, platform::Existing::Replace)
              : platform::WriteHostFile(AT_FDCWD, "whole.C", {}, block, platform::Existing::Replace);
      // Status 3 tells a wrong or missing error from the 240 of a failed set-up.
      if (error.errnoValue != EFBIG) _exit(3);
    }
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // Separates the two ways to fail: a signal that got through ends the child here, while a wrong
  // error shows in its exit status below.
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // Neither a temporary file nor whole.C itself may appear, since no write was completed.
  EXPECT_EQ(testsupport::NamesIn("."), Sorted({"test.trd"}));
}

}  // namespace

// Images that nobody should make: every short size, catalogs of noise,
// counts and fields at their extremes, names of control and refused bytes,
// an image that shrinks or goes away while it is open, a very long path.
// Each is answered with a clear message or the program's own documented
// behaviour; nothing crashes, and every file that can be extracted is, with
// exactly the data the image still holds for it.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "inprocess.h"
#include "app/commandloop.h"
#include "app/startup.h"
#include "browser/navigation.h"
#include "browser/visiblelist.h"
#include "expected.h"
#include "headless.h"
#include "image/fdi.h"
#include "browser/loadeddisk.h"
#include "image/open.h"
#include "image/records.h"
#include "imagebuilder.h"
#include "platform/keyboard.h"
#include "platform/keycodes.h"
#include "platform/runtime.h"
#include "platform/video.h"
#include "run.h"
#include "screen/cells.h"
#include "screen/console.h"

namespace {

using Bytes = std::vector<uint8_t>;
using testsupport::RowText;

const std::vector<std::string>& banner = testsupport::bannerLines;
const std::string usageLine = "Usage: trovik.exe [trd or fdi file] ";
const std::string helpLine = "Try 'trovik --help' for more information.";
constexpr int notEnded = -1;

// ---------------------------------------------------------------- the program in process

// Runs a step of the program with its exits caught: the status it ended
// with, or notEnded when the step returned.
std::jmp_buf trap;

int Trapped(void (*step)()) {
  platform::exitTrap = &trap;
  if (setjmp(trap) != 0) {
    platform::exitTrap = nullptr;
    return platform::trappedStatus;
  }
  step();
  platform::exitTrap = nullptr;
  return notEnded;
}

char programName[] = "trovik";
std::string argumentText;
char* arguments[3] = {programName, nullptr, nullptr};

void InitialiseStep() { app::Initialise(2, arguments); }

bool loopEntered = false;

// One run of the key command loop, ended by an Esc after the queued keys.
// Entering it again, the bar of the last run comes off first and the scroll
// mark goes back to where the loop's start expects it.
void LoopStep() { testsupport::RunLoopOnQueuedKeys(loopEntered); }

// Standard output and error of the steps run meanwhile, kept in files.
struct Captured {
  std::string out;
  std::string err;
};

std::string ReadAll(int file) {
  std::string text;
  char buffer[4096];
  lseek(file, 0, SEEK_SET);
  ssize_t got;
  while ((got = read(file, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(got));
  return text;
}

// The sanitizers' interface, there only in a sanitizer build.
extern "C" void __sanitizer_set_report_fd(void* fd) __attribute__((weak));

// A sanitizer report must reach the standard error the test started with,
// also while a step's own error output goes to a capture file.
void KeepReportsOnStandardError() {
  static bool kept = false;
  if (kept || __sanitizer_set_report_fd == nullptr) return;
  kept = true;
  int file = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
  if (file >= 0) __sanitizer_set_report_fd(reinterpret_cast<void*>(static_cast<intptr_t>(file)));
}

int CaptureFile() {
  char name[] = "/tmp/trovik-capture-XXXXXX";
  int file = mkstemp(name);
  unlink(name);
  return file;
}

struct StartResult {
  int status;  // notEnded: the screen is up and the list built
  Captured output;
};

// The program started on the argument in the current directory, as
// `trovik argument` does, up to the built list.
StartResult StartOn(const std::string& argument) {
  testsupport::ResetForStartUp();
  loopEntered = false;
  argumentText = argument;
  arguments[1] = argumentText.data();

  KeepReportsOnStandardError();
  std::fflush(stdout);
  std::fflush(stderr);
  int out = CaptureFile();
  int err = CaptureFile();
  int savedOut = dup(STDOUT_FILENO);
  int savedErr = dup(STDERR_FILENO);
  dup2(out, STDOUT_FILENO);
  dup2(err, STDERR_FILENO);
  int status = Trapped(InitialiseStep);
  std::fflush(stdout);
  std::fflush(stderr);
  dup2(savedOut, STDOUT_FILENO);
  dup2(savedErr, STDERR_FILENO);
  close(savedOut);
  close(savedErr);
  StartResult result{status, {ReadAll(out), ReadAll(err)}};
  close(out);
  close(err);
  return result;
}

// Writes the image into the directory, makes it current and starts on it.
StartResult StartWith(const std::string& dir, const Bytes& imageBytes, const std::string& fileName = "image.trd") {
  diskbuilder::WriteFileBytes(dir + "/" + fileName, imageBytes);
  if (chdir(dir.c_str()) != 0) ADD_FAILURE() << "chdir " << dir;
  return StartOn(fileName);
}

// Runs the keys through the key command loop; false when the program ended.
bool RunKeys(const std::vector<uint16_t>& keys) {
  for (std::size_t done = 0; done < keys.size();) {
    // The queue holds 256 keys; the loop's Esc goes last.
    std::size_t batch = std::min<std::size_t>(keys.size() - done, 200);
    for (std::size_t i = 0; i < batch; ++i) platform::PushKeyCode(keys[done + i]);
    done += batch;
    int status = Trapped(LoopStep);
    if (status != notEnded) {
      ADD_FAILURE() << "the program ended with status " << status;
      return false;
    }
  }
  return true;
}

std::vector<std::string> Lines(const std::string& text) { return testsupport::Lines(text); }

// Standard output of a refused start: the banner and the usage line; the
// error itself goes to standard error.
std::vector<std::string> FatalLines() {
  std::vector<std::string> lines = banner;
  lines.insert(lines.end(), {"", "", usageLine, helpLine});
  return lines;
}

// The message rows, each cut to its text.
std::vector<std::string> MessageLines() {
  std::vector<std::string> lines;
  for (int row = 21; row <= 23; ++row) {
    std::string text = RowText(row, 3, 50);
    text.erase(text.find_last_not_of(' ') + 1);
    if (!text.empty()) lines.push_back(text);
  }
  return lines;
}

// ---------------------------------------------------------------- files

int RemoveEntry(const char* path, const struct stat*, int, FTW*) { return remove(path); }

// A test's directory and all it holds, once the test is done with it.
void RemoveDir(const std::string& dir) {
  if (chdir("/") != 0) return;
  nftw(dir.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

std::vector<std::string> FilesBut(const std::string& kept) {
  std::vector<std::string> names;
  DIR* dir = opendir(".");
  if (dir == nullptr) return names;
  while (dirent* item = readdir(dir)) {
    std::string name = item->d_name;
    if (name != "." && name != ".." && name != kept) names.push_back(name);
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

void RemoveFilesBut(const std::string& kept) {
  for (const std::string& name : FilesBut(kept)) unlink(name.c_str());
}

// The byte count of an entry: its length, or its sectors when they hold more
// than one sector beyond it; a Hobeta body made up to whole sectors.
uint32_t ByteCountOf(const image::CatalogEntry& entry, bool hobeta) {
  uint32_t sectors = entry.sectorCount * 256u;
  uint32_t count = sectors > entry.length + 256u ? sectors : entry.length;
  return hobeta ? (count + 255) / 256 * 256 : count;
}

using testsupport::HobetaHeaderOf;

// The data area as the image file holds it now: straight from dataOffset, or
// where the FDI header put each sector. A read stops at the first byte the
// file no longer has.
struct DataArea {
  Bytes file;
  std::size_t dataOffset;
  bool mapped;
};

Bytes DataOf(const DataArea& area, const image::CatalogEntry& entry, uint32_t count) {
  Bytes data;
  uint64_t position = image::DataAreaPosition(entry);
  if (area.mapped) {
    // Where the FDI header put each sector: the sectors as the library reads them.
    image::Opened opened = image::ReadImage(area.file, "mapped.fdi");
    uint32_t held = image::HeldRun(opened.disk, static_cast<uint32_t>(position), count);
    const uint8_t* from = opened.disk.data.data() + position;
    return Bytes(from, from + held);
  }
  for (uint32_t i = 0; i < count; ++i) {
    uint64_t at = area.dataOffset + position + i;
    if (at >= area.file.size()) break;
    data.push_back(area.file[at]);
  }
  return data;
}

Bytes ExpectedFile(const DataArea& area, const image::CatalogEntry& entry, bool hobeta) {
  Bytes file = hobeta ? HobetaHeaderOf(entry) : Bytes{};
  Bytes data = DataOf(area, entry, ByteCountOf(entry, hobeta));
  file.insert(file.end(), data.begin(), data.end());
  return file;
}

// Marks every listed file and extracts them with the key; the files written
// must be those of the live entries with data, each holding what the image
// has for it. Compared as a sorted set of contents, whatever their names.
void ExtractAllAndCompare(const DataArea& area, uint16_t key, const std::string& imageName) {
  bool hobeta = key == platform::keyF4;
  RemoveFilesBut(imageName);
  std::vector<Bytes> expected;
  for (int position = 1; position <= browser::visibleCount; ++position) {
    const image::CatalogEntry& entry = browser::catalog[browser::visibleList[position].catalogIndex];
    if (image::IsDeleted(entry) || ByteCountOf(entry, false) == 0) continue;
    expected.push_back(ExpectedFile(area, entry, hobeta));
  }
  ASSERT_TRUE(RunKeys({platform::keyPadPlus, key}));
  std::vector<Bytes> written;
  for (const std::string& name : FilesBut(imageName)) written.push_back(diskbuilder::ReadFileBytes(name));
  std::sort(expected.begin(), expected.end());
  std::sort(written.begin(), written.end());
  EXPECT_EQ(written.size(), expected.size());
  EXPECT_TRUE(written == expected) << "the extracted files do not hold their data";
  EXPECT_EQ(browser::markedCount, 0);
}

// The visible list a rebuild gives from the catalog: the entries before the
// first end entry and within fileCount, deleted ones while they are shown.
std::vector<int> ListOf(const std::vector<image::CatalogEntry>& entries, int fileCount, bool showDeleted) {
  std::vector<int> list;
  for (int k = 1; k <= std::min(fileCount, 128); ++k) {
    const image::CatalogEntry& entry = entries[static_cast<std::size_t>(k - 1)];
    if (image::IsCatalogEnd(entry)) break;
    if (!image::IsDeleted(entry) || showDeleted) list.push_back(k);
  }
  return list;
}

std::vector<int> VisibleList() {
  std::vector<int> list;
  for (int position = 1; position <= browser::visibleCount; ++position) {
    list.push_back(browser::visibleList[position].catalogIndex);
  }
  return list;
}

// The list position holds together: the window inside the list, the bar
// inside the window, the marks counted.
void ExpectSoundPosition() {
  if (browser::visibleCount == 0) {
    EXPECT_EQ(browser::pageRows, 0);
    EXPECT_EQ(browser::CurrentPosition(), 0);
    return;
  }
  EXPECT_GE(browser::pageRows, 1);
  EXPECT_LE(browser::pageRows, std::min<int>(14, browser::visibleCount));
  EXPECT_LE(browser::topOffset + browser::pageRows, browser::visibleCount);
  EXPECT_GE(browser::cursorRow, 1);
  EXPECT_LE(browser::cursorRow, browser::pageRows);
}

// Every navigation and mark key, each list position visited.
std::vector<uint16_t> BrowsingKeys() {
  using namespace platform;
  std::vector<uint16_t> keys = {keyHome};
  for (int i = 0; i < 130; ++i) keys.push_back(keyDown);
  for (int i = 0; i < 20; ++i) keys.push_back(keyUp);
  for (int i = 0; i < 11; ++i) keys.insert(keys.end(), {keyPageDown, keyRight});
  for (int i = 0; i < 11; ++i) keys.insert(keys.end(), {keyPageUp, keyLeft});
  keys.insert(keys.end(), {keyEnd, keyInsert, keySpace, keyHome, keyInsert, keyPadAsterisk, keyPadMinus, keyPadPlus,
                           keyPadAsterisk, keyEnd, keyUp, keySpace, keyCtrlR, keyEnd, keyAltR});
  return keys;
}

std::string PanelText(int column, int row, int width) { return RowText(row, column, column + width - 1); }

std::string RightAligned(long value, int width) {
  std::string text = std::to_string(value);
  return std::string(static_cast<std::size_t>(std::max(0, width - static_cast<int>(text.size()))), ' ') + text;
}

// ---------------------------------------------------------------- every short size

// A disk whose last file lies in the sector right behind the disk
// information, so that each size from 2304 on gives a little more of it.
struct SizedDisk {
  Bytes whole;
  image::CatalogEntry tail;
};

SizedDisk DiskForSizes() {
  diskbuilder::Disk disk = diskbuilder::EmptyDisk("SIZES", 2);
  diskbuilder::AddFile(disk, "boot", 'B', 10, 300);
  image::CatalogEntry tail = diskbuilder::MakeEntry("tail", 'C', 0, 96, 1, 9, 0);
  diskbuilder::PutEntry(disk, tail);
  disk.info.fileCount = 2;
  for (uint32_t i = 2304; i < 2560; ++i) disk.dataArea[i] = diskbuilder::PatternByte(i);
  return {diskbuilder::TrdBytes(disk), tail};
}

struct SizeKind {
  const char* fileName;
  const char* shownPath;
  std::size_t dataOffset;
};

TEST(EverySize, FromNothingTo2400BytesOfTheDataArea) {
  SizedDisk disk = DiskForSizes();
  std::string dir = testsupport::MakeTempDir();
  const SizeKind kinds[] = {{"image.trd", "image.trd", 0}, {"image.fdi", "image.fdi", image::fdiFallbackDataOffset}};
  for (const SizeKind& kind : kinds) {
    Bytes whole(kind.dataOffset, 0xE5);
    whole.insert(whole.end(), disk.whole.begin(), disk.whole.end());
    // An FDI image shorter than its header ends on the header read.
    std::vector<std::size_t> sizes;
    if (kind.dataOffset > 0) {
      for (std::size_t size = 0; size <= 2400; ++size) sizes.push_back(size);
    }
    for (std::size_t size = 0; size <= 2400; ++size) sizes.push_back(kind.dataOffset + size);
    for (std::size_t size : sizes) {
      SCOPED_TRACE(std::string(kind.fileName) + " of " + std::to_string(size) + " bytes");
      unlink((dir + "/" + kind.fileName).c_str());
      Bytes bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
      StartResult result = StartWith(dir, bytes, kind.fileName);
      std::size_t dataSize = size < kind.dataOffset ? 0 : size - kind.dataOffset;
      bool headerShort = size < kind.dataOffset;
      if (!headerShort && dataSize < 2048) {
        ASSERT_EQ(result.status, 1);
        EXPECT_EQ(Lines(result.output.out), FatalLines());
        EXPECT_EQ(result.output.err, std::string("ERROR: Can't read file ") + kind.shownPath +
                                         ": the image ends inside the catalog (track 0, sectors 0 to 7)\n");
      } else if (headerShort || dataSize < 2304) {
        ASSERT_EQ(result.status, platform::errorShortRead);
        EXPECT_EQ(Lines(result.output.out), banner);
        EXPECT_EQ(result.output.err, std::string("trovik: run-time error 100: reading ") + kind.shownPath +
                                         ": the image ended before the data that had to be read\n");
      } else {
        ASSERT_EQ(result.status, notEnded) << result.output.err;
        EXPECT_EQ(Lines(result.output.out), banner);
        EXPECT_EQ(browser::visibleCount, 2);
        // Both files are written; the one past the end is empty, the one
        // behind the disk information holds what the image has of it.
        RemoveFilesBut(kind.fileName);
        ASSERT_TRUE(RunKeys({platform::keyPadPlus, platform::keyAltF4}));
        // Both are named with what they lack; only a whole one is counted.
        std::size_t tailBytes = std::min<std::size_t>(96, dataSize - 2304);
        EXPECT_EQ(MessageLines().back(),
                  tailBytes == 96 ? std::string("1 files extracted.")
                                  : "In part: tail    .C   lacks " + std::to_string(96 - tailBytes) + " bytes");
        EXPECT_EQ(diskbuilder::ReadFileBytes("boot____.B"), Bytes{});
        EXPECT_EQ(diskbuilder::ReadFileBytes("tail____.C"),
                  Bytes(disk.whole.begin() + 2304, disk.whole.begin() + 2304 + static_cast<std::ptrdiff_t>(tailBytes)));
      }
    }
  }
  RemoveDir(dir);
}

// ---------------------------------------------------------------- catalogs of noise

TEST(Noise, ACatalogOfRandomBytesIsListedBrowsedAndExtractedWithoutLoss) {
  for (unsigned seed = 1; seed <= 16; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    auto byte = [&random] { return static_cast<uint8_t>(random() & 0xFF); };
    diskbuilder::Disk disk = diskbuilder::EmptyDisk("NOISE", 24);
    for (uint8_t& b : disk.dataArea) b = byte();
    for (int k = 0; k < image::catalogEntries; ++k) {
      uint8_t raw[image::catalogEntryBytes];
      for (uint8_t& b : raw) b = byte();
      // Half the seeds draw the first name byte mostly from the values with
      // a meaning: the end of the catalog and a deleted file.
      if (seed % 2 == 0) raw[0] = static_cast<uint8_t>(random() % 40 == 0 ? 0 : random() % 4 == 0 ? 1 : raw[0]);
      diskbuilder::PutEntry(disk, image::DecodeCatalogEntry(raw));
    }
    uint8_t info[image::diskInfoBytes];
    for (uint8_t& b : info) b = byte();
    disk.info = image::DecodeDiskInfo(info);
    Bytes bytes = diskbuilder::TrdBytes(disk);

    std::string dir = testsupport::MakeTempDir();
    StartResult result = StartWith(dir, bytes);
    ASSERT_EQ(result.status, notEnded) << result.output.err;

    // What the catalog says against the disk information, in that order.
    // Every entry before the end is listed, as TR-DOS lists them, whatever
    // the count says.
    std::vector<int> live = ListOf(disk.entries, 128, false);
    std::vector<int> all = ListOf(disk.entries, 128, true);
    bool countWrong = static_cast<int>(all.size()) != disk.info.fileCount;
    bool blank = disk.info.fileCount == 0 && disk.info.freeSectors == 0 && disk.info.firstFreeTrack == 0 &&
                 disk.info.firstFreeSector == 0;
    int deleted = static_cast<int>(all.size() - live.size());
    std::vector<std::string> messages = {"Status Line Initialized."};
    if (countWrong) {
      messages.push_back(blank ? "Disk Info is missing: the catalog is listed" : "Error in Disk Info (All Files)");
    }
    if (deleted != disk.info.deletedCount) messages.push_back("Error in Disk Info (Deleted Files)");
    EXPECT_EQ(MessageLines(), messages);
    EXPECT_EQ(VisibleList(), live);
    EXPECT_EQ(browser::diskInfo.fileCount, all.size());
    ExpectSoundPosition();

    DataArea area{bytes, 0, false};
    ASSERT_TRUE(RunKeys(BrowsingKeys()));
    ExpectSoundPosition();
    ExtractAllAndCompare(area, platform::keyAltF4, "image.trd");
    ExtractAllAndCompare(area, platform::keyF4, "image.trd");
    ASSERT_TRUE(RunKeys({platform::keyAltD}));
    EXPECT_EQ(VisibleList(), all);
    ASSERT_TRUE(RunKeys(BrowsingKeys()));
    ExpectSoundPosition();
    ExtractAllAndCompare(area, platform::keyAltF4, "image.trd");
    ASSERT_TRUE(RunKeys({platform::keyAltD}));
    EXPECT_EQ(VisibleList(), live);
    EXPECT_EQ(diskbuilder::ReadFileBytes("image.trd"), bytes) << "the image was written";
    RemoveDir(dir);
  }
}

// ---------------------------------------------------------------- the counts at 255

struct CountCase {
  const char* what;
  int live;     // live entries first,
  int deleted;  // then deleted ones; the catalog ends after them
  uint8_t fileCount;
  uint8_t deletedCount;
  int shownFileCount;                 // on the panel after the first rebuild
  std::vector<std::string> messages;  // after start-up
  int listedHidden;
  int listedShown;
};

TEST(Counts, FileCountAndDeletedCountOf255) {
  const std::string status = "Status Line Initialized.";
  const std::string allFiles = "Error in Disk Info (All Files)";
  const std::string deletedFiles = "Error in Disk Info (Deleted Files)";
  const CountCase cases[] = {
      // A count above the catalog's 128 entries comes down to them, as below an end entry.
      {"a full catalog: no end entry is met, the count comes down",
       128,
       0,
       255,
       255,
       128,
       {status, allFiles, deletedFiles},
       128,
       128},
      {"a full catalog with its deleted files counted right", 100, 28, 255, 28, 128, {status, allFiles}, 100, 128},
      {"three files, then the end", 3, 0, 255, 255, 3, {status, allFiles, deletedFiles}, 3, 3},
      {"only deleted files", 0, 128, 255, 255, 128, {status, allFiles, deletedFiles}, 0, 128},
      {"no files at all, but deleted ones counted", 0, 0, 0, 255, 0, {status, deletedFiles}, 0, 0},
      {"the end first", 0, 0, 255, 0, 0, {status, allFiles}, 0, 0},
  };
  for (const CountCase& c : cases) {
    SCOPED_TRACE(c.what);
    diskbuilder::Disk disk = diskbuilder::EmptyDisk("COUNTS", 4);
    for (int i = 0; i < c.live + c.deleted; ++i) {
      diskbuilder::PutEntry(
          disk, diskbuilder::MakeEntry("f" + std::to_string(i + 1), 'C', 0, static_cast<uint16_t>(10 + i), 1,
                                       static_cast<uint8_t>(i % 16), 1));
      if (i >= c.live) disk.entries.back().name[0] = image::deletedByte;
    }
    disk.info.fileCount = c.fileCount;
    disk.info.deletedCount = c.deletedCount;
    for (uint32_t i = 4096; i < 8192; ++i) disk.dataArea[i] = diskbuilder::PatternByte(i);
    Bytes bytes = diskbuilder::TrdBytes(disk);
    std::string dir = testsupport::MakeTempDir();
    StartResult result = StartWith(dir, bytes);
    ASSERT_EQ(result.status, notEnded) << result.output.err;
    EXPECT_EQ(MessageLines(), c.messages);
    EXPECT_EQ(browser::diskInfo.fileCount, c.shownFileCount);
    EXPECT_EQ(PanelText(73, 10, 3), RightAligned(c.shownFileCount, 3));
    EXPECT_EQ(PanelText(73, 11, 3), RightAligned(c.deletedCount, 3));
    EXPECT_EQ(browser::visibleCount, c.listedHidden);
    ExpectSoundPosition();

    DataArea area{bytes, 0, false};
    ASSERT_TRUE(RunKeys(BrowsingKeys()));
    ExtractAllAndCompare(area, platform::keyAltF4, "image.trd");
    EXPECT_EQ(FilesBut("image.trd").size(), static_cast<std::size_t>(c.listedHidden));
    ASSERT_TRUE(RunKeys({platform::keyAltD}));
    EXPECT_EQ(browser::visibleCount, c.listedShown);
    ASSERT_TRUE(RunKeys(BrowsingKeys()));
    ExpectSoundPosition();
    // Deleted files are never written.
    ExtractAllAndCompare(area, platform::keyF4, "image.trd");
    EXPECT_EQ(FilesBut("image.trd").size(), static_cast<std::size_t>(c.listedHidden));
    RemoveDir(dir);
  }
}

// ---------------------------------------------------------------- names

TEST(Names, OfControlBytesStayOnTheScreenAndBecomeUnderscoresInTheDirectory) {
  diskbuilder::Disk disk = diskbuilder::EmptyDisk("\x07\x08\x0A\x0D\x1B[2J\x09\x7F", 4);
  const char* const names[] = {
      "\x02\x07\x08\x0A\x0D\x1B\x09\x7F",  // bell, backspace, line feed, return, Esc, tab, delete
      "\x0A\x0A\x0A\x0A\x0A\x0A\x0A\x0A",  // line feeds alone
      "\x0D\x0D\x0D\x0D\x0D\x0D\x0D\x0D",
      ("\x1B"
       "[2J\x1B[H\x07"),  // a terminal's clear-screen
      "><.\\:*?|",
      "\"/+= \"/+",
      "........",
      "////////",
      "        ",
  };
  for (const char* name : names) {
    image::CatalogEntry entry = diskbuilder::MakeEntry("", '/', 0, 300, 2, 0, 1);
    std::memcpy(entry.name, name, 8);
    diskbuilder::PutEntry(disk, entry);
  }
  disk.entries[1].type = 0x0A;
  disk.entries[2].type = '\\';
  disk.entries[3].type = ':';
  disk.info.fileCount = static_cast<uint8_t>(disk.entries.size());
  for (uint32_t i = 4096; i < 4096 + 512; ++i) disk.dataArea[i] = diskbuilder::PatternByte(i);
  Bytes bytes = diskbuilder::TrdBytes(disk);
  std::string dir = testsupport::MakeTempDir();
  std::string parent = dir.substr(0, dir.rfind('/'));
  StartResult result = StartWith(dir, bytes);
  ASSERT_EQ(result.status, notEnded);
  std::vector<uint8_t> frame(platform::videoMemory, platform::videoMemory + platform::videoBytes);

  ASSERT_TRUE(RunKeys(BrowsingKeys()));
  ASSERT_TRUE(RunKeys({platform::keyHome}));
  // Each name stands in its row as glyphs, and the frame is whole.
  for (int row = 1; row <= 9; ++row) {
    EXPECT_EQ(RowText(row + 5, 3, 10), std::string(names[row - 1], 8)) << row;
    EXPECT_EQ(testsupport::CharAt(16, row + 5), 0xB3) << row;
  }
  EXPECT_EQ(RowText(8, 64, 74), std::string("\x07\x08\x0A\x0D\x1B[2J\x09\x7F", 10) + " ");
  for (int row : {1, 2, 5, 20, 24, 25}) {
    for (int column = 1; column <= 52; ++column) {
      std::size_t at = static_cast<std::size_t>(((row - 1) * 80 + column - 1) * 2);
      EXPECT_EQ(platform::videoMemory[at], frame[at]) << column << "," << row;
    }
  }

  // One file for each entry, in the current directory, the refused bytes,
  // the control bytes (which would act on the terminal of whoever lists the
  // directory) and the slash, backslash and colon of the types replaced.
  DataArea area{bytes, 0, false};
  ExtractAllAndCompare(area, platform::keyAltF4, "image.trd");
  EXPECT_EQ(FilesBut("image.trd"),
            (std::vector<std::string>{"_[2J_[H_._", "________._", "________~2._", "________~3._", "________~4._",
                                      "________~5._", "________~6._", "________~7._", "________~8._"}));
  ExtractAllAndCompare(area, platform::keyF4, "image.trd");
  EXPECT_EQ(FilesBut("image.trd").size(), 9u);
  // Nothing went up or beside the directory.
  struct stat status;
  EXPECT_NE(stat((parent + "/________._").c_str(), &status), 0);
  EXPECT_EQ(stat((dir + "/image.trd").c_str(), &status), 0);
  EXPECT_EQ(diskbuilder::ReadFileBytes("image.trd"), bytes);

  // With nothing marked, the message names the file by its bytes: shown, not obeyed.
  ASSERT_TRUE(RunKeys({platform::keyHome, platform::keyDown, platform::keyAltF4}));
  std::string shown = std::string(8, '\x0A') + ".\x0A  ";
  std::string line = "File " + shown + " extracted to ________._  ";
  line.resize(48, ' ');
  EXPECT_EQ(RowText(23, 3, 50), line);
  RemoveDir(dir);
}

// ---------------------------------------------------------------- fields at their extremes

struct ExtremeEntry {
  const char* name;
  uint16_t length;
  uint8_t sectorCount;
  uint8_t firstSector;
  uint8_t firstTrack;
};

TEST(Extremes, TracksSectorsAndLengthsReachTheirBytesOrTheEndOfTheImage) {
  // clang-format off
  const ExtremeEntry entries[] = {
      {"farthest", 65535, 255, 255, 255},  // the last byte an entry can reach
      {"track255", 0, 255, 0, 255},
      {"sect255", 100, 1, 255, 0},          // sector 255 of track 0 is sector 15 of track 15
      {"len0sec0", 0, 0, 0, 1},             // refused: "Incorrect File Length"
      {"len0sec1", 0, 1, 0, 1},
      {"lenonly", 65535, 0, 3, 1},          // the length runs past the sectors
      {"secsonly", 1, 255, 0, 2},
      {"exact", 65280, 255, 7, 3},
      {"oddlen", 65025, 255, 15, 200},
  };
  // clang-format on
  // Large enough for every byte of every entry, Hobeta rounding included.
  constexpr int tracks = 290;
  diskbuilder::Disk disk = diskbuilder::EmptyDisk("EXTREMES", tracks);
  for (uint32_t i = 4096; i < disk.dataArea.size(); ++i) disk.dataArea[i] = diskbuilder::PatternByte(i);
  for (const ExtremeEntry& e : entries) {
    diskbuilder::PutEntry(disk,
                          diskbuilder::MakeEntry(e.name, 'C', 0, e.length, e.sectorCount, e.firstSector, e.firstTrack));
  }
  disk.info.fileCount = static_cast<uint8_t>(std::size(entries));
  Bytes whole = diskbuilder::TrdBytes(disk);
  ASSERT_GE(whole.size(), (255u * 16 + 255) * 256 + 65536);

  // The whole image, one that ends inside the farthest file, and one that
  // ends before the files of the last tracks.
  struct Cut {
    std::size_t size;
    int inPart;  // files the image holds only in part: not counted as extracted
  } const cuts[] = {{whole.size(), 0}, {(255u * 16 + 255) * 256 + 1000, 1}, {200 * 4096, 3}};
  for (const Cut& cut : cuts) {
    std::size_t size = cut.size;
    SCOPED_TRACE("image of " + std::to_string(size) + " bytes");
    Bytes bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
    std::string dir = testsupport::MakeTempDir();
    ASSERT_EQ(StartWith(dir, bytes).status, notEnded);
    DataArea area{bytes, 0, false};
    for (uint16_t key : {platform::keyAltF4, platform::keyF4}) {
      ExtractAllAndCompare(area, key, "image.trd");
      EXPECT_EQ(FilesBut("image.trd").size(), 7u);
      std::vector<std::string> lines = MessageLines();
      if (cut.inPart == 0) {
        EXPECT_EQ(lines[0], "Incorrect File Length");
        EXPECT_EQ(lines[1], "Incorrect File Length");
      }
      std::string count = std::to_string(7 - cut.inPart);
      EXPECT_EQ(lines[2], count + (key == platform::keyF4 ? " hobeta files extracted." : " files extracted."));
    }
    if (size == whole.size()) {
      EXPECT_EQ(diskbuilder::ReadFileBytes("farthest.$C").size(), 17u + 65536u);
      EXPECT_EQ(diskbuilder::ReadFileBytes("sect255_.$C").size(), 17u + 256u);
    }
    RemoveDir(dir);
  }
}

// ---------------------------------------------------------------- an image that changes under the program

enum class Change { cutToHalf, cutInsideTheCatalog, cutToNothing, unlinked, replaced };

struct ChangeCase {
  const char* what;
  const char* fileName;
  int kind;  // 0 TRD, 1 FDI without a header, 2 FDI with its header
  Change change;
};

TEST(ChangingImage, ShrinksOrDisappearsAfterStartUpAndExtractionStillTakesWhatIsThere) {
  diskbuilder::Disk disk = diskbuilder::EmptyDisk("CHANGING", 8);
  diskbuilder::AddFile(disk, "boot", 'B', 10, 300);
  diskbuilder::AddFile(disk, "screen", 'C', 16384, 6912);
  diskbuilder::AddFile(disk, "long", 'C', 32768, 20000);
  diskbuilder::AddFile(disk, "last", 'C', 0, 1000);
  diskbuilder::FdiLayout layout;
  layout.dataOffset = 1200;
  const ChangeCase cases[] = {
      {"a TRD cut to half", "image.trd", 0, Change::cutToHalf},
      {"a TRD cut inside its catalog", "image.trd", 0, Change::cutInsideTheCatalog},
      {"a TRD cut to nothing", "image.trd", 0, Change::cutToNothing},
      {"a TRD unlinked", "image.trd", 0, Change::unlinked},
      {"a TRD replaced by another file", "image.trd", 0, Change::replaced},
      {"an FDI without a header cut to half", "image.fdi", 1, Change::cutToHalf},
      {"an FDI without a header unlinked", "image.fdi", 1, Change::unlinked},
      {"an FDI cut to half", "image.fdi", 2, Change::cutToHalf},
      {"an FDI cut inside its header", "image.fdi", 2, Change::cutInsideTheCatalog},
      {"an FDI unlinked", "image.fdi", 2, Change::unlinked},
  };
  for (const ChangeCase& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes bytes = c.kind == 0   ? diskbuilder::TrdBytes(disk)
                  : c.kind == 1 ? diskbuilder::HeaderlessFdiBytes(disk)
                                : diskbuilder::FdiBytes(disk, layout);
    std::string dir = testsupport::MakeTempDir();
    ASSERT_EQ(StartWith(dir, bytes, c.fileName).status, notEnded);
    std::size_t dataOffset = c.kind == 1 ? image::fdiFallbackDataOffset : 0;

    Bytes now = bytes;
    switch (c.change) {
      case Change::cutToHalf: now.resize(bytes.size() / 2); break;
      case Change::cutInsideTheCatalog: now.resize(dataOffset + (c.kind == 2 ? 600 : 1000)); break;
      case Change::cutToNothing: now.clear(); break;
      case Change::unlinked: break;
      case Change::replaced: break;
    }
    if (c.change == Change::unlinked) {
      ASSERT_EQ(unlink(c.fileName), 0);
    } else if (c.change == Change::replaced) {
      // A new file under the name; the program keeps reading the one it opened.
      ASSERT_EQ(rename(c.fileName, "old"), 0);
      diskbuilder::WriteFileBytes(c.fileName, Bytes(100, 0x55));
      ASSERT_EQ(unlink("old"), 0);
    } else {
      ASSERT_EQ(truncate(c.fileName, static_cast<off_t>(now.size())), 0);
    }

    // The refresh writes the size the file the program read has now over
    // the old one (a shorter number leaves the old digits after it).
    ASSERT_TRUE(RunKeys({platform::keyCtrlR}));
    std::string size = std::to_string(now.size());
    EXPECT_EQ(PanelText(65, 5, static_cast<int>(size.size())), size);
    EXPECT_EQ(browser::visibleCount, 4);
    // The image was read whole at the start: what happens to the file later
    // takes nothing from the extraction.
    DataArea area{bytes, dataOffset, c.kind == 2};
    ExtractAllAndCompare(area, platform::keyAltF4, c.fileName);
    EXPECT_EQ(FilesBut(c.fileName).size(), 4u);
    EXPECT_EQ(MessageLines().back(), "4 files extracted.");
    ExtractAllAndCompare(area, platform::keyF4, c.fileName);
    EXPECT_EQ(MessageLines().back(), "4 hobeta files extracted.");
    if (c.change == Change::unlinked) {
      EXPECT_EQ(diskbuilder::ReadFileBytes("long____.$C").size(), 17u + 20224u) << "the open file keeps its data";
    }
    ASSERT_TRUE(RunKeys(BrowsingKeys()));
    ExpectSoundPosition();
    RemoveDir(dir);
  }
}

// ---------------------------------------------------------------- a long path

// A real nested directory path of exactly 300 characters ending in the file name.
std::string LongPath(const std::string& dir, const std::string& fileName) {
  std::size_t folders = 4;
  std::size_t folderLength = (300 - fileName.size()) / folders - 1;
  std::string path;
  for (std::size_t i = 0; i < folders; ++i) {
    std::size_t length = folderLength + (i == 0 ? (300 - fileName.size()) % folders : 0);
    std::string folder(length, static_cast<char>('a' + i));
    path += folder + "/";
    mkdir((dir + "/" + path).c_str(), 0755);
  }
  path += fileName;
  EXPECT_EQ(path.size(), 300u);
  return path;
}

TEST(LongPath, OfThreeHundredCharactersOpensTheImageByThePathAsTyped) {
  diskbuilder::Disk disk = diskbuilder::EmptyDisk("LONGPATH", 4);
  diskbuilder::AddFile(disk, "boot", 'B', 10, 300);
  Bytes bytes = diskbuilder::TrdBytes(disk);
  std::string dir = testsupport::MakeTempDir();
  std::string path = LongPath(dir, "Disk.trd");
  diskbuilder::WriteFileBytes(dir + "/" + path, bytes);
  ASSERT_EQ(chdir(dir.c_str()), 0);

  StartResult result = StartOn(path);
  ASSERT_EQ(result.status, notEnded) << result.output.out;
  EXPECT_EQ(std::string(browser::typedPath), path);
  EXPECT_EQ(screen::View(browser::imageName), "DISK");
  EXPECT_EQ(screen::View(browser::imageExt), ".TRD");
  EXPECT_EQ(PanelText(65, 4, 9), "DISK.TRD ");
  EXPECT_EQ(browser::visibleCount, 1);
  // Extracted into the current directory, not beside the image.
  ASSERT_TRUE(RunKeys({platform::keyAltF4}));
  EXPECT_EQ(FilesBut(path.substr(0, path.find('/'))), std::vector<std::string>{"boot____.B"});
  RemoveDir(dir);
}

TEST(LongPath, OfThreeHundredCharactersIsNamedWholeInTheMessages) {
  std::string dir = testsupport::MakeTempDir();
  std::string missing = LongPath(dir, "missing.trd");
  std::string tooShort = LongPath(dir, "short.fdi");
  diskbuilder::WriteFileBytes(dir + "/" + tooShort, Bytes(image::fdiFallbackDataOffset + 1000, 0));
  std::string wrong = LongPath(dir, "disk.scl");
  diskbuilder::WriteFileBytes(dir + "/" + wrong, Bytes(10000, 0));

  testsupport::RunResult result = testsupport::RunProgram({missing}, dir);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(Lines(result.out), FatalLines());
  EXPECT_EQ(result.err, "ERROR: Can't open file " + missing + ": No such file or directory\n");
  result = testsupport::RunProgram({tooShort}, dir);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(Lines(result.out), FatalLines());
  EXPECT_EQ(result.err,
            "ERROR: Can't read file " + tooShort + ": the image ends inside the catalog (track 0, sectors 0 to 7)\n");
  result = testsupport::RunProgram({wrong}, dir);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(Lines(result.out), FatalLines());
  EXPECT_EQ(result.err.rfind("ERROR: Can't read file " + wrong + ": ", 0), 0u) << result.err;
  RemoveDir(dir);
}

}  // namespace

// Arbitrary image bytes through the whole program, in process and without a
// terminal: start-up, the list, every page, every navigation and mark
// command, the deleted-files switch, the refresh and extraction of every
// entry in both modes, into a scratch directory.
//
// Input: one byte of options, then the image file.
//   bit 0      the image is named image.fdi (1) or image.trd (0)
//   bits 1..2  after start-up the image stays (0, 1), is cut to half its
//              size (2), or is unlinked while the program holds it open (3)
//
// The program ends itself on bad input; the exit trap of platform/runtime.h
// brings each such ending back here, where the status is checked. After a
// successful start-up nothing may end the program: every later exit is a
// fault. Besides the sanitizers, each step is checked against what the user
// must see and get: the list and the window agree with the catalog, the frame
// stays whole, the image is never written, and every extracted file holds
// exactly the data the image has for it.
//
// Extraction writes into the current directory, so each input runs inside
// the scratch directory: give libFuzzer absolute corpus and artifact paths
// (tools/run-fuzz.sh does). With TROVIK_FUZZ_SEEDS=DIR in the environment
// the target writes its seed images into DIR and ends.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <span>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "fuzz/seeds.h"
#include "tests/support/inprocess.h"
#include "app/commandloop.h"
#include "app/startup.h"
#include "browser/marks.h"
#include "browser/navigation.h"
#include "browser/visiblelist.h"
#include "browser/extract.h"
#include "image/fdi.h"
#include "browser/loadeddisk.h"
#include "image/open.h"
#include "image/records.h"
#include "platform/keyboard.h"
#include "platform/keycodes.h"
#include "platform/runtime.h"
#include "platform/video.h"
#include "screen/cells.h"
#include "screen/console.h"
#include "screen/message.h"
// The fuzzer follows the program's coverage, not that of the checks below.
#pragma clang attribute push(__attribute__((no_sanitize("coverage"))), apply_to = function)

// The seed images come from the disk builder.
#include "tools/diskbuilder.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint8_t optionFdi = 0x01;
constexpr int afterStartShift = 1;
constexpr int afterStartCut = 2;
constexpr int afterStartUnlink = 3;

std::string scratchDir;
int originalDir = -1;
std::string imageFileName;

char programName[] = "trovik";
char argumentText[16];
char* arguments[3] = {programName, argumentText, nullptr};

// ---------------------------------------------------------------- checks

// Standard error as it was at start-up: libFuzzer's -close_fd_mask=2 sends
// the program's own error lines to /dev/null, but a fault must be told.
int reportFile = STDERR_FILENO;

[[noreturn]] void Fault(const char* what, long value = 0) {
  char line[160];
  int length = std::snprintf(line, sizeof line, "image_fuzz: %s (%ld)\n", what, value);
  if (write(reportFile, line, static_cast<std::size_t>(length)) < 0) std::abort();
  std::abort();
}

void Check(bool condition, const char* what, long value = 0) {
  if (!condition) Fault(what, value);
}

// ---------------------------------------------------------------- stages

// A stage runs with the exit trap set; false when the program tried to end.
std::jmp_buf trap;

bool RunStage(void (*stage)()) {
  platform::exitTrap = &trap;
  if (setjmp(trap) != 0) {
    platform::exitTrap = nullptr;
    return false;
  }
  stage();
  platform::exitTrap = nullptr;
  return true;
}

void StartUp() { app::Initialise(2, arguments); }

void EmptyDisk() { app::EmptyDiskWait(); }

bool loopEntered = false;

// One run of the key command loop over the queued keys, then Esc. The
// program enters the loop once; entering it again, the bar of the last run
// comes off first and the scroll mark goes back where the loop expects it.
void Loop() { testsupport::RunLoopOnQueuedKeys(loopEntered); }

// ---------------------------------------------------------------- the model

// The catalog and disk information as loaded, and the image bytes on disk.
image::CatalogEntry loadedCatalog[image::catalogEntries + 1];
image::DiskInfo loadedInfo;
Bytes imageOnDisk;
bool imageKept = true;
// FDI images whose header holds together are read where the header puts
// each sector; every other image straight from dataOffset. The image is
// read whole at the start: later changes to the file take nothing away.
bool sectorMapped = false;
std::size_t dataOffset = 0;
Bytes imageAtStart;
image::Disk diskAtStart;

bool SameEntry(const image::CatalogEntry& a, const image::CatalogEntry& b) {
  uint8_t x[image::catalogEntryBytes];
  uint8_t y[image::catalogEntryBytes];
  image::EncodeCatalogEntry(a, x);
  image::EncodeCatalogEntry(b, y);
  return std::memcmp(x, y, sizeof x) == 0;
}

// The data-area byte at position, or -1 when a read cannot reach it.
int DataAreaByte(uint64_t position) {
  if (sectorMapped) {
    uint64_t sector = position / image::sectorBytes;
    if (sector >= diskAtStart.held.size() || position % image::sectorBytes >= diskAtStart.held[sector]) return -1;
    return diskAtStart.data[position];
  }
  uint64_t at = dataOffset + position;
  return at < imageAtStart.size() ? imageAtStart[at] : -1;
}

// What an extracted file must hold: the Hobeta header in that mode, then the
// entry's data from its first sector on, as far as the image reaches.
// The bytes of a raw file: its sectors when they hold more than one sector
// beyond its length, else its length; a program keeps its variables, which
// the start field counts with it.
uint32_t RawCount(const image::CatalogEntry& entry) {
  uint32_t sectors = entry.sectorCount * 256u;
  uint32_t count = sectors > entry.length + 256u ? sectors : entry.length;
  if (entry.type == 'B' && entry.start > count && entry.start <= sectors) count = entry.start;
  return count;
}

Bytes ExpectedFile(const image::CatalogEntry& entry, bool hobeta) {
  Bytes file;
  uint32_t sectors = entry.sectorCount * 256u;
  uint32_t count = RawCount(entry);
  if (hobeta) {
    uint8_t header[image::catalogEntryBytes];
    image::EncodeCatalogEntry(entry, header);
    file.assign(header, header + 13);
    file.push_back(0);
    file.push_back(entry.sectorCount);
    uint16_t sum = 0;
    for (int i = 0; i < 15; ++i) sum = static_cast<uint16_t>(sum + 257 * file[static_cast<std::size_t>(i)] + i);
    file.push_back(static_cast<uint8_t>(sum & 0xFF));
    file.push_back(static_cast<uint8_t>(sum >> 8));
    count = (count + 255) / 256 * 256;
    // Never fewer sectors than the header declares.
    if (count > 0 && count < sectors) count = sectors;
  }
  uint64_t position = (entry.firstTrack * 16u + entry.firstSector) * 256u;
  for (uint32_t i = 0; i < count; ++i) {
    int byte = DataAreaByte(position + i);
    if (byte < 0) break;
    file.push_back(static_cast<uint8_t>(byte));
  }
  return file;
}

Bytes ReadWholeFile(const char* name) {
  Bytes bytes;
  int file = open(name, O_RDONLY);
  Check(file >= 0, "an extracted file cannot be opened");
  uint8_t buffer[65536];
  ssize_t got;
  while ((got = read(file, buffer, sizeof buffer)) > 0) bytes.insert(bytes.end(), buffer, buffer + got);
  close(file);
  return bytes;
}

// The regular files of the scratch directory other than the image.
std::vector<std::string> OutputFiles() {
  std::vector<std::string> names;
  DIR* dir = opendir(".");
  Check(dir != nullptr, "the scratch directory cannot be read");
  while (dirent* item = readdir(dir)) {
    std::string name = item->d_name;
    if (name == "." || name == ".." || name == imageFileName) continue;
    names.push_back(name);
  }
  closedir(dir);
  return names;
}

void RemoveOutputFiles() {
  for (const std::string& name : OutputFiles()) unlink(name.c_str());
}

// The list a rebuild must give: the entries before the end of the catalog,
// up to fileCount, deleted ones only while they are shown.
void CheckList() {
  int examined = std::min<int>(browser::diskInfo.fileCount, image::catalogEntries);
  int expected = 0;
  for (int k = 1; k <= examined; ++k) {
    const image::CatalogEntry& entry = loadedCatalog[k];
    Check(!image::IsCatalogEnd(entry), "fileCount reaches past the end of the catalog", k);
    if (image::IsDeleted(entry) && browser::showDeleted == 0) continue;
    ++expected;
    Check(expected <= browser::visibleCount && browser::visibleList[expected].catalogIndex == k,
          "the visible list misses an entry", k);
  }
  Check(expected == browser::visibleCount, "the visible list holds too many entries", browser::visibleCount);
  int marks = 0;
  for (int position = 1; position <= 128; ++position) {
    const browser::ListPosition& listed = browser::visibleList[position];
    if (position > browser::visibleCount) {
      Check(listed.catalogIndex == 0 && !listed.marked, "a position past the list holds something", position);
    } else if (listed.marked) {
      ++marks;
    }
  }
  Check(marks == browser::markedCount, "markedCount disagrees with the marks", browser::markedCount);
}

void CheckPosition() {
  int count = browser::visibleCount;
  if (count == 0) {
    Check(browser::pageRows == 0 && browser::topOffset == 0 && browser::cursorRow == 1, "an empty list keeps a window",
          browser::pageRows);
    Check(browser::CurrentPosition() == 0, "an empty list has a current file");
    return;
  }
  Check(browser::pageRows >= 1 && browser::pageRows <= browser::windowRows && browser::pageRows <= count,
        "pageRows out of range", browser::pageRows);
  Check(browser::topOffset + browser::pageRows <= count, "the window reaches past the list", browser::topOffset);
  Check(browser::cursorRow >= 1 && browser::cursorRow <= browser::pageRows, "the bar is outside the window",
        browser::cursorRow);
  Check(browser::CurrentPosition() == browser::topOffset + browser::cursorRow, "the current file is wrong");
}

uint8_t videoAfterStart[platform::videoBytes];

uint8_t CharAt(int column, int row) { return platform::videoMemory[((row - 1) * 80 + column - 1) * 2]; }
uint8_t AttributeAt(int column, int row) { return platform::videoMemory[((row - 1) * 80 + column - 1) * 2 + 1]; }

// Cells that no later step writes: whole rows, or characters only where the
// cursor bar passes over them.
void CheckFrame() {
  auto sameCells = [](int column, int row, int count) {
    int at = ((row - 1) * 80 + column - 1) * 2;
    Check(std::memcmp(platform::videoMemory + at, videoAfterStart + at, static_cast<std::size_t>(count) * 2) == 0,
          "the frame changed", row * 100 + column);
  };
  for (int row : {1, 2, 24, 25}) sameCells(1, row, 80);
  for (int row = 1; row <= 25; ++row) {
    if (row == 5 || row == 20) {
      sameCells(1, row, 52);
    } else if (row <= 4 || row >= 21) {
      sameCells(52, row, 3);
    } else {
      sameCells(53, row, 2);
    }
    sameCells(1, row, 1);
    sameCells(78, row, 3);
  }
  for (int row = 21; row <= 23; ++row) {
    sameCells(2, row, 1);
    sameCells(51, row, 1);
  }
  for (int row = 6; row <= 19; ++row) {
    for (int column : {16, 24, 32, 40, 46}) {
      int at = ((row - 1) * 80 + column - 1) * 2;
      Check(platform::videoMemory[at] == videoAfterStart[at], "a column line of the list is gone", row * 100 + column);
    }
  }
}

// The window shows the list from topOffset on, marked files yellow, the bar
// on the current file; rows past the window show no file; column 52 carries
// at most one scroll mark, beside the current file, and none while the
// indicator is off.
void CheckWindow() {
  for (int windowRow = 1; windowRow <= browser::windowRows; ++windowRow) {
    int screenRow = windowRow + 5;
    if (windowRow > browser::pageRows) {
      for (int column = 3; column <= 14; ++column) {
        Check(CharAt(column, screenRow) == ' ', "a row past the window shows something", screenRow);
      }
      continue;
    }
    const browser::ListPosition& listed = browser::visibleList[browser::topOffset + windowRow];
    const image::CatalogEntry& entry = loadedCatalog[listed.catalogIndex];
    for (int i = 0; i < 8; ++i) {
      Check(CharAt(3 + i, screenRow) == entry.name[i], "a row shows the wrong name", screenRow);
    }
    Check(CharAt(11, screenRow) == '.' && CharAt(12, screenRow) == entry.type, "a row shows the wrong type", screenRow);
    uint8_t attribute = AttributeAt(3, screenRow);
    uint8_t expected = windowRow == browser::cursorRow ? (listed.marked ? 0x3E : 0x30) : (listed.marked ? 0x0E : 0x07);
    Check(attribute == expected, "a row has the wrong colour", screenRow * 1000 + attribute);
  }
  int marks = 0;
  int markRow = 0;
  for (int row = 6; row <= 19; ++row) {
    if (CharAt(52, row) == 0xFE) {
      ++marks;
      markRow = row;
    }
  }
  if (browser::scrollIndicatorOn) {
    int cell = std::min((browser::topOffset + browser::cursorRow) / browser::scrollStep, 11);
    // A mark that has not moved since the indicator came back on is not drawn.
    Check(marks <= 1 && (marks == 0 || markRow == 7 + cell), "the scroll mark is not where the bar is", markRow);
  } else {
    Check(marks == 0, "a scroll mark beside a cut window", marks);
  }
}

void CheckAll() {
  CheckList();
  CheckPosition();
  CheckWindow();
  CheckFrame();
  Check(platform::QueuedKeyCount() == 0, "keys left in the queue");
}

// Runs the keys through the key command loop, a few keys to a run, checking
// after each run.
constexpr int keysPerRun = 8;

void Keys(std::initializer_list<uint16_t> keys, int times = 1) {
  int queued = 0;
  for (int i = 0; i < times; ++i) {
    for (uint16_t key : keys) {
      platform::PushKeyCode(key);
      if (++queued < keysPerRun) continue;
      if (!RunStage(Loop)) Fault("a key ended the program", platform::trappedStatus);
      CheckAll();
      queued = 0;
    }
  }
  if (queued == 0) return;
  if (!RunStage(Loop)) Fault("a key ended the program", platform::trappedStatus);
  CheckAll();
}

// One extraction request by its key; the files written must be exactly those
// of the chosen live entries with data, each complete.
void Extract(uint16_t key) {
  RemoveOutputFiles();
  bool hobeta = key == platform::keyF4;
  std::vector<Bytes> expected;
  int current = browser::CurrentPosition();
  for (int position = 1; position <= browser::visibleCount; ++position) {
    const browser::ListPosition& listed = browser::visibleList[position];
    if (browser::markedCount > 0 ? !listed.marked : position != current) continue;
    const image::CatalogEntry& entry = loadedCatalog[listed.catalogIndex];
    if (image::IsDeleted(entry)) continue;
    if (RawCount(entry) == 0) continue;  // "Incorrect File Length"
    expected.push_back(ExpectedFile(entry, hobeta));
  }
  Keys({key});
  Check(browser::markedCount == 0, "marks left after an extraction", browser::markedCount);
  std::vector<Bytes> written;
  for (const std::string& name : OutputFiles()) {
    Check(name.rfind(".trovik-", 0) != 0, "a temporary file was left behind");
    written.push_back(ReadWholeFile(name.c_str()));
  }
  Check(written.size() == expected.size(), "wrong number of files extracted", static_cast<long>(written.size()));
  std::sort(written.begin(), written.end());
  std::sort(expected.begin(), expected.end());
  Check(written == expected, "an extracted file does not hold its data");
}

// ---------------------------------------------------------------- one input

void ResetProgram() {
  testsupport::ResetForStartUp();
  loopEntered = false;
}

// What the size of an image whose data area begins at dataStart allows:
// 1 "Can't read file", 100 a short read, 0 it loads.
int StatusBySize(std::size_t size, std::size_t dataStart) {
  if (size < dataStart) return platform::errorShortRead;
  if (size < dataStart + 2048) return 1;
  if (size < dataStart + 2304) return platform::errorShortRead;
  return 0;
}

void WriteImage(const uint8_t* data, std::size_t size) {
  int file = open(imageFileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  Check(file >= 0, "the image cannot be written");
  std::size_t done = 0;
  while (done < size) {
    ssize_t written = write(file, data + done, size - done);
    Check(written > 0, "the image cannot be written");
    done += static_cast<std::size_t>(written);
  }
  close(file);
}

void RunInput(const uint8_t* data, std::size_t size) {
  uint8_t options = size > 0 ? data[0] : 0;
  const uint8_t* imageBytes = size > 0 ? data + 1 : data;
  std::size_t imageSize = size > 0 ? size - 1 : 0;
  bool fdi = (options & optionFdi) != 0;
  int afterStart = (options >> afterStartShift) & 3;

  RemoveOutputFiles();
  imageFileName = fdi ? "image.fdi" : "image.trd";
  std::snprintf(argumentText, sizeof argumentText, "%s", imageFileName.c_str());
  unlink("image.trd");
  unlink("image.fdi");
  WriteImage(imageBytes, imageSize);
  imageOnDisk.assign(imageBytes, imageBytes + imageSize);
  imageKept = true;

  ResetProgram();
  bool started = RunStage(StartUp);
  // Without the FDI signature the size alone decides.
  bool signature = fdi && imageSize >= 3 && std::memcmp(imageBytes, "FDI", 3) == 0;
  // Content of another format than the name says is refused whatever its size.
  image::Format named = fdi ? image::Format::Fdi : image::Format::Trd;
  bool otherFormat = image::FormatOf(named, std::span<const uint8_t>(imageBytes, imageSize)) != named;
  if (otherFormat) {
    Check(!started && platform::trappedStatus == 1, "content of another format was not refused",
          started ? 0 : platform::trappedStatus);
    return;
  }
  if (!signature) {
    int expected = StatusBySize(imageSize, fdi ? image::fdiFallbackDataOffset : 0);
    Check(started ? expected == 0 : expected == platform::trappedStatus, "the image size gave the wrong answer",
          started ? 0 : platform::trappedStatus);
  }
  if (!started) {
    Check(platform::trappedStatus == 1 || platform::trappedStatus == platform::errorShortRead,
          "start-up ended with an unexpected status", platform::trappedStatus);
    return;
  }
  diskAtStart = browser::LoadedDisk();
  bool fellBack = false;
  for (const image::Warning& warning : diskAtStart.warnings)
    fellBack |= warning.text.find("19328") != std::string::npos;
  sectorMapped = fdi && !fellBack;
  dataOffset = fdi ? image::fdiFallbackDataOffset : 0;
  imageAtStart = imageOnDisk;
  std::memcpy(loadedCatalog, browser::catalog, sizeof loadedCatalog);
  loadedInfo = browser::diskInfo;
  std::memcpy(videoAfterStart, platform::videoMemory, sizeof videoAfterStart);
  CheckList();
  CheckPosition();

  if (afterStart == afterStartCut) {
    imageOnDisk.resize(imageSize / 2);
    Check(truncate(imageFileName.c_str(), static_cast<off_t>(imageOnDisk.size())) == 0, "the image cannot be cut");
    imageKept = false;
  } else if (afterStart == afterStartUnlink) {
    Check(unlink(imageFileName.c_str()) == 0, "the image cannot be unlinked");
    imageKept = false;
  }

  if (browser::diskInfo.fileCount == 0 && browser::diskInfo.deletedCount == 0) {
    for (uint16_t key : {platform::keyDown, platform::keyF4, platform::keyPadPlus, platform::keyAltX}) {
      platform::PushKeyCode(key);
    }
    if (!RunStage(EmptyDisk)) Fault("the empty-disk wait ended the program", platform::trappedStatus);
    Check(platform::QueuedKeyCount() == 0, "the empty-disk wait left keys");
    CheckFrame();
  }

  using namespace platform;
  for (int shown = 0; shown < 2; ++shown) {
    int steps = browser::visibleCount + 2;
    int pages = browser::visibleCount / browser::windowRows + 2;
    // Every row and every scroll step down, a window's worth back up, every
    // page both ways.
    Keys({keyHome});
    Keys({keyDown}, steps);
    Keys({keyUp}, browser::windowRows + 2);
    Keys({keyHome});
    Keys({keyPageDown}, pages);
    Keys({keyPageUp}, pages);
    Keys({keyRight}, pages);
    Keys({keyLeft}, pages);
    Keys({keyEnd, keyUp, keyHome, keyDown, keyEnd, keyPageUp, keyEnd, keyDown});
    // Marks: files one by one from the top, past the window's end, and at the
    // end of the list; then the whole-list commands.
    Keys({keyHome});
    Keys({keyInsert}, browser::windowRows + 2);
    Keys({keyEnd, keyUp, keyInsert, keySpace, keySpace});
    Keys({keyPadAsterisk, keyPadMinus, keyPadPlus, keyHome, keySpace, keyPadAsterisk});
    Keys({keySpace, keyDown}, 3);
    Keys({keyPadMinus, keyPadMinus});
    // Keys that run nothing.
    Keys({keyF8, keyDelete, keyF9, keyEnter, keyTab, keyBackspace, keyF1, 0x1E61});
    // The file view of the first file, whatever its entry says: each of its
    // views scrolled both ways, closed with F10; the list must be as it was.
    // (One file: a view that draws a picture takes long for a fuzz run.)
    Keys({keyHome, keyF3, keyEnd, keyUp, keyTab, keyPageDown, keyShiftTab, keyF10});

    // Every entry, in both modes; then the file under the bar alone.
    Keys({keyPadPlus});
    Extract(keyAltF4);
    Keys({keyPadPlus});
    Extract(keyF4);
    Keys({keyEnd});
    Extract(keyAltF4);
    Keys({keyHome});
    Extract(keyF4);

    // The refresh goes back to the top; the deleted-files switch, from the
    // end of the list, rebuilds it for the other half of the loop.
    Keys({keyEnd, keyCtrlR, keyEnd, keyAltR, keyEnd, keyAltD});
  }
  // Switched twice: deleted files hidden again.
  Check(browser::showDeleted == 0, "the deleted-files switch did not come back");
  RemoveOutputFiles();

  for (int k = 1; k <= image::catalogEntries; ++k) {
    Check(SameEntry(browser::catalog[k], loadedCatalog[k]), "the catalog changed", k);
  }
  image::DiskInfo info = browser::diskInfo;
  Check(info.fileCount <= loadedInfo.fileCount, "fileCount grew", info.fileCount);
  info.fileCount = loadedInfo.fileCount;
  uint8_t now[image::diskInfoBytes];
  uint8_t before[image::diskInfoBytes];
  image::EncodeDiskInfo(info, now);
  image::EncodeDiskInfo(loadedInfo, before);
  Check(std::memcmp(now, before, sizeof now) == 0, "the disk information changed");
  if (imageKept) {
    std::vector<uint8_t> after = ReadWholeFile(imageFileName.c_str());
    Check(after == imageOnDisk, "the image file was written");
  }
}

// ---------------------------------------------------------------- seeds

void WriteSeed(const std::string& dir, const char* name, uint8_t options, const Bytes& image) {
  Bytes bytes{options};
  bytes.insert(bytes.end(), image.begin(), image.end());
  diskbuilder::WriteFileBytes(dir + "/" + name, bytes);
}

// Small images: a short image is legal and keeps the fuzzer fast.
void WriteSeeds(const std::string& dir) {
  using diskbuilder::AddFile;
  constexpr std::size_t track = image::sectorsPerTrack * image::sectorBytes;

  diskbuilder::Disk empty = diskbuilder::EmptyDisk("EMPTY", 2);
  WriteSeed(dir, "empty.trd", 0, diskbuilder::TrdBytes(empty, 2304));

  // A few files of every kind on four tracks, one deleted.
  diskbuilder::Disk demo = diskbuilder::EmptyDisk("Trovik demo", 4);
  AddFile(demo, "boot", 'B', 10, 300);
  AddFile(demo, "screen", 'C', 16384, 6912);
  AddFile(demo, "demo", 'C', 32768, 1500);
  AddFile(demo, "old", 'C', 16384, 700);
  AddFile(demo, "squares", 'D', 0x8100, 53);
  AddFile(demo, "readme", 't', static_cast<uint16_t>('x' | ('t' << 8)), 90);
  diskbuilder::DeleteFile(demo, 4);
  Bytes demoTrd = diskbuilder::TrdBytes(demo);
  WriteSeed(dir, "demo.trd", 0, demoTrd);
  WriteSeed(dir, "demo-cut.trd", afterStartCut << afterStartShift, demoTrd);
  WriteSeed(dir, "demo-unlinked.trd", afterStartUnlink << afterStartShift, demoTrd);

  // 128 entries sharing the sectors of track 1, every eighth one deleted.
  diskbuilder::Disk full = diskbuilder::EmptyDisk("FULL", 2);
  for (int k = 0; k < image::catalogEntries; ++k) {
    char name[9];
    std::snprintf(name, sizeof name, "file%03d", k + 1);
    diskbuilder::PutEntry(
        full, diskbuilder::MakeEntry(name, "BCD#"[k % 4], static_cast<uint16_t>(k * 100),
                                     static_cast<uint16_t>(k * 37 % 512), 1 + k % 2, static_cast<uint8_t>(k % 16), 1));
    if (k % 8 == 7) diskbuilder::DeleteFile(full, k + 1);
  }
  full.info.fileCount = image::catalogEntries;
  for (std::size_t i = track; i < 2 * track; ++i) full.dataArea[i] = diskbuilder::PatternByte(static_cast<uint32_t>(i));
  WriteSeed(dir, "full.trd", 0, diskbuilder::TrdBytes(full));

  // Entries at the edges: names of control and refused bytes, track and
  // sector 255, the largest lengths, a catalog that ends early.
  diskbuilder::Disk odd = diskbuilder::EmptyDisk("\x01\x07\x08\x0A\x0D\x1B[2J", 2);
  diskbuilder::PutEntry(odd, diskbuilder::MakeEntry("\x02\x07\x08\x0A\x0D\x1B\x7F\xFF", 0x0A, 0, 65535, 255, 255, 255));
  diskbuilder::PutEntry(odd, diskbuilder::MakeEntry("<>.\\:*?|", '/', 0x2F5C, 65535, 0, 15, 1));
  diskbuilder::PutEntry(odd, diskbuilder::MakeEntry("\"/+= ", ':', 0, 0, 1, 0, 1));
  diskbuilder::PutEntry(odd, diskbuilder::MakeEntry("zip", 'z', static_cast<uint16_t>('i' | ('p' << 8)), 100, 2, 0, 1));
  diskbuilder::PutEntry(odd, diskbuilder::MakeEntry("\x01gone", 'C', 0, 256, 1, 1, 1));
  odd.info.fileCount = 255;
  odd.info.deletedCount = 255;
  odd.info.freeSectors = 65535;
  odd.info.firstFreeTrack = 255;
  odd.info.firstFreeSector = 255;
  WriteSeed(dir, "edges.trd", 0, diskbuilder::TrdBytes(odd, 2 * track));

  // FDI: with a header of its own (small, its data right behind it), and
  // without one (the data area from byte 19328).
  diskbuilder::FdiLayout layout;
  layout.dataOffset = 512;
  WriteSeed(dir, "demo.fdi", optionFdi, diskbuilder::FdiBytes(demo, layout));
  layout.interleaved = false;
  layout.heads = 1;
  WriteSeed(dir, "full.fdi", optionFdi, diskbuilder::FdiBytes(full, layout));
  WriteSeed(dir, "headerless.fdi", optionFdi,
            diskbuilder::HeaderlessFdiBytes(demo, image::fdiFallbackDataOffset + 2 * track));
}

void RemoveScratchDir() {
  if (scratchDir.empty()) return;
  if (fchdir(originalDir) == 0) {
    DIR* dir = opendir(scratchDir.c_str());
    if (dir != nullptr) {
      while (dirent* item = readdir(dir)) {
        std::string name = item->d_name;
        if (name != "." && name != "..") unlink((scratchDir + "/" + name).c_str());
      }
      closedir(dir);
    }
    rmdir(scratchDir.c_str());
  }
}

// A file system in memory when there is one: every extracted file is synced.
std::string ScratchBase() {
  const char* chosen = std::getenv("TROVIK_FUZZ_SCRATCH");
  if (chosen != nullptr && *chosen != 0) return chosen;
  if (access("/dev/shm", W_OK) == 0) return "/dev/shm";
  const char* temp = std::getenv("TMPDIR");
  return temp != nullptr && *temp != 0 ? temp : "/tmp";
}

}  // namespace

#pragma clang attribute pop

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzseeds::WriteWhenAsked(WriteSeeds);
  reportFile = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
  if (reportFile < 0) reportFile = STDERR_FILENO;
  // The banner and the start-up messages go to standard output.
  int null = open("/dev/null", O_WRONLY);
  if (null >= 0) {
    dup2(null, STDOUT_FILENO);
    close(null);
  }
  originalDir = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  std::string pattern = ScratchBase() + "/trovik-image-fuzz-XXXXXX";
  std::vector<char> path(pattern.begin(), pattern.end());
  path.push_back(0);
  Check(mkdtemp(path.data()) != nullptr, "no scratch directory");
  scratchDir = path.data();
  std::atexit(RemoveScratchDir);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Check(chdir(scratchDir.c_str()) == 0, "the scratch directory is gone");
  RunInput(data, size);
  Check(fchdir(originalDir) == 0, "the directory the fuzzer started in is gone");
  return 0;
}

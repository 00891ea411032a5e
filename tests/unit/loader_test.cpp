// Loading an image: the path's parts, the images that load and those that
// are refused, and how each refusal reaches the user.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "headless.h"
#include "app/startup.h"
#include "browser/loadeddisk.h"
#include "image/open.h"
#include "image/records.h"
#include "imagebuilder.h"
#include "run.h"

namespace {

using Bytes = std::vector<uint8_t>;
using testsupport::Lines;
using testsupport::RunProgram;

const std::vector<std::string>& banner = testsupport::bannerLines;
const std::string usageLine = "Usage: trovik.exe [trd or fdi file] ";
const std::string helpLine = "Try 'trovik --help' for more information.";
// Standard output is not a terminal: an image that loads ends when the
// frame is to be drawn, with ENOTTY.
constexpr int loadedStatus = 25;

// A small disk with a few files, its disk information in agreement.
diskbuilder::Disk SmallDisk() {
  diskbuilder::Disk disk = diskbuilder::EmptyDisk("LOADER", 40);
  diskbuilder::AddFile(disk, "boot", 'B', 10, 300);
  diskbuilder::AddFile(disk, "screen", 'C', 16384, 6912);
  return disk;
}

// The program's answer to an image it refuses with a message: the banner
// and the usage line on standard output, the error line on standard error,
// status 1. The error line is the message, the path as typed, and the reason
// when there is one.
void ExpectFatal(const testsupport::RunResult& result, const std::string& message, const std::string& what,
                 const std::string& reason = "") {
  EXPECT_EQ(result.status, 1) << what << "\n" << result.err;
  std::vector<std::string> expected = banner;
  expected.insert(expected.end(), {"", "", usageLine, helpLine});
  EXPECT_EQ(Lines(result.out), expected) << what;
  std::string line = "ERROR: " + message + (reason.empty() ? "" : ": " + reason);
  EXPECT_EQ(result.err.substr(0, line.size()), line) << what;
  EXPECT_EQ(result.err.back(), '\n') << what;
  EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << what << ": one line";
}

void ExpectRunTimeError(const testsupport::RunResult& result, int number, const std::string& what) {
  EXPECT_EQ(result.status, number) << what << "\n" << result.out;
  EXPECT_EQ(Lines(result.out), banner) << what;
  EXPECT_NE(result.err.find("run-time error " + std::to_string(number)), std::string::npos) << what << result.err;
}

void ExpectLoads(const testsupport::RunResult& result, const std::string& what) {
  EXPECT_EQ(result.status, loadedStatus) << what << "\n" << result.out << result.err;
  EXPECT_EQ(Lines(result.out), banner) << what;
}

// ---------------------------------------------------------------- the path

struct SplitCase {
  const char* argument;
  const char* name;
  const char* ext;
};

TEST(ImagePath, IsSplitIntoUpperCasedNameAndExtension) {
  const SplitCase cases[] = {
      {"D:\\GAMES\\ELITE.FDI", "ELITE", ".FDI"},
      {"./games/elite.trd", "ELITE", ".TRD"},
      {"~/.zx/elite.trd", "ELITE", ".TRD"},
      {"D:DISK.TRD", "DISK", ".TRD"},
      {"disk.trd", "DISK", ".TRD"},
      // The last dot of the name starts the extension, cut to 4.
      {"MY.DISK.TRD", "MY.DISK", ".TRD"},
      {"game.v2.trd", "GAME.V2", ".TRD"},
      {"x.trd.gz", "X.TRD", ".GZ"},
      {"GAME.TRDX", "GAME", ".TRD"},
      {"verylongname.trd", "VERYLONG", ".TRD"},
      {"games.d/disk", "DISK", ""},
      {"noext", "NOEXT", ""},
      {"dir\\", "", ""},
      {".trd", "", ".TRD"},
      // Only a..z change: bytes outside ASCII stay as they are.
      {"\xE9t\xE9.fdi", "\xE9T\xE9", ".FDI"},
  };
  for (const SplitCase& c : cases) {
    browser::SetImageArgument(c.argument);
    EXPECT_STREQ(browser::typedPath, c.argument);
    EXPECT_EQ(screen::View(browser::imageName), c.name) << c.argument;
    EXPECT_EQ(screen::View(browser::imageExt), c.ext) << c.argument;
  }
}

// ---------------------------------------------------------------- sizes

struct SizeCase {
  const char* fileName;
  std::size_t size;
  int status;  // loadedStatus, 1 (with "Can't read file ") or 100
};

TEST(ImageSize, DecidesWhetherTheImageLoads) {
  const SizeCase cases[] = {
      {"x.trd", 0, 1},
      {"x.trd", 1000, 1},
      {"x.trd", 2047, 1},
      {"x.trd", 2048, 100},
      {"x.trd", 2303, 100},
      {"x.trd", 2304, loadedStatus},
      {"x.trd", 2305, loadedStatus},
      // FDI images without the signature: the data area from byte 19328.
      {"x.fdi", 0, 100},
      {"x.fdi", 10000, 100},
      {"x.fdi", 19327, 100},
      {"x.fdi", 19328, 1},
      {"x.fdi", 20000, 1},
      {"x.fdi", 19328 + 2047, 1},
      {"x.fdi", 19328 + 2048, 100},
      {"x.fdi", 19328 + 2303, 100},
      {"x.fdi", 19328 + 2304, loadedStatus},
  };
  diskbuilder::Disk disk = SmallDisk();
  for (const SizeCase& c : cases) {
    std::string dir = testsupport::MakeTempDir();
    bool fdi = std::string(c.fileName).ends_with(".fdi");
    Bytes bytes = fdi ? diskbuilder::HeaderlessFdiBytes(disk, c.size) : diskbuilder::TrdBytes(disk, c.size);
    // A size of 0 means "whole" to the builder.
    bytes.resize(c.size);
    diskbuilder::WriteFileBytes(dir + "/" + c.fileName, bytes);
    std::string what = std::string(c.fileName) + " of " + std::to_string(c.size) + " bytes";
    testsupport::RunResult result = RunProgram({c.fileName}, dir);
    if (c.status == 1) {
      ExpectFatal(result, "Can't read file " + std::string(c.fileName), what,
                  "the image ends inside the catalog (track 0, sectors 0 to 7)");
    } else if (c.status == 100) {
      ExpectRunTimeError(result, 100, what);
    } else {
      ExpectLoads(result, what);
    }
  }
}

// ---------------------------------------------------------------- refusals

TEST(ImageRefused, ByItsExtensionEvenWhenTheFileIsGood) {
  std::string dir = testsupport::MakeTempDir();
  Bytes good = diskbuilder::TrdBytes(SmallDisk());
  for (const char* name : {"x.trd.gz", "game.td", "game", "games/"}) {
    if (std::string(name).back() != '/') diskbuilder::WriteFileBytes(dir + "/" + name, good);
    ExpectFatal(RunProgram({name}, dir), "Wrong file!", name);
  }
  // A name of another format that the content contradicts.
  diskbuilder::WriteFileBytes(dir + "/GAME.SCL", good);
  ExpectFatal(RunProgram({"GAME.SCL"}, dir), "Can't read file GAME.SCL", "GAME.SCL");
}

TEST(ImageRefused, WhenItCannotBeOpened) {
  std::string empty = testsupport::MakeTempDir();
  ExpectFatal(RunProgram({"x.trd"}, empty), "Can't open file x.trd", "missing", "No such file or directory");
  ExpectFatal(RunProgram({"./missing/x.fdi"}, empty), "Can't open file ./missing/x.fdi", "missing folder",
              "No such file or directory");
  // Directories named like images.
  std::string dir = testsupport::MakeTempDir();
  ASSERT_EQ(mkdir((dir + "/x.trd").c_str(), 0755), 0);
  ASSERT_EQ(mkdir((dir + "/disks.fdi").c_str(), 0755), 0);
  ExpectFatal(RunProgram({"x.trd"}, dir), "Can't open file x.trd", "a directory", "it is a directory");
  ExpectFatal(RunProgram({"disks.fdi"}, dir), "Can't open file disks.fdi", "a directory", "it is a directory");
  // Regression: a named pipe with no writer kept the program waiting at its start.
  ASSERT_EQ(mkfifo((dir + "/pipe.trd").c_str(), 0644), 0);
  ExpectFatal(RunProgram({"pipe.trd"}, dir), "Can't open file pipe.trd", "a named pipe",
              "it is a named pipe, not a file");
  // Regression: an image that was a link to the terminal blocked the start reading it.
  ASSERT_EQ(symlink("/dev/null", (dir + "/null.trd").c_str()), 0);
  ExpectFatal(RunProgram({"null.trd"}, dir), "Can't open file null.trd", "a character device",
              "it is a character device, not a file");
}

TEST(ImageLoads, UnderItsNameAsTyped) {
  std::string dir = testsupport::MakeTempDir();
  Bytes good = diskbuilder::TrdBytes(SmallDisk());
  diskbuilder::WriteFileBytes(dir + "/disk.trd", good);
  diskbuilder::WriteFileBytes(dir + "/GAME.TRDX", good);
  ASSERT_EQ(mkdir((dir + "/games").c_str(), 0755), 0);
  diskbuilder::WriteFileBytes(dir + "/games/Elite.Fdi", diskbuilder::HeaderlessFdiBytes(SmallDisk()));
  ExpectLoads(RunProgram({"disk.trd"}, dir), "disk.trd");
  ExpectLoads(RunProgram({"GAME.TRDX"}, dir), "GAME.TRDX");
  ExpectLoads(RunProgram({"./games/Elite.Fdi"}, dir), "./games/Elite.Fdi");
  diskbuilder::WriteFileBytes(dir + "/game.v2.trd", good);
  ExpectLoads(RunProgram({"game.v2.trd"}, dir), "game.v2.trd");
  // The upper-cased name is for the panel only: no such file here.
  ExpectFatal(RunProgram({"DISK.TRD"}, dir), "Can't open file DISK.TRD", "DISK.TRD", "No such file or directory");
}

// The image is opened read-only. The tests may run as root, whom a file's
// mode does not stop, so the open mode itself is checked as well.
TEST(ImageLoads, WhenTheFileIsReadOnly) {
  std::string dir = testsupport::MakeTempDir();
  std::string path = dir + "/locked.trd";
  diskbuilder::Disk disk = SmallDisk();
  diskbuilder::WriteFileBytes(path, diskbuilder::TrdBytes(disk));
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  ExpectLoads(RunProgram({"locked.trd"}, dir), "mode 0444");

  static std::string argument;
  argument = path;
  browser::SetImageArgument(argument.c_str());
  app::LoadImage();
  EXPECT_EQ(browser::catalog[2].length, 6912);
}

// ---------------------------------------------------------------- what loads

TEST(ImageLoads, TheCatalogAndTheDiskInformationOfATrd) {
  std::string dir = testsupport::MakeTempDir();
  diskbuilder::Disk disk = SmallDisk();
  diskbuilder::DeleteFile(disk, 1);
  Bytes bytes = diskbuilder::TrdBytes(disk, 2304);
  std::string path = dir + "/Game.TRDX";
  diskbuilder::WriteFileBytes(path, bytes);
  static std::string argument;
  argument = path;
  browser::SetImageArgument(argument.c_str());
  app::LoadImage();
  EXPECT_EQ(screen::View(browser::imageName), "GAME");
  EXPECT_EQ(screen::View(browser::imageExt), ".TRD");
  for (int k = 1; k <= image::catalogEntries; ++k) {
    uint8_t encoded[image::catalogEntryBytes];
    image::EncodeCatalogEntry(browser::catalog[k], encoded);
    EXPECT_EQ(std::memcmp(encoded, bytes.data() + (k - 1) * image::catalogEntryBytes, sizeof encoded), 0) << k;
  }
  uint8_t info[image::diskInfoBytes];
  image::EncodeDiskInfo(browser::diskInfo, info);
  EXPECT_EQ(std::memcmp(info, bytes.data() + image::diskInfoOffset, sizeof info), 0);
  EXPECT_EQ(browser::diskInfo.fileCount, 2);
  EXPECT_EQ(browser::diskInfo.deletedCount, 1);
  EXPECT_EQ(browser::LoadedDisk().fileSize, 2304);
}

// A TRD is read straight through; a sector the file holds in part ends what
// can be read.
TEST(DataArea, OfATrdIsTheFileItself) {
  diskbuilder::Disk disk = SmallDisk();
  Bytes bytes = diskbuilder::TrdBytes(disk, 4096 + 1000);
  image::Opened opened = image::ReadImage(bytes, "short.trd");
  ASSERT_TRUE(opened.Ok()) << opened.error.detail;
  const image::Disk& read = opened.disk;
  EXPECT_EQ(read.logicalTracks, 2);
  EXPECT_EQ(std::memcmp(read.data.data() + 4096 + 512, bytes.data() + 4096 + 512, 256), 0);
  EXPECT_EQ(image::HeldRun(read, 4096 + 512, 1024), 1000 - 512u);
  EXPECT_EQ(image::HeldRun(read, 4096 + 1000, 10), 0u);
  EXPECT_EQ(image::HeldRun(read, 255 * 4096 + 255 * 256, 256), 0u);
}

}  // namespace

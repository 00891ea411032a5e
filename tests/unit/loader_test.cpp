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
#include "image/loader.h"
#include "image/records.h"
#include "imagebuilder.h"
#include "run.h"

namespace {

using Bytes = std::vector<uint8_t>;
using testsupport::Lines;
using testsupport::RunProgram;

const std::vector<std::string>& banner = testsupport::bannerLines;
const std::string usageLine = "Usage: trovik.exe [trd or fdi file] ";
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

// The program's answer to an image it refuses with a message: the banner,
// the error line, the usage line, status 1.
void ExpectFatal(const testsupport::RunResult& result, const std::string& message, const std::string& what) {
  EXPECT_EQ(result.status, 1) << what << "\n" << result.err;
  std::vector<std::string> expected = banner;
  expected.insert(expected.end(), {"", "ERROR: " + message, "", usageLine});
  EXPECT_EQ(Lines(result.out), expected) << what;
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
  const char* path;  // imagePath: the argument upper-cased
  const char* name;
  const char* ext;
};

TEST(ImagePath, IsUpperCasedAndSplitIntoNameAndExtension) {
  const SplitCase cases[] = {
      {"D:\\GAMES\\ELITE.FDI", "D:\\GAMES\\ELITE.FDI", "ELITE", ".FDI"},
      {"./games/elite.trd", "./GAMES/ELITE.TRD", "ELITE", ".TRD"},
      {"~/.zx/elite.trd", "~/.ZX/ELITE.TRD", "ELITE", ".TRD"},
      {"D:DISK.TRD", "D:DISK.TRD", "DISK", ".TRD"},
      {"disk.trd", "DISK.TRD", "DISK", ".TRD"},
      // The first dot after the directory starts the extension, cut to 4.
      {"MY.DISK.TRD", "MY.DISK.TRD", "MY", ".DIS"},
      {"GAME.TRDX", "GAME.TRDX", "GAME", ".TRD"},
      {"verylongname.trd", "VERYLONGNAME.TRD", "VERYLONG", ".TRD"},
      {"games.d/disk", "GAMES.D/DISK", "DISK", ""},
      {"noext", "NOEXT", "NOEXT", ""},
      {"dir\\", "DIR\\", "", ""},
      {".trd", ".TRD", "", ".TRD"},
      // Only a..z change: bytes outside ASCII stay as they are.
      {"\xE9t\xE9.fdi", "\xE9T\xE9.FDI", "\xE9T\xE9", ".FDI"},
  };
  for (const SplitCase& c : cases) {
    image::SetImageArgument(c.argument);
    EXPECT_EQ(screen::View(image::imagePath), c.path) << c.argument;
    EXPECT_EQ(screen::View(image::imageName), c.name) << c.argument;
    EXPECT_EQ(screen::View(image::imageExt), c.ext) << c.argument;
  }
}

// ---------------------------------------------------------------- sizes

struct SizeCase {
  const char* fileName;
  std::size_t size;
  int status;           // loadedStatus, 1 (with "Can't read file ") or 100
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
    std::string upper = fdi ? "X.FDI" : "X.TRD";
    if (c.status == 1) {
      ExpectFatal(result, "Can't read file " + upper, what);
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
  for (const char* name : {"MY.DISK.TRD", "GAME.SCL", "game.td", "game", "games/"}) {
    if (std::string(name).back() != '/') diskbuilder::WriteFileBytes(dir + "/" + name, good);
    ExpectFatal(RunProgram({name}, dir), "Wrong file!", name);
  }
}

TEST(ImageRefused, WhenItCannotBeOpened) {
  std::string empty = testsupport::MakeTempDir();
  ExpectFatal(RunProgram({"x.trd"}, empty), "Can't open file X.TRD", "missing");
  ExpectFatal(RunProgram({"./missing/x.fdi"}, empty), "Can't open file ./MISSING/X.FDI", "missing folder");
  // Directories named like images.
  std::string dir = testsupport::MakeTempDir();
  ASSERT_EQ(mkdir((dir + "/x.trd").c_str(), 0755), 0);
  ASSERT_EQ(mkdir((dir + "/disks.fdi").c_str(), 0755), 0);
  ExpectFatal(RunProgram({"x.trd"}, dir), "Can't open file X.TRD", "a directory");
  ExpectFatal(RunProgram({"disks.fdi"}, dir), "Can't open file DISKS.FDI", "a directory");
  // Regression: a named pipe with no writer kept the program waiting at its start.
  ASSERT_EQ(mkfifo((dir + "/pipe.trd").c_str(), 0644), 0);
  ExpectFatal(RunProgram({"pipe.trd"}, dir), "Can't open file PIPE.TRD", "a named pipe");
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
  // The upper-cased name is for the messages only: no such file here.
  ExpectFatal(RunProgram({"DISK.TRD"}, dir), "Can't open file DISK.TRD", "DISK.TRD");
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
  image::SetImageArgument(argument.c_str());
  image::LoadImage();
  EXPECT_EQ(fcntl(image::imageFile, F_GETFL) & O_ACCMODE, O_RDONLY);
  EXPECT_EQ(image::catalog[2].length, 6912);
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
  image::SetImageArgument(argument.c_str());
  image::LoadImage();
  EXPECT_EQ(image::dataOffset, 0);
  EXPECT_EQ(screen::View(image::imageName), "GAME");
  EXPECT_EQ(screen::View(image::imageExt), ".TRD");
  for (int k = 1; k <= image::catalogEntries; ++k) {
    uint8_t encoded[image::catalogEntryBytes];
    image::EncodeCatalogEntry(image::catalog[k], encoded);
    EXPECT_EQ(std::memcmp(encoded, bytes.data() + (k - 1) * image::catalogEntryBytes, sizeof encoded), 0) << k;
  }
  uint8_t info[image::diskInfoBytes];
  image::EncodeDiskInfo(image::diskInfo, info);
  EXPECT_EQ(std::memcmp(info, bytes.data() + image::diskInfoOffset, sizeof info), 0);
  EXPECT_EQ(image::diskInfo.fileCount, 2);
  EXPECT_EQ(image::diskInfo.deletedCount, 1);
  EXPECT_EQ(image::ImageFileSize(), 2304);
}

// A TRD is read straight through, past the end of the file as far as it goes.
TEST(DataArea, OfATrdIsTheFileItself) {
  std::string dir = testsupport::MakeTempDir();
  diskbuilder::Disk disk = SmallDisk();
  Bytes bytes = diskbuilder::TrdBytes(disk, 4096 + 1000);
  std::string path = dir + "/short.trd";
  diskbuilder::WriteFileBytes(path, bytes);
  static std::string argument;
  argument = path;
  image::SetImageArgument(argument.c_str());
  image::LoadImage();
  uint8_t buffer[256];
  image::SeekDataArea(4096 + 512);
  ASSERT_EQ(image::ReadDataArea(buffer, 256), 256);
  EXPECT_EQ(std::memcmp(buffer, bytes.data() + 4096 + 512, 256), 0);
  EXPECT_EQ(image::ReadDataArea(buffer, 256), 1000 - 768);
  EXPECT_EQ(image::ReadDataArea(buffer, 256), 0);
  image::SeekDataArea(255 * 4096 + 255 * 256);
  EXPECT_EQ(image::ReadDataArea(buffer, 256), 0);
}

}  // namespace

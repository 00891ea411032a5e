// The Midnight Commander backend, tools/mc/trovik: in a real mc, in a
// terminal, Enter on an image shows its files and F5 copies one out byte
// for byte, F5 from the other panel copies one in and F8 deletes one; and
// the script run exactly as mc runs it. Skipped where mc is not installed.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "expected.h"
#include "headless.h"
#include "imagebuilder.h"
#include "run.h"
#include "image/trd.h"
#include "tools/td0builder.h"
#include "support/session.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr const char* mcProgram = "/usr/bin/mc";
const std::string backend = std::string(TROVIK_SOURCE_DIR) + "/tools/mc/trovik";
constexpr std::string_view f5 = "\x1b[15~", f8 = "\x1b[19~";
// mc asks for application cursor keys, in which xterm sends these.
constexpr std::string_view down = "\x1bOB", end = "\x1bOF";

// The lines the README and the man page give for mc.ext.ini.
constexpr const char* extensionFile =
    "[mc.ext.ini]\n"
    "Version=4.0\n"
    "\n"
    "[trovik]\n"
    "Regex=\\.(trd|scl|fdi|td0|udi|tap|tzx|pzx|\\$.)$\n"
    "RegexIgnoreCase=true\n"
    "Open=%cd %p/trovik://\n"
    "View=%view{ascii} trovik list %f\n";

diskbuilder::Disk GameDisk() {
  diskbuilder::Disk disk = diskbuilder::EmptyDisk("MC GAME");
  diskbuilder::AddFile(disk, "boot", 'B', 10, 300);
  diskbuilder::AddFile(disk, "code", 'C', 32768, 4000);
  diskbuilder::AddFile(disk, "CODE", 'C', 24576, 100);
  return disk;
}

Bytes RawOf(const Bytes& image, const image::CatalogEntry& entry, std::size_t count) {
  std::size_t at = image::DataAreaPosition(entry);
  return Bytes(image.begin() + static_cast<long>(at), image.begin() + static_cast<long>(at + count));
}

Bytes HobetaOf(const Bytes& image, const image::CatalogEntry& entry) {
  Bytes bytes = testsupport::HobetaHeaderOf(entry);
  Bytes body = RawOf(image, entry, static_cast<std::size_t>(entry.sectorCount) * 256);
  bytes.insert(bytes.end(), body.begin(), body.end());
  return bytes;
}

bool Installed(const char* program) { return access(program, X_OK) == 0; }

void SetStamp(const std::string& path, mode_t mode, time_t modified) {
  chmod(path.c_str(), mode);
  const timespec times[2] = {{modified, 0}, {modified, 0}};
  utimensat(AT_FDCWD, path.c_str(), times, 0);
}

void MakeDirectories(const std::string& path) {
  for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
    mkdir(path.substr(0, slash).c_str(), 0755);
  }
  mkdir(path.c_str(), 0755);
}

// A home of its own for mc: the backend among its user's extfs backends, the
// extension lines, and trovik on the PATH.
struct McHome {
  std::string home;
  std::string bin;
  std::vector<std::string> environment;
};

McHome MakeHome() {
  McHome made;
  made.home = testsupport::MakeTempDir();
  MakeDirectories(made.home + "/.local/share/mc/extfs.d");
  MakeDirectories(made.home + "/.config/mc");
  MakeDirectories(made.home + "/.cache");
  made.bin = made.home + "/bin";
  mkdir(made.bin.c_str(), 0755);
  symlink(backend.c_str(), (made.home + "/.local/share/mc/extfs.d/trovik").c_str());
  symlink(TROVIK_BINARY, (made.bin + "/trovik").c_str());
  diskbuilder::WriteFileBytes(made.home + "/.config/mc/mc.ext.ini",
                              Bytes(extensionFile, extensionFile + std::string_view(extensionFile).size()));
  const char* path = std::getenv("PATH");
  made.environment = {"HOME=" + made.home,
                      "XDG_CONFIG_HOME=" + made.home + "/.config",
                      "XDG_DATA_HOME=" + made.home + "/.local/share",
                      "XDG_CACHE_HOME=" + made.home + "/.cache",
                      "PATH=" + made.bin + ":" + (path != nullptr ? path : "/usr/bin:/bin"),
                      "SHELL=/bin/sh",
                      "TZ=UTC",
                      "TROVIK"};
  return made;
}

// The backend as mc runs it: the command, the archive, and the rest.
testsupport::RunResult RunBackend(const McHome& home, const std::vector<std::string>& arguments,
                                  const std::string& temporaryDirectory = "") {
  int out[2], err[2];
  if (pipe(out) != 0 || pipe(err) != 0) return {-1, "", ""};
  pid_t child = fork();
  if (child == 0) {
    dup2(out[1], 1);
    dup2(err[1], 2);
    close(out[0]);
    close(err[0]);
    setenv("PATH", (home.bin + ":/usr/bin:/bin").c_str(), 1);
    setenv("TZ", "UTC", 1);
    unsetenv("TROVIK");
    if (!temporaryDirectory.empty()) setenv("TMPDIR", temporaryDirectory.c_str(), 1);
    std::vector<std::string> copies = {"/bin/sh", backend};
    copies.insert(copies.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& argument : copies) argv.push_back(argument.data());
    argv.push_back(nullptr);
    execv("/bin/sh", argv.data());
    _exit(127);
  }
  close(out[1]);
  close(err[1]);
  testsupport::RunResult result{0, "", ""};
  char buffer[4096];
  ssize_t got;
  while ((got = read(out[0], buffer, sizeof buffer)) > 0) result.out.append(buffer, static_cast<std::size_t>(got));
  while ((got = read(err[0], buffer, sizeof buffer)) > 0) result.err.append(buffer, static_cast<std::size_t>(got));
  close(out[0]);
  close(err[0]);
  int status = 0;
  waitpid(child, &status, 0);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

TEST(McBackend, ListsAndCopiesOutAsMcAsks) {
  McHome home = MakeHome();
  std::string images = testsupport::MakeTempDir();
  diskbuilder::Disk disk = GameDisk();
  Bytes image = diskbuilder::TrdBytes(disk);
  diskbuilder::WriteFileBytes(images + "/game.trd", image);
  // The files take on the image's permission bits and time: mc gives them
  // to the copies it makes.
  struct Stamp {
    mode_t mode;
    time_t modified;
    const char* file;
    const char* directory;
    const char* date;
  };
  for (const Stamp& stamp : {Stamp{0640, 1798137000, "-rw-r-----", "drwxr-x---", "12-24-2026 18:30"},
                             Stamp{0444, 920797500, "-r--r--r--", "dr-xr-xr-x", "03-07-1999 09:05"},
                             Stamp{0755, 920797500, "-rw-r--r--", "drwxr-xr-x", "03-07-1999 09:05"}}) {
    SetStamp(images + "/game.trd", stamp.mode, stamp.modified);
    testsupport::RunResult listed = RunBackend(home, {"list", images + "/game.trd"});
    EXPECT_EQ(listed.status, 0) << listed.err;
    std::string file = std::string(stamp.file) + " 1 0 0 ";
    std::string date = std::string(" ") + stamp.date + " ";
    EXPECT_EQ(listed.out, file + "300" + date + "boot____.B\n" + file + "4000" + date + "code____.C\n" + file + "100" +
                              date + "CODE____~2.C\n" + stamp.directory + " 1 0 0 0" + date + "hobeta\n" + file +
                              "529" + date + "hobeta/boot____.$B\n" + file + "4113" + date + "hobeta/code____.$C\n" +
                              file + "273" + date + "hobeta/CODE____~2.$C\n");
  }
  SetStamp(images + "/game.trd", 0644, 1798137000);
  struct Copy {
    std::string name;
    Bytes bytes;
  };
  const Copy copies[] = {{"code____.C", RawOf(image, disk.entries[1], 4000)},
                         {"CODE____~2.C", RawOf(image, disk.entries[2], 100)},
                         {"hobeta/boot____.$B", HobetaOf(image, disk.entries[0])}};
  for (const Copy& copy : copies) {
    std::string target = images + "/copied";
    testsupport::RunResult result = RunBackend(home, {"copyout", images + "/game.trd", copy.name, target});
    EXPECT_EQ(result.status, 0) << copy.name << ": " << result.err;
    EXPECT_EQ(diskbuilder::ReadFileBytes(target), copy.bytes) << copy.name;
  }
  testsupport::RunResult missing = RunBackend(home, {"copyout", images + "/game.trd", "none.C", images + "/none"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "trovik: " + images + "/game.trd: no file none.C\n");
  // A TR-DOS disk has no directories.
  testsupport::RunResult refused = RunBackend(home, {"mkdir", images + "/game.trd", "games"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(diskbuilder::ReadFileBytes(images + "/game.trd"), image);
}

// mc hands copyout the names list gave; any other, above all one that
// climbs out with .., is refused and moves nothing. The scratch directory
// the backend extracts into lies in TMPDIR, beside the file to be taken.
TEST(McBackend, CopyoutRefusesNamesTheListDidNotGive) {
  McHome home = MakeHome();
  std::string images = testsupport::MakeTempDir();
  std::string temporary = testsupport::MakeTempDir();
  diskbuilder::WriteFileBytes(images + "/game.trd", diskbuilder::TrdBytes(GameDisk()));
  const Bytes victim = {'k', 'e', 'e', 'p'};
  diskbuilder::WriteFileBytes(temporary + "/victim", victim);
  for (const char* name : {"../victim", "hobeta/../victim", "./../victim", "..", ".", "", "hobeta/", "hobeta",
                           temporary.c_str(), "boot____.B/", "hobeta/hobeta/boot____.$B"}) {
    std::string target = images + "/copied";
    testsupport::RunResult result = RunBackend(home, {"copyout", images + "/game.trd", name, target}, temporary);
    EXPECT_EQ(result.status, 1) << name;
    EXPECT_EQ(result.err, "trovik: " + images + "/game.trd: no file " + name + "\n");
    struct stat status;
    EXPECT_NE(lstat(target.c_str(), &status), 0) << name;
    EXPECT_EQ(diskbuilder::ReadFileBytes(temporary + "/victim"), victim) << name;
  }
}

// F5 from a panel into an image runs copyin with the name mc gives the
// file there; F8 runs rm with the name the list gave. Both change the image
// as add and rm do; an image trovik does not write in place is refused.
TEST(McBackend, CopyinAddsAndRmDeletes) {
  McHome home = MakeHome();
  std::string images = testsupport::MakeTempDir();
  diskbuilder::Disk disk = GameDisk();
  Bytes image = diskbuilder::TrdBytes(disk);
  std::string trd = images + "/game.trd";
  diskbuilder::WriteFileBytes(trd, image);
  Bytes code(700);
  for (std::size_t i = 0; i < code.size(); ++i) code[i] = static_cast<uint8_t>(i * 3);
  std::string source = images + "/source";
  diskbuilder::WriteFileBytes(source, code);

  testsupport::RunResult added = RunBackend(home, {"copyin", trd, "extra.C", source});
  ASSERT_EQ(added.status, 0) << added.err;
  Bytes after = diskbuilder::ReadFileBytes(trd);
  // The fourth entry, after boot (2 sectors), code (16) and CODE (1): track 2 sector 3.
  image::CatalogEntry entry = image::DecodeCatalogEntry(after.data() + 3 * 16);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(entry.name), 8), "extra   ");
  EXPECT_EQ(entry.type, 'C');
  EXPECT_EQ(entry.length, 700);
  EXPECT_EQ(entry.firstTrack * 16 + entry.firstSector, 16 + 2 + 16 + 1);
  EXPECT_EQ(RawOf(after, entry, 700), code);
  testsupport::RunResult listed = RunBackend(home, {"list", trd});
  EXPECT_NE(listed.out.find(" extra___.C\n"), std::string::npos) << listed.out;

  // Of two files named code, the second is CODE: the list calls it code~2.C.
  testsupport::RunResult removed = RunBackend(home, {"rm", trd, "hobeta/CODE____~2.$C"});
  ASSERT_EQ(removed.status, 0) << removed.err;
  after = diskbuilder::ReadFileBytes(trd);
  EXPECT_EQ(after[2 * 16], 0x01);
  EXPECT_EQ(after[16], 'c');
  EXPECT_EQ(image::DecodeDiskInfo(after.data() + image::diskInfoOffset).deletedCount, 1);
  testsupport::RunResult missing = RunBackend(home, {"rm", trd, "none.C"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "trovik: " + trd + ": not written: no file matches none.C\n");

  std::string td0 = images + "/game.td0";
  Bytes teledisk = diskbuilder::Td0Bytes(disk);
  diskbuilder::WriteFileBytes(td0, teledisk);
  testsupport::RunResult refused = RunBackend(home, {"copyin", td0, "extra.C", source});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("trovik convert"), std::string::npos) << refused.err;
  EXPECT_EQ(diskbuilder::ReadFileBytes(td0), teledisk);
}

// What add and extract say through the backend names the file as mc shows
// it: the scratch copy the backend makes for them never shows.
TEST(McBackend, MessagesNameTheFileNotTheScratchCopy) {
  McHome home = MakeHome();
  std::string images = testsupport::MakeTempDir();
  std::string trd = images + "/game.trd";
  diskbuilder::WriteFileBytes(trd, diskbuilder::TrdBytes(GameDisk()));
  std::string source = images + "/source";
  diskbuilder::WriteFileBytes(source, Bytes(70000, 0x55));
  testsupport::RunResult refused = RunBackend(home, {"copyin", trd, "big.C", source});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err.rfind("trovik: big.C: ", 0), 0u) << refused.err;
  EXPECT_EQ(refused.err.find("trovik-mc."), std::string::npos) << refused.err;
  // A file added says nothing and the status is add's.
  diskbuilder::WriteFileBytes(source, Bytes(300, 0x55));
  testsupport::RunResult added = RunBackend(home, {"copyin", trd, "small.C", source});
  EXPECT_EQ(added.status, 0) << added.err;
  EXPECT_EQ(added.err, "");
}

TEST(McBackend, EnterShowsTheFilesAndF5CopiesOneOut) {
  if (!Installed(mcProgram)) GTEST_SKIP() << "Midnight Commander (" << mcProgram << ") is not installed";
  McHome home = MakeHome();
  std::string images = testsupport::MakeTempDir();
  std::string target = testsupport::MakeTempDir();
  // Two files, so that the last entry is the same in any order of names.
  diskbuilder::Disk disk = diskbuilder::EmptyDisk("MC GAME");
  diskbuilder::AddFile(disk, "boot", 'B', 10, 300);
  diskbuilder::AddFile(disk, "code", 'C', 32768, 4000);
  Bytes image = diskbuilder::TrdBytes(disk);
  diskbuilder::WriteFileBytes(images + "/game.trd", image);
  SetStamp(images + "/game.trd", 0640, 1798137000);

  e2e::StartOptions options;
  options.program = mcProgram;
  // No subshell, no mouse: the panels and the keys alone; narrow enough
  // for a screen dump to stay within 100 columns.
  options.arguments = {"-u", "-d", images, target};
  options.directory = images;
  options.columns = 94;
  options.rows = 40;
  options.environment = home.environment;
  e2e::Session session;
  e2e::Start(session, options);
  ASSERT_TRUE(e2e::WaitForScreenText(session, "game.trd", 15000)) << e2e::ScreenDump(session);
  e2e::Pump(session, 300, 3000);
  // From ".." down to the image, and into it.
  e2e::Type(session, down);
  e2e::Pump(session, 200, 2000);
  e2e::Type(session, e2e::keys::enter);
  ASSERT_TRUE(e2e::WaitForScreenText(session, "code____.C", 15000)) << e2e::ScreenDump(session);
  EXPECT_TRUE(e2e::WaitForScreenText(session, "boot____.B", 2000)) << e2e::ScreenDump(session);
  EXPECT_TRUE(e2e::WaitForScreenText(session, "hobeta", 2000)) << e2e::ScreenDump(session);
  e2e::Pump(session, 300, 3000);

  // The last entry: code____.C, after the directory and boot____.B.
  e2e::Type(session, end);
  e2e::Pump(session, 200, 2000);
  e2e::Type(session, f5);
  ASSERT_TRUE(e2e::WaitForScreenText(session, "Copy", 10000)) << e2e::ScreenDump(session);
  e2e::Pump(session, 300, 3000);
  e2e::Type(session, e2e::keys::enter);
  std::string copied = target + "/code____.C";
  Bytes expected = RawOf(image, disk.entries[1], 4000);
  bool arrived = e2e::WaitFor(
      session,
      [&] {
        struct stat status;
        return stat(copied.c_str(), &status) == 0 && static_cast<std::size_t>(status.st_size) == expected.size();
      },
      15000);
  ASSERT_TRUE(arrived) << e2e::ScreenDump(session);
  e2e::Pump(session, 300, 3000);
  EXPECT_EQ(diskbuilder::ReadFileBytes(copied), expected);
  EXPECT_EQ(diskbuilder::ReadFileBytes(images + "/game.trd"), image);
  // The copy has the image's permission bits and time, as mc keeps them.
  struct stat status {};
  ASSERT_EQ(stat(copied.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0640u);
  EXPECT_EQ(status.st_mtime, 1798137000);
}

image::Disk ReadDisk(const std::string& path) {
  image::Opened opened = image::ReadTrd(diskbuilder::ReadFileBytes(path));
  EXPECT_TRUE(opened.Ok()) << path << ": " << opened.error.detail;
  return opened.disk;
}

std::string NameOf(const image::CatalogEntry& entry) {
  return std::string(entry.name, entry.name + 8) + "." + static_cast<char>(entry.type);
}

// In mc: the image open in the left panel, F5 on a file of the right one
// copies it in (trovik add under its own name), F8 on a file of the image
// deletes it (trovik rm).
TEST(McBackend, F5CopiesAFileInAndF8DeletesOne) {
  if (!Installed(mcProgram)) GTEST_SKIP() << "Midnight Commander (" << mcProgram << ") is not installed";
  McHome home = MakeHome();
  std::string images = testsupport::MakeTempDir();
  std::string sources = testsupport::MakeTempDir();
  diskbuilder::Disk built = diskbuilder::EmptyDisk("MC GAME");
  diskbuilder::AddFile(built, "boot", 'B', 10, 300);
  std::string game = images + "/game.trd";
  diskbuilder::WriteFileBytes(game, diskbuilder::TrdBytes(built));
  Bytes code(1000);
  for (std::size_t i = 0; i < code.size(); ++i) code[i] = static_cast<uint8_t>(i * 3);
  diskbuilder::WriteFileBytes(sources + "/load.C", code);

  e2e::StartOptions options;
  options.program = mcProgram;
  options.arguments = {"-u", "-d", images, sources};
  options.directory = images;
  options.columns = 94;
  options.rows = 40;
  options.environment = home.environment;
  e2e::Session session;
  e2e::Start(session, options);
  ASSERT_TRUE(e2e::WaitForScreenText(session, "game.trd", 15000)) << e2e::ScreenDump(session);
  e2e::Pump(session, 300, 3000);
  e2e::Type(session, down);
  e2e::Pump(session, 200, 2000);
  e2e::Type(session, e2e::keys::enter);
  ASSERT_TRUE(e2e::WaitForScreenText(session, "boot____.B", 15000)) << e2e::ScreenDump(session);
  e2e::Pump(session, 300, 3000);

  // The right panel: load.C after "..".
  e2e::Type(session, e2e::keys::tab);
  e2e::Pump(session, 200, 2000);
  e2e::Type(session, end);
  e2e::Pump(session, 200, 2000);
  e2e::Type(session, f5);
  ASSERT_TRUE(e2e::WaitForScreenText(session, "Copy", 10000)) << e2e::ScreenDump(session);
  e2e::Pump(session, 300, 3000);
  e2e::Type(session, e2e::keys::enter);
  bool added = e2e::WaitFor(
      session, [&] { return diskbuilder::ReadFileBytes(game).at(image::catalogEntryBytes) != 0; }, 15000);
  ASSERT_TRUE(added) << e2e::ScreenDump(session);
  e2e::Pump(session, 500, 3000);
  image::Disk disk = ReadDisk(game);
  const image::CatalogEntry& load = disk.catalog[1];
  EXPECT_EQ(NameOf(load), "load    .C");
  EXPECT_EQ(load.length, 1000);
  EXPECT_EQ(load.sectorCount, 4);
  // boot.B's two sectors from track 1 sector 0; load.C after them.
  EXPECT_EQ(load.firstTrack, 1);
  EXPECT_EQ(load.firstSector, 2);
  EXPECT_EQ(Bytes(disk.data.begin() + 18 * 256, disk.data.begin() + 18 * 256 + 1000), code);

  // Back in the image: boot____.B is its first file after "..".
  e2e::Type(session, e2e::keys::tab);
  e2e::Pump(session, 200, 2000);
  e2e::Type(session, e2e::keys::home);
  e2e::Pump(session, 200, 2000);
  // mc shows the file under the name it gave it until it reads the list again.
  bool listed = e2e::WaitForScreenText(session, "load.C", 5000);
  EXPECT_TRUE(listed) << e2e::ScreenDump(session);
  // "..", the directory hobeta, then boot____.B.
  e2e::Type(session, down);
  e2e::Pump(session, 200, 2000);
  e2e::Type(session, down);
  e2e::Pump(session, 200, 2000);
  e2e::Type(session, f8);
  ASSERT_TRUE(e2e::WaitForScreenText(session, "boot____.B\"?", 10000)) << e2e::ScreenDump(session);
  e2e::Pump(session, 300, 3000);
  e2e::Type(session, e2e::keys::enter);
  bool deleted = e2e::WaitFor(
      session, [&] { return diskbuilder::ReadFileBytes(game).at(0) == image::deletedByte; }, 15000);
  ASSERT_TRUE(deleted) << e2e::ScreenDump(session);
  e2e::Pump(session, 300, 3000);
  disk = ReadDisk(game);
  EXPECT_FALSE(image::IsDeleted(disk.catalog[1]));
  EXPECT_EQ(disk.info.deletedCount, 1);
  EXPECT_EQ(disk.info.fileCount, 2);
}

}  // namespace

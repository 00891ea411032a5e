// The command line on images where people keep them: list --json of
// archives of every kind gives, image by image, what the images alone give,
// named ARCHIVE//MEMBER; extract from a member writes what extract from the
// image writes; standard input as "-"; list --hash against sha256sum of what
// extract writes; tapes listed with their types and written for tzxlist.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "run.h"
#include "tools/archivebuilder.h"
#include "tools/diskbuilder.h"
#include "tools/sclbuilder.h"
#include "tools/tapbuilder.h"
#include "tools/udibuilder.h"

namespace {

using Bytes = std::vector<uint8_t>;
using diskbuilder::ArchiveKind;

// A temporary directory that lives as long as the object. The paths Put returns are good until the
// end of the test that holds it.
struct Scratch {
  std::string dir;
  Scratch() {
    // An array and not a pointer to a literal, since mkdtemp writes the name it chose over the
    // X's.
    char pattern[] = "/tmp/trovik-reach-XXXXXX";
    dir = mkdtemp(pattern) != nullptr ? pattern : "";
  }
  // Removes the whole tree, as extract and convert leave files there that Put knows nothing of.
  ~Scratch() { std::system(("rm -rf '" + dir + "'").c_str()); }
  // Returns the full path, ready to be an argument of the program.
  std::string Put(const std::string& name, const Bytes& bytes) const {
    diskbuilder::WriteFileBytes(dir + "/" + name, bytes);
    return dir + "/" + name;
  }
};

// The tests rely on these two files: their listed names boot.B and screen.C, their extracted names
// with underscores, and the 6912 bytes of the screen.
diskbuilder::Disk SampleDisk() {
  diskbuilder::Disk disk = diskbuilder::EmptyDisk("ZIPPED");
  diskbuilder::AddFile(disk, "boot", 'B', 120, 100);
  diskbuilder::AddFile(disk, "screen", 'C', 16384, 6912);
  return disk;
}

// One disk in three formats and a tape. The order matters: the tests take Images()[0] as the TRD
// image and expect game.trd on the first line listed.
std::vector<diskbuilder::ArchiveMember> Images() {
  diskbuilder::Disk disk = SampleDisk();
  return {{"game.trd", diskbuilder::TrdBytes(disk)},
          {"game.scl", diskbuilder::SclBytes(diskbuilder::ArchiveFilesOf(disk))},
          {"game.udi", diskbuilder::UdiBytes(disk)},
          {"tape.tap", diskbuilder::TapFile(3, "code", Bytes(300, 7), 32768, 32768)}};
}

// Each listed object without what names where it lies.
std::vector<nlohmann::json> Listed(const std::string& out) {
  // The output has one JSON object on each line. Erasing a key that is absent does nothing, so the
  // same code serves plain images and archive members, and what remains can be compared directly.
  // The order of the lines is kept and counts in the comparison.
  std::vector<nlohmann::json> objects;
  for (const std::string& line : testsupport::Lines(out)) {
    nlohmann::json object = nlohmann::json::parse(line);
    object.erase("path");
    object.erase("archive");
    object.erase("member");
    objects.push_back(object);
  }
  return objects;
}

TEST(ArchivesOnTheCommandLine, ListWhatTheImagesAloneList) {
  Scratch scratch;
  std::vector<std::string> plain = {"list", "--json"};
  // The images go on the command line in the order they have in the archives, which makes the two
  // listings comparable line by line.
  for (const auto& image : Images()) plain.push_back(scratch.Put(image.name, image.bytes));
  testsupport::RunResult alone = testsupport::RunProgram(plain);
  ASSERT_EQ(alone.status, 0) << alone.err;
  for (ArchiveKind kind : {ArchiveKind::Zip, ArchiveKind::SevenZip, ArchiveKind::TarGz, ArchiveKind::TarXz}) {
    std::string name = std::string("all.") + diskbuilder::ArchiveExtension(kind);
    std::string path = scratch.Put(name, diskbuilder::ArchiveBytes(kind, Images()));
    testsupport::RunResult packed = testsupport::RunProgram({"list", "--json", path});
    EXPECT_EQ(packed.status, 0) << packed.err;
    // Equal here means the same images in the same order with the same contents, whichever archive
    // they came from.
    EXPECT_EQ(Listed(packed.out), Listed(alone.out)) << name;
    // Listed threw away the three fields that name the place, so they are checked here on the
    // first object.
    nlohmann::json first = nlohmann::json::parse(testsupport::Lines(packed.out).front());
    EXPECT_EQ(first["path"], path + "//game.trd");
    EXPECT_EQ(first["archive"], path);
    EXPECT_EQ(first["member"], "game.trd");
  }
}

TEST(ArchivesOnTheCommandLine, ExtractFromAMemberWhatTheImageGives) {
  Scratch scratch;
  std::string trd = scratch.Put("game.trd", Images()[0].bytes);
  std::string zip = scratch.Put("two.zip", diskbuilder::ArchiveBytes(ArchiveKind::Zip, Images()));
  // A directory for each source, because both extractions write files of the same names.
  testsupport::ShellOutput("mkdir '" + scratch.dir + "/a' '" + scratch.dir + "/b'");
  EXPECT_EQ(testsupport::RunProgram({"extract", "-C", scratch.dir + "/a", trd}).status, 0);
  testsupport::RunResult member = testsupport::RunProgram({"extract", "-C", scratch.dir + "/b", zip + "//game.trd"});
  EXPECT_EQ(member.status, 0) << member.err;
  // Extracted names are padded with underscores to eight characters before the type letter.
  for (const char* file : {"boot____.B", "screen__.C"}) {
    EXPECT_EQ(diskbuilder::ReadFileBytes(scratch.dir + "/a/" + file),
              diskbuilder::ReadFileBytes(scratch.dir + "/b/" + file));
  }
  // Several images: one must be named.
  testsupport::RunResult several = testsupport::RunProgram({"extract", "-C", scratch.dir + "/b", zip});
  // Status 1, and the message must spell out the archive's own path in the form the user has to
  // type.
  EXPECT_EQ(several.status, 1);
  EXPECT_NE(several.err.find("name one as " + zip + "//MEMBER"), std::string::npos) << several.err;
}

TEST(ArchivesOnTheCommandLine, ReadStandardInputOnce) {
  Scratch scratch;
  std::string zip = scratch.Put("all.zip", diskbuilder::ArchiveBytes(ArchiveKind::Zip, Images()));
  std::string trd = scratch.Put("game.trd", Images()[0].bytes);
  // WithInput is given the image as a string, so the bytes are copied as they are, zeros included.
  auto bytesOf = [](const std::string& path) {
    std::vector<uint8_t> bytes = diskbuilder::ReadFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
  };
  // Both through a pipe, as from cat or gzip -dc.
  std::string fromPipe = testsupport::RunProgram({"list", "--json", "-"}, "", testsupport::WithInput(bytesOf(zip))).out;
  std::string fromFile = testsupport::RunProgram({"list", "--json", zip}).out;
  EXPECT_EQ(Listed(fromPipe), Listed(fromFile));
  // With -O the file goes to standard output, and the size below shows that nothing else is
  // printed with it.
  testsupport::RunResult screen =
      testsupport::RunProgram({"extract", "-O", "-", "screen.C"}, "", testsupport::WithInput(bytesOf(trd)));
  EXPECT_EQ(screen.status, 0) << screen.err;
  EXPECT_EQ(screen.out.size(), 6912u);
  // No input is supplied: two dashes are refused as a usage error, status 2, unlike the status 1
  // of an archive with several images.
  testsupport::RunResult twice = testsupport::RunProgram({"list", "-", "-"});
  EXPECT_EQ(twice.status, 2);
  EXPECT_EQ(twice.err, "trovik: '-' is given 2 times: standard input can be read once\n");
}

TEST(ArchivesOnTheCommandLine, HashWhatExtractWrites) {
  // The expected hashes come from a separate program, so the test is skipped where that is
  // missing.
  if (std::system("command -v sha256sum >/dev/null 2>&1") != 0) GTEST_SKIP() << "sha256sum is not installed";
  Scratch scratch;
  std::string trd = scratch.Put("game.trd", Images()[0].bytes);
  testsupport::RunResult listed = testsupport::RunProgram({"list", "--json", "--hash", trd});
  ASSERT_EQ(listed.status, 0) << listed.err;
  nlohmann::json image = nlohmann::json::parse(listed.out);
  // A SHA-256 is 64 hex digits; cut drops the file name and substr the line end.
  EXPECT_EQ(image["sha256"], testsupport::ShellOutput("sha256sum '" + trd + "' | cut -c1-64").substr(0, 64));
  // The files must be on disk before the loop, which hashes them there and compares with what list
  // computed from the image.
  EXPECT_EQ(testsupport::RunProgram({"extract", "-C", scratch.dir, trd}).status, 0);
  ASSERT_EQ(image["files"].size(), 2u);
  for (const nlohmann::json& file : image["files"]) {
    // The listing shows the short name while the file on disk has the padded one, so they are
    // matched by hand.
    std::string stored = file["display"] == "boot.B" ? "boot____.B" : "screen__.C";
    EXPECT_EQ(file["sha256"],
              testsupport::ShellOutput("sha256sum '" + scratch.dir + "/" + stored + "' | cut -c1-64").substr(0, 64));
  }
}

TEST(TapesOnTheCommandLine, ListTheirTypesAndWriteWhatTzxlistReads) {
  Scratch scratch;
  Bytes tape = diskbuilder::TapFile(0, "loader", Bytes{0, 10, 2, 0, 0xEA, 0x0D}, 10, 6);
  Bytes code = diskbuilder::TapFile(3, "screen", Bytes(6912, 1), 16384, 32768);
  // Tapes are joined by putting one after the other. Each file takes two blocks, hence blocks 1-2
  // and 3-4 in the listing.
  tape.insert(tape.end(), code.begin(), code.end());
  std::string tap = scratch.Put("game.tap", tape);
  testsupport::RunResult listed = testsupport::RunProgram({"list", tap});
  EXPECT_EQ(listed.out, tap +
                            ": TAP, 2 files\n"
                            "  loader.B     Program            LINE 10     6  blocks 1-2\n"
                            "  screen.C     Bytes                16384  6912  blocks 3-4\n");
  // The listing above is checked on every machine; only the comparison below needs tzxlist.
  if (std::system("command -v tzxlist >/dev/null 2>&1") != 0) GTEST_SKIP() << "tzxlist is not installed";
  // Through a disk and back to a tape.
  EXPECT_EQ(testsupport::RunProgram({"convert", tap, scratch.dir + "/game.trd"}).status, 0);
  EXPECT_EQ(testsupport::RunProgram({"convert", scratch.dir + "/game.trd", scratch.dir + "/back.tap"}).status, 0);
  // The names of the two tapes differ, so grep keeps just the lines on types and checksums, which
  // must survive the way through a disk.
  std::string ours =
      testsupport::ShellOutput("tzxlist '" + scratch.dir + "/back.tap' | grep -E 'Program|Bytes|Checksum'");
  EXPECT_EQ(ours, testsupport::ShellOutput("tzxlist '" + tap + "' | grep -E 'Program|Bytes|Checksum'"));
}

}  // namespace

// One way in: every command that reads takes a source alike (a plain file,
// an archive of one image, ARCHIVE//MEMBER, a compressed file, - for
// standard input, a tape), copy among them; list names a member as check
// does; a tar member with or without the "./" tar stores; standard input
// that is compressed is standard input, not a member of it.
#include <gtest/gtest.h>

#include <csignal>
#include <optional>
#include <string>
#include <vector>

#include "headless.h"
#include "run.h"
#include "tools/archivebuilder.h"
#include "tools/diskbuilder.h"
#include "tools/tapbuilder.h"

namespace {

using Bytes = std::vector<uint8_t>;
using diskbuilder::ArchiveKind;

diskbuilder::Disk SampleDisk() {
  diskbuilder::Disk disk = diskbuilder::EmptyDisk("SOURCE");
  diskbuilder::AddFile(disk, "boot", 'B', 120, 100);
  diskbuilder::AddFile(disk, "screen", 'C', 16384, 6912);
  return disk;
}

std::string Text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

TEST(Sources, CopyTakesEverySourceListTakes) {
  const std::string dir = testsupport::MakeTempDir();
  Bytes trd = diskbuilder::TrdBytes(SampleDisk());
  Bytes tap = diskbuilder::TapFile(3, "code", Bytes(300, 7), 32768, 32768);
  diskbuilder::WriteFileBytes(dir + "/game.trd", trd);
  diskbuilder::WriteFileBytes(dir + "/one.zip", diskbuilder::ArchiveBytes(ArchiveKind::Zip, {{"in/game.trd", trd}}));
  diskbuilder::WriteFileBytes(dir + "/two.zip",
                              diskbuilder::ArchiveBytes(ArchiveKind::Zip, {{"a.trd", trd}, {"b.tap", tap}}));
  diskbuilder::WriteFileBytes(dir + "/game.trd.gz", diskbuilder::ArchiveBytes(ArchiveKind::Gz, {{"game.trd", trd}}));
  diskbuilder::WriteFileBytes(dir + "/tape.tap", tap);
  struct Case {
    const char* what;
    std::string argument;
    std::optional<std::string> input;
    const char* file;  // a file the source holds, as list shows it
  };
  const Case cases[] = {
      {"a plain file", "game.trd", std::nullopt, "screen"},
      {"a zip of one image", "one.zip", std::nullopt, "screen"},
      {"a member of a zip", "two.zip//a.trd", std::nullopt, "screen"},
      {"a tape in a zip", "two.zip//b.tap", std::nullopt, "code"},
      {"a compressed file", "game.trd.gz", std::nullopt, "screen"},
      {"standard input", "-", Text(trd), "screen"},
      {"a tape", "tape.tap", std::nullopt, "code"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::RunLimits limits;
    limits.input = c.input;
    testsupport::RunResult listed = testsupport::RunProgram({"list", c.argument}, dir, limits);
    ASSERT_EQ(listed.status, 0) << listed.err;
    EXPECT_NE(listed.out.find(c.file), std::string::npos) << listed.out;
    std::remove((dir + "/dest.trd").c_str());
    ASSERT_EQ(testsupport::RunProgram({"new", "dest.trd"}, dir).status, 0);
    testsupport::RunResult copied = testsupport::RunProgram({"copy", c.argument, "dest.trd"}, dir, limits);
    EXPECT_EQ(copied.status, 0) << copied.err;
    testsupport::RunResult after = testsupport::RunProgram({"list", "dest.trd"}, dir);
    EXPECT_NE(after.out.find(c.file), std::string::npos) << after.out;
  }
}

TEST(Sources, ListNamesAMemberAsCheckDoesWithOrWithoutTarsDotSlash) {
  const std::string dir = testsupport::MakeTempDir();
  Bytes trd = diskbuilder::TrdBytes(SampleDisk());
  diskbuilder::WriteFileBytes(dir + "/all.zip", diskbuilder::ArchiveBytes(ArchiveKind::Zip, {{"game.trd", trd}}));
  diskbuilder::WriteFileBytes(dir + "/all.tgz", diskbuilder::ArchiveBytes(ArchiveKind::TarGz, {{"./game.trd", trd}}));
  for (const std::string member : {"all.zip//game.trd", "all.tgz//game.trd", "all.tgz//./game.trd"}) {
    SCOPED_TRACE(member);
    EXPECT_EQ(testsupport::RunProgram({"check", member}, dir).status, 0);
    testsupport::RunResult text = testsupport::RunProgram({"list", member}, dir);
    EXPECT_EQ(text.status, 0) << text.err;
    // Named as the archive stores it.
    std::string archive = member.substr(0, member.find("//"));
    EXPECT_EQ(text.out.rfind(archive + "//", 0), 0u) << text.out;
    EXPECT_NE(text.out.find("game.trd: TRD"), std::string::npos) << text.out;
    testsupport::RunResult json = testsupport::RunProgram({"list", "--json", member}, dir);
    EXPECT_EQ(json.status, 0) << json.err;
    EXPECT_NE(json.out.find("\"archive\":\"" + archive + "\""), std::string::npos) << json.out;
  }
}

TEST(Sources, CompressedStandardInputIsStandardInput) {
  Bytes gz = diskbuilder::ArchiveBytes(ArchiveKind::Gz, {{"x.trd", diskbuilder::TrdBytes(SampleDisk())}});
  testsupport::RunResult listed = testsupport::RunProgram({"list", "-"}, "", testsupport::WithInput(Text(gz)));
  EXPECT_EQ(listed.status, 0) << listed.err;
  EXPECT_EQ(listed.out.rfind("standard input: TRD", 0), 0u) << listed.out;
}

}  // namespace

namespace {

// Standard input is read as far as its format's bound: a disk image 8 MB, a
// tape 64 MB; the limit is said when reached.
TEST(Sources, StandardInputIsBoundedByItsFormat) {
  // The program stops reading at the bound: what is left unread is the
  // pipe's, not a fault of this test.
  std::signal(SIGPIPE, SIG_IGN);
  Bytes trd = diskbuilder::TrdBytes(SampleDisk());
  trd.resize(9u << 20, 0);
  testsupport::RunResult disk = testsupport::RunProgram({"list", "-"}, "", testsupport::WithInput(Text(trd)));
  EXPECT_EQ(disk.status, 1);
  EXPECT_EQ(disk.err,
            "trovik: standard input: it holds more than 8 MB, more than any disk image: save it to a file first\n");
  Bytes block = diskbuilder::TapBlock(0xFF, Bytes(60000, 0x11));
  Bytes tape = diskbuilder::TapFile(3, "code", Bytes(300, 7), 32768, 32768);
  while (tape.size() < (9u << 20)) tape.insert(tape.end(), block.begin(), block.end());
  testsupport::RunResult listed = testsupport::RunProgram({"list", "-"}, "", testsupport::WithInput(Text(tape)));
  EXPECT_NE(listed.out.find("code"), std::string::npos) << listed.err;
}

}  // namespace

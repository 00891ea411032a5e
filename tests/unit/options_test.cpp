// The options every command shares in how they are told: an unknown option
// named alike in every command (the slips and the options they are near are
// in commandline_test's Usage table), and -q/--quiet of the commands that
// write an image.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "headless.h"
#include "imagebuilder.h"
#include "run.h"
#include "tools/sclbuilder.h"

namespace {

using testsupport::RunProgram;
using testsupport::RunResult;

// The commands as the README and the man page name them.
const char* const commandNames[] = {"list", "extract", "check",  "convert", "view", "new",
                                    "add",  "rm",      "rename", "label",   "move", "copy"};

TEST(Options, AnUnknownOptionIsToldAlikeInEveryCommand) {
  for (const char* name : commandNames) {
    RunResult result = RunProgram({name, "--no-such-option", "a.trd"});
    EXPECT_EQ(result.status, 2) << name;
    EXPECT_EQ(result.err, std::string("trovik ") + name + ": unknown option '--no-such-option'; see 'trovik " + name +
                              " --help'\n");
    EXPECT_EQ(result.out, "") << name;
  }
}

diskbuilder::Disk TwoFiles() {
  diskbuilder::Disk disk = diskbuilder::EmptyDisk("TWO");
  diskbuilder::AddFile(disk, "boot", 'B', 10, 10);
  diskbuilder::AddFile(disk, "code", 'C', 32768, 5000);
  return disk;
}

// Each command that writes, with -q and with --quiet: what it writes is
// written (the image's bytes change, or the new one is there) and nothing
// is printed; an error is still said.
TEST(Options, QuietWritingCommandsSayOnlyTheirErrors) {
  struct Case {
    std::vector<std::string> arguments;
    std::string written;  // the file that changes, or is made (new replaces an empty file)
  };
  const Case cases[] = {
      {{"new", "--force", "made.trd"}, "made.trd"},   {{"add", "disk.trd", "data.C"}, "disk.trd"},
      {{"rm", "disk.trd", "code.C"}, "disk.trd"},     {{"rename", "disk.trd", "code.C", "other.C"}, "disk.trd"},
      {{"label", "disk.trd", "QUIET"}, "disk.trd"},   {{"move", "deleted.trd"}, "deleted.trd"},
      {{"copy", "disk.trd", "made.scl"}, "made.scl"},
  };
  diskbuilder::Disk withDeleted = TwoFiles();
  diskbuilder::DeleteFile(withDeleted, 1);
  for (const char* quiet : {"-q", "--quiet"}) {
    for (const Case& c : cases) {
      std::string dir = testsupport::MakeTempDir();
      std::vector<uint8_t> disk = diskbuilder::TrdBytes(TwoFiles());
      diskbuilder::WriteFileBytes(dir + "/disk.trd", disk);
      diskbuilder::WriteFileBytes(dir + "/deleted.trd", diskbuilder::TrdBytes(withDeleted));
      diskbuilder::WriteFileBytes(dir + "/data.C", std::vector<uint8_t>(300, 0x55));
      diskbuilder::WriteFileBytes(dir + "/made.scl", diskbuilder::SclBytes({}));
      diskbuilder::WriteFileBytes(dir + "/made.trd", {});
      std::vector<uint8_t> before = diskbuilder::ReadFileBytes(dir + "/" + c.written);
      std::vector<std::string> arguments = c.arguments;
      arguments.insert(arguments.begin() + 1, quiet);
      RunResult result = RunProgram(arguments, dir);
      EXPECT_EQ(result.status, 0) << arguments[0] << ": " << result.err;
      EXPECT_EQ(result.out, "") << arguments[0];
      EXPECT_EQ(result.err, "") << arguments[0];
      EXPECT_NE(diskbuilder::ReadFileBytes(dir + "/" + c.written), before) << arguments[0];
    }
  }
  std::string dir = testsupport::MakeTempDir();
  diskbuilder::WriteFileBytes(dir + "/disk.trd", diskbuilder::TrdBytes(TwoFiles()));
  RunResult refused = RunProgram({"rm", "-q", "disk.trd", "none.C"}, dir);
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(refused.err, "trovik: disk.trd: not written: no file matches none.C\n");
}

}  // namespace

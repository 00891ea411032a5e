// The commands that write files or images from an image never lose a file
// while saying all is well: what a target cannot hold is refused, or left
// out and named when --lossy asks for it. Inputs are built with the
// builders of tools/, and what is written is compared with what they put in.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <set>
#include <string>
#include <vector>

#include "headless.h"
#include "imagebuilder.h"
#include "run.h"
#include "tools/tapbuilder.h"

namespace {

using Bytes = std::vector<uint8_t>;
using testsupport::RunProgram;
using testsupport::RunResult;

Bytes Counting(std::size_t size, int seed = 0) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + seed);
  return bytes;
}

void Append(Bytes& to, const Bytes& more) { to.insert(to.end(), more.begin(), more.end()); }

std::set<std::string> Names(const std::string& directory) {
  std::set<std::string> names;
  DIR* dir = opendir(directory.c_str());
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.insert(name);
  }
  closedir(dir);
  return names;
}

// ------------------------------------------------- a block too long for a disk

// A tape whose second block holds 65,355 bytes of data, 75 more than the
// 255 sectors of a TR-DOS file, and a small code file after it.
Bytes TapeWithAHugeBlock() {
  Bytes tape = diskbuilder::TapFile(3, "huge", Counting(65355 - 2, 1), 32768, 32768);
  Append(tape, diskbuilder::TapFile(3, "after", Counting(300, 2), 40000, 32768));
  return tape;
}

const char* const hugeClause = "block 2 (\"huge\"): its 65353 bytes are more than a TR-DOS file holds (65280)";

struct LeftOffCase {
  const char* name;
  std::vector<std::string> arguments;  // run in a directory holding huge.tap and an empty dest.trd
  std::set<std::string> written;       // files that are new afterwards
};

TEST(LeftOff, ABlockNoDiskHoldsIsRefusedUnlessLossy) {
  const std::vector<LeftOffCase> cases = {
      {"convert to TRD", {"convert", "huge.tap", "out.trd"}, {"out.trd"}},
      {"convert to TAP", {"convert", "huge.tap", "out.tap"}, {"out.tap"}},
      {"extract", {"extract", "huge.tap"}, {"after___.C"}},
      {"extract --tap", {"extract", "--tap", "out.tap", "huge.tap"}, {"out.tap"}},
      {"copy", {"copy", "huge.tap", "dest.trd"}, {}},
  };
  for (const LeftOffCase& c : cases) {
    for (bool lossy : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (lossy ? " --lossy" : ""));
      std::string dir = testsupport::MakeTempDir();
      diskbuilder::WriteFileBytes(dir + "/huge.tap", TapeWithAHugeBlock());
      Bytes empty = diskbuilder::TrdBytes(diskbuilder::EmptyDisk("DEST"));
      diskbuilder::WriteFileBytes(dir + "/dest.trd", empty);
      std::vector<std::string> arguments = c.arguments;
      if (lossy) arguments.insert(arguments.begin() + 1, "--lossy");
      RunResult result = RunProgram(arguments, dir);
      std::set<std::string> expected = {"huge.tap", "dest.trd"};
      if (!lossy) {
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "trovik: huge.tap: " + std::string(hugeClause) +
                                  ": nothing written (--lossy writes what can be written without it)\n");
        EXPECT_EQ(Names(dir), expected);
        EXPECT_EQ(diskbuilder::ReadFileBytes(dir + "/dest.trd"), empty);
        continue;
      }
      EXPECT_EQ(result.status, 0) << result.err;
      EXPECT_EQ(result.err, "trovik: huge.tap: " + std::string(hugeClause) + ": left out\n");
      expected.insert(c.written.begin(), c.written.end());
      EXPECT_EQ(Names(dir), expected);
    }
  }
}

// What --lossy writes holds the other file whole.
TEST(LeftOff, LossyKeepsTheRestWhole) {
  std::string dir = testsupport::MakeTempDir();
  diskbuilder::WriteFileBytes(dir + "/huge.tap", TapeWithAHugeBlock());
  ASSERT_EQ(RunProgram({"extract", "--lossy", "huge.tap"}, dir).status, 0);
  EXPECT_EQ(diskbuilder::ReadFileBytes(dir + "/after___.C"), Counting(300, 2));
  ASSERT_EQ(RunProgram({"convert", "--lossy", "huge.tap", "out.tap"}, dir).status, 0);
  EXPECT_EQ(diskbuilder::ReadFileBytes(dir + "/out.tap"),
            diskbuilder::TapFile(3, "after", Counting(300, 2), 40000, 32768));
  // Named by a pattern, the files asked for are whole: nothing to refuse.
  RunResult named = RunProgram({"extract", "-f", "huge.tap", "after.C"}, dir);
  EXPECT_EQ(named.status, 0) << named.err;
  EXPECT_EQ(named.err, "");
  // A pattern that matches nothing is told what was left off.
  RunResult unmatched = RunProgram({"extract", "huge.tap", "huge.C"}, dir);
  EXPECT_EQ(unmatched.status, 1);
  EXPECT_EQ(unmatched.err, "trovik: huge.tap: no file matches 'huge.C'\ntrovik: huge.tap: " + std::string(hugeClause) +
                               ": left out\n");
}

}  // namespace

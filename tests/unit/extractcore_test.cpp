// The values every extraction is built from: which bytes a file is made of,
// the names it is stored under, and the writing of one file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "image/catalogfile.h"
#include "image/outputname.h"
#include "platform/filewriter.h"
#include "headless.h"
#include "imagebuilder.h"

namespace {

using Bytes = std::vector<uint8_t>;

// One row of the table: the catalogue values fed to MakeEntry, then the byte counts expected in
// each mode. The label is printed when a check on that row fails.
struct ExtentCase {
  const char* what;
  uint8_t type;
  uint16_t start;
  uint16_t length;
  uint8_t sectors;
  // For type 'B' the start value is expected as the raw count when it lies between the length and
  // the sectors' capacity, both ends included. With length 600 in 3 sectors, 700 and 768 are
  // taken, but 800 exceeds 3 * 256 = 768, so the count falls back to 600.
  uint32_t raw;
  // Whole sectors by the entry's own sector count, not the length rounded up: length 256 in 2
  // sectors gives 512. The row with length 0 expects 0 although it has one sector.
  uint32_t hobeta;
};

TEST(FileExtent, TakesBasicVariablesAndTheHobetaSectorCount) {
  const ExtentCase cases[] = {
      {"a program with variables", 'B', 700, 600, 3, 700, 768},
      {"variables filling the sectors", 'B', 768, 600, 3, 768, 768},
      {"a start beyond the sectors is no count", 'B', 800, 600, 3, 600, 768},
      {"a start below the length", 'B', 10, 500, 2, 500, 512},
      {"a code file keeps its length", 'C', 700, 600, 3, 600, 768},
      {"length 256 in 2 sectors", 'C', 0, 256, 2, 256, 512},
      {"no bytes at all", 'C', 0, 0, 1, 0, 0},
  };
  for (const ExtentCase& c : cases) {
    image::CatalogEntry entry = diskbuilder::MakeEntry("f", c.type, c.start, c.length, c.sectors, 3, 2);
    EXPECT_EQ(image::ExtentOf(entry, image::FileMode::Raw).byteCount, c.raw) << c.what;
    EXPECT_EQ(image::ExtentOf(entry, image::FileMode::Hobeta).byteCount, c.hobeta) << c.what;
    // Position is a byte offset that depends on neither type nor length: 2 * 16 + 3 = 35 sectors
    // of 256 bytes, so 8960 in every row.
    EXPECT_EQ(image::ExtentOf(entry, image::FileMode::Raw).position, (2u * 16 + 3) * 256) << c.what;
  }
}

TEST(StoredNames, OfOneRequestDifferInMoreThanCase) {
  std::vector<image::StoredName> taken;
  std::vector<std::string> chosen;
  for (const char* name : {"ABC", "abc", "Abc", "other"}) {
    image::CatalogEntry entry = diskbuilder::MakeEntry(name, 'C', 0, 10, 1, 0, 1);
    image::StoredName stored = image::ChooseStoredName(image::MakeOutputName(entry, image::FileMode::Raw), taken);
    // Each choice must join the list before the next name is chosen, or later names would have
    // nothing to collide with.
    taken.push_back(stored);
    chosen.emplace_back(stored.View());
  }
  // "Abc" gets ~3 because ~2 would differ from "abc_____~2.C" only in case.
  EXPECT_EQ(chosen, (std::vector<std::string>{"ABC_____.C", "abc_____~2.C", "Abc_____~3.C", "other___.C"}));
}

// A file taken out of an image, kept or replaced as --force says.
platform::WriteOutcome WriteTakenOut(int directory, const char* name, std::span<const uint8_t> head,
                                     std::span<const uint8_t> body, bool replace) {
  return platform::WriteHostFile(directory, name, head, body, platform::OnExisting(replace));
}

TEST(WriteFile, KeepsOrReplacesAndNeverWritesThroughALink) {
  std::string dir = testsupport::MakeTempDir();
  int directory = open(dir.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(directory, 0);
  const Bytes head = {'h'};
  const Bytes body = {'b', 'o', 'd', 'y'};
  diskbuilder::WriteFileBytes(dir + "/kept", {'o', 'l', 'd'});
  platform::WriteOutcome kept = WriteTakenOut(directory, "kept", head, body, false);
  EXPECT_EQ(kept.errnoValue, EEXIST);
  EXPECT_EQ(diskbuilder::ReadFileBytes(dir + "/kept"), (Bytes{'o', 'l', 'd'}));
  // Replacing also shows the order of the parts: head first, then body.
  EXPECT_TRUE(WriteTakenOut(directory, "kept", head, body, true).Ok());
  EXPECT_EQ(diskbuilder::ReadFileBytes(dir + "/kept"), (Bytes{'h', 'b', 'o', 'd', 'y'}));
  EXPECT_TRUE(WriteTakenOut(directory, "new", {}, body, false).Ok());
  EXPECT_EQ(diskbuilder::ReadFileBytes(dir + "/new"), body);
  // A link in the way is replaced as a name; its target is never written.
  diskbuilder::WriteFileBytes(dir + "/target", {'t'});
  // The relative link resolves inside the temporary directory, to the file just written.
  ASSERT_EQ(symlink("target", (dir + "/link").c_str()), 0);
  EXPECT_EQ(WriteTakenOut(directory, "link", {}, body, false).errnoValue, EEXIST);
  EXPECT_TRUE(WriteTakenOut(directory, "link", {}, body, true).Ok());
  EXPECT_EQ(diskbuilder::ReadFileBytes(dir + "/target"), (Bytes{'t'}));
  struct stat status;
  // lstat looks at the name itself; stat would follow a surviving link and report a regular file
  // either way.
  ASSERT_EQ(lstat((dir + "/link").c_str(), &status), 0);
  EXPECT_TRUE(S_ISREG(status.st_mode));
  // A directory of the name: nothing left behind but what was there.
  ASSERT_EQ(mkdir((dir + "/taken").c_str(), 0755), 0);
  // Even with replacing allowed, a directory is refused.
  EXPECT_EQ(WriteTakenOut(directory, "taken", {}, body, true).errnoValue, EISDIR);
  close(directory);
}

}  // namespace

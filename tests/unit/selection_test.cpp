// Which files trovik extract takes for its patterns, and the names and byte
// counts it plans for them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/selection.h"
#include "image/open.h"
#include "imagebuilder.h"

namespace {

// Builds the small disk that most tests here select from and plan for: seven catalog entries,
// where the number in each trailing comment is the number the tests pass and expect back. The disk
// is written out as TRD bytes and read in again, so selection and planning work on what the image
// reader returns and not on the builder's own struct. One group of tests checks which numbers
// cli::SelectFiles takes for a list of patterns, the other which names and byte counts
// cli::PlanFiles gives to numbers. Adding, dropping or reordering a file here shifts the expected
// lists throughout.
image::Disk Disk() {
  diskbuilder::Disk disk = diskbuilder::EmptyDisk("SEL");
  diskbuilder::AddFile(disk, "boot", 'B', 10, 200);           // 1
  diskbuilder::AddFile(disk, "screen", 'C', 16384, 6912);     // 2
  diskbuilder::AddFile(disk, "Boot", 'B', 10, 100);           // 3
  int gone = diskbuilder::AddFile(disk, "old", 'B', 10, 50);  // 4
  // Deleting keeps the catalog slot, so the files added afterwards are still 5, 6 and 7, and
  // number 4 stays addressable.
  diskbuilder::DeleteFile(disk, gone);
  // This name holds a literal * for the escaping case, and it meets the next file's name once the
  // * is replaced by _.
  diskbuilder::AddFile(disk, "a*b", 'C', 0, 10);         // 5
  diskbuilder::AddFile(disk, "a_b", 'C', 0, 10);         // 6
  diskbuilder::AddFile(disk, "none", 'C', 0, 0, {}, 0);  // 7
  image::Opened opened = image::ReadImage(diskbuilder::TrdBytes(disk), "s.trd");
  // EXPECT and not ASSERT, because an ASSERT returns without a value and so compiles only in a
  // function returning void.
  EXPECT_TRUE(opened.Ok());
  return opened.disk;
}

// One call of SelectFiles and its whole expected result. The last two lists run in parallel: for
// each pattern that took nothing, deletedMatches holds how many deleted files it would have named.
// "?ld.B" without deleted files gives {"?ld.B"} and {1}, while "*.X" gives a 0.
struct SelectCase {
  const char* name;
  std::vector<std::string> patterns;
  bool deleted;
  std::vector<int> numbers;
  std::vector<std::string> unmatched;
  std::vector<int> deletedMatches;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// SelectCase; without it a failure prints the parameter as raw bytes.
void PrintTo(const SelectCase& c, std::ostream* out) { *out << c.name; }

class Selections : public testing::TestWithParam<SelectCase> {};

TEST_P(Selections, TakeTheMatchingFilesInCatalogOrder) {
  const SelectCase& c = GetParam();
  cli::Selection selection = cli::SelectFiles(Disk(), c.patterns, c.deleted);
  // The numbers come in catalog order whatever the order of the patterns: {"#6", "#1"} gives {1,
  // 6}. A file that two patterns name is listed once.
  EXPECT_EQ(selection.numbers, c.numbers);
  EXPECT_EQ(selection.unmatched, c.unmatched);
  EXPECT_EQ(selection.deletedMatches, c.deletedMatches);
}

// The name field becomes part of the test's name, so it must be unique and hold only letters and
// digits. An empty pattern list stands for every file.
INSTANTIATE_TEST_SUITE_P(Cases, Selections,
                         testing::Values(SelectCase{"all", {}, false, {1, 2, 3, 5, 6, 7}, {}, {}},
                                         SelectCase{"alldeleted", {}, true, {1, 2, 3, 4, 5, 6, 7}, {}, {}},
                                         SelectCase{"basic", {"*.B"}, false, {1, 3}, {}, {}},
                                         SelectCase{"exact", {"boot.B"}, false, {1}, {}, {}},
                                         SelectCase{"case", {"[bB]oot.B", "boot.B"}, false, {1, 3}, {}, {}},
                                         SelectCase{"once", {"*", "boot.B"}, false, {1, 2, 3, 5, 6, 7}, {}, {}},
                                         SelectCase{"literal", {"a\\*b.C"}, false, {5}, {}, {}},
                                         SelectCase{"class", {"a?b.C"}, false, {5, 6}, {}, {}},
                                         SelectCase{"nothing", {"*.X", "boot.B"}, false, {1}, {"*.X"}, {0}},
                                         SelectCase{"onlydeleted", {"?ld.B"}, false, {}, {"?ld.B"}, {1}},
                                         SelectCase{"deletedtaken", {"?ld.B"}, true, {4}, {}, {}},
                                         // ERASE overwrote the first letter: any first letter names it.
                                         SelectCase{"asitwas", {"old.B"}, true, {4}, {}, {}},
                                         SelectCase{"asitwasanother", {"bld.B"}, true, {4}, {}, {}},
                                         SelectCase{"asitwashidden", {"old.B"}, false, {}, {"old.B"}, {1}},
                                         SelectCase{"asitwaswild", {"o*"}, true, {4}, {}, {}},
                                         // The names the viewer's list shows, blanks and all, as view takes them.
                                         SelectCase{"padded", {"boot    .B"}, false, {1}, {}, {}},
                                         SelectCase{"aslisted", {"screen  .C  "}, false, {2}, {}, {}},
                                         SelectCase{"paddedwild", {"?oot    .B"}, false, {1, 3}, {}, {}},
                                         // A catalog number tells files of one name apart.
                                         SelectCase{"number", {"#3"}, false, {3}, {}, {}},
                                         SelectCase{"numbers", {"#6", "#1"}, false, {1, 6}, {}, {}},
                                         SelectCase{"numberwithname", {"#1", "boot.B"}, false, {1}, {}, {}},
                                         SelectCase{"numberdeleted", {"#4"}, false, {}, {"#4"}, {1}},
                                         SelectCase{"numberdeletedtaken", {"#4"}, true, {4}, {}, {}},
                                         SelectCase{"numberpastthefiles", {"#8"}, false, {}, {"#8"}, {0}},
                                         SelectCase{"numberzero", {"#0"}, false, {}, {"#0"}, {0}},
                                         SelectCase{"numberpastthecatalog", {"#129"}, false, {}, {"#129"}, {0}},
                                         SelectCase{"numberwithmore", {"#1x"}, false, {}, {"#1x"}, {0}}),
                         [](const testing::TestParamInfo<SelectCase>& info) { return std::string(info.param.name); });

// A tape's order is its load order: the patterns' order, each pattern's
// files in catalog order, each file at the first pattern that names it.
TEST(Selection, InThePatternsOrder) {
  // "*.C" takes 2, 5, 6 and 7, "#3" adds 3 and "boot.B" adds 1; "*" then finds nothing new, since
  // 4 is deleted and deleted files were not asked for.
  EXPECT_EQ(cli::SelectFiles(Disk(), {"*.C", "#3", "boot.B", "*"}, false).inPatternOrder,
            (std::vector<int>{2, 5, 6, 7, 3, 1}));
  EXPECT_EQ(cli::SelectFiles(Disk(), {}, false).inPatternOrder, (std::vector<int>{1, 2, 3, 5, 6, 7}));
}

TEST(Plans, NameEachFileOnceWithoutRegardToCase) {
  image::Disk disk = Disk();
  // PlanFiles takes the numbers as given, the deleted file 4 among them, whose overwritten first
  // letter comes out as _.
  std::vector<cli::PlannedFile> plan = cli::PlanFiles(disk, {1, 2, 3, 4, 5, 6, 7}, image::FileMode::Raw);
  std::vector<std::string> names;
  std::vector<uint32_t> counts;
  for (const cli::PlannedFile& file : plan) {
    names.push_back(std::string(file.name.View()));
    counts.push_back(file.extent.byteCount);
  }
  // "a*b" and "a_b" come to one name; a file of no bytes is named as any other.
  EXPECT_EQ(names, (std::vector<std::string>{"boot____.B", "screen__.C", "Boot____~2.B", "_ld_____.B", "a_b_____.C",
                                             "a_b_____~2.C", "none____.C"}));
  // Raw mode plans the catalog's byte lengths, not whole sectors: file 1 counts 200 and not 256.
  EXPECT_EQ(counts, (std::vector<uint32_t>{200, 6912, 100, 50, 10, 10, 0}));
  // The plan follows the numbers passed in, so with 1 to 7 file n sits at index n - 1.
  EXPECT_TRUE(plan[6].Empty());
  // The display name keeps the catalog's spelling, without the filling blanks or the ~2 that only
  // the output name needs.
  EXPECT_EQ(plan[2].display, "Boot.B");
}

// --plain-names: the name without the blanks (and zeros) that fill its 8
// bytes, still made safe and still one name per file.
TEST(Plans, PlainNamesLeaveOutTheFillingBlanks) {
  std::vector<std::string> names;
  for (const cli::PlannedFile& file : cli::PlanFiles(Disk(), {1, 2, 3, 4, 5, 6, 7}, image::FileMode::Raw, true)) {
    names.push_back(std::string(file.name.View()));
  }
  EXPECT_EQ(names, (std::vector<std::string>{"boot.B", "screen.C", "Boot~2.B", "_ld.B", "a_b.C", "a_b~2.C", "none.C"}));

  diskbuilder::Disk built = diskbuilder::EmptyDisk("PLAIN");
  // The first two names become the same once their filling blanks go, hence run~2. The third is
  // filled with real underscores, which are part of the name and stay.
  diskbuilder::AddFile(built, "run", 'B', 10, 100);
  diskbuilder::AddFile(built, "run     ", 'B', 10, 100);
  diskbuilder::AddFile(built, "run_____", 'B', 10, 100);
  diskbuilder::AddFile(built, "my game", 'B', 10, 100);
  // The start field's low byte 'x' and high byte 't' follow the type 't', which makes the
  // extension txt. Blanks before the name are not filling and turn into _.
  diskbuilder::AddFile(built, "  lead", 't', 'x' | 't' << 8, 100);
  diskbuilder::AddFile(built, "        ", 'C', 0, 100);
  diskbuilder::AddFile(built, "eight ch", 'C', 0, 100);
  int zeros = diskbuilder::AddFile(built, "ab", 'C', 0, 100);
  // AddFile returns a number counted from 1 and entries is indexed from 0. The zeros go right
  // after "ab" and must be set before TrdBytes writes the catalog.
  built.entries[static_cast<std::size_t>(zeros - 1)].name[2] = 0;
  built.entries[static_cast<std::size_t>(zeros - 1)].name[3] = 0;
  image::Opened opened = image::ReadImage(diskbuilder::TrdBytes(built), "p.trd");
  ASSERT_TRUE(opened.Ok());
  names.clear();
  for (const cli::PlannedFile& file :
       cli::PlanFiles(opened.disk, {1, 2, 3, 4, 5, 6, 7, 8}, image::FileMode::Raw, true)) {
    names.push_back(std::string(file.name.View()));
  }
  // A name of blanks alone keeps them, as _: a name must not start at its full stop.
  EXPECT_EQ(names, (std::vector<std::string>{"run.B", "run~2.B", "run_____.B", "my_game.B", "__lead.txt", "________.C",
                                             "eight_ch.C", "ab.C"}));
  names.clear();
  // In Hobeta mode the ~2 still goes before the full stop, and the $ stands after it.
  for (const cli::PlannedFile& file : cli::PlanFiles(opened.disk, {1, 2}, image::FileMode::Hobeta, true)) {
    names.push_back(std::string(file.name.View()));
  }
  EXPECT_EQ(names, (std::vector<std::string>{"run.$B", "run~2.$B"}));
}

TEST(Plans, HobetaNamesAndWholeSectors) {
  std::vector<cli::PlannedFile> plan = cli::PlanFiles(Disk(), {1, 3}, image::FileMode::Hobeta);
  ASSERT_EQ(plan.size(), 2u);
  EXPECT_EQ(plan[0].name.View(), "boot____.$B");
  EXPECT_EQ(plan[1].name.View(), "Boot____~2.$B");
  // Hobeta takes whole sectors: the file's 200 bytes round up to one sector of 256.
  EXPECT_EQ(plan[0].extent.byteCount, 256u);
  EXPECT_EQ(plan[0].held, 256u);
}

TEST(Plans, HeldCountsStopWhereTheImageEnds) {
  diskbuilder::Disk built = diskbuilder::EmptyDisk("CUT");
  diskbuilder::AddFile(built, "cut", 'C', 0, 1000);
  // The second argument cuts the image: 4096 bytes are the first track's 16 sectors of 256, which
  // leaves 300 bytes of the file that follows.
  image::Opened opened = image::ReadImage(diskbuilder::TrdBytes(built, 4096 + 300), "c.trd");
  ASSERT_TRUE(opened.Ok());
  std::vector<cli::PlannedFile> plan = cli::PlanFiles(opened.disk, {1}, image::FileMode::Raw);
  ASSERT_EQ(plan.size(), 1u);
  // The extent says what the catalog declares, while held says how much of it the image really
  // has.
  EXPECT_EQ(plan[0].extent.byteCount, 1000u);
  EXPECT_EQ(plan[0].held, 300u);
}

}  // namespace

// What trovik check finds on a disk, one fault at a time, and the map it
// draws of a disk.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "cli/diskmap.h"
#include "cli/findings.h"
#include "image/open.h"
#include "imagebuilder.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Three files laid as TR-DOS lays them: boot at track 1 sector 0, code from
// sector 1 for 20 sectors, data at track 2 sector 5.
diskbuilder::Disk SoundDisk() {
  // The sectors add up to 1 + 20 + 2 = 23, from track 1 sector 0 to track 2 sector 6. The first
  // free sector is therefore track 2 sector 7, and 2560 - 16 - 23 = 2521 sectors are free. The
  // expected lines below rest on these figures, so a changed file here changes them too.
  diskbuilder::Disk disk = diskbuilder::EmptyDisk("CHECK");
  diskbuilder::AddFile(disk, "boot", 'B', 10, 200);
  diskbuilder::AddFile(disk, "code", 'C', 32768, 5000);
  diskbuilder::AddFile(disk, "data", 'D', 0, 300);
  return disk;
}

// One row of the table: a disk and the exact report it must give. The image is a function, so each
// disk is built when its test runs and not with the table. The flag is the expected answer of
// cli::Troubled: true where a warning or an error is among the findings, false for none or for
// notes alone.
struct CheckCase {
  const char* name;
  std::function<Bytes()> image;
  std::vector<std::string> lines;  // the findings, then the summary
  bool troubled;
};

// A size other than 0 cuts the image. The case "cut" asks for 4096 * 2 + 256 * 3 + 100 bytes: two
// whole tracks, three sectors of track 2 and 100 bytes of the fourth. Code, which ends at track 2
// sector 4, then lacks 512 - 100 = 412 bytes over two sectors.
Bytes Trd(const diskbuilder::Disk& disk, std::size_t size = 0) { return diskbuilder::TrdBytes(disk, size); }

// Applies one change to a fresh sound disk before it is encoded, so whatever is found comes from
// that change. A change that adds a file must also bring the disk information into line, or
// further findings appear.
Bytes Changed(const std::function<void(diskbuilder::Disk&)>& change) {
  diskbuilder::Disk disk = SoundDisk();
  change(disk);
  return Trd(disk);
}

// The summary comes last even when nothing is found, so a sound disk still gives one line. The
// order of the findings is kept, and the tests compare it.
std::vector<std::string> Lines(const std::string& path, const std::vector<cli::Finding>& findings) {
  std::vector<std::string> lines;
  for (const cli::Finding& finding : findings) lines.push_back(cli::FindingLine(path, finding));
  lines.push_back(cli::CheckSummaryLine(path, findings));
  return lines;
}

// The table is a local static, built at the first call, so it does not depend on the order in
// which globals are initialised.
const std::vector<CheckCase>& Cases() {
  static const std::vector<CheckCase> cases = {
      {"sound", [] { return Trd(SoundDisk()); }, {"d.trd: no findings\n"}, false},
      {"filecount",
       [] { return Changed([](diskbuilder::Disk& d) { d.info.fileCount = 5; }); },
       {"d.trd: warning: the disk information counts 5 files, the catalog holds 3\n", "d.trd: 1 finding: 1 warning\n"},
       true},
      {"deletedcount",
       [] { return Changed([](diskbuilder::Disk& d) { d.info.deletedCount = 2; }); },
       {"d.trd: warning: the disk information counts 2 deleted, the catalog holds 0\n",
        "d.trd: 1 finding: 1 warning\n"},
       true},
      {"firstfree",
       [] { return Changed([](diskbuilder::Disk& d) { d.info.firstFreeSector = 3; }); },
       {"d.trd: warning: the disk information's first free sector is track 2 sector 3, the catalog's files end "
        "before track 2 sector 7\n",
        "d.trd: 1 finding: 1 warning\n"},
       true},
      {"freesectors",
       [] { return Changed([](diskbuilder::Disk& d) { d.info.freeSectors = 0xFFC5; }); },
       {"d.trd: warning: the disk information counts 65477 free sectors, the catalog leaves 2521\n",
        "d.trd: 1 finding: 1 warning\n"},
       true},
      {"overlap",
       [] {
         return Changed([](diskbuilder::Disk& d) {
           // Four sectors from track 2 sector 3 cover sectors 3 to 6: the last two of code (3 and
           // 4) and both of data (5 and 6). One entry thus gives two overlaps, each reported with
           // its own first shared sector.
           diskbuilder::PutEntry(d, diskbuilder::MakeEntry("copy", 'C', 0, 1024, 4, 3, 2));
           d.info.fileCount = 4;
           // The copy ends where data ends, at sector 6, so the first free sector is still 7 and
           // only the overlaps are reported.
           d.info.firstFreeSector = 7;
         });
       },
       {"d.trd: error: file 2 (code.C) and file 4 (copy.C) share 2 sectors from track 2 sector 3\n",
        "d.trd: error: file 3 (data.D) and file 4 (copy.C) share 2 sectors from track 2 sector 5\n",
        "d.trd: 2 findings: 2 errors\n"},
       true},
      {"systemtrack",
       [] {
         return Changed([](diskbuilder::Disk& d) {
           // Only the first file moves. Data is still the last on the disk, so the first free
           // sector stays right and the start in track 0 is the single fault.
           d.entries[0].firstTrack = 0;
           d.entries[0].firstSector = 9;
         });
       },
       {"d.trd: error: file 1 (boot.B) starts in the system track, at track 0 sector 9\n",
        "d.trd: 1 finding: 1 error\n"},
       true},
      {"sectorbeyond",
       [] {
         return Changed([](diskbuilder::Disk& d) {
           // Track 1 sector 21 is 16 + 21 = 37 sectors from the start of the disk, the same place
           // as track 2 sector 5. The file covers the sectors it always did, so the sector number
           // alone is at fault.
           d.entries[2].firstSector = 21;
           d.entries[2].firstTrack = 1;
         });
       },
       {"d.trd: error: file 3 (data.D) starts at sector 21, beyond the 16 of a track\n", "d.trd: 1 finding: 1 error\n"},
       true},
      {"cut",
       [] { return Trd(SoundDisk(), 4096 * 2 + 256 * 3 + 100); },
       {"d.trd: error: file 2 (code.C): 2 of its 20 sectors are not in the image, 412 bytes, from track 2 "
        "sector 3\n",
        "d.trd: error: file 3 (data.D): 2 of its 2 sectors are not in the image, 512 bytes, from track 2 "
        "sector 5\n",
        "d.trd: 2 findings: 2 errors\n"},
       true},
      {"fortytracks",
       [] {
         return Changed([](diskbuilder::Disk& d) {
           d.info.diskType = 0x19;
           // With 40 tracks the free count has to follow the type: 640 sectors less 16 of the
           // system track and 23 of files, 601. Left at 2521, it would not match the catalog.
           d.info.freeSectors = 40 * 16 - 39;
         });
       },
       {"d.trd: no findings\n"},
       false},
      {"afterend",
       [] {
         diskbuilder::Disk d = SoundDisk();
         std::vector<uint8_t> bytes = Trd(d);
         // Entry 4 stays the end marker; entry 6 holds a file TR-DOS never sees.
         image::EncodeCatalogEntry(diskbuilder::MakeEntry("hidden", 'C', 0, 256, 1, 0, 100), bytes.data() + 5 * 16);
         return bytes;
       },
       {"d.trd: warning: entry 6 (hidden.C) comes after the end of the catalog at entry 4: TR-DOS does not see it\n",
        "d.trd: 1 finding: 1 warning\n"},
       true},
      {"lengths",
       [] {
         // The last argument of AddFile sets the sector count apart from the length. Two sectors
         // hold 512 of the first file's 1000 bytes, so 488 are lost and it is a warning; sectors
         // to spare are only a note.
         diskbuilder::Disk d = diskbuilder::EmptyDisk("L");
         diskbuilder::AddFile(d, "short", 'C', 0, 1000, {}, 2);
         diskbuilder::AddFile(d, "long", 'C', 0, 100, {}, 3);
         // Program and variables, with and without the auto-start line behind them.
         diskbuilder::AddFile(d, "vars", 'B', 700, 300, {}, 3);
         // 254 bytes would fit one sector, but the four bytes of the auto-start line bring them to
         // 258, so the second sector is needed and no note may appear.
         diskbuilder::AddFile(d, "autorun", 'B', 254, 254, {}, 2);
         diskbuilder::AddFile(d, "loader", 'B', 100, 100, {}, 12);
         return Trd(d);
       },
       {"d.trd: warning: file 1 (short.C) has 2 sectors, its 1000 bytes need 4: the last 488 bytes of its length "
        "are not in its sectors\n",
        "d.trd: note: file 2 (long.C) has 3 sectors, its 100 bytes need 1\n",
        "d.trd: note: file 5 (loader.B) has 12 sectors, its 100 bytes need 1\n",
        "d.trd: 3 findings: 1 warning, 2 notes\n"},
       true},
      {"basicstartpast",
       [] {
         // The length field, 100, fits the single sector, so only the start field can raise the
         // warning.
         diskbuilder::Disk d = diskbuilder::EmptyDisk("B");
         // A program of 100 bytes in one sector whose start field claims 900
         // bytes of program and variables: the 256 bytes of one sector hold
         // under a third of them.
         diskbuilder::AddFile(d, "loader", 'B', 900, 100, {}, 1);
         return Trd(d);
       },
       {"d.trd: warning: file 1 (loader.B): its start field gives 900 bytes of program and variables, past the 256 "
        "bytes of its 1 sector\n",
        "d.trd: 1 finding: 1 warning\n"},
       true},
      {"infobytes",
       [] {
         return Changed([](diskbuilder::Disk& d) {
           // With a type that names no geometry, the track count comes from the image, 160, and
           // the free count is checked against that: 2560 - 39 = 2521. Both findings are notes, so
           // the disk is not troubled.
           d.info.diskType = 0x42;
           d.info.unused[0] = 0x00;
           d.info.freeSectors = 160 * 16 - 39;
         });
       },
       {"d.trd: note: the disk type byte is 0x42, none of TR-DOS's (0x16 to 0x19); the image's 160 tracks are taken\n",
        "d.trd: note: the TR-DOS identification byte (track 0 sector 8, byte 0xE7) is 0x00, not 0x10\n",
        "d.trd: 2 findings: 2 notes\n"},
       false},
  };
  return cases;
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// CheckCase. Without it a failure would print the raw bytes of the struct.
void PrintTo(const CheckCase& c, std::ostream* out) { *out << c.name; }

class Checks : public testing::TestWithParam<CheckCase> {};

// Comparing the whole list makes a surplus finding fail as surely as a missing one. A damaged disk
// must still open: the faults are for CheckDisk to report, not for the reader to refuse.
TEST_P(Checks, FindWhatIsWrongAndNothingElse) {
  const CheckCase& c = GetParam();
  image::Opened opened = image::ReadImage(c.image(), "d.trd");
  ASSERT_TRUE(opened.Ok()) << opened.error.detail;
  std::vector<cli::Finding> findings = cli::CheckDisk(opened.disk);
  EXPECT_EQ(Lines("d.trd", findings), c.lines);
  EXPECT_EQ(cli::Troubled(findings), c.troubled);
}

// The case name becomes the end of the test's name, so it must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, Checks, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<CheckCase>& info) { return std::string(info.param.name); });

TEST(Checks, TheContainersWarningsAreFindings) {
  image::Opened opened = image::ReadImage(Trd(SoundDisk()), "d.trd");
  // The warnings are put in by hand on a disk that has none of its own. A position of 9 is printed
  // as "(at byte 9)"; -1 stands for no position and prints nothing.
  opened.disk.warnings.push_back(image::Warning{"the checksum is 0x1234, the bytes sum to 0x1235", 9});
  opened.disk.warnings.push_back(image::Warning{"12 bytes follow the last track", -1});
  EXPECT_EQ(
      Lines("d.trd", cli::CheckDisk(opened.disk)),
      (std::vector<std::string>{
          "d.trd: warning: the TRD container: the checksum is 0x1234, the bytes sum to 0x1235 (at byte 9)\n",
          "d.trd: warning: the TRD container: 12 bytes follow the last track\n", "d.trd: 2 findings: 2 warnings\n"}));
}

TEST(Checks, APastTheDiskFileIsAnError) {
  diskbuilder::Disk disk = diskbuilder::EmptyDisk("ONE", 40);
  disk.info.diskType = 0x19;
  // Two files of 255 sectors, the most a one-byte sector count can hold, fill 510 of the 624
  // sectors behind the system track. They end before track 32 sector 14 and leave 114 free.
  diskbuilder::AddFile(disk, "fill", 'C', 0, 255 * 256, {}, 255);
  diskbuilder::AddFile(disk, "fill", 'C', 0, 255 * 256, {}, 255);
  // 118 sectors from track 32 sector 14 are four more than the 114 left, so the file ends at track
  // 40 sector 3, while the last track is 39.
  diskbuilder::PutEntry(disk, diskbuilder::MakeEntry("last", 'C', 0, 30000, 118, 14, 32));
  // Only the file count is brought up to date. The first free sector and the free count still
  // describe the disk without the last file, which gives the two warnings expected below.
  disk.info.fileCount = 3;
  image::Opened opened = image::ReadImage(Trd(disk), "d.trd");
  ASSERT_TRUE(opened.Ok());
  std::vector<std::string> lines = Lines("d.trd", cli::CheckDisk(opened.disk));
  std::vector<std::string> expected = {
      "d.trd: warning: the disk information's first free sector is track 32 sector 14, the catalog's files end "
      "before track 40 sector 4\n",
      "d.trd: warning: the disk information counts 114 free sectors, the catalog leaves 0\n",
      "d.trd: error: file 3 (last.C) runs past the end of the disk (40 tracks) to track 40 sector 3\n",
      "d.trd: error: file 3 (last.C): 4 of its 118 sectors are not in the image, 1024 bytes, from track 40 sector 0\n",
      "d.trd: 4 findings: 2 errors, 2 warnings\n"};
  EXPECT_EQ(lines, expected);
}

TEST(DiskMap, ShowsEveryHolderOfEverySector) {
  diskbuilder::Disk disk = diskbuilder::EmptyDisk("MAP", 4);
  diskbuilder::AddFile(disk, "one", 'C', 0, 256 * 3);
  // The deleted file keeps sectors 3 and 4 of track 1, shown as x, but takes no letter: file 3 is
  // B, not C.
  int gone = diskbuilder::AddFile(disk, "gone", 'C', 0, 256 * 2);
  diskbuilder::DeleteFile(disk, gone);
  diskbuilder::AddFile(disk, "two", 'C', 0, 256 * 14);
  // Over the end of "two" and into track 3, which the image does not hold.
  diskbuilder::PutEntry(disk, diskbuilder::MakeEntry("three", 'C', 0, 256 * 17, 17, 1, 2));
  // Three tracks are kept, so the two sectors of "three" that fall in track 3 show as ? and not as
  // its letter.
  image::Opened opened = image::ReadImage(Trd(disk, 3 * 4096), "m.trd");
  ASSERT_TRUE(opened.Ok());
  cli::DiskMap map = cli::MapDisk(opened.disk);
  EXPECT_EQ(map.tracks, 160);
  std::string text = cli::MapText(map, opened.disk, false);
  std::string expected =
      "   0 ################\n"
      "   1 AAAxxBBBBBBBBBBB\n"
      "   2 B!!CCCCCCCCCCCCC\n"
      "   3 ??..............\n";
  EXPECT_EQ(text.substr(0, expected.size()), expected);
  std::string key = text.substr(text.find("\n\n") + 2);
  EXPECT_EQ(key,
            "  A  file 1 one.C\n"
            "  B  file 3 two.C\n"
            "  C  file 4 three.C\n"
            "  #  the system track: catalog and disk information\n"
            "  .  free: no file claims it\n"
            "  x  a deleted file's\n"
            "  !  claimed by two files or more\n"
            "  ?  a file's, not in the image\n");
}

TEST(DiskMap, ColourOnlyWhenAskedAndTwoLettersPastSixtyTwoFiles) {
  // Seventy files of one sector each, laid from track 1, so every cell of that row belongs to a
  // different file.
  diskbuilder::Disk disk = diskbuilder::DiskOfPattern(std::string(70, 'L'), 256);
  image::Opened opened = image::ReadImage(Trd(disk), "m.trd");
  ASSERT_TRUE(opened.Ok());
  std::string plain = cli::MapText(cli::MapDisk(opened.disk), opened.disk, false);
  EXPECT_EQ(plain.find('\x1b'), std::string::npos);
  // A row is 53 characters: 5 for the track number and its space, 16 cells of two, 15 spaces
  // between them and the line end. The system track's sign is doubled to keep the columns in line.
  EXPECT_EQ(plain.substr(0, 2 * 53), std::string("   0 ## ## ## ## ## ## ## ## ## ## ## ## ## ## ## ##\n") +
                                         "   1 AA AB AC AD AE AF AG AH AI AJ AK AL AM AN AO AP\n");
  std::string coloured = cli::MapText(cli::MapDisk(opened.disk), opened.disk, true);
  EXPECT_NE(coloured.find("\x1b[31mAA\x1b[0m"), std::string::npos);
  EXPECT_NE(coloured.find("\x1b[97;44m##\x1b[0m"), std::string::npos);
}

}  // namespace

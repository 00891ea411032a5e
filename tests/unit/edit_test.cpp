// Editing a disk as TR-DOS's commands do: FORMAT's fresh disk in its four
// shapes, SAVE, ERASE, RENAME, undelete, the label and MOVE, each held
// against a disk the builder lays out the same way; what is refused; the
// files a host file becomes; and the image bytes written back in place.
#include "image/edit.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cli/findings.h"
#include "image/entryname.h"
#include "image/fdi.h"
#include "image/format.h"
#include "image/hobeta.h"
#include "image/hostfile.h"
#include "image/open.h"
#include "image/scl.h"
#include "image/trd.h"
#include "imagecompare.h"
#include "tools/diskbuilder.h"
#include "tools/fdibuilder.h"
#include "tools/hobetabuilder.h"
#include "tools/sclbuilder.h"

namespace {

using Bytes = std::vector<uint8_t>;
using testsupport::FirstDifference;

// Byte offset of sector 8 of track 0, 2048: sectors are 256 bytes and the image starts with track
// 0. The field offsets added to it below are counted within that sector, so 0xE1 lands on byte
// 2273.
constexpr int sector8 = 8 * 256;

// Reads a TRD image as the starting disk of a test. It uses EXPECT because ASSERT returns without
// a value and cannot stand in a function that returns one: after a failed read the test is marked
// failed but goes on with whatever disk came back.
image::Disk Read(const Bytes& bytes) {
  image::Opened opened = image::ReadTrd(bytes);
  EXPECT_TRUE(opened.Ok()) << opened.error.detail;
  return opened.disk;
}

// The disk's sectors as plain bytes, to be held against diskbuilder::TrdBytes with
// FirstDifference. Comparing everything, track 0 included, catches a wrong catalog or count as
// well as misplaced file bytes.
Bytes DataOf(const image::Disk& disk) { return disk.data; }

// Parses a name the test takes for granted as valid; a refusal fails the test with the parser's
// reason but does not stop it.
image::EntryName Name(const char* text) {
  image::ParsedName parsed = image::ParseEntryName(text);
  EXPECT_TRUE(parsed.Ok()) << text << ": " << parsed.why;
  return parsed.name;
}

// A file ready for AddFiles. Without data it gets length bytes that each hold the low byte of the
// length, so 300 gives 300 bytes of 0x2C. Its place on the disk is AddFiles' to choose, which is
// why NeverLaysAFileOverALiveOne reads it back from the catalog.
image::NewFile File(const char* name, uint8_t type, uint16_t start, uint16_t length, const Bytes& data = {}) {
  image::NewFile file;
  // The sector count rounds up: 256 bytes give 1, 300 give 2, 0 gives 0. The sum is made in int,
  // so it does not wrap at 16 bits, and 65280, the largest length used here, gives 255, which
  // still fits the byte.
  file.entry = diskbuilder::MakeEntry(name, type, start, length, static_cast<uint8_t>((length + 255) / 256), 0, 0);
  file.bytes = data.empty() ? Bytes(length, static_cast<uint8_t>(length)) : data;
  return file;
}

// What the disk check reports, one finding to a line. A disk with nothing to report gives the
// empty string, so comparing with "" asserts a consistent disk and prints the findings when it is
// not.
std::string Findings(const image::Disk& disk) {
  std::string text;
  for (const cli::Finding& finding : cli::CheckDisk(disk)) text += finding.text + "\n";
  return text;
}

// FORMAT's disk information, byte by byte from TR-DOS's layout of sector 8.
struct ShapeCase {
  int cylinders;
  int sides;
  uint8_t diskType;
  // Cylinders x sides x 16 sectors x 256 bytes: 80 x 2 gives 655360. 40 x 2 and 80 x 1 come to the
  // same 327680, so the size alone cannot tell them apart and the disk type byte has to.
  std::size_t trdBytes;
};

TEST(FormattedDisk, EachShapeAsFormatLeavesIt) {
  const ShapeCase cases[] = {
      {80, 2, 0x16, 655360}, {40, 2, 0x17, 327680}, {80, 1, 0x18, 327680}, {40, 1, 0x19, 163840}};
  for (const ShapeCase& shape : cases) {
    SCOPED_TRACE(std::to_string(shape.cylinders) + "x" + std::to_string(shape.sides));
    image::Disk disk = image::FormattedDisk(image::Format::Trd, shape.cylinders, shape.sides, "WORK");
    image::Written written = image::ImageBytes(disk, image::Format::Trd);
    ASSERT_TRUE(written.Ok());
    const Bytes& bytes = written.bytes;
    ASSERT_EQ(bytes.size(), shape.trdBytes);
    // Starts from zeros, so that the comparison also proves every byte not set below to be 0: the
    // whole catalog, the deleted count and all tracks after the first.
    Bytes expected(shape.trdBytes, 0);
    // Track 0 is not free for files, hence the minus one: 80 x 2 gives 159 x 16 = 2544, which is
    // 0x09F0 and is stored low byte first, 0xF0 then 0x09. 40 x 1 gives 39 x 16 = 624.
    uint16_t free = static_cast<uint16_t>((shape.cylinders * shape.sides - 1) * 16);
    expected[sector8 + 0xE1] = 0;  // first free sector
    expected[sector8 + 0xE2] = 1;  // first free track
    expected[sector8 + 0xE3] = shape.diskType;
    expected[sector8 + 0xE5] = static_cast<uint8_t>(free & 0xFF);
    expected[sector8 + 0xE6] = static_cast<uint8_t>(free >> 8);
    expected[sector8 + 0xE7] = 0x10;
    // Nine blanks, 0xEA to 0xF2; the two bytes between them and the label at 0xF5 stay 0.
    std::memset(expected.data() + sector8 + 0xEA, ' ', 9);
    // Exactly eight bytes are copied, the label padded with blanks; the literal's closing zero is
    // left out.
    std::memcpy(expected.data() + sector8 + 0xF5, "WORK    ", 8);
    EXPECT_EQ(FirstDifference(bytes, expected), "");
    EXPECT_EQ(Findings(Read(bytes)), "");
  }
}

// Fuse's scl2trd lays an empty archive on a fresh disk of its own: the same
// track 0 but for the label, which it calls "Fuse", and the two bytes "FU"
// it leaves at the start of sector 9 (TR-DOS does not read them).
TEST(FormattedDisk, AsScl2trdFormatsOne) {
  // A writable array, not a pointer to a literal: mkdtemp puts the directory's real name over the
  // six X's.
  char dir[] = "/tmp/trovik-edit-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  std::string scl = std::string(dir) + "/empty.scl";
  std::string trd = std::string(dir) + "/empty.trd";
  diskbuilder::WriteFileBytes(scl, diskbuilder::SclBytes({}));
  // Runs the real scl2trd, which must be on the PATH: when the shell cannot find it the status is
  // not 0 and the test fails here instead of comparing nothing.
  ASSERT_EQ(std::system(("scl2trd " + scl + " " + trd + " >/dev/null 2>&1").c_str()), 0);
  Bytes fuse = diskbuilder::ReadFileBytes(trd);
  ASSERT_EQ(fuse.size(), 655360u);
  EXPECT_EQ(fuse[9 * 256], 'F');
  EXPECT_EQ(fuse[9 * 256 + 1], 'U');
  // Once checked, the two bytes are cleared so that the comparison below can cover the whole image
  // without an exception for them.
  fuse[9 * 256] = fuse[9 * 256 + 1] = 0;
  image::Written ours = image::ImageBytes(image::FormattedDisk(image::Format::Trd, 80, 2, "Fuse"), image::Format::Trd);
  EXPECT_EQ(FirstDifference(ours.bytes, fuse), "");
  std::system(("rm -rf " + std::string(dir)).c_str());
}

TEST(FormattedDisk, SclAndFdiReadBackEmpty) {
  image::Disk disk = image::FormattedDisk(image::Format::Fdi, 40, 1, "");
  // The format to write is the argument, not the one the disk was made with: the same disk goes
  // out as FDI here and as SCL below.
  image::Written fdi = image::ImageBytes(disk, image::Format::Fdi);
  ASSERT_TRUE(fdi.Ok());
  image::Opened back = image::ReadFdi(fdi.bytes);
  ASSERT_TRUE(back.Ok()) << back.error.detail;
  EXPECT_EQ(back.disk.geometry.cylinders, 40);
  EXPECT_EQ(back.disk.geometry.heads, 1);
  EXPECT_EQ(back.disk.info.diskType, 0x19);
  // 40 tracks less the system track, 39 x 16 sectors. The FDI must carry the one-sided shape
  // through its own header for this and the two geometry figures to come back.
  EXPECT_EQ(back.disk.info.freeSectors, 624);
  EXPECT_EQ(Findings(back.disk), "");
  image::Written scl = image::ImageBytes(disk, image::Format::Scl);
  // "SINCLAIR", no files, and the sum of those nine bytes.
  Bytes expected = {'S', 'I', 'N', 'C', 'L', 'A', 'I', 'R', 0, 0x55, 0x02, 0, 0};
  // The eight letters add up to 597, which is 0x255, and the file count adds 0; the sum follows in
  // four bytes, lowest first.
  EXPECT_EQ(scl.bytes, expected);
}

// SAVE, file after file: the builder lays the same files the same way.
TEST(AddFiles, LaysFilesAsSaveDoes) {
  // Two models of one disk run side by side: the builder's, changed by its own functions, and the
  // image library's, changed by the code under test. They start from the same bytes, so any later
  // difference comes from the edit.
  diskbuilder::Disk built = diskbuilder::EmptyDisk("SAVE");
  image::Disk disk = Read(diskbuilder::TrdBytes(built));
  Bytes code(5000);
  for (std::size_t i = 0; i < code.size(); ++i) code[i] = static_cast<uint8_t>(i * 7);
  Bytes basic(300, 0x2A);
  image::NewFile files[] = {File("boot", 'B', 300, 300, basic), File("code", 'C', 32768, 5000, code)};
  image::Edited edited = image::AddFiles(disk, files, false);
  ASSERT_TRUE(edited.Ok()) << edited.error.detail;
  diskbuilder::AddFile(built, "boot", 'B', 300, 300, basic);
  diskbuilder::AddFile(built, "code", 'C', 32768, 5000, code);
  EXPECT_EQ(FirstDifference(DataOf(edited.disk), diskbuilder::TrdBytes(built)), "");
  EXPECT_EQ(edited.disk.info.fileCount, 2);
  // 300 bytes take 2 sectors and 5000 take 20, of which the last is partly filled.
  EXPECT_EQ(edited.disk.info.freeSectors, 2544 - 2 - 20);
  // Files start at sector 16, track 1 sector 0; 22 sectors on is sector 38, which is track 2
  // sector 6.
  EXPECT_EQ(edited.disk.info.firstFreeTrack, 2);
  EXPECT_EQ(edited.disk.info.firstFreeSector, 6);
  EXPECT_EQ(Findings(edited.disk), "");
  // The disk given is a value: it has not changed.
  EXPECT_EQ(disk.info.fileCount, 0);
}

TEST(AddFiles, SameNameRefusedOrReplaced) {
  // One letter for each file, L for a live and D for a deleted one; the files are named FILE001,
  // FILE002 and so on, all of type C.
  diskbuilder::Disk built = diskbuilder::DiskOfPattern("LL");
  image::Disk disk = Read(diskbuilder::TrdBytes(built));
  image::NewFile again = File("FILE001", 'C', 0, 10);
  image::Edited refused = image::AddFiles(disk, std::span(&again, 1), false);
  EXPECT_EQ(refused.error.what, image::Problem::Refused);
  EXPECT_EQ(refused.error.detail, "a file named \"FILE001.C\" is on the disk, entry 1 (--force replaces it)");
  // The same name of another type is another file.
  image::NewFile other = File("FILE001", 'D', 0, 10);
  EXPECT_TRUE(image::AddFiles(disk, std::span(&other, 1), false).Ok());

  // Starts again from the two-file disk, as the call before changed only its own result. Replacing
  // is an erase followed by a save: the old entry is marked deleted and the new file goes after
  // the last one, so the builder has to delete first and add second to match.
  image::Edited replaced = image::AddFiles(disk, std::span(&again, 1), true);
  ASSERT_TRUE(replaced.Ok());
  diskbuilder::DeleteFile(built, 1);
  diskbuilder::AddFile(built, "FILE001", 'C', 0, 10, again.bytes);
  EXPECT_EQ(FirstDifference(DataOf(replaced.disk), diskbuilder::TrdBytes(built)), "");
  EXPECT_EQ(Findings(replaced.disk), "");
}

// Files given in one call may share a name, as two files of a real disk
// do: each is laid, and replace erases only the file the disk held before.
TEST(AddFiles, FilesOfOneCallKeepEachOther) {
  diskbuilder::Disk built = diskbuilder::DiskOfPattern("L");
  image::Disk disk = Read(diskbuilder::TrdBytes(built));
  // Same name and type but different starts, lengths and bytes, so that dropping one, or writing
  // one over the other, shows in the comparison.
  image::NewFile twins[] = {File("twin", 'B', 10, 10, Bytes(10, 1)), File("twin", 'B', 20, 20, Bytes(20, 2))};
  image::Edited both = image::AddFiles(disk, twins, false);
  ASSERT_TRUE(both.Ok()) << both.error.detail;
  diskbuilder::AddFile(built, "twin", 'B', 10, 10, Bytes(10, 1));
  diskbuilder::AddFile(built, "twin", 'B', 20, 20, Bytes(20, 2));
  EXPECT_EQ(FirstDifference(DataOf(both.disk), diskbuilder::TrdBytes(built)), "");

  // Over the disk that holds them: refused naming the disk's first, or with
  // replace both erased and both laid anew.
  EXPECT_EQ(image::AddFiles(both.disk, twins, false).error.detail,
            "a file named \"twin.B\" is on the disk, entry 2 (--force replaces it)");
  // Both must be looked up before either is laid: if replace searched the disk again for the
  // second twin, it would find the first one just written and erase it.
  image::Edited replaced = image::AddFiles(both.disk, twins, true);
  ASSERT_TRUE(replaced.Ok()) << replaced.error.detail;
  // Entry 1 is the file of the pattern, so the twins are entries 2 and 3.
  diskbuilder::DeleteFile(built, 2);
  diskbuilder::DeleteFile(built, 3);
  diskbuilder::AddFile(built, "twin", 'B', 10, 10, Bytes(10, 1));
  diskbuilder::AddFile(built, "twin", 'B', 20, 20, Bytes(20, 2));
  EXPECT_EQ(FirstDifference(DataOf(replaced.disk), diskbuilder::TrdBytes(built)), "");
}

TEST(AddFiles, RefusedWhenNoRoom) {
  struct RoomCase {
    const char* name;
    int cylinders;
    int sides;
    // With lastSectors this sets the free count by hand: 80 x 2 has 2544 sectors, and nine files
    // of 255 take 2295, leaving the 249 that the message gives.
    int filled;       // files of 255 sectors already there
    int lastSectors;  // then one file of this many sectors
    const char* why;  // empty: it fits
  } cases[] = {
      // 40 x 1: 624 free sectors; two files of 255 leave 114.
      {"fits exactly", 40, 1, 2, 114, ""},
      {"one sector short", 40, 1, 2, 115, "no room for \"last.C\": it needs 115 sectors, 114 are free"},
      {"80 x 2 full", 80, 2, 9, 250, "no room for \"last.C\": it needs 250 sectors, 249 are free"},
  };
  for (const RoomCase& room : cases) {
    SCOPED_TRACE(room.name);
    image::Disk disk = image::FormattedDisk(image::Format::Trd, room.cylinders, room.sides, "");
    std::vector<image::NewFile> files;
    for (int k = 0; k < room.filled; ++k) {
      // 65280 bytes are 255 full sectors, the most a file's one-byte sector count can hold.
      files.push_back(File(diskbuilder::NumberedName("F", k).c_str(), 'C', 0, 65280));
    }
    // The filling files go in by the code under test, in one call; it must succeed, or the last
    // file would be tried on a disk with more room than the case states.
    image::Edited filled = image::AddFiles(disk, files, false);
    ASSERT_TRUE(filled.Ok()) << filled.error.detail;
    image::NewFile last = File("last", 'C', 0, static_cast<uint16_t>(room.lastSectors * 256));
    image::Edited edited = image::AddFiles(filled.disk, std::span(&last, 1), false);
    if (*room.why == 0) {
      ASSERT_TRUE(edited.Ok()) << edited.error.detail;
      // A file of just the free count must be taken and leave 0: the limit is "more than free",
      // not "as many as".
      EXPECT_EQ(edited.disk.info.freeSectors, 0);
      EXPECT_EQ(Findings(edited.disk), "");
    } else {
      EXPECT_EQ(edited.error.detail, room.why);
    }
  }
}

// Deleted files whose sectors MOVE would give back: the refusal says how
// many more it would free when that makes room, and nothing of MOVE when it
// would not. 40 x 1: 624 sectors after track 0.
TEST(AddFiles, NoRoomSaysWhatMoveWouldFree) {
  struct MoveCase {
    const char* name;
    // What MOVE would give back. First case: 624 - 200 - 255 - 55 = 114 free, and 114 + 200 covers
    // the 255 needed, so MOVE is named. Second: 624 - 50 - 255 - 255 = 64, and 64 + 50 is still
    // short, so it is not.
    int deletedSectors;  // a deleted file first, then live files of 255 and restSectors sectors
    int restSectors;
    const char* why;
  } cases[] = {
      {"move makes room", 200, 55,
       "no room for \"big3.C\": it needs 255 sectors, 114 are free; `trovik move` would free 200 more"},
      {"move falls short", 50, 255, "no room for \"big3.C\": it needs 255 sectors, 64 are free"},
      {"no deleted file", 0, 255, "no room for \"big3.C\": it needs 255 sectors, 114 are free"},
  };
  for (const MoveCase& c : cases) {
    SCOPED_TRACE(c.name);
    diskbuilder::Disk built = diskbuilder::EmptyDisk("MOVE", 40);
    // EmptyDisk is given 40 tracks here; the type byte has to say the same, 40 cylinders on one
    // side, for the shape and the free count to agree.
    built.info.diskType = 0x19;
    if (c.deletedSectors > 0)
      diskbuilder::AddFile(built, "gone", 'C', 0, static_cast<uint16_t>(c.deletedSectors * 256));
    diskbuilder::AddFile(built, "big1", 'C', 0, 65280);
    diskbuilder::AddFile(built, "rest", 'C', 0, static_cast<uint16_t>(c.restSectors * 256));
    // Deleted after the others are laid, so that its sectors are a gap in front of live files,
    // which a plain save cannot use.
    if (c.deletedSectors > 0) diskbuilder::DeleteFile(built, 1);
    image::Disk disk = Read(diskbuilder::TrdBytes(built));
    image::NewFile big = File("big3", 'C', 0, 65280);
    EXPECT_EQ(image::AddFiles(disk, std::span(&big, 1), false).error.detail, c.why);
  }
}

// A damaged disk information whose first free sector lies inside a live
// file (add --force takes such a disk): the new file goes after the last
// live file, and every live file keeps its bytes.
TEST(AddFiles, NeverLaysAFileOverALiveOne) {
  diskbuilder::Disk built = diskbuilder::EmptyDisk("OVER");
  diskbuilder::AddFile(built, "one", 'C', 0, 1000);
  diskbuilder::AddFile(built, "two", 'C', 0, 3000);
  diskbuilder::AddFile(built, "three", 'C', 0, 500);
  // Track 1 sector 2: inside "one" (sectors 16-19), before "two" and "three".
  built.info.firstFreeTrack = 1;
  // Sector 18 counted from the start of the disk. The field is damaged before the image is made,
  // so the library reads it from the bytes as it would from a real file.
  built.info.firstFreeSector = 2;
  Bytes before = diskbuilder::TrdBytes(built);
  image::Disk disk = Read(before);
  image::NewFile file = File("new", 'C', 0, 2000);
  image::Edited edited = image::AddFiles(disk, std::span(&file, 1), false);
  ASSERT_TRUE(edited.Ok()) << edited.error.detail;
  // The files take 4 + 12 + 2 sectors from sector 16: the new one begins at 34.
  const image::CatalogEntry& added = edited.disk.catalog[3];
  // Track and sector joined into one number, track x 16 + sector, so that the place compares as a
  // single value.
  EXPECT_EQ(added.firstTrack * 16 + added.firstSector, 34);
  // Tracks from 1 on, up to the new file. Track 0 is left out because adding a file rightly
  // changes its catalog and its counts.
  EXPECT_EQ(Bytes(edited.disk.data.begin() + 4096, edited.disk.data.begin() + 34 * 256),
            Bytes(before.begin() + 4096, before.begin() + 34 * 256));
  EXPECT_EQ(Bytes(edited.disk.data.begin() + 34 * 256, edited.disk.data.begin() + 34 * 256 + 2000), file.bytes);
  // 2000 bytes take 8 sectors, so the first free sector becomes 42, track 2 sector 10: it is
  // worked out from where the file was really laid, not from the damaged field.
  EXPECT_EQ(edited.disk.info.firstFreeTrack * 16 + edited.disk.info.firstFreeSector, 34 + 8);
}

// A damaged disk information (taken with --force) that names a sector of
// track 0 as the first free one: the file would be laid under the catalog
// and lost when the catalog is stored, so it is refused.
TEST(AddFiles, RefusedWhenTheFirstFreeSectorIsInTheSystemTrack) {
  // The first and last sectors of the track, the one with the disk information, and the one after
  // it: the refusal covers all of track 0, not just the catalog.
  for (int sector : {0, 8, 9, 15}) {
    SCOPED_TRACE(sector);
    image::Disk disk = image::FormattedDisk(image::Format::Trd, 80, 2, "");
    disk.info.firstFreeTrack = 0;
    disk.info.firstFreeSector = static_cast<uint8_t>(sector);
    image::NewFile file = File("code", 'C', 0, 300);
    image::Edited edited = image::AddFiles(disk, std::span(&file, 1), false);
    EXPECT_EQ(edited.error.detail, "no place for \"code.C\": the disk information's first free sector is sector " +
                                       std::to_string(sector) + " of the system track");
  }
}

TEST(AddFiles, RefusedWhenTheCatalogIsFull) {
  image::Disk disk = image::FormattedDisk(image::Format::Trd, 80, 2, "");
  std::vector<image::NewFile> files;
  // 100 bytes take one sector each, 128 of the 2544, so the catalog runs out long before the space
  // does.
  for (int k = 1; k <= 128; ++k) files.push_back(File(diskbuilder::NumberedName("F", k).c_str(), 'C', 0, 100));
  image::Edited full = image::AddFiles(disk, files, false);
  ASSERT_TRUE(full.Ok()) << full.error.detail;
  EXPECT_EQ(Findings(full.disk), "");
  image::NewFile more = File("more", 'C', 0, 100);
  EXPECT_EQ(image::AddFiles(full.disk, std::span(&more, 1), false).error.detail,
            "no entry for \"more.C\": the catalog is full, 128 entries");
  int first[] = {1};
  // An erased file keeps its slot, so the catalog stays full and the file is still refused; the
  // message changes to say that a move would help.
  image::Edited erased = image::EraseFiles(full.disk, first);
  ASSERT_TRUE(erased.Ok());
  EXPECT_EQ(image::AddFiles(erased.disk, std::span(&more, 1), false).error.detail,
            "no entry for \"more.C\": the catalog is full, 128 entries, 1 of them deleted files that trovik move "
            "clears");
  // Closing the gaps drops the deleted entry, which leaves 127 and room for one more.
  image::Edited moved = image::Squeeze(erased.disk);
  ASSERT_TRUE(moved.Ok());
  EXPECT_TRUE(image::AddFiles(moved.disk, std::span(&more, 1), false).Ok());
}

TEST(EraseFiles, AsEraseDoes) {
  diskbuilder::Disk built = diskbuilder::DiskOfPattern("LLL");
  image::Disk disk = Read(diskbuilder::TrdBytes(built));
  // Entry numbers count from 1, as in the messages, while the catalog arrays count from 0.
  int numbers[] = {2, 3};
  image::Edited edited = image::EraseFiles(disk, numbers);
  ASSERT_TRUE(edited.Ok());
  diskbuilder::DeleteFile(built, 2);
  diskbuilder::DeleteFile(built, 3);
  EXPECT_EQ(FirstDifference(DataOf(edited.disk), diskbuilder::TrdBytes(built)), "");
  EXPECT_EQ(Findings(edited.disk), "");
  int again[] = {2};
  // The edited disk is used, where entry 2 is already deleted. Entry 4, past the end of the
  // catalog, gets the same refusal rather than a read beyond the files.
  EXPECT_EQ(image::EraseFiles(edited.disk, again).error.detail, "entry 2 is not a live file");
  int past[] = {4};
  EXPECT_EQ(image::EraseFiles(edited.disk, past).error.detail, "entry 4 is not a live file");
}

TEST(RenameFile, RenamesAndUndeletes) {
  diskbuilder::Disk built = diskbuilder::DiskOfPattern("LDL");
  image::Disk disk = Read(diskbuilder::TrdBytes(built));
  image::Edited renamed = image::RenameFile(disk, 1, Name("intro.B"));
  ASSERT_TRUE(renamed.Ok());
  // Name and type are changed in the builder's entry and nothing else, so the comparison proves
  // that start, length, place and the counts are left as they were.
  image::CatalogEntry& first = built.entries[0];
  std::memcpy(first.name, "intro   ", 8);
  first.type = 'B';
  EXPECT_EQ(FirstDifference(DataOf(renamed.disk), diskbuilder::TrdBytes(built)), "");

  // Renaming a deleted entry brings it back. Deleting overwrote the first letter of its name,
  // which is why the caller gives the full name.
  image::Edited undeleted = image::RenameFile(renamed.disk, 2, Name("FILE002.C"));
  ASSERT_TRUE(undeleted.Ok());
  // The other seven letters survived the deletion, so putting back the first and lowering the
  // deleted count is the whole difference.
  built.entries[1].name[0] = 'F';
  built.info.deletedCount = 0;
  EXPECT_EQ(FirstDifference(DataOf(undeleted.disk), diskbuilder::TrdBytes(built)), "");
  // The code file renamed to a program keeps its start, 32768, which a
  // program's start field takes for its length: check says so, and nothing else.
  EXPECT_EQ(Findings(undeleted.disk),
            "file 1 (intro.B): its start field gives 32768 bytes of program and variables, past the 256 bytes of its 1 "
            "sector\n");

  EXPECT_EQ(image::RenameFile(undeleted.disk, 3, Name("intro.B")).error.detail,
            "a file named \"intro.B\" is on the disk, entry 1");
  // Its own name again is no clash; a three-letter extension fills the start.
  image::Edited text = image::RenameFile(undeleted.disk, 3, Name("notes.txt"));
  ASSERT_TRUE(text.Ok());
  EXPECT_EQ(text.disk.catalog[2].type, 't');
  // The second letter is the low byte and the third the high one: 0x7478. Stored low byte first
  // right after the type, the three read "txt" on the disk.
  EXPECT_EQ(text.disk.catalog[2].start, 'x' | ('t' << 8));
  // Entry 3 already has this name; the search for a clash must leave out the entry being renamed.
  EXPECT_TRUE(image::RenameFile(text.disk, 3, Name("notes.txt")).Ok());
}

TEST(Relabel, EightBytesBlankPadded) {
  // Eleven characters, filling the label field: "OLD LABE" is replaced and "LXY" stays behind it.
  diskbuilder::Disk built = diskbuilder::EmptyDisk("OLD LABELXY");
  image::Disk disk = Read(diskbuilder::TrdBytes(built));
  image::Edited edited = image::Relabel(disk, "NEW");
  ASSERT_TRUE(edited.Ok());
  // The three bytes after the eight stay as they were.
  std::memcpy(built.info.diskLabel, "NEW     ", 8);
  EXPECT_EQ(FirstDifference(DataOf(edited.disk), diskbuilder::TrdBytes(built)), "");
  EXPECT_EQ(image::Relabel(disk, "NINECHARS").error.detail, "the label \"NINECHARS\" is more than 8 characters");
  EXPECT_EQ(image::Relabel(disk, "a\tb").error.detail, "the label holds a byte that is not printable ASCII");
}

// MOVE closes the gaps: the live files in catalog order from track 1
// sector 0, their bytes with them.
TEST(Squeeze, ClosesUpAsMoveDoes) {
  // From sector 16 the files take 3, 4, 2, 1 and 20 sectors. With the gaps of 4 and 1 closed,
  // "two" moves from sector 23 to 19 and "three" from 26 to 21, over part of its own old place, so
  // the copying must not overwrite sectors it has yet to read.
  diskbuilder::Disk built = diskbuilder::EmptyDisk("MOVE");
  diskbuilder::AddFile(built, "one", 'C', 1, 600);
  diskbuilder::AddFile(built, "gone", 'C', 2, 1000);
  diskbuilder::AddFile(built, "two", 'B', 300, 300);
  diskbuilder::AddFile(built, "gone2", 'C', 3, 256);
  diskbuilder::AddFile(built, "three", 'D', 4, 5000);
  diskbuilder::DeleteFile(built, 2);
  diskbuilder::DeleteFile(built, 4);
  Bytes before = diskbuilder::TrdBytes(built);
  image::Edited moved = image::Squeeze(Read(before));
  ASSERT_TRUE(moved.Ok());

  // A file's whole sectors as they were before the move, taken from the image at its old place.
  // The index counts from 0 and includes the deleted entries, so the live files are 0, 2 and 4.
  auto bytesOf = [&](int index) {
    const image::CatalogEntry& entry = built.entries[static_cast<std::size_t>(index)];
    uint32_t at = image::DataAreaPosition(entry);
    // Sector count, not length: the bytes after a file's end in its last sector move with it.
    return Bytes(before.begin() + at, before.begin() + at + entry.sectorCount * 256);
  };
  diskbuilder::Disk expected = diskbuilder::EmptyDisk("MOVE");
  diskbuilder::AddFile(expected, "one", 'C', 1, 600, bytesOf(0));
  diskbuilder::AddFile(expected, "two", 'B', 300, 300, bytesOf(2));
  diskbuilder::AddFile(expected, "three", 'D', 4, 5000, bytesOf(4));
  Bytes got = DataOf(moved.disk);
  // Sectors past the last file keep what they held.
  Bytes wanted = diskbuilder::TrdBytes(expected);
  // Here (2 x 16 + 9) x 256 = 10496: the files now end before sector 41. Sectors 41 to 45 still
  // hold the tail of the old "three", so the wanted image takes everything from there on from the
  // old one.
  uint32_t end = (expected.info.firstFreeTrack * 16 + expected.info.firstFreeSector) * 256;
  std::memcpy(wanted.data() + end, before.data() + end, wanted.size() - end);
  EXPECT_EQ(FirstDifference(got, wanted), "");
  EXPECT_EQ(moved.disk.info.deletedCount, 0);
  EXPECT_EQ(moved.disk.info.fileCount, 3);
  EXPECT_EQ(Findings(moved.disk), "");
}

TEST(EntryName, ParsedAsTrdosKeepsIt) {
  // The last dot splits name from type, so "a.b.C" keeps a dot in its name. An empty text is
  // reported as an empty name, before the lack of a type is looked at.
  struct NameCase {
    const char* text;
    const char* name;  // the eight bytes
    uint8_t type;
    // Set when the extension is three lower-case letters: the first is then the type and the other
    // two go into the start field. "BAS" does not count as one and is too long for a type.
    bool threeLetters;
    const char* why;  // empty when parsed
  } cases[] = {
      {"boot.B", "boot    ", 'B', false, ""},
      {"my game.C", "my game ", 'C', false, ""},
      {"a.b.C", "a.b     ", 'C', false, ""},
      {"readme.txt", "readme  ", 't', true, ""},
      {"12345678.#", "12345678", '#', false, ""},
      {"123456789.C", "", 0, false, "the name \"123456789\" is more than 8 characters"},
      {".C", "", 0, false, "the name is empty"},
      {"", "", 0, false, "the name is empty"},
      {"boot", "", 0, false, "\"boot\" has no type: a name is NAME.T"},
      {"boot.", "", 0, false, "the type \"\" is neither one character nor a three-letter extension"},
      {"boot.BAS", "", 0, false,
       "the type \"BAS\" is neither one character nor a three-letter extension (lower-case letters)"},
      {"boot.\x7F", "", 0, false, "the type byte 0x7F is outside the printable range 0x20 to 0x7E"},
      {"b\xC3\xA9.C", "", 0, false, "the name holds byte 0xC3, not printable ASCII"},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.text);
    image::ParsedName parsed = image::ParseEntryName(c.text);
    EXPECT_EQ(parsed.why, c.why);
    if (!parsed.Ok()) continue;
    // The eight bytes have no closing zero, so the length is given; without it the string would
    // run on into the type.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(parsed.name.name), 8), c.name);
    EXPECT_EQ(parsed.name.type, c.type);
    EXPECT_EQ(parsed.name.threeLetters, c.threeLetters);
  }
}

TEST(EntryName, FromTheNamesExtractionWrites) {
  // Extraction writes blanks as underscores at the end of a name, and those are turned back; an
  // underscore inside, as in "my_game_", stays. Nothing but underscores is therefore an empty
  // name.
  struct FileCase {
    const char* path;
    const char* name;
    uint8_t type;
    const char* why;
  } cases[] = {
      {"out/boot____.B", "boot    ", 'B', ""},
      {"my_game_.C", "my_game ", 'C', ""},
      {"readme.txt", "readme  ", 't', ""},
      {"loader.bas", "loader  ", 'b', ""},
      {"SCREEN.C12", "SCREEN  ", 'C', ""},
      {"dir.d/noext", "", 0,
       "the file's name \"noext\" has no extension to take a type from (--name NAME.T gives one)"},
      {"toolongname.C", "", 0, "the name \"toolongname\" is more than 8 characters"},
      {"________.C", "", 0, "the name is empty"},
  };
  for (const FileCase& c : cases) {
    SCOPED_TRACE(c.path);
    // The directories are cut off before the dot is looked for: in "dir.d/noext" the dot belongs
    // to the directory. An extension like "C12", which is not three lower-case letters, gives its
    // first character as the type.
    image::ParsedName parsed = image::EntryNameOfFile(c.path);
    EXPECT_EQ(parsed.why, c.why);
    if (!parsed.Ok()) continue;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(parsed.name.name), 8), c.name);
    EXPECT_EQ(parsed.name.type, c.type);
  }
}

// Bytes that repeat every 251, not every 256, so sectors next to each other differ: the second
// begins with 5, the third with 10. A sector put in the wrong place therefore shows.
Bytes Counting(std::size_t size) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i % 251);
  return bytes;
}

// What a raw file becomes: the fields from TR-DOS's rules, worked by hand.
TEST(HostFile, RawFilesTakeTheirFieldsAsSaveWouldGiveThem) {
  struct RawCase {
    const char* name;
    const char* path;
    std::size_t size;
    image::HostFileOptions options;
    // For BASIC this is the length of the whole file, and length below is that of the program
    // part: 300 bytes with a program of 250 give 300 and 250. Without programLength both are 300.
    uint16_t start;
    uint16_t length;
    // Counts the auto-start marker too, though the length does not: 1020 + 4 bytes just fill 4
    // sectors, 1021 + 4 need a fifth, and 65278 + 4 would need 256.
    int sectors;
    // The marker is 0x80, 0xAA and the line number, low byte first: 9999 is 0x270F, so 0x0F then
    // 0x27.
    Bytes tail;       // what follows the file's bytes
    const char* why;  // empty when taken
  } cases[] = {
      {"code", "prog.C", 1000, {.start = 32768}, 32768, 1000, 4, {}, ""},
      {"code default start", "prog.C", 256, {}, 0, 256, 1, {}, ""},
      {"basic", "boot.B", 300, {.autoStart = 10, .programLength = 250}, 300, 250, 2, {0x80, 0xAA, 10, 0}, ""},
      {"basic whole program", "boot.B", 300, {}, 300, 300, 2, {}, ""},
      {"marker fills the sector", "boot.B", 1020, {.autoStart = 9999}, 1020, 1020, 4, {0x80, 0xAA, 0x0F, 0x27}, ""},
      {"marker needs a sector", "boot.B", 1021, {.autoStart = 0}, 1021, 1021, 5, {0x80, 0xAA, 0, 0}, ""},
      {"largest", "big.C", 65280, {}, 0, 65280, 255, {}, ""},
      {"empty", "none.C", 0, {}, 0, 0, 0, {}, ""},
      {"too large",
       "big.C",
       65281,
       {},
       0,
       0,
       0,
       {},
       "the file is 65281 bytes, more than the 65280 (255 sectors) a TR-DOS file holds"},
      {"marker too much",
       "big.B",
       65278,
       {.autoStart = 1},
       0,
       0,
       0,
       {},
       "the file and its auto-start line need 256 sectors, more than the 255 of a TR-DOS file"},
      {"line too high",
       "boot.B",
       10,
       {.autoStart = 10000},
       0,
       0,
       0,
       {},
       "--autostart 10000 is not a line number 0 to 9999"},
      {"line on code",
       "prog.C",
       10,
       {.autoStart = 10},
       0,
       0,
       0,
       {},
       "--autostart is for BASIC files (type B), not type C"},
      {"program too long",
       "boot.B",
       10,
       {.programLength = 11},
       0,
       0,
       0,
       {},
       "--program-length 11 is more than the file's 10 bytes"},
      {"start of basic",
       "boot.B",
       10,
       {.start = 5},
       0,
       0,
       0,
       {},
       "--start is not for a BASIC file: its start field holds its length"},
      {"start of text",
       "notes.txt",
       10,
       {.start = 5},
       0,
       0,
       0,
       {},
       "--start has no place: a three-letter extension fills the start field"},
  };
  for (const RawCase& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes body = Counting(c.size);
    image::HostFile taken = image::TakeHostFile(c.path, body, c.options);
    EXPECT_EQ(taken.why, c.why);
    if (!taken.Ok()) continue;
    EXPECT_FALSE(taken.hobeta);
    EXPECT_EQ(taken.file.entry.start, c.start);
    EXPECT_EQ(taken.file.entry.length, c.length);
    EXPECT_EQ(taken.file.entry.sectorCount, c.sectors);
    Bytes expected = body;
    expected.insert(expected.end(), c.tail.begin(), c.tail.end());
    EXPECT_EQ(taken.file.bytes, expected);
  }
}

TEST(HostFile, HobetaBringsItsHeader) {
  // Length and start differ, 650 and 700, so that fields taken from the header cannot be mistaken
  // for ones worked out from the size of the data.
  diskbuilder::ArchiveFile archived = diskbuilder::MakeArchiveFile("loader", 'B', 700, 650, -1, Counting(700));
  Bytes hobeta = diskbuilder::HobetaBytes(archived);
  // By its extension, and by its header alone.
  for (const char* path : {"loader.$B", "loader.bin"}) {
    SCOPED_TRACE(path);
    image::HostFile taken = image::TakeHostFile(path, hobeta, {});
    ASSERT_TRUE(taken.Ok()) << taken.why;
    EXPECT_TRUE(taken.hobeta);
    EXPECT_EQ(std::memcmp(taken.file.entry.name, "loader  ", 8), 0);
    EXPECT_EQ(taken.file.entry.type, 'B');
    EXPECT_EQ(taken.file.entry.start, 700);
    EXPECT_EQ(taken.file.entry.length, 650);
    EXPECT_EQ(taken.file.entry.sectorCount, 3);
    EXPECT_EQ(taken.file.bytes, archived.data);
  }
  image::HostFileOptions renamed;
  // A name given by the caller goes before the one in the header.
  renamed.name = Name("menu.B");
  EXPECT_EQ(std::memcmp(image::TakeHostFile("loader.$B", hobeta, renamed).file.entry.name, "menu    ", 8), 0);
  image::HostFileOptions started;
  started.start = 1;
  EXPECT_EQ(image::TakeHostFile("loader.$B", hobeta, started).why,
            "a Hobeta file brings its own start and length: --start, --autostart and --program-length are for raw "
            "files");

  diskbuilder::HobetaOptions wrong;
  wrong.wrongChecksum = true;
  Bytes damaged = diskbuilder::HobetaBytes(archived, wrong);
  image::HostFile refused = image::TakeHostFile("loader.$B", damaged, {});
  // Finding the text at position 0 means the reason begins with it; the checksum figures that
  // follow are left open.
  EXPECT_EQ(refused.why.rfind("the Hobeta file is damaged: the header checksum is 0x", 0), 0u) << refused.why;
  EXPECT_NE(refused.why.find("(--force adds it as it is)"), std::string::npos);
  image::HostFileOptions force;
  force.takeDamaged = true;
  EXPECT_TRUE(image::TakeHostFile("loader.$B", damaged, force).Ok());
  // Without the extension a header whose checksum fails is no header: raw bytes.
  image::HostFile raw = image::TakeHostFile("loader.C", damaged, {});
  ASSERT_TRUE(raw.Ok());
  EXPECT_FALSE(raw.hobeta);
  // The header is counted in: the whole host file becomes the data of a file of type C.
  EXPECT_EQ(raw.file.entry.length, damaged.size());
}

// A TRD cut short after its files grows by whole tracks when a file goes
// past its end; bytes after the data area are kept.
TEST(RewrittenImage, TrdKeepsItsLengthAndGrowsByTracks) {
  diskbuilder::Disk built = diskbuilder::EmptyDisk("CUT");
  diskbuilder::AddFile(built, "first", 'C', 0, 256);
  // Two tracks are kept, the system track and the one holding "first"; the rest of the disk is
  // missing from the file, though not from the disk read from it.
  Bytes cut = diskbuilder::TrdBytes(built, 2 * 4096);
  image::Disk disk = Read(cut);
  image::NewFile code = File("code", 'C', 0, 5000, Counting(5000));
  image::Edited edited = image::AddFiles(disk, std::span(&code, 1), false);
  ASSERT_TRUE(edited.Ok());
  // The second argument is the file as it was, from which its length, and further down its
  // trailing bytes, are taken.
  image::Written written = image::RewrittenImage(edited.disk, cut);
  ASSERT_TRUE(written.Ok());
  // The 20 sectors run from 17 to 36, so the data ends at byte 9472, past the old 8192. The image
  // grows to the end of track 2, 12288 bytes, and not to a full disk.
  diskbuilder::AddFile(built, "code", 'C', 0, 5000, Counting(5000));
  // Track 1 sector 1 on for 20 sectors: into track 2.
  EXPECT_EQ(FirstDifference(written.bytes, diskbuilder::TrdBytes(built, 3 * 4096)), "");

  Bytes longer = diskbuilder::TrdBytes(built);
  longer.insert(longer.end(), {1, 2, 3});
  image::Disk whole = Read(longer);
  image::Written relabelled = image::RewrittenImage(image::Relabel(whole, "L").disk, longer);
  // Must hold before the next line, which counts three bytes back from the end.
  ASSERT_EQ(relabelled.bytes.size(), longer.size());
  EXPECT_EQ(Bytes(relabelled.bytes.end() - 3, relabelled.bytes.end()), Bytes({1, 2, 3}));
  EXPECT_EQ(relabelled.bytes[8 * 256 + 0xF5], 'L');
}

// An FDI keeps its header, its description and its tables with the
// sectors interleaved; the new bytes go where the tables say.
TEST(RewrittenImage, FdiKeepsItsLayout) {
  diskbuilder::Disk built = diskbuilder::EmptyDisk("FDI");
  diskbuilder::AddFile(built, "first", 'C', 0, 700);
  diskbuilder::FdiImage layout = diskbuilder::FdiImageOf(built, {.interleaved = true, .description = "kept text"});
  // A free sector read with a CRC error: written, it is good again.
  layout.tracks[1].sectors[5].flags = 0;
  Bytes original = diskbuilder::FdiBytes(layout);
  image::Opened opened = image::ReadFdi(original);
  ASSERT_TRUE(opened.Ok());
  // "first" takes 3 sectors, so these 20 run from track 1 sector 3 to track 2 sector 6. They fill
  // the rest of track 1, the sector marked bad among them.
  image::NewFile code = File("code", 'C', 0, 5000, Counting(5000));
  image::Edited edited = image::AddFiles(opened.disk, std::span(&code, 1), false);
  ASSERT_TRUE(edited.Ok());
  image::Written written = image::RewrittenImage(edited.disk, original);
  ASSERT_TRUE(written.Ok()) << written.error.detail;
  ASSERT_EQ(written.bytes.size(), original.size());

  diskbuilder::AddFile(built, "code", 'C', 0, 5000, Counting(5000));
  // Laid out afresh, without the error flag: the written image must match it in the sector tables
  // as well as in the data.
  diskbuilder::FdiImage wanted = diskbuilder::FdiImageOf(built, {.interleaved = true, .description = "kept text"});
  EXPECT_EQ(FirstDifference(written.bytes, diskbuilder::FdiBytes(wanted)), "");
}

TEST(RewrittenImage, FdiWithoutTheSectorsRefused) {
  diskbuilder::Disk built = diskbuilder::EmptyDisk("FDI");
  diskbuilder::FdiImage layout = diskbuilder::FdiImageOf(built);
  // The track keeps its place in the image but lists no sectors. Reading it still succeeds, and so
  // does adding the file, which works on the disk in memory; the refusal comes when the bytes have
  // to go back.
  layout.tracks[1].sectors.clear();
  Bytes original = diskbuilder::FdiBytes(layout);
  image::Opened opened = image::ReadFdi(original);
  ASSERT_TRUE(opened.Ok());
  image::NewFile code = File("code", 'C', 0, 100);
  image::Edited edited = image::AddFiles(opened.disk, std::span(&code, 1), false);
  ASSERT_TRUE(edited.Ok());
  EXPECT_EQ(image::RewrittenImage(edited.disk, original).error.detail,
            "the FDI image has no place for track 1 sector 0, which the change writes: trovik convert makes a "
            "whole TRD or FDI of it");
}

TEST(RewrittenImage, SclHoldsTheLiveFiles) {
  std::vector<diskbuilder::ArchiveFile> files = {diskbuilder::MakeArchiveFile("one", 'C', 1, 300),
                                                 diskbuilder::MakeArchiveFile("two", 'B', 20, 20, -1, {}, 2)};
  Bytes original = diskbuilder::SclBytes(files);
  image::Opened opened = image::ReadScl(original);
  ASSERT_TRUE(opened.Ok());
  int first[] = {1};
  // An SCL archive has no slot for a deleted file, so erasing one leaves just the other, with the
  // file count and the sum made anew.
  image::Edited erased = image::EraseFiles(opened.disk, first);
  image::Written written = image::RewrittenImage(erased.disk, original);
  ASSERT_TRUE(written.Ok());
  EXPECT_EQ(written.bytes, diskbuilder::SclBytes({files[1]}));
  image::NewFile added = File("three", 'D', 0, 10, Counting(10));
  image::Written appended =
      image::RewrittenImage(image::AddFiles(opened.disk, std::span(&added, 1), false).disk, original);
  Bytes addedData = Counting(10);
  // The archive holds whole sectors: the 10 bytes are followed by zeros up to 256.
  addedData.resize(256, 0);
  files.push_back(diskbuilder::MakeArchiveFile("three", 'D', 0, 10, 1, addedData));
  EXPECT_EQ(appended.bytes, diskbuilder::SclBytes(files));
}

TEST(RewrittenImage, OtherFormatsNameConvert) {
  image::Disk disk = image::FormattedDisk(image::Format::Td0, 80, 2, "");
  // The refusal goes by the format the disk carries, so the empty original does not matter here.
  EXPECT_EQ(image::RewrittenImage(disk, {}).error.detail,
            "a TD0 image is not written in place: trovik convert makes a TRD, SCL or FDI of it, which can be changed");
}

}  // namespace

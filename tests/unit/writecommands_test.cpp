// The commands that write, run as a user runs them: a disk made, a BASIC
// loader with its auto-start line and its code put on it, a file deleted,
// restored, the disk squeezed, files copied from an SCL; every image read
// back by independent programs (Fuse's scl2trd, libdsk's dsktrans); and the
// bad input that must leave an image byte for byte as it was, with one line
// naming the file and the reason.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "files.h"
#include "headless.h"
#include "imagebuilder.h"
#include "imagecompare.h"
#include "run.h"
#include "tools/hobetabuilder.h"
#include "tools/sclbuilder.h"
#include "tools/td0builder.h"

namespace {

using Bytes = std::vector<uint8_t>;
using testsupport::FirstDifference;
using testsupport::RunProgram;
using testsupport::RunResult;

// The same size and seed must give the same bytes: ANewcomersDisk compares the disk with a second
// Counting(6912), not with a copy it kept.
Bytes Counting(std::size_t size, int seed = 0) { return testsupport::CountingBytes(size, seed); }

void Put(const std::string& path, const Bytes& bytes) { diskbuilder::WriteFileBytes(path, bytes); }

// The catalog entry at number (1..) of a TRD's bytes.
image::CatalogEntry EntryOf(const Bytes& trd, int number) {
  // Entries are 16 bytes each from the first byte of the image, so number 3 starts at byte 32. The
  // bytes must reach to the end of that entry; nothing here checks it.
  return image::DecodeCatalogEntry(trd.data() + (number - 1) * 16);
}
image::DiskInfo InfoOf(const Bytes& trd) { return image::DecodeDiskInfo(trd.data() + image::diskInfoOffset); }

// The name keeps its padding, so "loader" gives "loader  .B". The bytes are taken as they are: a
// deleted entry gives a string that begins with 0x01.
std::string NameOf(const image::CatalogEntry& entry) {
  return std::string(reinterpret_cast<const char*>(entry.name), 8) + "." + static_cast<char>(entry.type);
}

// What the man page promises a newcomer, step by step, each step's effect
// worked out from TR-DOS's rules.
TEST(WriteCommands, ANewcomersDisk) {
  std::string dir = testsupport::MakeTempDir();
  // Each step must succeed and say nothing on standard error. The checks are EXPECT, so a failed
  // step is reported and the later ones still run.
  auto run = [&](std::vector<std::string> arguments) {
    RunResult result = RunProgram(arguments, dir);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    return result;
  };
  // A new disk has 160 tracks of 16 sectors. Less the system track that is 2560 - 16 = 2544 free
  // sectors, the number the checks below count from.
  run({"new", "--label", "GAMES", "games.trd"});
  // 10 PRINT "A": the line number high byte first, the length, the tokens.
  Bytes loader = {0x00, 0x0A, 0x05, 0x00, 0xF5, 0x22, 0x41, 0x22, 0x0D};
  // Nine bytes: two of line number, two of length, low byte first, and the five bytes that length
  // counts, the closing 0x0D among them.
  Put(dir + "/loader.B", loader);
  Put(dir + "/game.C", Counting(6912));
  run({"add", "--autostart", "10", "games.trd", "loader.B"});
  run({"add", "--start", "32768", "games.trd", "game.C"});
  Bytes disk = diskbuilder::ReadFileBytes(dir + "/games.trd");
  image::CatalogEntry boot = EntryOf(disk, 1);
  EXPECT_EQ(NameOf(boot), "loader  .B");
  // For type B the start field holds the length of program and variables together. This program
  // has no variables, so both fields are 9.
  EXPECT_EQ(boot.start, 9);   // program and variables
  EXPECT_EQ(boot.length, 9);  // the program
  EXPECT_EQ(boot.sectorCount, 1);
  EXPECT_EQ(Bytes(disk.begin() + 4096, disk.begin() + 4096 + 13),
            Bytes({0x00, 0x0A, 0x05, 0x00, 0xF5, 0x22, 0x41, 0x22, 0x0D, 0x80, 0xAA, 0x0A, 0x00}));
  image::CatalogEntry game = EntryOf(disk, 2);
  EXPECT_EQ(NameOf(game), "game    .C");
  EXPECT_EQ(game.start, 32768);
  // 6912 / 256 = 27 sectors with nothing left over.
  EXPECT_EQ(game.sectorCount, 27);
  // Sectors counted from the start of the disk: the loader took 16, the first after the system
  // track, so the game starts at 17, which is track 1, sector 1.
  EXPECT_EQ(game.firstTrack * 16 + game.firstSector, 17);
  // One sector for the loader and 27 for the game.
  EXPECT_EQ(InfoOf(disk).freeSectors, 2544 - 28);

  // Deleting keeps the entry in its place and overwrites the first byte of the name with 0x01, so
  // entry 1 can still be looked at and brought back.
  run({"rm", "games.trd", "loader.B"});
  disk = diskbuilder::ReadFileBytes(dir + "/games.trd");
  EXPECT_EQ(EntryOf(disk, 1).name[0], 0x01);
  EXPECT_EQ(InfoOf(disk).deletedCount, 1);
  // The first letter of the name is gone, so the entry is picked by its number, #1, and the new
  // name supplies the letter again.
  run({"rename", "--deleted", "games.trd", "#1", "loader.B"});
  EXPECT_EQ(NameOf(EntryOf(diskbuilder::ReadFileBytes(dir + "/games.trd"), 1)), "loader  .B");
  // Deleted once more, so that move has a gap to close.
  run({"rm", "games.trd", "loader.B"});
  // The game's entry goes from 2 to 1 and its data from sector 17 to 16. Both must move together,
  // or the entry would point one sector past the start of its data.
  run({"move", "games.trd"});
  disk = diskbuilder::ReadFileBytes(dir + "/games.trd");
  EXPECT_EQ(NameOf(EntryOf(disk, 1)), "game    .C");
  EXPECT_EQ(EntryOf(disk, 1).firstTrack * 16 + EntryOf(disk, 1).firstSector, 16);
  EXPECT_EQ(Bytes(disk.begin() + 4096, disk.begin() + 4096 + 6912), Counting(6912));
  // A name that begins with 0 ends the catalog. The game's former entry must not stay behind as a
  // second one.
  EXPECT_EQ(EntryOf(disk, 2).name[0], 0);
  EXPECT_EQ(InfoOf(disk).fileCount, 1);
  EXPECT_EQ(InfoOf(disk).deletedCount, 0);
  // The loader's sector is free again; just the game's 27 are taken.
  EXPECT_EQ(InfoOf(disk).freeSectors, 2544 - 27);

  std::vector<diskbuilder::ArchiveFile> files = {diskbuilder::MakeArchiveFile("intro", 'B', 40, 40),
                                                 diskbuilder::MakeArchiveFile("music", 'C', 49152, 2000, -1, {}, 1)};
  Put(dir + "/more.scl", diskbuilder::SclBytes(files));
  run({"copy", "more.scl", "games.trd"});
  disk = diskbuilder::ReadFileBytes(dir + "/games.trd");
  EXPECT_EQ(NameOf(EntryOf(disk, 2)), "intro   .B");
  EXPECT_EQ(NameOf(EntryOf(disk, 3)), "music   .C");
  // The game fills sectors 16 to 42 and "intro" takes 43, so "music" starts at 44, which is track
  // 2, sector 12.
  EXPECT_EQ(EntryOf(disk, 3).firstTrack * 16 + EntryOf(disk, 3).firstSector, 16 + 27 + 1);
  // 2000 bytes take 8 sectors, and the archive's data is compared over all 2048 bytes, the rest of
  // the last sector included.
  EXPECT_EQ(Bytes(disk.begin() + (16 + 28) * 256, disk.begin() + (16 + 28 + 8) * 256), files[1].data);
  RunResult check = RunProgram({"check", "games.trd"}, dir);
  EXPECT_EQ(check.out, "games.trd: no findings\n");
  // The exact list of names also shows that no temporary file stays behind after all these writes.
  EXPECT_EQ(testsupport::NamesIn(dir), (std::vector<std::string>{"game.C", "games.trd", "loader.B", "more.scl"}));
}

// A file taken out with extract, as Hobeta or raw, and added to a new disk
// gives back its entry and its bytes.
TEST(WriteCommands, ExtractedFilesComeBack) {
  std::string dir = testsupport::MakeTempDir();
  diskbuilder::Disk built = diskbuilder::EmptyDisk("ROUND");
  // A program of 260 bytes and 40 of variables, in two sectors.
  diskbuilder::AddFile(built, "boot", 'B', 300, 260, Counting(300), 2);
  // 1000 bytes take 4 sectors, 1024 bytes, so the last 24 lie past the file's length. A raw file
  // does not carry them, a Hobeta file does.
  diskbuilder::AddFile(built, "code", 'C', 24576, 1000);
  // The type is the first letter of the extension and the start field holds the other two, 'x' in
  // the low byte and 't' in the high one. That is how this file comes out raw as notes___.txt.
  diskbuilder::AddFile(built, "notes", 't', 'x' | ('t' << 8), 700);
  Put(dir + "/from.trd", diskbuilder::TrdBytes(built));
  // This has to run before the mkdir below: extract must fail on a missing directory, not make it.
  ASSERT_EQ(RunProgram({"extract", "--hobeta", "-C", dir + "/h", "from.trd"}, dir).status, 1);  // no such dir
  mkdir((dir + "/h").c_str(), 0755);
  mkdir((dir + "/r").c_str(), 0755);
  ASSERT_EQ(RunProgram({"extract", "--hobeta", "-C", "h", "from.trd"}, dir).status, 0);
  ASSERT_EQ(RunProgram({"extract", "-C", "r", "from.trd"}, dir).status, 0);
  ASSERT_EQ(RunProgram({"new", "hobeta.trd"}, dir).status, 0);
  // A Hobeta file brings the entry's fields in its header, so add needs no options here. The shell
  // is not involved, so the $ in the names needs no quoting.
  RunResult added = RunProgram({"add", "hobeta.trd", "h/boot____.$B", "h/code____.$C", "h/notes___.$t"}, dir);
  ASSERT_EQ(added.status, 0) << added.err;
  ASSERT_EQ(RunProgram({"new", "raw.trd"}, dir).status, 0);
  // A raw file holds bytes alone, so what the entry needs beyond them is given by hand: 260 of the
  // 300 bytes of "boot" are program, and "code" loads at 24576. For the notes, "txt" in the host
  // name gives both the type and the start field.
  for (std::vector<std::string> arguments :
       {std::vector<std::string>{"add", "--program-length", "260", "raw.trd", "r/boot____.B"},
        {"add", "--start", "24576", "raw.trd", "r/code____.C"},
        {"add", "raw.trd", "r/notes___.txt"}}) {
    RunResult result = RunProgram(arguments, dir);
    ASSERT_EQ(result.status, 0) << result.err;
  }
  Bytes original = diskbuilder::TrdBytes(built);
  for (const char* image : {"hobeta.trd", "raw.trd"}) {
    SCOPED_TRACE(image);
    Bytes back = diskbuilder::ReadFileBytes(dir + "/" + image);
    for (int number = 1; number <= 3; ++number) {
      // All 16 bytes are compared, so the place on the disk must agree too. It does because the
      // files are added in the order they had on the first disk.
      EXPECT_EQ(std::memcmp(back.data() + (number - 1) * 16, original.data() + (number - 1) * 16, 16), 0)
          << "entry " << number;
    }
    // The files' sectors; the raw code file's last sector is 0 past its length.
    EXPECT_EQ(FirstDifference(Bytes(back.begin() + 4096, back.begin() + 4096 + 2 * 256),
                              Bytes(original.begin() + 4096, original.begin() + 4096 + 2 * 256)),
              "");
  }
}

// Fuse's scl2trd turns the SCL that add built into the TRD add builds
// directly, but for the label and the two bytes it leaves in sector 9; and
// libdsk reads the TRD sector by sector as it is.
TEST(WriteCommands, IndependentReadersAgree) {
  std::string dir = testsupport::MakeTempDir();
  // With the auto-start line the data is 700 + 4 = 704 bytes, so it runs into a third sector.
  Put(dir + "/boot.B", Counting(700, 1));
  Put(dir + "/screen.C", Counting(6912, 2));
  Put(dir + "/notes.txt", Counting(300, 3));
  // Both images get the same commands in the same order, so any difference between them after the
  // conversion comes from the format and not from the files.
  for (const char* image : {"a.scl", "a.trd"}) {
    ASSERT_EQ(RunProgram({"new", image}, dir).status, 0);
    RunResult result = RunProgram({"add", "--autostart", "1", image, "boot.B"}, dir);
    ASSERT_EQ(result.status, 0) << result.err;
    ASSERT_EQ(RunProgram(
                  {
                      "add",
                      "--start",
                      "16384",
                      image,
                      "screen.C",
                  },
                  dir)
                  .status,
              0);
    ASSERT_EQ(RunProgram({"add", image, "notes.txt"}, dir).status, 0);
  }
  // An ASSERT, since everything below reads the file scl2trd makes. The program has to be on the
  // path.
  ASSERT_EQ(std::system(("cd " + dir + " && scl2trd a.scl fuse.trd >/dev/null 2>&1").c_str()), 0);
  Bytes fuse = diskbuilder::ReadFileBytes(dir + "/fuse.trd");
  Bytes ours = diskbuilder::ReadFileBytes(dir + "/a.trd");
  // The sizes must agree before single bytes are patched and compared.
  ASSERT_EQ(fuse.size(), ours.size());
  // The label is at 0xF5 in the ninth sector of track 0, byte 8 * 256 + 245 = 2293. Taking our
  // eight bytes leaves it out of the comparison.
  std::memcpy(fuse.data() + 8 * 256 + 0xF5, ours.data() + 8 * 256 + 0xF5, 8);
  // Bytes 2304 and 2305, which are 0 in our image.
  fuse[9 * 256] = fuse[9 * 256 + 1] = 0;
  EXPECT_EQ(FirstDifference(ours, fuse), "");

  // The raw output holds the sectors in the order libdsk reads them. If it saw another geometry
  // than 80 tracks, two sides, 16 sectors of 256 bytes, the result would differ in size or order.
  int read = std::system(("cd " + dir +
                          " && dsktrans -itype raw -format trdos640 a.trd -otype raw libdsk.raw "
                          ">/dev/null 2>&1")
                             .c_str());
  ASSERT_EQ(read, 0);
  EXPECT_EQ(FirstDifference(diskbuilder::ReadFileBytes(dir + "/libdsk.raw"), ours), "");
}

// A TRD's first file may be named as another format's signature: the disk
// information sector tells a TRD, whether the name says so or nothing does.
TEST(WriteCommands, AFirstFileNamedAsASignatureKeepsItsDiskATrd) {
  // The catalog starts at byte 0 of a TRD, so the name of the first file is also the first bytes
  // of the image, where a program looks for a signature.
  for (const char* first : {"SINCLAIR", "UDI!", "FDI"}) {
    SCOPED_TRACE(first);
    std::string dir = testsupport::MakeTempDir();
    Put(dir + "/first.C", Counting(500, 4));
    Put(dir + "/other.C", Counting(300, 5));
    // The name padded to 8 characters, as NameOf gives it: "FDI" and five spaces, then ".C".
    std::string shown = std::string(first) + std::string(8 - std::strlen(first), ' ') + ".C";
    auto run = [&](std::vector<std::string> arguments) {
      RunResult result = RunProgram(arguments, dir);
      EXPECT_EQ(result.status, 0) << result.err;
      return result;
    };
    run({"new", "signed.trd"});
    // From here on the image begins with the signature, so each later command has to recognise it
    // as a TRD again before it can change it.
    run({"add", "--name", std::string(first) + ".C", "signed.trd", "first.C"});
    run({"add", "signed.trd", "other.C"});
    run({"rename", "signed.trd", "other.C", "renamed.C"});
    Bytes trd = diskbuilder::ReadFileBytes(dir + "/signed.trd");
    // An ASSERT, because the entries and the disk information below are read at fixed offsets. 160
    // tracks of 4096 bytes are 655360.
    ASSERT_EQ(trd.size(), 655360u);
    EXPECT_EQ(NameOf(EntryOf(trd, 1)), shown);
    EXPECT_EQ(NameOf(EntryOf(trd, 2)), "renamed .C");
    EXPECT_EQ(InfoOf(trd).fileCount, 2);
    // The same bytes without an extension, so the content alone has to tell the format.
    Put(dir + "/unnamed", trd);
    for (const char* image : {"signed.trd", "unnamed"}) {
      RunResult listed = run({"list", image});
      EXPECT_NE(listed.out.find(first), std::string::npos) << listed.out;
      EXPECT_NE(listed.out.find("renamed"), std::string::npos) << listed.out;
    }
  }
}

// A type TR-DOS gives no meaning to, taken from the host name, is said on
// standard error with the start it brought; B, C, D and # say nothing.
TEST(WriteCommands, AddSaysWhichUnusualTypeItTook) {
  // A null note stands for a file that add takes in silence.
  struct Case {
    const char* file;
    const char* note;  // after "trovik: FILE: "
  };
  const Case cases[] = {
      {"loader.raw",
       "taken as type r with \"aw\" in its start field (the extension's other letters); --name NAME.C "
       "gives another type\n"},
      {"notes.x", "taken as type x with start 0; --name NAME.C gives another type\n"},
      {"boot.B", nullptr},
      {"code.C", nullptr},
      {"data.D", nullptr},
      {"print.#", nullptr},
  };
  std::string dir = testsupport::MakeTempDir();
  ASSERT_EQ(RunProgram({"new", "d.trd"}, dir).status, 0);
  // All six go on one disk, one after the other, so no two may give the same name and type: add
  // would refuse the second.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Put(dir + "/" + c.file, Counting(40));
    RunResult result = RunProgram({"add", "d.trd", c.file}, dir);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, c.note ? "trovik: " + std::string(c.file) + ": " + c.note : "");
  }
  // The type r is now given by the user and not taken from the host name, so nothing is said. The
  // new name is needed as well, because "loader" of type r is already on the disk.
  RunResult named = RunProgram({"add", "--name", "other.r", "d.trd", "loader.raw"}, dir);
  EXPECT_EQ(named.status, 0);
  EXPECT_EQ(named.err, "");
}

// A change is written as a new file that is renamed into place, so the mode has to be carried over
// and a link followed to its target. Otherwise the image would get a fresh file's mode, and the
// link would be replaced by a plain file.
TEST(WriteCommands, KeepsPermissionsAndFollowsLinks) {
  std::string dir = testsupport::MakeTempDir();
  ASSERT_EQ(RunProgram({"new", "disk.trd"}, dir).status, 0);
  // Under the common umask 022 a new file would get 0644, so 0640 shows that the old mode was
  // kept.
  chmod((dir + "/disk.trd").c_str(), 0640);
  symlink("disk.trd", (dir + "/link.trd").c_str());
  ASSERT_EQ(RunProgram({"label", "link.trd", "LINKED"}, dir).status, 0);
  struct stat status;
  // lstat, not stat: for the link below, stat would look at the disk behind it and could not tell
  // whether the link is still there.
  ASSERT_EQ(lstat((dir + "/disk.trd").c_str(), &status), 0);
  // The mask drops the file type and leaves the permission bits.
  EXPECT_EQ(status.st_mode & 07777, 0640u);
  ASSERT_EQ(lstat((dir + "/link.trd").c_str(), &status), 0);
  EXPECT_TRUE(S_ISLNK(status.st_mode));
  // The target got the new label, padded with spaces to 8 characters.
  EXPECT_EQ(std::memcmp(diskbuilder::ReadFileBytes(dir + "/disk.trd").data() + 8 * 256 + 0xF5, "LINKED  ", 8), 0);
}

// ---------------------------------------------------------------- bad input

diskbuilder::Disk TwoFiles() {
  // Two sound live files, entry 1 of one sector and entry 2 of 20. The cases start from this disk,
  // so each message must come from the one thing the case does wrong.
  diskbuilder::Disk disk = diskbuilder::EmptyDisk("BAD");
  diskbuilder::AddFile(disk, "boot", 'B', 10, 10);
  diskbuilder::AddFile(disk, "code", 'C', 32768, 5000);
  return disk;
}

struct BadCase {
  const char* name;
  // Runs before the names and bytes are noted, so whatever it puts there counts as the state the
  // command must leave.
  std::function<void(const std::string& dir)> make;  // puts disk.trd and what else the case needs
  std::vector<std::string> arguments;
  std::string message;  // the whole of standard error
  // Left empty, the command runs without a special user or size limit.
  testsupport::RunLimits limits = {};
};

void PutDisk(const std::string& dir, const Bytes& bytes, const char* name = "disk.trd") {
  Put(dir + "/" + name, bytes);
}

// Has the signature of BadCase::make, so a case that needs nothing else names it directly.
void Standard(const std::string& dir) { PutDisk(dir, diskbuilder::TrdBytes(TwoFiles())); }

// The table is built on the first call and kept, so the reference returned stays valid.
const std::vector<BadCase>& BadCases() {
  static const std::vector<BadCase> cases = {
      {"full disk",
       [](const std::string& dir) {
         diskbuilder::Disk disk = diskbuilder::EmptyDisk("FULL", 40);
         disk.info.diskType = 0x19;
         // 39 tracks of 16 sectors are 624. Two files of 255 sectors, the most a file can have,
         // and one of 113 take 623, which leaves 1.
         for (int k = 0; k < 2; ++k) diskbuilder::AddFile(disk, diskbuilder::NumberedName("F", k), 'C', 0, 65280);
         diskbuilder::AddFile(disk, "rest", 'C', 0, 113 * 256);
         PutDisk(dir, diskbuilder::TrdBytes(disk));
         // One byte more than a sector holds, so it needs 2.
         Put(dir + "/two.C", Bytes(257, 1));
       },
       {"add", "disk.trd", "two.C"},
       "trovik: disk.trd: not written: no room for \"two.C\": it needs 2 sectors, 1 is free\n"},
      {"a full disk that move would make room on",
       [](const std::string& dir) {
         // 40 x 1: 624 sectors; a deleted file of 200, live files of 255 and 55.
         diskbuilder::Disk disk = diskbuilder::EmptyDisk("FULL", 40);
         disk.info.diskType = 0x19;
         diskbuilder::AddFile(disk, "old", 'C', 0, 200 * 256);
         diskbuilder::AddFile(disk, "big1", 'C', 0, 65280);
         diskbuilder::AddFile(disk, "rest", 'C', 0, 55 * 256);
         // The deleted file lies before the two live ones, so its sectors are not free until move
         // closes the gap. 624 - 510 = 114 are free now; with the 200 it would be 314, enough for
         // the 255 needed. That is why the message points to move.
         diskbuilder::DeleteFile(disk, 1);
         PutDisk(dir, diskbuilder::TrdBytes(disk));
         Put(dir + "/big3.C", Bytes(65280, 3));
       },
       {"add", "disk.trd", "big3.C"},
       "trovik: disk.trd: not written: no room for \"big3.C\": it needs 255 sectors, 114 are free; `trovik move` "
       "would free 200 more\n"},
      {"full catalog",
       [](const std::string& dir) {
         diskbuilder::Disk disk = diskbuilder::EmptyDisk("FULL");
         // 128 files of one sector fill the catalog but leave 2544 - 128 = 2416 sectors free, so
         // the missing entry is the reason and not the room.
         for (int k = 0; k < 128; ++k) diskbuilder::AddFile(disk, diskbuilder::NumberedName("F", k), 'C', 0, 10);
         PutDisk(dir, diskbuilder::TrdBytes(disk));
         Put(dir + "/one.C", Bytes(10, 1));
       },
       {"add", "disk.trd", "one.C"},
       "trovik: disk.trd: not written: no entry for \"one.C\": the catalog is full, 128 entries\n"},
      {"a file of 65281 bytes",
       [](const std::string& dir) {
         Standard(dir);
         // 255 * 256 + 1: one byte past the limit, which comes from the entry's sector count being
         // a single byte.
         Put(dir + "/big.C", Bytes(65281, 1));
       },
       {"add", "disk.trd", "big.C"},
       "trovik: big.C: not added: the file is 65281 bytes, more than the 65280 (255 sectors) a TR-DOS file holds\n"},
      {"a name of 9 characters",
       [](const std::string& dir) {
         Standard(dir);
         Put(dir + "/x.C", Bytes(1, 1));
       },
       {"add", "--name", "ninechars.C", "disk.trd", "x.C"},
       "trovik: --name ninechars.C: the name \"ninechars\" is more than 8 characters\n"},
      {"an empty name",
       [](const std::string& dir) {
         Standard(dir);
         Put(dir + "/x.C", Bytes(1, 1));
       },
       {"rename", "disk.trd", "code.C", ".C"},
       "trovik: disk.trd: not written: the name is empty\n"},
      {"a type outside the printable range",
       [](const std::string& dir) {
         // 0x7F is the first byte past the range, and the message must show it escaped, not raw.
         Standard(dir);
         Put(dir + "/x.C", Bytes(1, 1));
       },
       {"add", "--name", "x.\x7F", "disk.trd", "x.C"},
       "trovik: --name x.\\x7F: the type byte 0x7F is outside the printable range 0x20 to 0x7E\n"},
      {"autostart on code",
       [](const std::string& dir) {
         Standard(dir);
         Put(dir + "/x.C", Bytes(1, 1));
       },
       {"add", "--autostart", "10", "disk.trd", "x.C"},
       "trovik: x.C: not added: --autostart is for BASIC files (type B), not type C\n"},
      {"autostart over 9999",
       [](const std::string& dir) {
         Standard(dir);
         Put(dir + "/x.B", Bytes(1, 1));
       },
       {"add", "--autostart", "10000", "disk.trd", "x.B"},
       "trovik: x.B: not added: --autostart 10000 is not a line number 0 to 9999\n"},
      {"a damaged image",
       [](const std::string& dir) {
         diskbuilder::Disk disk = TwoFiles();
         // The catalog stays as it was with 2 files; just the count disagrees with it.
         disk.info.fileCount = 5;
         PutDisk(dir, diskbuilder::TrdBytes(disk));
       },
       {"label", "disk.trd", "NEW"},
       "trovik: disk.trd: not written: check finds a fault: the disk information counts 5 files, the catalog "
       "holds 2 (--force writes all the same)\n"},
      {"a read-only image",
       [](const std::string& dir) {
         Standard(dir);
         // Renaming a new file over the image needs no write permission on the image itself, so
         // the system would not stop it. The refusal has to come from a look at the mode.
         chmod((dir + "/disk.trd").c_str(), 0444);
       },
       {"label", "disk.trd", "NEW"},
       "trovik: disk.trd: not written: the image is read-only\n"},
      {"a read-only directory",
       [](const std::string& dir) {
         // The image is put there first, as nothing can be added by an ordinary user once the
         // directory is 0555. The image is writable for everyone, so the directory is the one
         // obstacle. The command runs as nobody because root is not held back by the mode.
         Standard(dir);
         chmod((dir + "/disk.trd").c_str(), 0666);
         chmod(dir.c_str(), 0555);
       },
       {"label", "disk.trd", "NEW"},
       "trovik: disk.trd: not written: the directory . is not writable: trovik makes the new image there and "
       "renames it into place\n",
       testsupport::AsNobody()},
      {"a new image in a read-only directory",
       [](const std::string& dir) { chmod(dir.c_str(), 0555); },
       {"new", "made.trd"},
       "trovik: made.trd: not written: the directory . is not writable: trovik makes the new image there and "
       "renames it into place\n",
       testsupport::AsNobody()},
      // Every writing command alike: the size limit's signal is the writer's
      // error, never the end of the program.
      {"a size limit",
       Standard,
       {"label", "disk.trd", "NEW"},
       "trovik: disk.trd: not written: writing: File too large\n",
       testsupport::WithFileSizeLimit(100000)},
      {"a size limit on a new image",
       Standard,
       {"new", "made.trd"},
       "trovik: made.trd: not written: writing: File too large\n",
       testsupport::WithFileSizeLimit(100 * 1024)},
      {"a size limit on a new image replacing one",
       Standard,
       {"new", "--force", "disk.trd"},
       "trovik: disk.trd: not written: writing: File too large\n",
       testsupport::WithFileSizeLimit(100 * 1024)},
      {"a size limit on add",
       [](const std::string& dir) {
         Standard(dir);
         // The file is 10 bytes, far below the limit; it is the image of 655360 bytes that runs
         // into it.
         Put(dir + "/x.C", Bytes(10, 1));
       },
       {"add", "disk.trd", "x.C"},
       "trovik: disk.trd: not written: writing: File too large\n",
       testsupport::WithFileSizeLimit(100 * 1024)},
      {"the image given as a file",
       Standard,
       {"add", "disk.trd", "disk.trd"},
       "trovik: disk.trd: not added: it is the image itself\n"},
      {"SRC equal to DEST",
       [](const std::string& dir) {
         Standard(dir);
         // A hard link: two different names, neither a symbolic link, for one file. Comparing or
         // resolving the paths would not show that they are the same.
         link((dir + "/disk.trd").c_str(), (dir + "/same.trd").c_str());
       },
       {"copy", "same.trd", "disk.trd"},
       "trovik: disk.trd: not written: it is the image copied from (same.trd)\n"},
      {"a Hobeta file whose checksum fails",
       [](const std::string& dir) {
         Standard(dir);
         diskbuilder::HobetaOptions wrong;
         wrong.wrongChecksum = true;
         Put(dir + "/x.$C", diskbuilder::HobetaBytes(diskbuilder::MakeArchiveFile("x", 'C', 0, 10), wrong));
       },
       {"add", "disk.trd", "x.$C"},
       // The sum of 257 * byte + i over "x       C", start 0, length 10, 0, 1 sector is 0xA80F; the
       // builder writes one more.
       "trovik: x.$C: not added: the Hobeta file is damaged: the header checksum is 0xA810, the header bytes give "
       "0xA80F (--force adds it as it is)\n"},
      {"a TD0 image",
       [](const std::string& dir) { PutDisk(dir, diskbuilder::Td0Bytes(TwoFiles()), "disk.td0"); },
       {"rm", "disk.td0", "code.C"},
       "trovik: disk.td0: not written: a TD0 image is not written in place: trovik convert makes a TRD, SCL or FDI "
       "of it, which can be changed\n"},
      {"a name a live file has",
       Standard,
       {"rename", "disk.trd", "code.C", "boot.B"},
       "trovik: disk.trd: not written: a file named \"boot.B\" is on the disk, entry 1\n"},
      {"the same name without --force",
       [](const std::string& dir) {
         Standard(dir);
         // Same name and same type as entry 1. The type is part of what makes a name equal.
         Put(dir + "/boot.B", Bytes(3, 1));
       },
       {"add", "disk.trd", "boot.B"},
       "trovik: disk.trd: not written: a file named \"boot.B\" is on the disk, entry 1 (--force replaces it)\n"},
      {"a pattern that matches nothing",
       Standard,
       {"rm", "disk.trd", "code.C", "none.*"},
       "trovik: disk.trd: not written: no file matches none.*\n"},
      {"a label on an SCL archive",
       [](const std::string& dir) { PutDisk(dir, diskbuilder::SclBytes({}), "disk.scl"); },
       {"label", "disk.scl", "X"},
       "trovik: disk.scl: not written: an SCL archive holds no disk label\n"},
      {"new over an existing file",
       Standard,
       {"new", "disk.trd"},
       "trovik: disk.trd: kept: a file of that name exists (--force replaces it)\n"},
  };
  return cases;
}

// Each case gets a directory of its own. Names and contents are noted after make and compared
// after the command, so a file left over, lost or changed shows as well as a wrong message.
TEST(WriteCommands, BadInputLeavesTheImageAsItWas) {
  for (const BadCase& c : BadCases()) {
    SCOPED_TRACE(c.name);
    std::string dir = testsupport::MakeTempDir();
    // A temporary directory is commonly open to its owner alone. The cases run as nobody must be
    // able to get in, or they would fail for another reason than the one they test.
    chmod(dir.c_str(), 0777);
    c.make(dir);
    std::vector<std::string> names = testsupport::NamesIn(dir);
    std::vector<Bytes> before;
    for (const std::string& name : names) before.push_back(diskbuilder::ReadFileBytes(dir + "/" + name));
    RunResult result = RunProgram(c.arguments, dir, c.limits);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, c.message);
    // Two cases leave the directory at 0555, in which an ordinary user could not remove the files
    // afterwards.
    chmod(dir.c_str(), 0777);
    EXPECT_EQ(testsupport::NamesIn(dir), names);
    std::size_t k = 0;
    // k goes through the noted contents in step with the names, which were noted in the same
    // order.
    for (const std::string& name : names) EXPECT_EQ(diskbuilder::ReadFileBytes(dir + "/" + name), before[k++]) << name;
  }
}

// Another program changes the image while add reads its file: the image is
// read first, then the file, here a pipe the test fills after changing the
// image.
TEST(WriteCommands, AnImageChangedMeanwhileIsNotWritten) {
  std::string dir = testsupport::MakeTempDir();
  Standard(dir);
  // A pipe fixes the order without waiting times: opening it for writing blocks until add opens it
  // for reading, and add then cannot finish reading until the thread closes it.
  ASSERT_EQ(mkfifo((dir + "/late.C").c_str(), 0644), 0);
  Bytes changed;
  std::thread other([&] {
    // add has the image read when it opens the pipe.
    int pipe = open((dir + "/late.C").c_str(), O_WRONLY);
    Bytes image = diskbuilder::ReadFileBytes(dir + "/disk.trd");
    // One byte more is enough to make it another image.
    image.push_back(0);
    // Must come before the pipe is written and closed, since add goes on to write the image once
    // it has the whole file.
    Put(dir + "/disk.trd", image);
    changed = image;
    ssize_t written = write(pipe, "abc", 3);
    (void)written;
    // Closing gives add the end of the file; without it, add would go on waiting for more.
    close(pipe);
  });
  RunResult result = RunProgram({"add", "disk.trd", "late.C"}, dir);
  // The thread writes to changed, so it has to end before changed is read below.
  other.join();
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "trovik: disk.trd: not written: another program changed the image since trovik read it\n");
  // The other program's image must survive, not the one add had read.
  EXPECT_EQ(diskbuilder::ReadFileBytes(dir + "/disk.trd"), changed);
  EXPECT_EQ(testsupport::NamesIn(dir), (std::vector<std::string>{"disk.trd", "late.C"}));
}

// Writing makes a new file and renames it over the image's name: another
// hard link keeps the old image, which is said (the write still succeeds);
// a directory that cannot be written is named as the reason, the one the
// image is in when the path is a symbolic link.
TEST(WriteCommands, SaysWhatALinkKeepsAndWhichDirectoryIsLocked) {
  std::string dir = testsupport::MakeTempDir();
  chmod(dir.c_str(), 0777);
  Standard(dir);
  // Kept for the locked directory further down, because both writes below replace disk.trd.
  Bytes old = diskbuilder::ReadFileBytes(dir + "/disk.trd");
  // A change, and new --force, which replaces the file as a change does.
  const std::vector<std::vector<std::string>> writes = {{"label", "disk.trd", "NEW"}, {"new", "--force", "disk.trd"}};
  for (const std::vector<std::string>& arguments : writes) {
    SCOPED_TRACE(arguments[0]);
    Bytes before = diskbuilder::ReadFileBytes(dir + "/disk.trd");
    // On the second round other.trd still exists from the first, and link does not replace a name.
    // On the first round there is nothing to remove, which does no harm.
    unlink((dir + "/other.trd").c_str());
    // Two names for one file, hence the "1 other" in the message.
    ASSERT_EQ(link((dir + "/disk.trd").c_str(), (dir + "/other.trd").c_str()), 0);
    RunResult linked = RunProgram(arguments, dir);
    EXPECT_EQ(linked.status, 0);
    EXPECT_EQ(linked.err,
              "trovik: disk.trd: written as a new file: the image's 1 other hard link(s) still hold the old image\n");
    // The other name still leads to the old file with its old bytes, while disk.trd now leads to
    // the new one.
    EXPECT_EQ(diskbuilder::ReadFileBytes(dir + "/other.trd"), before);
    EXPECT_NE(diskbuilder::ReadFileBytes(dir + "/disk.trd"), before);
  }
  // The last is an empty disk: the catalog ends at its first byte, 2544
  // sectors free (80 tracks, two sides).
  Bytes emptied = diskbuilder::ReadFileBytes(dir + "/disk.trd");
  ASSERT_EQ(emptied.size(), 655360u);
  EXPECT_EQ(emptied[0], 0);
  // The free sectors are stored low byte first: 2544 is 0x09F0, so 0xF0 at 0xE5 and 0x09 at 0xE6.
  EXPECT_EQ(emptied[8 * 256 + 0xE5] | emptied[8 * 256 + 0xE6] << 8, 2544);

  ASSERT_EQ(mkdir((dir + "/locked").c_str(), 0777), 0);
  Put(dir + "/locked/disk.trd", old);
  // Writable for everyone, so the refusal cannot come from the image's own mode.
  chmod((dir + "/locked/disk.trd").c_str(), 0666);
  // The link lies in a directory that can be written, the image in one that cannot. Looking at the
  // link's directory would find no obstacle.
  ASSERT_EQ(symlink("locked/disk.trd", (dir + "/link.trd").c_str()), 0);
  // Locked after the image is in it.
  chmod((dir + "/locked").c_str(), 0555);
  RunResult locked = RunProgram({"rm", "link.trd", "boot.B"}, dir, testsupport::AsNobody());
  // Unlocked before the checks, since a failed ASSERT leaves the test at once and would leave the
  // directory locked.
  chmod((dir + "/locked").c_str(), 0777);
  char resolved[PATH_MAX];
  // The message gives the directory with its links resolved, and the temporary directory's own
  // path may contain one, so the expected text is resolved the same way.
  ASSERT_NE(realpath((dir + "/locked").c_str(), resolved), nullptr);
  EXPECT_EQ(locked.status, 1);
  // The image is named as the user typed it, the directory as the place the link leads to.
  EXPECT_EQ(locked.err, "trovik: link.trd: not written: the directory " + std::string(resolved) +
                            " is not writable: trovik makes the new image there and renames it into place\n");
  EXPECT_EQ(diskbuilder::ReadFileBytes(dir + "/locked/disk.trd"), old);
}

}  // namespace

// The commands that write files or images from an image never lose a file
// while saying all is well: what a target cannot hold is refused, or left
// out and named when --lossy asks for it. Inputs are built with the
// builders of tools/, and what is written is compared with what they put in.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "files.h"
#include "headless.h"
#include "imagebuilder.h"
#include "run.h"
#include "tools/sclbuilder.h"
#include "tools/tapbuilder.h"

namespace {

using Bytes = std::vector<uint8_t>;
using testsupport::RunProgram;
using testsupport::RunResult;

Bytes Counting(std::size_t size, int seed = 0) { return testsupport::CountingBytes(size, seed); }

void Append(Bytes& to, const Bytes& more) { to.insert(to.end(), more.begin(), more.end()); }

// What the directory holds, sorted.
std::set<std::string> Names(const std::string& directory) {
  std::vector<std::string> names = testsupport::NamesIn(directory);
  return {names.begin(), names.end()};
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
  // A tape converted to a tape goes block by block: a TAP holds the block a disk cannot, so nothing is left out.
  RunResult toTape = RunProgram({"convert", "huge.tap", "out.tap"}, dir);
  EXPECT_EQ(toTape.status, 0) << toTape.err;
  EXPECT_EQ(toTape.err, "");
  EXPECT_EQ(diskbuilder::ReadFileBytes(dir + "/out.tap"), TapeWithAHugeBlock());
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

// ------------------------------------------------- copy keeps every file

image::CatalogEntry EntryOf(const Bytes& trd, int number) {
  return image::DecodeCatalogEntry(trd.data() + (number - 1) * 16);
}

std::string NameOf(const image::CatalogEntry& entry) {
  return std::string(reinterpret_cast<const char*>(entry.name), 8) + "." + static_cast<char>(entry.type);
}

// The bytes of entry number's sectors.
Bytes SectorsOf(const Bytes& trd, int number) {
  image::CatalogEntry entry = EntryOf(trd, number);
  std::size_t at = static_cast<std::size_t>(entry.firstTrack * 16 + entry.firstSector) * 256;
  return Bytes(trd.begin() + static_cast<long>(at), trd.begin() + static_cast<long>(at + entry.sectorCount * 256u));
}

// A real disk may hold two files of one name: both are copied as the
// source holds them, and said so; a file of DEST's name is refused naming
// DEST's entry, and --force replaces DEST's own, never a file just copied.
TEST(Copy, KeepsFilesOfOneNameAsTheSourceHoldsThem) {
  std::string dir = testsupport::MakeTempDir();
  diskbuilder::Disk source = diskbuilder::EmptyDisk("TWINS");
  diskbuilder::AddFile(source, "boot", 'B', 300, 300, Counting(300, 1));
  diskbuilder::AddFile(source, "code", 'C', 32768, 1000, Counting(1000, 2));
  diskbuilder::AddFile(source, "boot", 'B', 600, 600, Counting(600, 3));
  Bytes sourceBytes = diskbuilder::TrdBytes(source);
  diskbuilder::WriteFileBytes(dir + "/src.trd", sourceBytes);
  diskbuilder::WriteFileBytes(dir + "/dest.trd", diskbuilder::TrdBytes(diskbuilder::EmptyDisk("DEST")));
  RunResult copied = RunProgram({"copy", "src.trd", "dest.trd"}, dir);
  EXPECT_EQ(copied.status, 0) << copied.err;
  EXPECT_EQ(copied.out, "src.trd: boot.B -> dest.trd\nsrc.trd: code.C -> dest.trd\nsrc.trd: boot.B -> dest.trd\n");
  EXPECT_EQ(copied.err, "trovik: src.trd: #1 and #3 are both named boot.B: each is copied, as the source holds them\n");
  Bytes dest = diskbuilder::ReadFileBytes(dir + "/dest.trd");
  for (int number = 1; number <= 3; ++number) {
    SCOPED_TRACE(number);
    image::CatalogEntry want = EntryOf(sourceBytes, number);
    image::CatalogEntry got = EntryOf(dest, number);
    EXPECT_EQ(NameOf(got), NameOf(want));
    EXPECT_EQ(got.start, want.start);
    EXPECT_EQ(got.length, want.length);
    EXPECT_EQ(SectorsOf(dest, number), SectorsOf(sourceBytes, number));
  }

  // DEST holds boot.B now (entries 1 and 3): the refusal names DEST's first.
  RunResult again = RunProgram({"copy", "src.trd", "dest.trd", "boot.B"}, dir);
  EXPECT_EQ(again.status, 1);
  EXPECT_EQ(again.err,
            "trovik: dest.trd: not written: a file named \"boot.B\" is on the disk, entry 1 (--force replaces it)\n");
  EXPECT_EQ(diskbuilder::ReadFileBytes(dir + "/dest.trd"), dest);
  RunResult forced = RunProgram({"copy", "--force", "src.trd", "dest.trd", "boot.B"}, dir);
  EXPECT_EQ(forced.status, 0) << forced.err;
  Bytes after = diskbuilder::ReadFileBytes(dir + "/dest.trd");
  EXPECT_EQ(EntryOf(after, 1).name[0], 1);  // DEST's own two, erased
  EXPECT_EQ(EntryOf(after, 3).name[0], 1);
  EXPECT_EQ(NameOf(EntryOf(after, 2)), "code    .C");
  EXPECT_EQ(SectorsOf(after, 4), SectorsOf(sourceBytes, 1));
  EXPECT_EQ(SectorsOf(after, 5), SectorsOf(sourceBytes, 3));
  EXPECT_EQ(NameOf(EntryOf(after, 5)), "boot    .B");
}

// Tape names of 10 characters that come to one of 8 on a disk.
TEST(Copy, KeepsTapeFilesWhoseNamesMeetOnADisk) {
  std::string dir = testsupport::MakeTempDir();
  Bytes tape = diskbuilder::TapFile(3, "snapld.zxb", Counting(500, 1), 30000, 32768);
  Append(tape, diskbuilder::TapFile(3, "snapld.zsm", Counting(700, 2), 40000, 32768));
  diskbuilder::WriteFileBytes(dir + "/snap.tap", tape);
  diskbuilder::WriteFileBytes(dir + "/dest.trd", diskbuilder::TrdBytes(diskbuilder::EmptyDisk("DEST")));
  RunResult copied = RunProgram({"copy", "snap.tap", "dest.trd"}, dir);
  EXPECT_EQ(copied.status, 0) << copied.err;
  EXPECT_EQ(copied.err,
            "trovik: snap.tap: #1 and #2 are both named snapld.z.C: each is copied, as the source holds them\n");
  Bytes dest = diskbuilder::ReadFileBytes(dir + "/dest.trd");
  EXPECT_EQ(EntryOf(dest, 1).start, 30000);
  EXPECT_EQ(EntryOf(dest, 2).start, 40000);
  Bytes first = SectorsOf(dest, 1);
  Bytes second = SectorsOf(dest, 2);
  EXPECT_EQ(Bytes(first.begin(), first.begin() + 500), Counting(500, 1));
  EXPECT_EQ(Bytes(second.begin(), second.begin() + 700), Counting(700, 2));
}

// add of two host files that come to one name would leave one unseen by
// TR-DOS: refused, the image as it was.
TEST(Add, TwoFilesOfOneNameAreRefused) {
  std::string dir = testsupport::MakeTempDir();
  mkdir((dir + "/a").c_str(), 0755);
  mkdir((dir + "/b").c_str(), 0755);
  diskbuilder::WriteFileBytes(dir + "/a/boot.B", Counting(10));
  diskbuilder::WriteFileBytes(dir + "/b/boot.B", Counting(20));
  Bytes empty = diskbuilder::TrdBytes(diskbuilder::EmptyDisk("DEST"));
  diskbuilder::WriteFileBytes(dir + "/disk.trd", empty);
  for (bool force : {false, true}) {
    std::vector<std::string> arguments = {"add", "disk.trd", "a/boot.B", "b/boot.B"};
    if (force) arguments.insert(arguments.begin() + 1, "--force");
    RunResult result = RunProgram(arguments, dir);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err,
              "trovik: disk.trd: not written: a/boot.B and b/boot.B both come to the name boot.B: give one of them "
              "another name (add --name NAME.T FILE)\n");
    EXPECT_EQ(diskbuilder::ReadFileBytes(dir + "/disk.trd"), empty);
  }
}

// add --force on a disk whose first free sector lies inside a live file:
// the file goes after the last one, and check finds every file whole.
TEST(Add, ForceNeverWritesOverALiveFile) {
  std::string dir = testsupport::MakeTempDir();
  diskbuilder::Disk built = diskbuilder::EmptyDisk("OVER");
  diskbuilder::AddFile(built, "one", 'C', 0, 1000);
  diskbuilder::AddFile(built, "two", 'C', 0, 3000);
  built.info.firstFreeTrack = 1;
  built.info.firstFreeSector = 1;
  Bytes before = diskbuilder::TrdBytes(built);
  diskbuilder::WriteFileBytes(dir + "/disk.trd", before);
  diskbuilder::WriteFileBytes(dir + "/new.C", Counting(2000, 5));
  ASSERT_EQ(RunProgram({"add", "disk.trd", "new.C"}, dir).status, 1);  // check finds the fault
  RunResult added = RunProgram({"add", "--force", "disk.trd", "new.C"}, dir);
  EXPECT_EQ(added.status, 0) << added.err;
  Bytes after = diskbuilder::ReadFileBytes(dir + "/disk.trd");
  EXPECT_EQ(SectorsOf(after, 1), SectorsOf(before, 1));
  EXPECT_EQ(SectorsOf(after, 2), SectorsOf(before, 2));
  // "one" takes sectors 16-19, "two" 20-31.
  EXPECT_EQ(EntryOf(after, 3).firstTrack * 16 + EntryOf(after, 3).firstSector, 32);
  Bytes laid = SectorsOf(after, 3);
  EXPECT_EQ(Bytes(laid.begin(), laid.begin() + 2000), Counting(2000, 5));
  RunResult check = RunProgram({"check", "disk.trd"}, dir);
  EXPECT_EQ(check.out, "disk.trd: no findings\n");
}

// ------------------------------------------------- a file of no bytes

// A file of length 0, as add makes of an empty file, extracts as an empty
// file and goes on a tape as a header and a data block of no bytes.
TEST(EmptyFile, ExtractsAndConvertsWhole) {
  std::string dir = testsupport::MakeTempDir();
  diskbuilder::Disk built = diskbuilder::EmptyDisk("EMPTY");
  diskbuilder::AddFile(built, "empty", 'C', 0, 0, {}, 0);
  diskbuilder::AddFile(built, "code", 'C', 40000, 3, {1, 2, 3});
  diskbuilder::WriteFileBytes(dir + "/disk.trd", diskbuilder::TrdBytes(built));
  RunResult extracted = RunProgram({"extract", "disk.trd"}, dir);
  EXPECT_EQ(extracted.status, 0) << extracted.err;
  EXPECT_EQ(extracted.out, "empty.C -> empty___.C\ncode.C -> code____.C\n");
  EXPECT_EQ(extracted.err, "");
  struct stat status;
  ASSERT_EQ(stat((dir + "/empty___.C").c_str(), &status), 0);
  EXPECT_EQ(status.st_size, 0);
  RunResult hobeta = RunProgram({"extract", "--hobeta", "disk.trd", "empty.C"}, dir);
  EXPECT_EQ(hobeta.status, 0) << hobeta.err;
  ASSERT_EQ(stat((dir + "/empty___.$C").c_str(), &status), 0);
  EXPECT_EQ(status.st_size, 17);  // the header alone

  RunResult piped = RunProgram({"extract", "-O", "disk.trd", "empty.C"}, dir);
  EXPECT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(piped.out, "");

  RunResult converted = RunProgram({"convert", "disk.trd", "out.tap"}, dir);
  EXPECT_EQ(converted.status, 0) << converted.err;
  EXPECT_EQ(converted.err, "");
  Bytes expected = diskbuilder::TapFile(3, "empty", {}, 0, 32768);
  Append(expected, diskbuilder::TapFile(3, "code", {1, 2, 3}, 40000, 32768));
  EXPECT_EQ(diskbuilder::ReadFileBytes(dir + "/out.tap"), expected);
  // And back: the tape's empty file is a disk's.
  RunResult back = RunProgram({"convert", "out.tap", "back.trd"}, dir);
  EXPECT_EQ(back.status, 0) << back.err;
  image::CatalogEntry entry = EntryOf(diskbuilder::ReadFileBytes(dir + "/back.trd"), 1);
  EXPECT_EQ(NameOf(entry), "empty   .C");
  EXPECT_EQ(entry.length, 0);
  EXPECT_EQ(entry.sectorCount, 0);
}

// ------------------------------------------------- deleted files by name and number

struct DeletedCase {
  const char* name;
  std::vector<std::string> arguments;
  int status;
  std::string out;
  std::string err;
};

// A disk of boot.B, then code.C and notes.C, both erased: ERASE put 0x01
// in place of each first letter.
TEST(Deleted, NamedAsTheyWereOrByNumber) {
  const std::vector<DeletedCase> cases = {
      {"rename by the name it had",
       {"rename", "--deleted", "disk.trd", "code.C", "back.C"},
       0,
       "disk.trd: \u263Aode.C -> back.C (undeleted)\n",
       ""},
      {"rename by a wildcard",
       {"rename", "--deleted", "disk.trd", "not*", "back.C"},
       0,
       "disk.trd: \u263Aotes.C -> back.C (undeleted)\n",
       ""},
      {"rename of no such file",
       {"rename", "--deleted", "disk.trd", "gone.C", "back.C"},
       1,
       "",
       "trovik: disk.trd: not written: no file matches gone.C; the deleted files: #2 \u263Aode.C, #3 \u263Aotes.C\n"},
      {"view by number",
       {"view", "--deleted", "--as", "hex", "disk.trd", "#2"},
       0,
       "00000000  01 02 03                                          |...|\n00000003\n",
       ""},
      {"view by the name it had",
       {"view", "--deleted", "--as", "hex", "disk.trd", "code.C"},
       0,
       "00000000  01 02 03                                          |...|\n00000003\n",
       ""},
      {"view without --deleted",
       {"view", "disk.trd", "#2"},
       1,
       "",
       "trovik: disk.trd: no file matches '#2' (a deleted one does: --deleted takes it)\n"},
      {"extract by number", {"extract", "--deleted", "-O", "disk.trd", "#3"}, 0, "\x04\x05", ""},
      {"extract by the name it had", {"extract", "--deleted", "-O", "disk.trd", "notes.C"}, 0, "\x04\x05", ""},
  };
  for (const DeletedCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string dir = testsupport::MakeTempDir();
    diskbuilder::Disk built = diskbuilder::EmptyDisk("GONE");
    diskbuilder::AddFile(built, "boot", 'B', 10, 10);
    diskbuilder::AddFile(built, "code", 'C', 32768, 3, {1, 2, 3});
    diskbuilder::AddFile(built, "notes", 'C', 32768, 2, {4, 5});
    diskbuilder::DeleteFile(built, 2);
    diskbuilder::DeleteFile(built, 3);
    diskbuilder::WriteFileBytes(dir + "/disk.trd", diskbuilder::TrdBytes(built));
    RunResult result = RunProgram(c.arguments, dir);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, c.err);
  }
}

// ------------------------------------------------- a tape in the patterns' order

// The names of a TAP's header blocks, in order (the builder's tapes, read
// by their layout: a length word, flag 0, type, ten name bytes).
std::vector<std::string> TapeNames(const Bytes& tape) {
  std::vector<std::string> names;
  for (std::size_t at = 0; at + 2 <= tape.size();) {
    std::size_t length = tape[at] | tape[at + 1] << 8;
    if (length == 19 && tape[at + 2] == 0) {
      std::string name(reinterpret_cast<const char*>(&tape[at + 4]), 10);
      names.push_back(name.substr(0, name.find_last_not_of(' ') + 1));
    }
    at += 2 + length;
  }
  return names;
}

TEST(ExtractTape, FilesGoInThePatternsOrder) {
  struct OrderCase {
    std::vector<std::string> patterns;
    std::vector<std::string> names;
  } cases[] = {
      {{"c*", "a*", "*"}, {"c1", "c2", "a1", "a2", "b1"}},
      {{"#4", "a*"}, {"a2", "a1"}},
      {{"b1.C", "a1.C", "b1.C"}, {"b1", "a1"}},
      {{}, {"a1", "b1", "c1", "a2", "c2"}},
  };
  std::string dir = testsupport::MakeTempDir();
  diskbuilder::Disk built = diskbuilder::EmptyDisk("ORDER");
  for (const char* name : {"a1", "b1", "c1", "a2", "c2"}) {
    diskbuilder::AddFile(built, name, 'C', 0, 1, {static_cast<uint8_t>(name[0])});
  }
  diskbuilder::WriteFileBytes(dir + "/disk.trd", diskbuilder::TrdBytes(built));
  for (const OrderCase& c : cases) {
    SCOPED_TRACE(c.patterns.empty() ? std::string("none") : c.patterns.front());
    std::vector<std::string> arguments = {"extract", "-f", "--tap", "out.tap", "disk.trd"};
    arguments.insert(arguments.end(), c.patterns.begin(), c.patterns.end());
    RunResult result = RunProgram(arguments, dir);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(TapeNames(diskbuilder::ReadFileBytes(dir + "/out.tap")), c.names);
    // -O gives the same order: each file's one byte is its first letter.
    arguments = {"extract", "-O", "disk.trd"};
    arguments.insert(arguments.end(), c.patterns.begin(), c.patterns.end());
    std::string letters;
    for (const std::string& name : c.names) letters += name[0];
    EXPECT_EQ(RunProgram(arguments, dir).out, letters);
  }
}

// ------------------------------------------------- control bytes shown as text

// Every writing command given paths and names that hold bytes a terminal
// acts on (ESC ] 0 ; ... BEL sets a window's title) prints them as \xHH.
TEST(WritingCommands, ShowControlBytesAsText) {
  const std::string evil = "\x1b]0;owned\a";
  const std::vector<std::vector<std::string>> runs = {
      {"new", evil + ".trd"},
      {"add", evil + ".trd", "x.C"},
      {"add", evil + ".trd", evil + ".C"},
      {"add", evil + ".trd", "--name", "x" + evil + ".C", evil + ".C"},
      {"rename", evil + ".trd", "x.C", "y.C"},
      {"rename", evil + ".trd", evil + ".C", "z" + evil + ".C"},
      {"label", evil + ".trd", "LABEL"},
      {"copy", evil + ".trd", "other.trd"},
      {"copy", "other.trd", evil + ".trd", evil},
      {"copy", "missing" + evil + ".trd", evil + ".trd"},
      {"rm", evil + ".trd", "y.C"},
      {"rm", evil + ".trd", evil},
      {"move", evil + ".trd"},
      {"add", "missing" + evil + ".trd", evil + ".C"},
  };

  std::string dir = testsupport::MakeTempDir();
  diskbuilder::WriteFileBytes(dir + "/" + evil + ".C", Counting(10));
  diskbuilder::WriteFileBytes(dir + "/x.C", Counting(10));
  diskbuilder::WriteFileBytes(dir + "/other.trd", diskbuilder::TrdBytes(diskbuilder::EmptyDisk("OTHER")));
  for (const std::vector<std::string>& arguments : runs) {
    SCOPED_TRACE(arguments.front() + " " + std::to_string(&arguments - runs.data()));
    RunResult result = RunProgram(arguments, dir);
    EXPECT_NE(result.out + result.err, "");
    for (char c : result.out + result.err) {
      EXPECT_FALSE((static_cast<uint8_t>(c) < 0x20 && c != '\n') || c == 0x7F) << result.out << result.err;
    }
    EXPECT_NE((result.out + result.err).find("\\x1B]0;owned\\x07"), std::string::npos) << result.out << result.err;
  }
}

}  // namespace

// The command line as a script meets it: the built program run with its
// arguments, its outputs and exit status compared whole, the files it
// writes compared byte for byte with what the image holds.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "cli/commandline.h"
#include "cli/progress.h"
#include "expected.h"
#include "headless.h"
#include "imagebuilder.h"
#include "run.h"
#include "tools/hobetabuilder.h"

namespace {

using Bytes = std::vector<uint8_t>;
using testsupport::Lines;
using testsupport::RunProgram;
using testsupport::RunResult;

// Two live files whose sizes many expectations below are worked out from. At 256 bytes a sector,
// boot's 200 bytes take 1 sector and code's 700 take 3, and they lie one after the other from the
// start of track 1. Changing a size here changes listings, maps, cut points and free counts in the
// tests that use this disk.
diskbuilder::Disk TwoFileDisk() {
  diskbuilder::Disk disk = diskbuilder::EmptyDisk("TWO");
  diskbuilder::AddFile(disk, "boot", 'B', 10, 200);
  diskbuilder::AddFile(disk, "code", 'C', 32768, 700);
  return disk;
}

// Returns the full path, though most tests drop it: they run the program inside dir and name the
// file relative to it, so the messages they compare hold no temporary path.
std::string Write(const std::string& dir, const std::string& name, const Bytes& bytes) {
  diskbuilder::WriteFileBytes(dir + "/" + name, bytes);
  return dir + "/" + name;
}

// lstat looks at the name itself and does not follow a link, so a symbolic link that points
// nowhere still counts as existing.
bool Exists(const std::string& path) {
  struct stat status;
  return lstat(path.c_str(), &status) == 0;
}

// Two hex digits, a blank and the terminator fill the four bytes of text exactly; a longer format
// needs a larger buffer. The blank is part of the result, so it can be joined straight into an
// expected hex dump line.
std::string HexByte(uint8_t byte) {
  char text[4];
  std::snprintf(text, sizeof text, "%02x ", byte);
  return text;
}

// The bytes an entry's data occupies in the image, taken from the image itself so that extracted
// files are compared with what was really there. The caller picks the count: 700 gives code's own
// length, 768 its three whole sectors. There is no bounds check, so the image must hold count
// bytes from the entry's position; for a cut image pass only what is left.
Bytes RawOf(const Bytes& image, const image::CatalogEntry& entry, std::size_t count) {
  std::size_t at = image::DataAreaPosition(entry);
  return Bytes(image.begin() + static_cast<long>(at), image.begin() + static_cast<long>(at + count));
}

TEST(Help, TheTopHelpTellsTheViewerTheCommandsAndWhereFilesGo) {
  for (const char* flag : {"--help", "-h"}) {
    RunResult result = RunProgram({flag});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    // Each part is looked for on its own, so the help may be reworded or reordered as long as
    // these pieces stay in it.
    for (const char* part : {"Usage: trovik IMAGE", "Alt+D", "F3", "F4", "  list ", "  extract ", "  check ",
                             "  convert ", "  view ", "Where files go", "Exit status"}) {
      EXPECT_NE(result.out.find(part), std::string::npos) << flag << ": " << part;
    }
  }
}

TEST(Help, EachCommandHasItsOwnHelpOnStandardOutput) {
  for (const char* command : {"list", "extract", "check", "convert", "view"}) {
    RunResult result = RunProgram({command, "--help"});
    EXPECT_EQ(result.status, 0) << command;
    EXPECT_EQ(result.err, "") << command;
    // The command's name has to be followed directly by [OPTIONS], which ties the help to the
    // command asked for and not just to some help text.
    EXPECT_NE(result.out.find(std::string("Usage: trovik ") + command + " [OPTIONS]"), std::string::npos) << result.out;
    // No help line may be longer than 100 bytes; a failure prints the line that is too long.
    for (const std::string& line : Lines(result.out)) EXPECT_LE(line.size(), 100u) << line;
  }
}

TEST(Help, TheVersionIsTheProjectsAndTheBannerKeepsItsText) {
  RunResult result = RunProgram({"--version"});
  EXPECT_EQ(result.status, 0);
  // The version first, as scripts read it, then the copyright and licence.
  EXPECT_EQ(result.out, std::string(cli::VersionLine()) +
                            "\nCopyright (c) 2026 the Trovik developers\n"
                            "MIT License: free to use, copy, change and share; there is NO WARRANTY.\n");
  // rfind with position 0 can match only at the start, so a result of 0 means "begins with". The
  // same idiom is used further down wherever just the start of a line or message is fixed.
  EXPECT_EQ(result.out.rfind("trovik ", 0), 0u);
  // The banner has a version text of its own, apart from VersionLine; a new program version must
  // leave this one as it is.
  EXPECT_EQ(testsupport::bannerLines[1], "Trovik v0.03beta");
}

TEST(Dispatch, OneArgumentThatIsNoCommandIsStillTheViewer) {
  std::string dir = testsupport::MakeTempDir();
  // Nothing has been written to dir yet, so the open fails and the system's own reason ends the
  // message. The status is 1, the viewer's failure, and not the 2 of a usage mistake.
  RunResult result = RunProgram({"missing.trd"}, dir);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "ERROR: Can't open file missing.trd: No such file or directory\n");
  // A path with bytes a terminal acts on is shown them as text.
  result = RunProgram({"\x1b[2J\xC2\x9Bm.trd"}, dir);
  // Each byte a terminal could act on comes out as \x and two capital hex digits, while the
  // printable characters between them stay. C2 9B is the UTF-8 form of U+009B, a control character
  // that does the work of ESC [ by itself, so escaping 1B alone would not be enough.
  EXPECT_EQ(result.err, "ERROR: Can't open file \\x1B[2J\\xC2\\x9Bm.trd: No such file or directory\n");
  // A file named like a command is reached through a path.
  Write(dir, "list", diskbuilder::TrdBytes(TwoFileDisk()));
  // The bare word is taken as the command even though a file of that name lies in dir, and the
  // command then lacks its IMAGE, hence status 2. With ./ in front the same file goes to the
  // viewer, which answers with its own error.
  EXPECT_EQ(RunProgram({"list"}, dir).status, 2);
  EXPECT_EQ(RunProgram({"./list"}, dir).err, "ERROR: Wrong file!\n");
}

// The first argument decides: a slip is told as one (status 2), the
// viewer keeps "Wrong file!" for one name that is no image.
TEST(Dispatch, SlipsInTheFirstWordAreToldAndPointToHelp) {
  std::string dir = testsupport::MakeTempDir();
  Write(dir, "game", diskbuilder::TrdBytes(TwoFileDisk()));  // an image without an extension
  // What the viewer prints on standard output when it cannot open its argument, while the error
  // goes to standard error. The row for a lone -- spells its text out because it has one newline
  // fewer before "Usage" and no error at all.
  const std::string usage =
      "\nTrovik v0.03beta\nTR-DOS disk image viewer and extractor, by the Trovik team\n\n\n"
      "Usage: trovik.exe [trd or fdi file] \nTry 'trovik --help' for more information.\n";
  // One run of the program: its arguments, and the exact status, standard error and standard
  // output expected of it. Rows answered with status 2 expect nothing on standard output; those
  // that reach the viewer expect its usage text there.
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string err;
    std::string out;
  };
  const Case cases[] = {
      {{"--hlep"}, 2, "trovik: unknown option '--hlep'; see 'trovik --help'\nDid you mean '--help'?\n", ""},
      {{"-x", "a.trd"}, 2, "trovik: unknown option '-x'; see 'trovik --help'\n", ""},
      {{"--\x1b[2J"}, 2, "trovik: unknown option '--\\x1B[2J'; see 'trovik --help'\n", ""},
      {{"lst", "x.trd"}, 2, "trovik: 'lst' is not a command; see 'trovik --help'\nDid you mean 'trovik list'?\n", ""},
      {{"extarct", "x.trd", "*.B"},
       2,
       "trovik: 'extarct' is not a command; see 'trovik --help'\nDid you mean 'trovik extract'?\n",
       ""},
      {{"chek", "x.trd"},
       2,
       "trovik: 'chek' is not a command; see 'trovik --help'\nDid you mean 'trovik check'?\n",
       ""},
      {{"veiw", "x.trd", "boot.B"},
       2,
       "trovik: 'veiw' is not a command; see 'trovik --help'\nDid you mean 'trovik view'?\n",
       ""},
      {{"frobnicate", "x.trd"}, 2, "trovik: 'frobnicate' is not a command; see 'trovik --help'\n", ""},
      // What the viewer keeps: one name that is no image, an existing file
      // with more after it, a path, and whatever follows --.
      {{"lst"}, 1, "ERROR: Wrong file!\n", usage},
      {{"game", "x"}, 1, "trovik: the viewer opens one image; ignored: 'x'\nERROR: Wrong file!\n", usage},
      {{"lst.trd", "x"},
       1,
       "trovik: the viewer opens one image; ignored: 'x'\nERROR: Can't open file lst.trd: No such file or directory\n",
       usage},
      {{"--", "-x.trd"}, 1, "ERROR: Can't open file -x.trd: No such file or directory\n", usage},
      {{"--"},
       1,
       "",
       "\nTrovik v0.03beta\nTR-DOS disk image viewer and extractor, by the Trovik team\n\n"
       "Usage: trovik.exe [trd or fdi file] \nTry 'trovik --help' for more information.\n"},
  };
  // The runs share dir, where game is the one file. That is why "game x" reaches the viewer while
  // "lst x.trd", naming no file, is told as a mistyped command.
  for (const Case& c : cases) {
    RunResult result = RunProgram(c.arguments, dir);
    EXPECT_EQ(result.status, c.status) << c.arguments[0];
    EXPECT_EQ(result.err, c.err) << c.arguments[0];
    EXPECT_EQ(result.out, c.out) << c.arguments[0];
  }
  // help is --help; help COMMAND is COMMAND --help.
  RunResult help = RunProgram({"help"});
  EXPECT_EQ(help.status, 0);
  // Compared with a second run and not with fixed text, so the help can change without touching
  // this test as long as both ways of asking agree.
  EXPECT_EQ(help.out, RunProgram({"--help"}).out);
  RunResult listHelp = RunProgram({"help", "list"});
  EXPECT_EQ(listHelp.status, 0);
  EXPECT_EQ(listHelp.out, RunProgram({"list", "--help"}).out);
  EXPECT_NE(listHelp.out.find("Usage: trovik list [OPTIONS]"), std::string::npos);
}

TEST(Usage, MistakesGiveStatusTwoAndTheWayToHelp) {
  // The status is not a field, since 2 is expected of each row. The messages come in two shapes:
  // an unknown option is reported under "trovik COMMAND:", while other mistakes start with
  // "trovik:" and end with a "Try" line.
  struct Case {
    std::vector<std::string> arguments;
    std::string err;
  };
  const Case cases[] = {
      {{"list"}, "trovik: IMAGE is required\nTry 'trovik list --help'.\n"},
      {{"list", "--jsn", "a.trd"},
       "trovik list: unknown option '--jsn'; see 'trovik list --help'\nDid you mean '--json'?\n"},
      {{"extract", "--hobeta", "--raw", "a.trd"}, "trovik: --hobeta excludes --raw\nTry 'trovik extract --help'.\n"},
      {{"extract", "-C"}, "trovik: --directory: 1 required DIR missing\nTry 'trovik extract --help'.\n"},
      // An empty directory is no directory, not the current one.
      {{"extract", "-C", "", "a.trd"},
       "trovik: --directory: an empty name names no directory\nTry 'trovik extract --help'.\n"},
      {{"convert", "a.scl"}, "trovik: OUT is required\nTry 'trovik convert --help'.\n"},
      {{"convert", "a.scl", "b.trd", "c.trd"}, "trovik: unexpected argument c.trd\nTry 'trovik convert --help'.\n"},
      // A short option is as near one letter as another: no guess.
      {{"check", "-x", "a.trd"}, "trovik check: unknown option '-x'; see 'trovik check --help'\n"},
      // An unknown option of a command: the option it is likely a slip for.
      // A value given with = is not part of the option's name.
      {{"list", "--jsn=1", "a.trd"},
       "trovik list: unknown option '--jsn'; see 'trovik list --help'\nDid you mean '--json'?\n"},
      {{"extract", "--hobeat", "a.trd"},
       "trovik extract: unknown option '--hobeat'; see 'trovik extract --help'\nDid you mean '--hobeta'?\n"},
      {{"check", "--mapp", "a.trd"},
       "trovik check: unknown option '--mapp'; see 'trovik check --help'\nDid you mean '--map'?\n"},
      {{"rm", "--forse", "a.trd", "x"},
       "trovik rm: unknown option '--forse'; see 'trovik rm --help'\nDid you mean '--force'?\n"},
      {{"add", "--quite", "a.trd", "x"},
       "trovik add: unknown option '--quite'; see 'trovik add --help'\nDid you mean '--quiet'?\n"},
      // Nothing near: no guess.
      {{"convert", "--overwrite", "a.scl", "b.trd"},
       "trovik convert: unknown option '--overwrite'; see 'trovik convert --help'\n"},
  };
  // No directory is given and no a.trd is made for these runs. The expected errors speak of the
  // arguments alone, so a mistake in them has to be reported before a named image is looked for.
  for (const Case& c : cases) {
    RunResult result = RunProgram(c.arguments);
    EXPECT_EQ(result.status, 2) << c.arguments[0];
    // The error text tells the rows apart better than the first argument, which several rows
    // share, so it needs no label of its own.
    EXPECT_EQ(result.err, c.err);
    // Nothing may appear on standard output, or a script reading it would take usage text for
    // results.
    EXPECT_EQ(result.out, "");
  }
}

TEST(List, ListsEveryImageAndNamesTheOnesThatFail) {
  std::string dir = testsupport::MakeTempDir();
  Write(dir, "two.trd", diskbuilder::TrdBytes(TwoFileDisk()));
  // The catalog takes 8 sectors of 256 bytes, 2048 in all, so an image of 1000 bytes ends inside
  // it and cannot be listed at all.
  Write(dir, "short.trd", Bytes(1000, 0));
  // The good image stands first and last with two failing ones between. A failure must not stop
  // the run, and naming an image twice lists it twice; the status still becomes 1 because some
  // image failed.
  RunResult result = RunProgram({"list", "two.trd", "missing.trd", "short.trd", "two.trd"}, dir);
  EXPECT_EQ(result.status, 1);
  // After the type come start, length, sectors, track and sector: code.C starts at 32768, has 700
  // bytes in 3 sectors and begins at track 1, sector 1, right behind boot.B. A disk has 160 x 16 =
  // 2560 sectors; less the 16 of track 0 and the 4 used here, 2540 are free.
  std::string listing =
      "two.trd: TRD, label \"TWO\", 2 files, 2540 free sectors\n"
      "  boot.B       B    10   200   1   1  0\n"
      "  code.C       C 32768   700   3   1  1\n";
  EXPECT_EQ(result.out, listing + listing);
  EXPECT_EQ(result.err,
            "trovik: missing.trd: No such file or directory\n"
            "trovik: short.trd: the image ends inside the catalog (track 0, sectors 0 to 7)\n");
  EXPECT_EQ(RunProgram({"list", "two.trd"}, dir).status, 0);
}

// Raw code named .$C is common in collections: its first 17 bytes are no
// header, and list says so beside the listing, which stays as it reads.
TEST(List, AHobetaFileWhoseHeaderChecksumFailsIsDoubted) {
  std::string dir = testsupport::MakeTempDir();
  // Both files are made from this one, so the checksum is the only thing that sets raw.$C apart
  // from good.$C.
  diskbuilder::ArchiveFile file = diskbuilder::MakeArchiveFile("code", 'C', 32768, 300);
  Write(dir, "good.$C", diskbuilder::HobetaBytes(file));
  diskbuilder::HobetaOptions wrong;
  wrong.wrongChecksum = true;
  Write(dir, "raw.$C", diskbuilder::HobetaBytes(file, wrong));
  RunResult good = RunProgram({"list", "good.$C"}, dir);
  EXPECT_EQ(good.status, 0);
  EXPECT_EQ(good.err, "");
  // The warning must come in the JSON form as well as in the plain listing, and in both it goes to
  // standard error, so the JSON on standard output stays parseable.
  for (const char* form : {"--json", "--deleted"}) {
    RunResult raw = RunProgram({"list", form, "raw.$C"}, dir);
    // A doubtful header is a warning and not a failure: the file is listed and the status stays 0.
    EXPECT_EQ(raw.status, 0);
    EXPECT_EQ(raw.out.empty(), false);
    // Only the start and the end of the warning are fixed; the checksum values between them are
    // left open.
    EXPECT_EQ(raw.err.rfind("trovik: raw.$C: warning: the header checksum is 0x", 0), 0u) << raw.err;
    EXPECT_NE(raw.err.find(": it may not be a Hobeta file\n"), std::string::npos) << raw.err;
  }
}

TEST(List, JsonLinesOnePerImage) {
  std::string dir = testsupport::MakeTempDir();
  Write(dir, "a.trd", diskbuilder::TrdBytes(TwoFileDisk()));
  Write(dir, "b.trd", diskbuilder::TrdBytes(diskbuilder::EmptyDisk("B")));
  RunResult result = RunProgram({"list", "--json", "a.trd", "b.trd"}, dir);
  EXPECT_EQ(result.status, 0);
  std::vector<std::string> lines = Lines(result.out);
  // ASSERT and not EXPECT, because the lines below index into the vector and would read past its
  // end if a line were missing.
  ASSERT_EQ(lines.size(), 2u);
  // 655360 is the size of a full image: 160 tracks of 16 sectors of 256 bytes. Fields after the
  // size are left open, so new ones can be added there.
  EXPECT_EQ(lines[0].rfind("{\"path\":\"a.trd\",\"format\":\"TRD\",\"size\":655360,", 0), 0u) << lines[0];
  EXPECT_EQ(lines[1].rfind("{\"path\":\"b.trd\",", 0), 0u) << lines[1];
  // A disk without files still has its files field, as an empty array, and that field closes the
  // object.
  EXPECT_NE(lines[1].find("\"files\":[]}"), std::string::npos);
}

TEST(Extract, WritesEveryFileByteForByteIntoTheDirectory) {
  std::string dir = testsupport::MakeTempDir();
  diskbuilder::Disk disk = TwoFileDisk();
  Bytes image = diskbuilder::TrdBytes(disk);
  Write(dir, "two.trd", image);
  // The test makes the directory itself before the run that names it with -C.
  mkdir((dir + "/out").c_str(), 0755);
  RunResult result = RunProgram({"extract", "-C", "out", "two.trd"}, dir);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  // The left side is the name as list shows it. The right side is the file written, where the name
  // is filled up to its eight characters with underscores.
  EXPECT_EQ(result.out, "boot.B -> out/boot____.B\ncode.C -> out/code____.C\n");
  // Compared at 200 bytes, boot's length in the catalog: the remaining 56 bytes of its sector must
  // not end up in the file.
  EXPECT_EQ(diskbuilder::ReadFileBytes(dir + "/out/boot____.B"), RawOf(image, disk.entries[0], 200));
  EXPECT_EQ(diskbuilder::ReadFileBytes(dir + "/out/code____.C"), RawOf(image, disk.entries[1], 700));

  result = RunProgram({"extract", "--hobeta", "two.trd", "c*"}, dir);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "code.C -> code____.$C\n");
  // A Hobeta file is its header followed by whole sectors, so the expected body is 768 bytes, 3 x
  // 256, and not the 700 of the file's length. The raw extraction above stops at 700.
  Bytes hobeta = testsupport::HobetaHeaderOf(disk.entries[1]);
  Bytes body = RawOf(image, disk.entries[1], 768);
  hobeta.insert(hobeta.end(), body.begin(), body.end());
  EXPECT_EQ(diskbuilder::ReadFileBytes(dir + "/code____.$C"), hobeta);
}

TEST(Extract, KeepsAnExistingFileUnlessForced) {
  std::string dir = testsupport::MakeTempDir();
  diskbuilder::Disk disk = TwoFileDisk();
  Bytes image = diskbuilder::TrdBytes(disk);
  Write(dir, "two.trd", image);
  Write(dir, "boot____.B", {'o', 'l', 'd'});
  // A link to a name that does not exist. A check that followed it would find nothing there and
  // write through it, creating elsewhere; the program has to notice the link itself.
  ASSERT_EQ(symlink("elsewhere", (dir + "/code____.C").c_str()), 0);
  RunResult result = RunProgram({"extract", "two.trd"}, dir);
  EXPECT_EQ(result.status, 1);
  // A file that was kept is not announced on standard output, so each "->" line there stands for a
  // file really written.
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err,
            "trovik: boot____.B: kept: a file of that name exists (--force replaces it)\n"
            "trovik: code____.C: kept: a file of that name exists (--force replaces it)\n");
  EXPECT_EQ(diskbuilder::ReadFileBytes(dir + "/boot____.B"), (Bytes{'o', 'l', 'd'}));

  result = RunProgram({"extract", "--force", "two.trd"}, dir);
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(diskbuilder::ReadFileBytes(dir + "/boot____.B"), RawOf(image, disk.entries[0], 200));
  // The link is replaced by the file; its target was never written.
  struct stat status;
  // lstat again, so that a link still in place would show up as a link and not as the file behind
  // it.
  ASSERT_EQ(lstat((dir + "/code____.C").c_str(), &status), 0);
  EXPECT_TRUE(S_ISREG(status.st_mode));
  EXPECT_FALSE(Exists(dir + "/elsewhere"));
}

// On a file system that ignores case the second file would replace the first. The later one
// therefore gets ~2 even where the two names could stand side by side, and the result is the same
// on both kinds of system.
TEST(Extract, TwoNamesThatDifferInCaseOnlyBecomeTwoFiles) {
  std::string dir = testsupport::MakeTempDir();
  diskbuilder::Disk disk = diskbuilder::EmptyDisk("CASE");
  diskbuilder::AddFile(disk, "abc", 'C', 0, 10);
  diskbuilder::AddFile(disk, "ABC", 'C', 0, 20);
  Write(dir, "case.trd", diskbuilder::TrdBytes(disk));
  RunResult result = RunProgram({"extract", "case.trd", "*"}, dir);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "abc.C -> abc_____.C\nABC.C -> ABC_____~2.C\n");
  // Lengths 10 and 20 tell the two files apart: 20 bytes here show that the ~2 name holds the
  // second entry and not a copy of the first.
  EXPECT_EQ(diskbuilder::ReadFileBytes(dir + "/ABC_____~2.C").size(), 20u);
}

TEST(Extract, AFileHeldInPartIsWrittenAndNamedWithWhatItLacks) {
  std::string dir = testsupport::MakeTempDir();
  diskbuilder::Disk disk = TwoFileDisk();
  // The image is cut at 4652 bytes: 4096 for track 0, 256 for boot's one sector, and 300 of code's
  // 700. So boot is whole and code lacks 400.
  Bytes image = diskbuilder::TrdBytes(disk, 4096 + 256 + 300);
  Write(dir, "cut.trd", image);
  RunResult result = RunProgram({"extract", "cut.trd"}, dir);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "boot.B -> boot____.B\ncode.C -> code____.C\n");
  EXPECT_EQ(result.err,
            "trovik: cut.trd: code.C: written in part to code____.C: the image lacks 400 of its 700 bytes\n");
  // The partial file ends where the image does, at 300 bytes; it is not filled up to 700.
  EXPECT_EQ(diskbuilder::ReadFileBytes(dir + "/code____.C"), RawOf(image, disk.entries[1], 300));
}

TEST(Extract, APatternThatMatchesNothingIsNamed) {
  std::string dir = testsupport::MakeTempDir();
  diskbuilder::Disk disk = TwoFileDisk();
  // AddFile returns a handle to the entry, which DeleteFile takes below.
  int gone = diskbuilder::AddFile(disk, "gone", 'X', 0, 10);
  diskbuilder::DeleteFile(disk, gone);
  Write(dir, "two.trd", diskbuilder::TrdBytes(disk));
  // Patterns that match nothing stand on both sides of one that does. The matching file is still
  // written, each failing pattern gets its own line, and the status is 1. *.X differs from *.Q in
  // that a deleted file would match it, which its message says.
  RunResult result = RunProgram({"extract", "two.trd", "*.X", "boot.B", "*.Q"}, dir);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "boot.B -> boot____.B\n");
  EXPECT_EQ(result.err,
            "trovik: two.trd: no file matches '*.X' (1 deleted file does; --deleted takes them)\n"
            "trovik: two.trd: no file matches '*.Q'\n");
  result = RunProgram({"extract", "--deleted", "two.trd", "*.X"}, dir);
  EXPECT_EQ(result.status, 0);
  // Deleting a file overwrites the first character of its name, so the g of gone is lost. The
  // listing shows a smiling face there (E2 98 BA in UTF-8), and the file name written gets an
  // underscore in its place.
  EXPECT_EQ(result.out, "\xE2\x98\xBAone.X -> _one____.X\n");
}

// extract takes a name as view does: as list shows it, or as the viewer's
// list has it, blanks and all; and a catalog number picks one of two files
// of one name, in view as in extract.
TEST(Extract, TakesNamesAsViewDoesAndCatalogNumbers) {
  std::string dir = testsupport::MakeTempDir();
  diskbuilder::Disk disk = TwoFileDisk();
  // A second boot.B, third in the catalog. Its 300 bytes against the first one's 200 let the
  // checks below tell which of the two was taken.
  diskbuilder::AddFile(disk, "boot", 'B', 20, 300);
  Bytes image = diskbuilder::TrdBytes(disk);
  Write(dir, "two.trd", image);
  RunResult result = RunProgram({"extract", "two.trd", "boot    .B"}, dir);
  EXPECT_EQ(result.status, 0) << result.err;
  // A name typed with its blanks works as a pattern and takes both files of that name; the second
  // gets ~2 within the same run.
  EXPECT_EQ(result.out, "boot.B -> boot____.B\nboot.B -> boot____~2.B\n");
  result = RunProgram({"extract", "-f", "two.trd", "code    .C  "}, dir);
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "code.C -> code____.C\n");

  // A directory of its own, because boot____.B already exists in dir and would be kept. It also
  // shows that ~2 counts names within a run: taken alone, the third file gets the plain name.
  mkdir((dir + "/third").c_str(), 0755);
  result = RunProgram({"extract", "-C", "third", "two.trd", "#3"}, dir);
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "boot.B -> third/boot____.B\n");
  EXPECT_EQ(diskbuilder::ReadFileBytes(dir + "/third/boot____.B"), RawOf(image, disk.entries[2], 300));
  // Catalog numbers count from 1, so #3 above is entries[2], and #4 is the first number past the
  // end of a catalog of three files.
  result = RunProgram({"extract", "two.trd", "#4"}, dir);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "trovik: two.trd: no file matches '#4'\n");

  // Extract may take several files for one name, but view shows one. It refuses to choose and
  // lists the numbers that would settle it.
  result = RunProgram({"view", "two.trd", "boot.B"}, dir);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err,
            "trovik: two.trd: 'boot.B' matches 2 files (#1 boot.B, #3 boot.B): it must name one ('#N' names file N)\n");
  result = RunProgram({"view", "--as", "hex", "two.trd", "#3"}, dir);
  EXPECT_EQ(result.status, 0) << result.err;
  // The dump starts with offset 0 and the file's first byte. That byte is read from the image at
  // the third entry's position, so showing the first boot.B would not do.
  EXPECT_EQ(result.out.rfind(std::string("00000000  ") + HexByte(image[image::DataAreaPosition(disk.entries[2])]), 0),
            0u)
      << result.out;
  // The last line of the dump is the offset where the file ends: hex 12c is 300, the length of the
  // third file.
  EXPECT_EQ(Lines(result.out).back(), "0000012c");
}

// --plain-names: run.B where the name's blanks would give run_____.B; still
// one file per name, in any case.
TEST(Extract, PlainNamesLeaveOutTheBlanksThatFillTheName) {
  std::string dir = testsupport::MakeTempDir();
  diskbuilder::Disk disk = TwoFileDisk();
  diskbuilder::AddFile(disk, "BOOT", 'B', 20, 300);
  diskbuilder::AddFile(disk, "my game", 'C', 0, 50);
  Bytes image = diskbuilder::TrdBytes(disk);
  Write(dir, "plain.trd", image);
  RunResult result = RunProgram({"extract", "--plain-names", "plain.trd"}, dir);
  EXPECT_EQ(result.status, 0) << result.err;
  // Blanks that only fill the name up go, but the blank inside "my game" belongs to it and becomes
  // an underscore. BOOT still collides with boot when case is ignored, so it gets ~2.
  EXPECT_EQ(result.out, "boot.B -> boot.B\ncode.C -> code.C\nBOOT.B -> BOOT~2.B\nmy game.C -> my_game.C\n");
  EXPECT_EQ(diskbuilder::ReadFileBytes(dir + "/BOOT~2.B"), RawOf(image, disk.entries[2], 300));
  result = RunProgram({"extract", "--plain-names", "--hobeta", "plain.trd", "c*"}, dir);
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "code.C -> code.$C\n");
  // Kept unless forced, as any name.
  result = RunProgram({"extract", "--plain-names", "plain.trd", "boot.B"}, dir);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "trovik: boot.B: kept: a file of that name exists (--force replaces it)\n");
  EXPECT_NE(RunProgram({"extract", "--help"}).out.find("--plain-names"), std::string::npos);
}

// A Hobeta file whose header counts 0 sectors for a length of 16384: the
// file written is its body, and a body cut short is named with what it lacks.
TEST(Extract, AHobetaFileOfNoSectorsIsItsBodyNotZeros) {
  std::string dir = testsupport::MakeTempDir();
  Bytes body;
  // The step 13 is odd, so any 256 bytes in a row hold each value once. A body of zeros, or one
  // shifted by less than 256 bytes, cannot compare equal.
  for (std::size_t i = 0; i < 16384; ++i) body.push_back(static_cast<uint8_t>(i * 13 + 5));
  // name, type, start, length, byte 13, sector count 0, checksum.
  Bytes header = {'b', 'i', 'g', ' ', ' ', ' ', ' ', ' ', 'C', 0x00, 0x80, 0x00, 0x40, 0x00, 0x00};
  // The checksum covers the 15 bytes before it: 257 times each byte, plus its index. Here the
  // bytes add up to 725 and the indexes to 105, so sum is 257 x 725 + 105 = 186430. Its low 16
  // bits are hex D83E, stored low byte first as 3E D8. The loop has to end before the two bytes
  // are appended, or they would be summed as well.
  uint32_t sum = 0;
  for (std::size_t i = 0; i < header.size(); ++i) sum += 257u * header[i] + static_cast<uint32_t>(i);
  header.push_back(static_cast<uint8_t>(sum & 0xFF));
  header.push_back(static_cast<uint8_t>(sum >> 8));
  Bytes whole = header;
  whole.insert(whole.end(), body.begin(), body.end());
  Write(dir, "big.$C", whole);
  RunResult result = RunProgram({"extract", "big.$C"}, dir);
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "big.C -> big_____.C\n");
  EXPECT_EQ(diskbuilder::ReadFileBytes(dir + "/big_____.C"), body);

  // By now header.size() is 17, since the checksum bytes were added to it. The file keeps its
  // whole header and 1000 bytes of body, which leaves 16384 - 1000 = 15384 lacking.
  whole.resize(header.size() + 1000);
  Write(dir, "cut.$C", whole);
  // Forced, because the run before left big_____.C in the same directory and it would be kept
  // otherwise.
  result = RunProgram({"extract", "-f", "cut.$C"}, dir);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err,
            "trovik: cut.$C: big.C: written in part to big_____.C: the image lacks 15384 of its 16384 bytes\n");
  EXPECT_EQ(diskbuilder::ReadFileBytes(dir + "/big_____.C"), Bytes(body.begin(), body.begin() + 1000));
}

TEST(Extract, NeverOverwritesTheImage) {
  std::string dir = testsupport::MakeTempDir();
  diskbuilder::Disk disk = diskbuilder::EmptyDisk("SELF");
  // A three-letter extension is the type byte followed by the two bytes of the start address, low
  // byte first: 't', then 'r' in the low byte and 'd' in the high one. The eight-character name
  // needs no filling, so the output name is self____.trd, exactly the image being read.
  diskbuilder::AddFile(disk, "self____", 't', 'r' | 'd' << 8, 100);
  Bytes image = diskbuilder::TrdBytes(disk);
  Write(dir, "self____.trd", image);
  // Even --force, which allows an existing file to be replaced, must not touch the image the data
  // is being read from.
  RunResult result = RunProgram({"extract", "--force", "self____.trd"}, dir);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "trovik: self____.trd: not written: it is the image itself\n");
  EXPECT_EQ(diskbuilder::ReadFileBytes(dir + "/self____.trd"), image);
}

TEST(Check, StatusesTellCleanFindingsAndUnreadable) {
  std::string dir = testsupport::MakeTempDir();
  Write(dir, "clean.trd", diskbuilder::TrdBytes(TwoFileDisk()));
  diskbuilder::Disk wrong = TwoFileDisk();
  // The disk information now claims 9 files while the catalog still holds 2. The files themselves
  // are untouched, so this gives exactly one finding.
  wrong.info.fileCount = 9;
  Write(dir, "wrong.trd", diskbuilder::TrdBytes(wrong));
  RunResult result = RunProgram({"check", "clean.trd"}, dir);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "clean.trd: no findings\n");
  result = RunProgram({"check", "clean.trd", "wrong.trd"}, dir);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out,
            "clean.trd: no findings\n"
            "wrong.trd: warning: the disk information counts 9 files, the catalog holds 2\n"
            "wrong.trd: 1 finding: 1 warning\n");
  // wrong.trd alone would give 1, but an image that cannot be read gives 2, and the higher status
  // wins. A script can thus tell "something was found" from "not everything was checked".
  result = RunProgram({"check", "wrong.trd", "missing.trd"}, dir);
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.err, "trovik: missing.trd: No such file or directory\n");
}

TEST(Check, TheMapIsPlainIntoAPipe) {
  std::string dir = testsupport::MakeTempDir();
  Write(dir, "two.trd", diskbuilder::TrdBytes(TwoFileDisk()));
  RunResult result = RunProgram({"check", "--map", "two.trd"}, dir);
  EXPECT_EQ(result.status, 0);
  std::vector<std::string> lines = Lines(result.out);
  // One line for the findings, then one for each of the 160 tracks, so track N is at index N + 1;
  // the other nine follow the map.
  ASSERT_EQ(lines.size(), 170u);
  EXPECT_EQ(lines[0], "two.trd: no findings");
  // Track 0 holds the catalog and the disk information, and its 16 sectors are marked as taken
  // even on a disk without files.
  EXPECT_EQ(lines[1], "   0 ################");
  // Each file has a letter in catalog order: A is boot's one sector, BBB code's three, and the
  // twelve dots are free.
  EXPECT_EQ(lines[2], "   1 ABBB............");
  EXPECT_EQ(lines[160], " 159 ................");
  // RunProgram captures standard output, which is therefore no terminal, and without a --color
  // option no escape character may appear in it.
  EXPECT_EQ(result.out.find('\x1b'), std::string::npos);
  // --color=always colours it all the same; never and auto into a pipe do not.
  const struct {
    const char* when;
    bool coloured;
  } cases[] = {{"--color=always", true}, {"--color=never", false}, {"--color=auto", false}};
  for (const auto& c : cases) {
    RunResult coloured = RunProgram({"check", "--map", c.when, "two.trd"}, dir);
    EXPECT_EQ(coloured.status, 0) << c.when;
    EXPECT_EQ(coloured.out.find("\x1b[") != std::string::npos, c.coloured) << c.when;
  }
  // A word --color does not know is a usage mistake with status 2, not a silent fall back to auto.
  EXPECT_EQ(RunProgram({"check", "--map", "--color=sometimes", "two.trd"}, dir).status, 2);
}

// The files of a directory, by name.
std::map<std::string, Bytes> Files(const std::string& dir) {
  // A map compares both names and contents, so two directories are equal only if they hold the
  // same files with the same bytes, in whatever order readdir gives them.
  std::map<std::string, Bytes> files;
  DIR* listing = opendir(dir.c_str());
  // If the directory cannot be opened the loop body never runs and the map stays empty. Callers
  // should check the size of one result, as the round trip below does with 3, or two failed
  // listings would count as equal.
  while (dirent* entry = listing == nullptr ? nullptr : readdir(listing)) {
    // Skips "." and "..", which are no files, and with them any other name that starts with a dot.
    if (entry->d_name[0] != '.') files[entry->d_name] = diskbuilder::ReadFileBytes(dir + "/" + entry->d_name);
  }
  if (listing != nullptr) closedir(listing);
  return files;
}

// A disk with what conversions have to deal with: a label, a three-letter extension ("txt", from
// the type and the two start bytes) and a deleted file between live ones. The deleted file takes
// 12 sectors for its 3000 bytes, so the live files are not in one run.
diskbuilder::Disk MixedDisk() {
  diskbuilder::Disk disk = diskbuilder::EmptyDisk("CONVERT");
  diskbuilder::AddFile(disk, "boot", 'B', 300, 250, {}, 2);
  int gone = diskbuilder::AddFile(disk, "gone", 'C', 0, 3000);
  diskbuilder::AddFile(disk, "screen", 'C', 16384, 6912);
  diskbuilder::AddFile(disk, "notes", 't', 'x' | 't' << 8, 777);
  // Deleted after the later files were added, so that it leaves a gap in front of them and is not
  // simply the last entry.
  diskbuilder::DeleteFile(disk, gone);
  return disk;
}

TEST(Convert, TrdToSclToTrdKeepsEveryLiveFileByteForByte) {
  std::string dir = testsupport::MakeTempDir();
  Write(dir, "a.trd", diskbuilder::TrdBytes(MixedDisk()));
  RunResult result = RunProgram({"convert", "a.trd", "a.scl"}, dir);
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "a.trd -> a.scl\n");
  // Each conversion reads the output of the one before, so a loss at any step shows up in the
  // files extracted from the later images.
  EXPECT_EQ(RunProgram({"convert", "a.scl", "b.trd"}, dir).status, 0);
  EXPECT_EQ(RunProgram({"convert", "b.trd", "b.fdi"}, dir).status, 0);
  for (const char* name : {"a", "b", "c"}) mkdir((dir + "/" + name).c_str(), 0755);
  ASSERT_EQ(RunProgram({"extract", "-C", "a", "a.trd"}, dir).status, 0);
  ASSERT_EQ(RunProgram({"extract", "-C", "b", "b.trd"}, dir).status, 0);
  ASSERT_EQ(RunProgram({"extract", "-C", "c", "b.fdi"}, dir).status, 0);
  std::map<std::string, Bytes> original = Files(dir + "/a");
  // Three live files out of four entries. The count also makes sure that the comparisons below are
  // not between empty directories.
  EXPECT_EQ(original.size(), 3u);
  EXPECT_EQ(Files(dir + "/b"), original);
  EXPECT_EQ(Files(dir + "/c"), original);
  // The archive carries the live files only.
  EXPECT_EQ(Lines(RunProgram({"list", "--deleted", "a.scl"}, dir).out).size(), 4u);
}

// An SCL archive holds files and nothing else: what it drops is said on
// standard error, and the conversion is still the one asked for.
TEST(Convert, SaysWhatAnSclArchiveCannotHold) {
  std::string dir = testsupport::MakeTempDir();
  Write(dir, "a.trd", diskbuilder::TrdBytes(MixedDisk()));
  RunResult result = RunProgram({"convert", "a.trd", "a.scl"}, dir);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "a.trd -> a.scl\n");
  EXPECT_EQ(result.err,
            "trovik: a.scl: an SCL archive holds no disk label: \"CONVERT\" is not kept\n"
            "trovik: a.scl: an SCL archive holds no deleted files: 1 deleted file is not kept\n");
  // A TRD and an FDI image hold both.
  for (const char* out : {"a2.trd", "a.fdi"}) {
    result = RunProgram({"convert", "a.trd", out}, dir);
    EXPECT_EQ(result.status, 0) << out;
    EXPECT_EQ(result.err, "") << out;
  }
  // Nothing to say of a disk with neither.
  diskbuilder::Disk plain = diskbuilder::EmptyDisk("");
  diskbuilder::AddFile(plain, "boot", 'B', 10, 100);
  int first = diskbuilder::AddFile(plain, "gone", 'C', 0, 100);
  int second = diskbuilder::AddFile(plain, "gone", 'C', 0, 100);
  Write(dir, "plain.trd", diskbuilder::TrdBytes(plain));
  result = RunProgram({"convert", "plain.trd", "plain.scl"}, dir);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  // Deleted only now, after plain.trd was written with both files live. The same disk then gives
  // the count of two, whose message is in the plural.
  diskbuilder::DeleteFile(plain, first);
  diskbuilder::DeleteFile(plain, second);
  Write(dir, "gone.trd", diskbuilder::TrdBytes(plain));
  result = RunProgram({"convert", "gone.trd", "gone.scl"}, dir);
  EXPECT_EQ(result.err, "trovik: gone.scl: an SCL archive holds no deleted files: 2 deleted files are not kept\n");
}

TEST(Convert, SclToTrdIsTheDiskScl2TrdWrites) {
  if (access("/usr/bin/scl2trd", X_OK) != 0) GTEST_SKIP() << "scl2trd (Debian fuse-emulator-utils) is not installed";
  std::string dir = testsupport::MakeTempDir();
  diskbuilder::Disk disk = MixedDisk();
  Write(dir, "a.trd", diskbuilder::TrdBytes(disk));
  ASSERT_EQ(RunProgram({"convert", "a.trd", "a.scl"}, dir).status, 0);
  ASSERT_EQ(RunProgram({"convert", "a.scl", "ours.trd"}, dir).status, 0);
  std::string command = "cd '" + dir + "' && /usr/bin/scl2trd a.scl theirs.trd >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  Bytes ours = diskbuilder::ReadFileBytes(dir + "/ours.trd");
  Bytes theirs = diskbuilder::ReadFileBytes(dir + "/theirs.trd");
  ASSERT_EQ(ours.size(), theirs.size());
  // The catalog, the disk information but the name scl2trd gives ("Fuse")
  // and the deleted count it leaves 0 (none here), and the data area.
  EXPECT_TRUE(std::equal(ours.begin(), ours.begin() + 2048, theirs.begin()));
  constexpr std::size_t info = 2048 + 0xE1;
  constexpr std::size_t name = 2048 + 0xF5;
  EXPECT_TRUE(std::equal(ours.begin() + info, ours.begin() + name, theirs.begin() + info));
  EXPECT_EQ(std::string(theirs.begin() + name, theirs.begin() + name + 4), "Fuse");
  EXPECT_TRUE(std::equal(ours.begin() + 4096, ours.end(), theirs.begin() + 4096));
}

TEST(Convert, NeverWritesInAndKeepsAnExistingOut) {
  std::string dir = testsupport::MakeTempDir();
  Bytes image = diskbuilder::TrdBytes(MixedDisk());
  Write(dir, "a.trd", image);
  Write(dir, "old.scl", {1, 2, 3});
  RunResult result = RunProgram({"convert", "a.trd", "old.scl"}, dir);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(diskbuilder::ReadFileBytes(dir + "/old.scl"), (Bytes{1, 2, 3}));
  result = RunProgram({"convert", "--force", "a.trd", "old.scl"}, dir);
  EXPECT_EQ(result.status, 0) << result.err;
  Bytes written = diskbuilder::ReadFileBytes(dir + "/old.scl");
  EXPECT_EQ(std::string(written.begin(), written.begin() + 8), "SINCLAIR");
  EXPECT_EQ(diskbuilder::ReadFileBytes(dir + "/a.trd"), image);
}

TEST(Convert, AnImageHeldInPartIsWrittenAndSaysSo) {
  std::string dir = testsupport::MakeTempDir();
  Write(dir, "cut.trd", diskbuilder::TrdBytes(MixedDisk(), 4096 + 256 * 5));
  RunResult result = RunProgram({"convert", "cut.trd", "whole.trd"}, dir);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "cut.trd -> whole.trd\n");
  EXPECT_EQ(result.err.rfind("trovik: whole.trd: written in part: ", 0), 0u) << result.err;
  EXPECT_EQ(diskbuilder::ReadFileBytes(dir + "/whole.trd").size(), 655360u);
  result = RunProgram({"convert", "cut.trd", "cut.scl"}, dir);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err.rfind("trovik: cut.scl: not written: ", 0), 0u) << result.err;
  EXPECT_FALSE(Exists(dir + "/cut.scl"));
}

// An output name that is a directory is said to be one, by every command
// that writes a file, with or without --force, and nothing is written.
TEST(Outputs, ADirectoryUnderTheOutputNameIsSaidToBeOne) {
  std::string dir = testsupport::MakeTempDir();
  Write(dir, "two.trd", diskbuilder::TrdBytes(TwoFileDisk()));
  diskbuilder::Disk picture = diskbuilder::EmptyDisk("PICTURE");
  diskbuilder::AddFile(picture, "screen", 'C', 16384, 6912);
  Write(dir, "picture.trd", diskbuilder::TrdBytes(picture));
  for (const char* name : {"out.scl", "out.tap", "out.png"}) ASSERT_EQ(mkdir((dir + "/" + name).c_str(), 0755), 0);
  const std::vector<std::vector<std::string>> commands = {
      {"convert", "two.trd", "out.scl"},
      {"convert", "--force", "two.trd", "out.scl"},
      {"extract", "--tap", "out.tap", "two.trd"},
      {"new", "out.scl"},
      {"new", "--force", "out.scl"},
      {"view", "--png", "out.png", "picture.trd", "screen.C"},
  };
  for (const std::vector<std::string>& command : commands) {
    RunResult result = RunProgram(command, dir);
    const std::string& output = command[command[1] == "--force" ? 3 : command[0] == "new" ? 1 : 2];
    std::string named = command[0] == "new" ? command.back() : command[0] == "convert" ? command.back() : output;
    EXPECT_EQ(result.status, 1) << command[0] << " " << command[1];
    EXPECT_EQ(result.err, "trovik: " + named + " is a directory\n") << command[0] << " " << command[1];
  }
  struct stat status;
  for (const char* name : {"out.scl", "out.tap", "out.png"}) {
    ASSERT_EQ(stat((dir + "/" + name).c_str(), &status), 0);
    EXPECT_TRUE(S_ISDIR(status.st_mode));
  }
}

TEST(Progress, OnlyOnATerminalAndOnlyAfterASecond) {
  using namespace std::chrono_literals;
  cli::ProgressClock::time_point start{};
  cli::Progress pipe = cli::StartProgress(false, 100, start);
  EXPECT_FALSE(cli::ProgressDue(pipe, start + 5s));
  cli::Progress terminal = cli::StartProgress(true, 100, start);
  EXPECT_FALSE(cli::ProgressDue(terminal, start + 900ms));
  EXPECT_TRUE(cli::ProgressDue(terminal, start + 1100ms));
  terminal.showing = true;
  terminal.lastShown = start + 1100ms;
  EXPECT_FALSE(cli::ProgressDue(terminal, start + 1150ms));
  EXPECT_TRUE(cli::ProgressDue(terminal, start + 1200ms));
  EXPECT_EQ(cli::ProgressDrawing(terminal, 50, start + 2s), "\rtrovik: 50 of 100 images, 25 a second\x1b[K");
}

}  // namespace

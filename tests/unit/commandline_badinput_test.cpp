// Every command of the command line, run as a script runs it, on input that
// goes wrong: files that are missing, directories, unreadable, cut short or
// broken in each format's own way, options nobody knows, directories that
// cannot be written, a full file system or a size limit, patterns that
// match nothing. Each gives one clear line on standard error naming the file
// and the reason, the documented exit status, and leaves no partial file.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "headless.h"
#include "imagebuilder.h"
#include "run.h"
#include "tools/fdibuilder.h"
#include "tools/udibuilder.h"

namespace {

using Bytes = std::vector<uint8_t>;

using testsupport::RunLimits;
using testsupport::RunProgram;
using testsupport::RunResult;

// Every name under the directory, with the subdirectory it is in.
std::set<std::string> Names(const std::string& directory, const std::string& prefix = "") {
  // Collects the tree depth first, so a file new.trd in out is listed as "out/new.trd" beside
  // "out" itself. The tests take this set before and after a run and compare the two. A directory
  // that cannot be opened counts as having no names.
  std::set<std::string> names;
  DIR* dir = opendir(directory.c_str());
  if (dir == nullptr) return names;
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    // Without this the recursion would enter the directory itself again and never end.
    if (name == "." || name == "..") continue;
    names.insert(prefix + name);
    struct stat status;
    // lstat does not follow symbolic links, so a link to a directory is listed as a name but not
    // entered.
    if (lstat((directory + "/" + name).c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
      std::set<std::string> inner = Names(directory + "/" + name, prefix + name + "/");
      names.insert(inner.begin(), inner.end());
    }
  }
  closedir(dir);
  return names;
}

// Many expected results rest on these sizes: under a limit of 1000 bytes a file the 200 bytes of
// boot can be written and the 5000 of code cannot, and boot takes one sector of the image while
// code takes twenty.
diskbuilder::Disk TwoFiles() {
  diskbuilder::Disk disk = diskbuilder::EmptyDisk("BAD");
  diskbuilder::AddFile(disk, "boot", 'B', 10, 200);
  diskbuilder::AddFile(disk, "code", 'C', 32768, 5000);
  return disk;
}

// ---------------------------------------------------------------- images that cannot be read

struct BadImage {
  const char* name;
  const char* file;
  std::function<void(const std::string& directory)> make;  // puts file into the directory
  std::string reason;                                      // after "trovik: FILE: "; empty: any one clause
  // Permission bits do not hold back root, so a case that counts on them must run as another user
  // even when the tests themselves run as root.
  bool asNobody = false;
};

void PutBytes(const std::string& directory, const char* file, const Bytes& bytes) {
  diskbuilder::WriteFileBytes(directory + "/" + file, bytes);
}

// The bytes of a literal, NULs included, without the closing one.
template <std::size_t size>
Bytes Text(const char (&text)[size]) {
  // The array's size counts the closing NUL, hence the minus one: "UDI!" is an array of 5 and
  // gives 4 bytes. Taking the array by reference keeps the NULs inside it, where a plain C string
  // would end at the first.
  return Bytes(text, text + size - 1);
}

// The table is built once and handed out by reference. The two cuts of a TRD fall on either side
// of byte 2048, where the eight catalog sectors of 256 bytes end: 1000 bytes stop inside the
// catalog, 2100 inside sector 8, which runs to 2304. Names must differ between rows, as they
// become test names; files may repeat, since each test has a directory of its own.
const std::vector<BadImage>& BadImages() {
  static const std::vector<BadImage> images = {
      {"missing", "missing.trd", [](const std::string&) {}, "No such file or directory"},
      {"directory", "folder.trd", [](const std::string& d) { mkdir((d + "/folder.trd").c_str(), 0755); },
       "it is a directory"},
      {"unreadable", "secret.trd",
       [](const std::string& d) {
         PutBytes(d, "secret.trd", diskbuilder::TrdBytes(TwoFiles()));
         // The mode is taken away only after the bytes are in place, so what fails is the
         // program's reading and not the setup.
         chmod((d + "/secret.trd").c_str(), 0);
       },
       "Permission denied", true},
      {"fifo", "pipe.trd", [](const std::string& d) { mkfifo((d + "/pipe.trd").c_str(), 0644); },
       "it is a named pipe, not a file"},
      {"noextension", "image.bin", [](const std::string& d) { PutBytes(d, "image.bin", Bytes(2304, 0)); },
       "neither its name (.trd, .scl, .fdi, .td0, .udi, .tap, .tzx, .pzx, .$ and a letter) nor its content is of a "
       "disk image or a "
       "tape"},
      {"empty", "empty.trd", [](const std::string& d) { PutBytes(d, "empty.trd", {}); },
       "the image ends inside the catalog (track 0, sectors 0 to 7)"},
      {"trdcatalogcut", "cut.trd",
       [](const std::string& d) { PutBytes(d, "cut.trd", diskbuilder::TrdBytes(TwoFiles(), 1000)); },
       "the image ends inside the catalog (track 0, sectors 0 to 7)"},
      {"trdinfocut", "cut.trd",
       [](const std::string& d) { PutBytes(d, "cut.trd", diskbuilder::TrdBytes(TwoFiles(), 2100)); },
       "the image ends inside the disk information (track 0, sector 8)"},
      {"trdisscl", "scl.trd",
       [](const std::string& d) {
         // The literal is split after \x01 because a hex escape takes every hex digit that
         // follows, and the b of boot is one. The entry is complete in its 14 bytes (name, type,
         // start 10, length 200, one sector), so the content is recognised against the .trd name.
         PutBytes(d, "scl.trd",
                  Text("SINCLAIR\x01"
                       "boot    B\x0a\0\xc8\0\x01"));
       },
       "the name says TRD but the content is an SCL archive"},
      {"fdiheadercut", "cut.fdi", [](const std::string& d) { PutBytes(d, "cut.fdi", Bytes(5000, 0)); }, ""},
      {"fdinonsense", "bad.fdi",
       [](const std::string& d) {
         Bytes bytes = diskbuilder::FdiBytes(TwoFiles());
         // Keeps the start of a real FDI image and drops the rest, unlike the row above, which is
         // nothing but zeros.
         bytes.resize(300);
         PutBytes(d, "bad.fdi", bytes);
       },
       ""},
      {"udithreeheads", "heads.udi",
       [](const std::string& d) {
         Bytes bytes = diskbuilder::UdiBytes(TwoFiles());
         // This header byte holds the highest head number, counted from 0, so 2 claims three
         // heads.
         bytes[10] = 2;
         PutBytes(d, "heads.udi", bytes);
       },
       ""},
      {"udiblanktrack0", "blank.udi",
       [](const std::string& d) { PutBytes(d, "blank.udi", diskbuilder::UdiBytes(TwoFiles(), {.blankTracks = {0}})); },
       ""},
      {"udisignatureonly", "sig.udi", [](const std::string& d) { PutBytes(d, "sig.udi", Text("UDI!")); }, ""},
      {"sclcut", "cut.scl",
       [](const std::string& d) {
         // The count announces five files, but only 13 of the first entry's 14 bytes follow: its
         // sector count is missing. The literal is split for the same reason as in the SCL archive
         // above.
         PutBytes(d, "cut.scl",
                  Text("SINCLAIR\x05"
                       "boot    B\x0a\0\xc8\0"));
       },
       ""},
      {"sclnotscl", "bad.scl", [](const std::string& d) { PutBytes(d, "bad.scl", Bytes(3000, 0x41)); }, ""},
      {"hobetashort", "short.$C", [](const std::string& d) { PutBytes(d, "short.$C", Text("code    C\0\x80")); }, ""},
      {"td0cut", "cut.td0", [](const std::string& d) { PutBytes(d, "cut.td0", Text("TD\0\x15")); }, ""},
  };
  return images;
}

// A command over one image, and the status it gives when the image cannot be read.
struct Command {
  const char* name;
  // A function and not a fixed list, because the image's name stands last for some commands and
  // before the target for convert.
  std::function<std::vector<std::string>(const std::string& image)> arguments;
  int status;
};

const std::vector<Command>& Commands() {
  static const std::vector<Command> commands = {
      {"list",
       [](const std::string& image) {
         return std::vector<std::string>{"list", image};
       },
       1},
      {"json",
       [](const std::string& image) {
         return std::vector<std::string>{"list", "--json", image};
       },
       1},
      {"extract",
       [](const std::string& image) {
         // The test creates out beforehand, so a failure can only come from the image, and a file
         // written by mistake would show up in there.
         return std::vector<std::string>{"extract", "-C", "out", image};
       },
       1},
      {"check",
       [](const std::string& image) {
         // check gives 2 for an image it cannot read, where the other commands give 1.
         return std::vector<std::string>{"check", "--map", image};
       },
       2},
      {"convert",
       [](const std::string& image) {
         return std::vector<std::string>{"convert", image, "out/new.trd"};
       },
       1},
  };
  return commands;
}

struct ImageRow {
  BadImage image;
  Command command;
};

// Pairs each bad image with each command, so a new row in either table is tested against the whole
// of the other. The rows hold copies of both entries.
std::vector<ImageRow> ImageRows() {
  std::vector<ImageRow> rows;
  for (const BadImage& image : BadImages()) {
    for (const Command& command : Commands()) rows.push_back({image, command});
  }
  return rows;
}

// GoogleTest finds this by argument lookup and prints the two names in its messages; without it a
// row would appear as raw bytes.
void PrintTo(const ImageRow& row, std::ostream* out) { *out << row.image.name << " " << row.command.name; }

class Unreadable : public testing::TestWithParam<ImageRow> {};

// Runs one command on one bad image and expects its exit status, an empty standard output, a
// single line of error and a directory with the same names as before.
TEST_P(Unreadable, SaysWhyWritesNothing) {
  const ImageRow& row = GetParam();
  std::string directory = testsupport::MakeTempDir();
  // Anyone may write here and in out, so that a run under another user is not kept from leaving a
  // file by the setup itself; otherwise the check at the end would prove nothing for it. chmod
  // sets the full mode, whereas the one given to mkdir is narrowed by the umask.
  chmod(directory.c_str(), 0777);
  mkdir((directory + "/out").c_str(), 0777);
  chmod((directory + "/out").c_str(), 0777);
  row.image.make(directory);
  // Taken after make, so the image itself and whatever else the setup created do not count as left
  // by the run.
  std::set<std::string> before = Names(directory);
  RunLimits limits;
  limits.asNobody = row.image.asNobody;
  // The temporary directory is the working directory and the image is named relative to it, which
  // keeps the random path out of the expected messages.
  RunResult ran = RunProgram(row.command.arguments(row.image.file), directory, limits);
  EXPECT_EQ(ran.status, row.command.status) << ran.err;
  EXPECT_EQ(ran.out, "");
  std::string lead = std::string("trovik: ") + row.image.file + ": ";
  // An empty reason leaves the wording to the reader of that format and checks only the shape of
  // the message.
  if (row.image.reason.empty()) {
    // The reader's own clause: one line, and more than a word.
    EXPECT_EQ(ran.err.rfind(lead, 0), 0u) << ran.err;
    // The rest must exceed ten characters, the newline included.
    EXPECT_GT(ran.err.size(), lead.size() + 10) << ran.err;
    // The first newline must be the last character, so there is exactly one line. Empty output
    // would pass this check alone, since npos equals 0 - 1 in the unsigned type, but the length
    // check before it fails then.
    EXPECT_EQ(ran.err.find('\n'), ran.err.size() - 1) << ran.err;
  } else {
    EXPECT_EQ(ran.err, lead + row.image.reason + "\n");
  }
  // Comparing the full sets catches a name that disappeared as well as one that was added.
  EXPECT_EQ(Names(directory), before);
}

INSTANTIATE_TEST_SUITE_P(Image, Unreadable, testing::ValuesIn(ImageRows()),
                         [](const testing::TestParamInfo<ImageRow>& info) {
                           // Test names may hold only letters, digits and underscores and must be
                           // unique, so the row's own name is used and not its file: cut.trd
                           // serves two rows, which become trdcatalogcut_list and trdinfocut_list.
                           return std::string(info.param.image.name) + "_" + info.param.command.name;
                         });

// ---------------------------------------------------------------- everything else that goes wrong

struct Situation {
  const char* name;
  std::function<void(const std::string& directory)> make;  // besides good.trd, a sound image of two files
  std::vector<std::string> arguments;
  // An empty value runs the program without restrictions; the helpers AsNobody, WithFileSizeLimit
  // and WithOutputTo fill it for the rows that need one.
  RunLimits limits;
  int status;
  std::string err;                 // standard error, whole
  // Not compared when limits sends standard output to a file, as the /dev/full rows do.
  std::string out;                 // whole
  // Paths relative to the test's directory, in the form Names gives them, such as "boot____.B".
  std::vector<std::string> added;  // names the run leaves that were not there before
};

// For rows that need no more than good.trd.
void Nothing(const std::string&) {}

// Puts a copy of good.trd under the name.
std::function<void(const std::string&)> CopyOfGood(const std::string& name) {
  // The name is captured by value because the function is kept in the table and called long after
  // the argument is gone.
  return
      [name](const std::string& d) { diskbuilder::WriteFileBytes(d + "/" + name, diskbuilder::TrdBytes(TwoFiles())); };
}

// With mode 0555 the directory can be entered and read, but nothing can be created in it. The
// chmod gives back the bits the umask may have taken from mkdir's mode: under 077 only 0500 would
// be left, and another user could not even enter. The rows that use it therefore run as nobody.
void ReadOnlyDirectory(const std::string& d) {
  mkdir((d + "/ro").c_str(), 0555);
  chmod((d + "/ro").c_str(), 0555);
}

// Every text is compared whole, so a change of wording in the program needs the same change here.
// Rows where several files are extracted show that one failure does not stop or undo the others:
// under the limit of 1000 bytes boot____.B stays, the cut code____.C is removed, and the status is
// still 1.
const std::vector<Situation>& Situations() {
  static const std::vector<Situation> situations = {
      {"unknownlist",
       Nothing,
       {"list", "--bogus", "good.trd"},
       {},
       2,
       "trovik list: unknown option '--bogus'; see 'trovik list --help'\n",
       "",
       {}},
      {"unknownextract",
       Nothing,
       {"extract", "-Z", "good.trd"},
       {},
       2,
       "trovik extract: unknown option '-Z'; see 'trovik extract --help'\n",
       "",
       {}},
      {"unknowncheck",
       Nothing,
       {"check", "--mapp", "good.trd"},
       {},
       2,
       "trovik check: unknown option '--mapp'; see 'trovik check --help'\nDid you mean '--map'?\n",
       "",
       {}},
      {"unknownconvert",
       Nothing,
       {"convert", "--overwrite", "good.trd", "x.scl"},
       {},
       2,
       "trovik convert: unknown option '--overwrite'; see 'trovik convert --help'\n",
       "",
       {}},
      {"unwritabledir",
       ReadOnlyDirectory,
       {"extract", "-C", "ro", "good.trd"},
       testsupport::AsNobody(),
       1,
       "trovik: ro: cannot write into it: Permission denied\n",
       "",
       {}},
      {"missingdir",
       Nothing,
       {"extract", "-C", "nowhere", "good.trd"},
       {},
       1,
       "trovik: nowhere: No such file or directory\n",
       "",
       {}},
      {"fileasdir",
       Nothing,
       {"extract", "-C", "good.trd", "good.trd"},
       {},
       1,
       "trovik: good.trd: Not a directory\n",
       "",
       {}},
      {"sizelimit",
       Nothing,
       {"extract", "good.trd"},
       testsupport::WithFileSizeLimit(1000),
       1,
       "trovik: code____.C: writing: File too large\n",
       "boot.B -> boot____.B\n",
       {"boot____.B"}},
      // A file that is there stays, and says so, whatever the disk has room for.
      {"sizelimitkept",
       [](const std::string& d) {
         // This is the name extract gives code.C, padded to eight characters with underscores. As
         // it exists before the run, it is not among the added names; only boot____.B is.
         diskbuilder::WriteFileBytes(d + "/code____.C", {'o', 'l', 'd'});
       },
       {"extract", "good.trd"},
       testsupport::WithFileSizeLimit(1000),
       1,
       "trovik: code____.C: kept: a file of that name exists (--force replaces it)\n",
       "boot.B -> boot____.B\n",
       {"boot____.B"}},
      {"sizelimithobeta",
       Nothing,
       {"extract", "--hobeta", "good.trd", "boot.B"},
       testsupport::WithFileSizeLimit(100),
       1,
       "trovik: boot____.$B: writing: File too large\n",
       "",
       {}},
      {"fulllist",
       Nothing,
       {"list", "good.trd"},
       testsupport::WithOutputTo("/dev/full"),
       1,
       "trovik: standard output: No space left on device\n",
       "",
       {}},
      {"fulljson",
       Nothing,
       {"list", "--json", "good.trd"},
       testsupport::WithOutputTo("/dev/full"),
       1,
       "trovik: standard output: No space left on device\n",
       "",
       {}},
      {"fullcheck",
       Nothing,
       {"check", "good.trd"},
       testsupport::WithOutputTo("/dev/full"),
       1,
       "trovik: standard output: No space left on device\n",
       "",
       {}},
      {"fullview",
       Nothing,
       {"view", "--as", "hex", "good.trd", "code.C"},
       testsupport::WithOutputTo("/dev/full"),
       1,
       "trovik: standard output: No space left on device\n",
       "",
       {}},
      {"fullextract",
       Nothing,
       {"extract", "good.trd", "boot.B"},
       testsupport::WithOutputTo("/dev/full"),
       1,
       "trovik: standard output: No space left on device\n",
       "",
       {"boot____.B"}},
      {"nomatch", Nothing, {"extract", "good.trd", "*.Z"}, {}, 1, "trovik: good.trd: no file matches '*.Z'\n", "", {}},
      {"nomatchbesides",
       Nothing,
       {"extract", "good.trd", "*.Z", "boot.B"},
       {},
       1,
       "trovik: good.trd: no file matches '*.Z'\n",
       "boot.B -> boot____.B\n",
       {"boot____.B"}},
      {"inpart",
       [](const std::string& d) {
         // The image ends three sectors after track 0, at 4096 + 768 = 4864 bytes. boot takes the
         // first of them, which leaves code 512 bytes of its 5000, so 4488 are lacking. The part
         // that is there is written, and the status still reports the failure.
         diskbuilder::WriteFileBytes(d + "/cut.trd", diskbuilder::TrdBytes(TwoFiles(), 4096 + 256 * 3));
       },
       {"extract", "cut.trd", "code.C"},
       {},
       1,
       "trovik: cut.trd: code.C: written in part to code____.C: the image lacks 4488 of its 5000 bytes\n",
       "code.C -> code____.C\n",
       {"code____.C"}},
      {"convertsizelimit",
       Nothing,
       {"convert", "good.trd", "new.trd"},
       testsupport::WithFileSizeLimit(1000),
       1,
       "trovik: new.trd: writing: File too large\n",
       "",
       {}},
      {"convertsizelimitscl",
       Nothing,
       {"convert", "good.trd", "new.scl"},
       testsupport::WithFileSizeLimit(1000),
       1,
       "trovik: new.scl: writing: File too large\n",
       "",
       {}},
      {"convertexists",
       [](const std::string& d) {
         // The three bytes are no archive; convert refuses because the name is taken, whatever the
         // file holds.
         diskbuilder::WriteFileBytes(d + "/old.scl", {1, 2, 3});
       },
       {"convert", "good.trd", "old.scl"},
       {},
       1,
       "trovik: old.scl: kept: a file of that name exists (--force replaces it)\n",
       "",
       {}},
      {"convertitself",
       Nothing,
       {"convert", "--force", "good.trd", "./good.trd"},
       {},
       1,
       "trovik: ./good.trd: not written: it is the image read (good.trd)\n",
       "",
       {}},
      {"convertformat",
       Nothing,
       {"convert", "good.trd", "new.dsk"},
       {},
       2,
       "trovik: new.dsk: the name ends in no extension of a format convert writes (.trd, .scl, .fdi, .tap, .tzx)\n",
       "",
       {}},
      {"convertunwritable",
       ReadOnlyDirectory,
       {"convert", "good.trd", "ro/new.trd"},
       testsupport::AsNobody(),
       1,
       "trovik: ro/new.trd: creating: Permission denied\n",
       "",
       {}},
      {"convertfull",
       Nothing,
       {"convert", "good.trd", "new.fdi"},
       testsupport::WithOutputTo("/dev/full"),
       1,
       "trovik: standard output: No space left on device\n",
       "",
       {"new.fdi"}},
      // Paths and names with bytes a terminal would act on reach it escaped.
      {"controlimage",
       CopyOfGood("\x1b[31m.trd"),
       {"extract", "\x1b[31m.trd", "*.Z"},
       {},
       1,
       "trovik: \\x1B[31m.trd: no file matches '*.Z'\n",
       "",
       {}},
      {"controlcheck",
       CopyOfGood("\x1b[31m.trd"),
       {"check", "\x1b[31m.trd"},
       {},
       0,
       "",
       "\\x1B[31m.trd: no findings\n",
       {}},
      {"controlmissing",
       Nothing,
       {"list",
        "\x9b"
        "2J.trd"},
       {},
       1,
       "trovik: \\x9B2J.trd: No such file or directory\n",
       "",
       {}},
      {"controlpattern",
       Nothing,
       {"extract", "good.trd",
        "\xC2\x9B"
        "2J"},
       {},
       1,
       "trovik: good.trd: no file matches '\\xC2\\x9B2J'\n",
       "",
       {}},
      {"controldirectory",
       [](const std::string& d) { mkdir((d + "/\x1b]0;d\x07").c_str(), 0755); },
       {"extract", "-C", "\x1b]0;d\x07", "good.trd", "boot.B"},
       {},
       0,
       "",
       "boot.B -> \\x1B]0;d\\x07/boot____.B\n",
       {"\x1b]0;d\x07/boot____.B"}},
      {"controlkept",
       [](const std::string& d) {
         // The directory really has the ESC and BEL bytes in its name, and the program gets them
         // raw as its argument. Only the message shows them as \x1B and \x07.
         mkdir((d + "/\x1b]0;d\x07").c_str(), 0755);
         // Occupies the very path extract would write, so the message for a kept file is tested
         // with a directory that needs escaping.
         diskbuilder::WriteFileBytes(d + "/\x1b]0;d\x07/boot____.B", {1});
       },
       {"extract", "-C", "\x1b]0;d\x07", "good.trd", "boot.B"},
       {},
       1,
       "trovik: \\x1B]0;d\\x07/boot____.B: kept: a file of that name exists (--force replaces it)\n",
       "",
       {}},
      {"controlnodirectory",
       Nothing,
       {"extract", "-C", "\x1b[2J", "good.trd"},
       {},
       1,
       "trovik: \\x1B[2J: No such file or directory\n",
       "",
       {}},
      {"controlconvert",
       Nothing,
       {"convert", "good.trd", "\x1b[1m.fdi"},
       {},
       0,
       "",
       "good.trd -> \\x1B[1m.fdi\n",
       {"\x1b[1m.fdi"}},
      {"controlconvertkept",
       CopyOfGood("\x1b[1m.fdi"),
       {"convert", "good.trd", "\x1b[1m.fdi"},
       {},
       1,
       "trovik: \\x1B[1m.fdi: kept: a file of that name exists (--force replaces it)\n",
       "",
       {}},
      {"controlview",
       Nothing,
       {"view", "\x1b.trd", "boot.B"},
       {},
       1,
       "trovik: \\x1B.trd: No such file or directory\n",
       "",
       {}},
      {"controlviewname",
       Nothing,
       {"view", "good.trd", "\x1b[2J"},
       {},
       1,
       "trovik: good.trd: no file matches '\\x1B[2J'\n",
       "",
       {}},
      {"controlusage",
       Nothing,
       {"convert", "good.trd", "x.trd", "\x1b[2J"},
       {},
       2,
       "trovik: unexpected argument \\x1B[2J\nTry 'trovik convert --help'.\n",
       "",
       {}},
      // A catalog name's C1 controls: harmless glyphs in the listing, _ in the file's name.
      {"c1name",
       [](const std::string& d) {
         diskbuilder::Disk disk = diskbuilder::EmptyDisk("C1");
         // Five bytes of name, which the catalog fills up to eight with blanks. For the file,
         // 0x9B, 0xC2, 0x9D and the three blanks each become an underscore: _2J_____. The listing
         // shows the three bytes as the glyphs of code page 437, written in UTF-8, and drops the
         // blanks. The literal is split because the 2 would otherwise belong to the hex escape.
         diskbuilder::AddFile(disk,
                              "\x9b"
                              "2J\xC2\x9D",
                              'C', 0, 10);
         diskbuilder::WriteFileBytes(d + "/c1.trd", diskbuilder::TrdBytes(disk));
       },
       {"extract", "c1.trd"},
       {},
       0,
       "",
       "\xC2\xA2"
       "2J\xE2\x94\xAC\xC2\xA5.C -> _2J_____.C\n",
       {"_2J_____.C"}},
  };
  return situations;
}

// Keeps GoogleTest from printing the row's bytes; the name alone identifies it.
void PrintTo(const Situation& situation, std::ostream* out) { *out << situation.name; }

class Failing : public testing::TestWithParam<Situation> {};

TEST_P(Failing, SaysWhyLeavesNoPartialFile) {
  const Situation& s = GetParam();
  std::string directory = testsupport::MakeTempDir();
  chmod(directory.c_str(), 0777);
  // Written before make runs, so that each setup finds the sound image in place and only adds what
  // is special to its row.
  diskbuilder::WriteFileBytes(directory + "/good.trd", diskbuilder::TrdBytes(TwoFiles()));
  s.make(directory);
  std::set<std::string> before = Names(directory);
  RunResult ran = RunProgram(s.arguments, directory, s.limits);
  EXPECT_EQ(ran.status, s.status) << ran.err;
  EXPECT_EQ(ran.err, s.err);
  // The text went to the other file, so there is nothing here to compare with s.out.
  if (s.limits.outputFile.empty()) {
    EXPECT_EQ(ran.out, s.out);
  }
  std::set<std::string> after = Names(directory);
  std::set<std::string> added;
  // Only names the run gained are collected, so files put there by the setup never need listing in
  // the table. A name expected but not created fails just as an unexpected one does: fullextract
  // wants boot____.B, which is complete although the line announcing it could not be printed.
  for (const std::string& name : after) {
    if (before.count(name) == 0) added.insert(name);
  }
  EXPECT_EQ(added, std::set<std::string>(s.added.begin(), s.added.end()));
}

// The row's name becomes the test's name, so it must be unique in the table and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Run, Failing, testing::ValuesIn(Situations()),
                         [](const testing::TestParamInfo<Situation>& info) { return std::string(info.param.name); });

}  // namespace

// trovik view, called as the command line calls it once it has parsed the
// options, with its standard output and error caught in files: each view of a disk of a BASIC program, a
// SCREEN$, a text and code compared whole with the text worked out here, the
// PNG read back by pngtopnm pixel by pixel, the names it takes, and what it
// says of bad requests.
#include "cli/commands.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "files.h"
#include "headless.h"
#include "hexdump.h"
#include "platform/render.h"
#include "pngreader.h"
#include "run.h"
#include "screenbuilder.h"
#include "viewdisk.h"
#include "views/screenart.h"
#include "views/screenpixels.h"

namespace {

using views::ViewKind;

// Runs the view command two ways: inside the test process with a filled-in options struct, and as
// a separate program with real arguments. The in-process tests build their options with one
// helper, pass them to a second that swaps the process's output descriptors around the call, and
// compare the returned status and both texts exactly. One view disk and one image file are built
// on first use and then shared, so a test that needs a different image writes its own. PNG and
// refusal tests also look at what is on disk afterwards, because a refused or failed write must
// leave no new file and no damaged old one.
struct Result {
  int status;
  std::string out;
  std::string err;
};

// Goes through bytes to a string, so zero bytes and line ends reach the comparisons unchanged.
std::string Slurp(const std::string& path) {
  std::vector<uint8_t> bytes = diskbuilder::ReadFileBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

// The command with standard output and error sent to files for its run.
Result View(const cli::ViewOptions& options) {
  // A fresh directory for each call keeps the two capture files apart from any other run's, and
  // apart from the directories in which tests list names.
  std::string dir = testsupport::MakeTempDir();
  std::string outPath = dir + "/out", errPath = dir + "/err";
  int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  // Text the test framework has already buffered must leave before the descriptors are swapped, or
  // it would land in the capture file and break the exact comparisons.
  std::fflush(stdout);
  std::fflush(stderr);
  // The copies keep the real outputs reachable while descriptors 1 and 2 point at the files;
  // without them nothing could be put back after the run.
  int savedOut = dup(STDOUT_FILENO), savedErr = dup(STDERR_FILENO);
  dup2(out, STDOUT_FILENO);
  dup2(err, STDERR_FILENO);
  // Only what RunView has flushed or written by the time it returns is captured. Anything still
  // buffered in stdout would go to the real output once the descriptors are put back.
  int status = cli::RunView(options);
  dup2(savedOut, STDOUT_FILENO);
  dup2(savedErr, STDERR_FILENO);
  // Closes the two file descriptors and the two saved copies, but not 1 and 2, which are back in
  // place. Many tests call this in loops, so leaving them open would pile up descriptors.
  for (int fd : {out, err, savedOut, savedErr}) close(fd);
  return {status, Slurp(outPath), Slurp(errPath)};
}

// Built on the first call and kept for the whole run. The reference is const because every test
// that works out expected text from it relies on the same bytes being in the image file.
const testsupport::ViewDisk& Disk() {
  static const testsupport::ViewDisk disk = testsupport::MakeViewDisk();
  return disk;
}

// The view disk as a file of its own.
const std::string& ImagePath() {
  // The lambda runs once, on the first call, so later tests get the same path and the same file.
  // Tests must only read it; the one that needs a cut image writes another file.
  static const std::string path = [] {
    std::string file = testsupport::MakeTempDir() + "/views.trd";
    diskbuilder::WriteFileBytes(file, Disk().Trd());
    return file;
  }();
  return path;
}

// Sets the shared image, the name and an optional view kind, and leaves the rest at the defaults.
// Tests add png, force or colour, or replace the image, on the copy they get back.
cli::ViewOptions Options(const std::string& name, std::optional<ViewKind> as = std::nullopt) {
  cli::ViewOptions options;
  options.image = ImagePath();
  options.name = name;
  options.as = as;
  return options;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// Encodes one code point in one, two or three bytes, so it holds for points up to U+FFFF. For
// example U+00E9 gives C3 A9, and U+2588 gives E2 96 88: 0x2588 >> 12 is 2, the middle six bits
// are 0x16 and the low six are 0x08.
std::string Utf8Of(char32_t point) {
  std::string text;
  if (point < 0x80) {
    text += static_cast<char>(point);
  } else if (point < 0x800) {
    text += static_cast<char>(0xC0 | (point >> 6));
    text += static_cast<char>(0x80 | (point & 0x3F));
  } else {
    text += static_cast<char>(0xE0 | (point >> 12));
    text += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (point & 0x3F));
  }
  return text;
}

// A byte of the text and hex views: the Spectrum's pound and copyright signs,
// ASCII, a middle dot for 0, the no-break space for 0xFF, CP437 for the rest.
std::string ByteGlyphText(uint8_t byte) {
  // This test must come before the ASCII range below, since 0x60 lies inside it and would
  // otherwise come out as a grave accent.
  if (byte == 0x60) return "\u00A3";
  if (byte == 0x7F) return "\u00A9";
  if (byte >= 0x20 && byte < 0x7F) return std::string(1, static_cast<char>(byte));
  if (byte == 0x00) return "\u00B7";
  if (byte == 0xFF) return "\u00A0";
  return Utf8Of(base::Cp437CodePoint(byte));
}

// The hex view of the command line is hexdump -C -v's output, byte for byte.
std::string HexText(const std::vector<uint8_t>& bytes) {
  // When Hexdump gives no value, the result is a fixed message that WritesEachViewWhole looks for
  // in order to pass over the case. The two strings must stay identical.
  return testsupport::Hexdump(bytes).value_or("(hexdump is not installed)");
}

// ---------------------------------------------------------------- the views

TEST(ViewCommand, WritesEachViewWhole) {
  // The hex case expects the whole file as stored, tokens and hidden numbers included, where the
  // listing cases expect decoded lines.
  const std::vector<uint8_t>& program = Disk().program.bytes;
  const struct {
    const char* what;
    std::string name;
    std::optional<ViewKind> as;
    std::string out;
  } cases[] = {
      {"a program as its listing", "prog.B", std::nullopt, Joined(testsupport::viewProgramListing)},
      {"--as basic", "prog.B", ViewKind::Basic, Joined(testsupport::viewProgramListing)},
      {"a program in hex", "prog.B", ViewKind::Hex, HexText(program)},
      {"a text as its lines, unwrapped", "notes.txt", std::nullopt, Joined(testsupport::viewTextLines)},
      {"code in hex", "code.C", std::nullopt, HexText(Disk().code.bytes)},
      {"a text in hex", "notes.txt", ViewKind::Hex, HexText(Disk().text.bytes)},
  };
  for (const auto& c : cases) {
    // Without this, a machine that has no hexdump would compare the view with the message from
    // HexText and fail. The listing and text cases still run there.
    if (c.out == "(hexdump is not installed)") continue;
    Result result = View(Options(c.name, c.as));
    EXPECT_EQ(result.status, 0) << c.what;
    EXPECT_EQ(result.out, c.out) << c.what;
    EXPECT_EQ(result.err, "") << c.what;
  }
}

TEST(ViewCommand, WritesTheCodeAsTextWithItsGlyphs) {
  std::string expected;
  // Counts columns, not bytes of output: a glyph may take two or three bytes in UTF-8 but moves
  // the column by one, and the TAB rule depends on that.
  std::size_t column = 0;
  for (uint8_t byte : Disk().code.bytes) {
    // 0x0A and 0x0D end lines (the code holds no CR LF pair); TAB goes to the
    // next multiple of 8 columns.
    if (byte == 0x0A || byte == 0x0D) {
      expected += "\n";
      column = 0;
    } else if (byte == 0x09) {
      // At column 5 this adds 8 - 5 = 3 spaces and reaches column 8. At column 8 the remainder is
      // 0, so a TAB adds a full 8 spaces and never none.
      expected.append(8 - column % 8, ' ');
      column += 8 - column % 8;
    } else {
      expected += ByteGlyphText(byte);
      ++column;
    }
  }
  // The view ends its last line with a newline even when the code does not, but adds no second one
  // after a final 0x0A or 0x0D. Calling back() needs a non-empty string, which the 300 bytes of
  // code ensure.
  if (expected.back() != '\n') expected += "\n";
  Result result = View(Options("code.C", ViewKind::Text));
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, expected);
}

// Rows of character art, the escape sequences taken out.
std::vector<std::string> ArtRows(const std::string& art) {
  // Starts with one empty row, so characters before the first newline have somewhere to go.
  std::vector<std::string> rows(1);
  for (std::size_t i = 0; i < art.size(); ++i) {
    // Skips from ESC to the closing 'm'. The inner loop stops on the 'm' and the outer step moves
    // past it, so "\x1b[0mA" leaves just "A". It suits colour sequences alone, as any other kind
    // would swallow text up to the next 'm'.
    if (art[i] == '\x1b') {
      while (i < art.size() && art[i] != 'm') ++i;
    } else if (art[i] == '\n') {
      rows.emplace_back();
    } else {
      rows.back() += art[i];
    }
  }
  // The final newline has opened a row with nothing in it. Dropping it makes the count that of the
  // rows drawn, 24 and not 25.
  if (rows.back().empty()) rows.pop_back();
  return rows;
}

std::size_t GlyphCount(const std::string& utf8) {
  std::size_t count = 0;
  // Counts each byte that is not a UTF-8 continuation byte (10xxxxxx), which is one per code
  // point: the block E2 96 88 counts as 1, because only E2 passes.
  for (char c : utf8) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return count;
}

// Into a pipe the art has no colours, unless --color=always asks for them.
TEST(ViewCommand, DrawsAScreenIntoAPipeAsCharacterArt) {
  // The output goes to a file here, which like a pipe is no terminal, so the default colour choice
  // has to give plain symbols.
  Result result = View(Options("picture.C"));
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  const views::Picture picture = views::ScreenPixels(Disk().screen.bytes, false).picture;
  // The newline is the command's own addition to the art's bytes, so the last row ends like the
  // others and ArtRows sees 24 of them.
  EXPECT_EQ(result.out, views::ScreenArt(picture, 80, 24, views::ArtMode::symbolsPlain).bytes + "\n");
  EXPECT_EQ(result.out.find('\x1b'), std::string::npos) << "colour codes into a pipe";
  // 64 x 24 cells for 80 x 24.
  std::vector<std::string> rows = ArtRows(result.out);
  // Fixes the shape apart from ScreenArt, whose own output made the expected text above. A picture
  // of 256 x 192 in 64 x 24 cells gives each cell 4 x 8 pixels, which keeps 4:3 when a cell is
  // twice as high as wide.
  ASSERT_EQ(rows.size(), 24u);
  for (const std::string& row : rows) EXPECT_EQ(GlyphCount(row), 64u);
  EXPECT_EQ(View(Options("picture.C", ViewKind::Screen)).out, result.out);

  cli::ViewOptions coloured = Options("picture.C");
  // Changes the colour choice alone, so the different output below comes from that and not from
  // another picture or size.
  coloured.colour = cli::ColourWhen::always;
  Result always = View(coloured);
  EXPECT_EQ(always.status, 0);
  views::Art art = views::ScreenArt(picture, 80, 24, views::ArtMode::symbols16);
  EXPECT_EQ(always.out, art.bytes + "\n");
  // The colours reset at the end of each row.
  rows = ArtRows(always.out);
  ASSERT_EQ(rows.size(), 24u);
  for (const std::string& row : rows) EXPECT_EQ(GlyphCount(row), 64u);
  // ESC, '[', '0', 'm' and the newline are the five last bytes. The row check above has already
  // stopped the test if the output were empty, where substr would throw.
  EXPECT_EQ(always.out.substr(always.out.size() - 5), "\x1b[0m\n");
}

TEST(ViewCommand, TakesTheNameAsTheListShowsIt) {
  // Padding before the dot and blanks at the end don't matter, but case does, and the type must be
  // given. A pattern has to cover the whole name, so "*.t" does not find notes.txt. "*.B" succeeds
  // because just one file fits; a pattern with two matches is refused in SaysWhyItShowsNothing.
  // After '#' a plain number is needed, and "#0" and "#5" name no file.
  const struct {
    const char* name;
    int status;
  } cases[] = {
      {"prog.B", 0}, {"prog    .B", 0}, {"prog    .B  ", 0}, {"prog .B", 0},      {"p*.B", 0},   {"prog.?", 0},
      {"*.B", 0},    {"[p]rog.B", 0},   {"notes.txt", 0},    {"notes   .txt", 0}, {"prog.b", 1}, {"prog", 1},
      {"rog.B", 1},  {"*.t", 1},        {"#0", 1},           {"#5", 1},           {"#", 1},      {"#1.B", 1},
  };
  for (const auto& c : cases) EXPECT_EQ(View(Options(c.name)).status, c.status) << c.name;
  // A catalog number names the file of that number, and it alone.
  for (const testsupport::ViewFile* file : {&Disk().program, &Disk().text, &Disk().code}) {
    Result byNumber = View(Options("#" + std::to_string(file->catalogIndex)));
    Result byName = View(Options(file->display));
    EXPECT_EQ(byNumber.status, 0) << file->display;
    EXPECT_EQ(byNumber.out, byName.out) << file->display;
    // Two equal but empty outputs would pass the comparison above, so this makes sure that
    // something was shown.
    EXPECT_FALSE(byNumber.out.empty()) << file->display;
  }
}

// ---------------------------------------------------------------- PNG

TEST(ViewCommand, WritesAScreenAsAPngOfItsPixels) {
  // The pixels are checked by a separate decoder, so a mistake made in writing the PNG can't
  // cancel itself out in reading it.
  if (!testsupport::HavePngToPnm()) GTEST_SKIP() << "pngtopnm (netpbm) is not installed: no reader to check with";
  std::string out = testsupport::MakeTempDir() + "/picture.png";
  cli::ViewOptions options = Options("picture.C");
  options.png = out;
  Result result = View(options);
  EXPECT_EQ(result.status, 0);
  // With a PNG path the picture goes to the file alone, and no character art is printed beside it.
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "");
  testsupport::DecodedPng png = testsupport::DecodePng(diskbuilder::ReadFileBytes(out));
  // These three stop the test on failure, since the pixel comparison below takes 256 as the row
  // width and needs a fully decoded picture.
  ASSERT_EQ(png.error, "");
  ASSERT_EQ(png.width, 256);
  ASSERT_EQ(png.height, 192);
  // FLASH in its first phase: INK and PAPER as the attribute gives them.
  EXPECT_EQ(testsupport::PictureDifference(png.rgb, testsupport::ExpectedPicture(Disk().screen.bytes, false), 256), "");

  // Any file of 6912 bytes or more may be asked for as a screen: the
  // program's bytes are too few, the code's too.
  options.png = testsupport::MakeTempDir() + "/code.png";
  options.name = "code.C";
  // A SCREEN$ takes 6144 bytes of pixels and 768 of attributes, 6912 together, and the code holds
  // 300. The new path rules out a refusal over an existing file.
  EXPECT_EQ(View(options).status, 1);
}

// ---------------------------------------------------------------- refusals

TEST(ViewCommand, SaysWhyItShowsNothing) {
  const std::string image = ImagePath();
  // The directory exists and the file does not, so the expected message is the system's own for a
  // file that can't be found.
  std::string missing = testsupport::MakeTempDir() + "/none.trd";
  cli::ViewOptions noImage = Options("prog.B");
  noImage.image = missing;
  cli::ViewOptions pngOfCode = Options("code.C");
  pngOfCode.png = testsupport::MakeTempDir() + "/code.png";
  cli::ViewOptions pngAsText = Options("picture.C", ViewKind::Text);
  pngAsText.png = testsupport::MakeTempDir() + "/x.png";
  // The folder "no" is never made. The expected message names that folder, the path up to its last
  // slash, and not the PNG inside it.
  cli::ViewOptions noDirectory = Options("picture.C");
  noDirectory.png = testsupport::MakeTempDir() + "/no/such.png";
  const struct {
    const char* what;
    cli::ViewOptions options;
    // Status 1 stands for a request that can't be met with this image or path. Status 2 is for
    // options that contradict each other, and there the hint to --help follows the message.
    int status;
    std::string err;
  } cases[] = {
      {"no such name", Options("zzz.B"), 1, "trovik: " + image + ": no file matches 'zzz.B'\n"},
      {"two matches", Options("*.C"), 1,
       "trovik: " + image + ": '*.C' matches 2 files (#" + std::to_string(Disk().screen.catalogIndex) +
           " picture.C, #" + std::to_string(Disk().code.catalogIndex) +
           " code.C): it must name one ('#N' names file N)\n"},
      {"no such number", Options("#9"), 1, "trovik: " + image + ": no file matches '#9'\n"},
      {"no such image", noImage, 1, "trovik: " + missing + ": No such file or directory\n"},
      {"a BASIC view of a text", Options("notes.txt", ViewKind::Basic), 1,
       "trovik: " + image + ": notes.txt: no basic view: it is of type t, a BASIC program is of type B\n"},
      {"a screen of code", Options("code.C", ViewKind::Screen), 1,
       "trovik: " + image + ": code.C: no screen view: it holds 300 bytes, a SCREEN$ 6912\n"},
      {"a PNG of code", pngOfCode, 1,
       "trovik: " + image + ": code.C: no screen view: it holds 300 bytes, a SCREEN$ 6912\n"},
      {"--png with --as text", pngAsText, 2,
       "trovik: --png writes a SCREEN$; --as text does not go with it\nTry 'trovik view --help'.\n"},
      {"a PNG into no directory", noDirectory, 1,
       "trovik: " + noDirectory.png.substr(0, noDirectory.png.rfind('/')) + ": No such file or directory\n"},
  };
  for (const auto& c : cases) {
    Result result = View(c.options);
    EXPECT_EQ(result.status, c.status) << c.what;
    EXPECT_EQ(result.out, "") << c.what;
    EXPECT_EQ(result.err, c.err) << c.what;
  }
  // Both refusals must come before the output file is created; an empty PNG left behind would also
  // block the next try without --force.
  EXPECT_EQ(access(pngOfCode.png.c_str(), F_OK), -1);
  EXPECT_EQ(access(pngAsText.png.c_str(), F_OK), -1);
}

TEST(ViewCommand, KeepsAnExistingPngUnlessForcedAndNeverLeavesHalfOfOne) {
  std::string dir = testsupport::MakeTempDir();
  std::string out = dir + "/picture.png";
  // Three known bytes, so each later step can tell whether the old file is untouched, cut or
  // replaced.
  diskbuilder::WriteFileBytes(out, {'o', 'l', 'd'});
  cli::ViewOptions options = Options("picture.C");
  options.png = out;
  Result kept = View(options);
  EXPECT_EQ(kept.status, 1);
  EXPECT_EQ(kept.err, "trovik: " + out + ": kept: a file of that name exists (--force replaces it)\n");
  EXPECT_EQ(Slurp(out), "old");

  // A size limit of 100 bytes: the write fails (the size limit's signal is
  // the writer's own, not the end of the program), the old file stays whole
  // and no temporary file is left.
  pid_t child = fork();
  if (child == 0) {
    // Set in a child process because both the soft and the hard limit are lowered, and an ordinary
    // process can't raise a hard limit again. The tests that follow would otherwise be unable to
    // write their files.
    rlimit limit{100, 100};
    setrlimit(RLIMIT_FSIZE, &limit);
    // Changes the child's copy of the options. The parent's still has force off and sets it for
    // itself further down.
    options.force = true;
    // The child leaves at once with _exit, so it neither goes on with the remaining tests nor
    // flushes output buffers copied from the parent. Exit code 0 means that View reported the
    // failure with status 1.
    _exit(View(options).status == 1 ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  // WIFEXITED tells an ordinary exit from a death by signal, so a child killed for passing the
  // size limit fails here.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(Slurp(out), "old");
  EXPECT_EQ(testsupport::NamesIn(dir), std::vector<std::string>{"picture.png"});

  options.force = true;
  Result forced = View(options);
  EXPECT_EQ(forced.status, 0);
  EXPECT_EQ(forced.err, "");
  // A PNG begins with the byte 0x89 and then the letters "PNG", which is why the comparison starts
  // at index 1.
  EXPECT_EQ(Slurp(out).substr(1, 3), "PNG");
}

TEST(ViewCommand, NotesWhatTheImageLacksOnStandardError) {
  testsupport::ViewDisk disk = testsupport::MakeViewDisk();
  // Relies on the code being the last file in the catalog: the cut then takes away the end of this
  // file and leaves the others whole.
  const image::CatalogEntry& code = disk.disk.entries.back();
  std::string path = testsupport::MakeTempDir() + "/cut.trd";
  // A TRD image has 16 sectors of 256 bytes to a track, and the + 1 keeps the code's first sector.
  // A file starting at track 1, sector 3 would give (16 + 3 + 1) * 256 = 5120 bytes.
  diskbuilder::WriteFileBytes(path,
                              diskbuilder::TrdBytes(disk.disk, (code.firstTrack * 16u + code.firstSector + 1) * 256u));
  cli::ViewOptions options = Options("code.C");
  options.image = path;
  Result result = View(options);
  // A file that is partly there is still shown: the 256 bytes present go to standard output with
  // status 0, and the shortfall is just a note on standard error.
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, HexText(std::vector<uint8_t>(disk.code.bytes.begin(), disk.code.bytes.begin() + 256)));
  EXPECT_EQ(result.err, "trovik: " + path + ": code.C: the image holds 256 of the file's 300 bytes\n");
}

// ---------------------------------------------------------------- the command line

TEST(ViewCommandLine, RunsAsTrovikView) {
  const std::string image = ImagePath();
  testsupport::RunResult listing = testsupport::RunProgram({"view", image, "prog.B"});
  EXPECT_EQ(listing.status, 0);
  EXPECT_EQ(listing.out, Joined(testsupport::viewProgramListing));
  EXPECT_EQ(listing.err, "");
  // The view name is accepted in capitals here, and --wait 0 lies within the allowed range, while
  // -1 is refused below.
  testsupport::RunResult hex = testsupport::RunProgram({"view", "--as", "HEX", "--wait", "0", image, "notes.txt"});
  EXPECT_EQ(hex.status, 0);
  EXPECT_EQ(hex.out, HexText(Disk().text.bytes));

  const struct {
    const char* what;
    std::vector<std::string> arguments;
    // Only the start of the message is compared, as the text after it comes partly from the option
    // parser.
    std::string errStart;
  } usages[] = {
      {"no such view",
       {"view", "--as", "picture", image, "prog.B"},
       "trovik: --as: picture not in {basic,screen,text,hex,asm}"},
      {"no name", {"view", image}, "trovik: NAME is required"},
      {"--png with --as text",
       {"view", "--png", "x.png", "--as", "text", image, "picture.C"},
       "trovik: --png writes a SCREEN$; --as text does not go with it"},
      {"a wait out of range", {"view", "--wait", "-1", image, "prog.B"}, "trovik: --wait: Value -1 not in range"},
      {"--png with an empty name",
       {"view", "--png", "", image, "picture.C"},
       "trovik: --png: an empty name names no file"},
  };
  for (const auto& u : usages) {
    // Runs in an empty directory of its own, so a relative name such as x.png can't meet a file
    // left by another test.
    testsupport::RunResult result = testsupport::RunProgram(u.arguments, testsupport::MakeTempDir());
    EXPECT_EQ(result.status, 2) << u.what;
    EXPECT_EQ(result.out, "") << u.what;
    // rfind with position 0 can match only at the very start, so a result of 0 means that the
    // output begins with the expected text.
    EXPECT_EQ(result.err.rfind(u.errStart, 0), 0u) << u.what << ": " << result.err;
    EXPECT_NE(result.err.find("Try 'trovik view --help'.\n"), std::string::npos) << u.what;
  }
}

// --png - is standard output, as for other tools: the PNG goes into the pipe
// and no file named "-" appears; ./- names such a file.
TEST(ViewCommandLine, PngToADashGoesToStandardOutput) {
  if (!testsupport::HavePngToPnm()) GTEST_SKIP() << "pngtopnm (netpbm) is not installed: no reader to check with";
  std::string dir = testsupport::MakeTempDir();
  testsupport::RunResult result = testsupport::RunProgram({"view", "--png", "-", ImagePath(), "picture.C"}, dir);
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  // Has to be checked before the second run, which puts a file named "-" into this same directory.
  EXPECT_EQ(testsupport::NamesIn(dir), std::vector<std::string>{});
  const testsupport::DecodedPng decoded =
      testsupport::DecodePng(std::vector<uint8_t>(result.out.begin(), result.out.end()));
  ASSERT_EQ(decoded.error, "");
  EXPECT_EQ(decoded.width, 256);
  EXPECT_EQ(decoded.height, 192);
  // Compares with the pixels the program itself works out, to show that the pipe carried them
  // unchanged. WritesAScreenAsAPngOfItsPixels checks the picture against an expected one built for
  // the tests.
  EXPECT_TRUE(decoded.rgb == views::ScreenPixels(Disk().screen.bytes, false).picture.rgb);

  testsupport::RunResult named = testsupport::RunProgram({"view", "--png", "./-", ImagePath(), "picture.C"}, dir);
  EXPECT_EQ(named.status, 0) << named.err;
  EXPECT_EQ(named.out, "");
  EXPECT_EQ(testsupport::NamesIn(dir), std::vector<std::string>{"-"});
}

}  // namespace

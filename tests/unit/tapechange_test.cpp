// add and rm on a TAP tape. zmakebas writes the same tape for a BASIC text
// as add --basic does (header and data block, the autostart line in the
// header); listbasic (fuse-emulator-utils) lists the tape add --basic
// writes as the text says; rm takes a file's two blocks out; a refused
// change leaves the tape byte for byte.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "basicbuilder.h"
#include "imagebuilder.h"
#include "run.h"

namespace {

using Bytes = std::vector<uint8_t>;
using testsupport::RunProgram;

// The shell's command -v exits 0 when it finds the program, so a missing one gives false without
// an error on the terminal. The name goes into the command unquoted: pass a plain word.
bool Have(const char* program) {
  return std::system(("command -v " + std::string(program) + " >/dev/null 2>&1").c_str()) == 0;
}

// Collects what a shell command writes to its standard output. The exit status is dropped and a
// pipe that cannot be opened gives an empty string, so a caller has to check the text itself.
std::string Output(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    std::size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, got);
    pclose(pipe);
  }
  return out;
}

struct Folder {
  std::string path;
  Folder() {
    // mkdtemp writes the chosen name over the six X's, so this must be a writable array and not a
    // pointer to a literal.
    char name[] = "/tmp/trovik-tape-XXXXXX";
    path = mkdtemp(name) != nullptr ? name : "/tmp";
  }
  ~Folder() { std::system(("rm -rf '" + path + "'").c_str()); }
  // Returns the full path, ready to be an argument of the program. An empty text makes a file of
  // no bytes, which the tests use as a tape with nothing on it yet.
  std::string Write(const std::string& name, const std::string& text) const {
    diskbuilder::WriteFileBytes(path + "/" + name, Bytes(text.begin(), text.end()));
    return path + "/" + name;
  }
};

const char* const loaderText =
    "10 BORDER 0: PAPER 0: INK 7: CLEAR 32767\n20 PRINT AT 1,2;\"HELLO\"\n30 RANDOMIZE USR 32768\n";

TEST(TapeAdd, WritesTheTapeZmakebasWrites) {
  if (!Have("zmakebas")) GTEST_SKIP() << "zmakebas (Debian) is not installed";
  Folder folder;
  std::string text = folder.Write("loader.bas", loaderText);
  std::string tape = folder.Write("game.tap", "");
  ASSERT_EQ(std::system(("zmakebas -a 10 -n loader -o '" + folder.path + "/theirs.tap' '" + text + "'").c_str()), 0);
  testsupport::RunResult added = RunProgram({"add", "--basic", "--autostart", "10", tape, text});
  ASSERT_EQ(added.status, 0) << added.err;
  EXPECT_EQ(added.out, text + " -> " + tape + ": loader\n");
  // Whole files are compared, so a difference in a header field, a block length or a checksum
  // fails here too.
  EXPECT_EQ(diskbuilder::ReadFileBytes(tape), diskbuilder::ReadFileBytes(folder.path + "/theirs.tap"));
}

TEST(TapeAdd, ListbasicListsTheTapeAsTheTextSays) {
  if (!Have("listbasic")) GTEST_SKIP() << "listbasic (Debian fuse-emulator-utils) is not installed";
  Folder folder;
  // The doubled backslashes reach the text as \a, \b and \:', and listbasic has to give them back
  // in that form. In Spectrum BASIC a number such as 0.5 carries its five-byte value behind its
  // digits, and DEF FN keeps room behind its parameter; neither may show in the listing.
  const std::string program =
      "10 REM \\a\\b and \\:'\n20 LET a=0.5: LET b=1E10: DEF FN f(x)=x*x\n30 PRINT AT 1,2;\"x\";FN f(3)\n"
      "9999 GO TO 10\n";
  std::string text = folder.Write("p.bas", program);
  std::string tape = folder.Write("p.tap", "");
  testsupport::RunResult added = RunProgram({"add", "--basic", tape, text});
  ASSERT_EQ(added.status, 0) << added.err;
  std::vector<std::string> expected = testsupport::Lines(program);
  std::vector<std::string> listed = testsupport::Lines(Output("listbasic '" + tape + "'"));
  // Fatal on purpose: the loop below indexes expected by the length of listed.
  ASSERT_EQ(listed.size(), expected.size());
  for (std::size_t i = 0; i < listed.size(); ++i) {
    // Blanks before the line number are dropped, so "  10 REM" would compare as "10 REM".
    EXPECT_EQ(listed[i].substr(listed[i].find_first_not_of(' ')), expected[i]);
  }
}

// The tape codeOnly gets game.C by the same command as both, but never the loader. Once rm has
// taken the loader out, the two must be equal byte for byte.
TEST(TapeRemove, TakesOutTheFilesBlocks) {
  Folder folder;
  std::string text = folder.Write("loader.bas", loaderText);
  diskbuilder::WriteFileBytes(folder.path + "/game.C", Bytes(300, 0xC9));
  std::string both = folder.Write("both.tap", "");
  std::string codeOnly = folder.Write("code.tap", "");
  ASSERT_EQ(RunProgram({"add", "--basic", both, text}).status, 0);
  ASSERT_EQ(RunProgram({"add", "--start", "32768", both, folder.path + "/game.C"}).status, 0);
  ASSERT_EQ(RunProgram({"add", "--start", "32768", codeOnly, folder.path + "/game.C"}).status, 0);
  // A further check by another program when it is there; without tzxlist the test still runs to
  // its end.
  if (Have("tzxlist")) {
    std::string listing = Output("tzxlist '" + both + "'");
    // Names on tape are filled up with blanks to ten characters: "loader" and four of them.
    EXPECT_NE(listing.find("Program: \"loader    \""), std::string::npos) << listing;
    EXPECT_NE(listing.find("Bytes: \"game      \" CODE  32768, 300"), std::string::npos) << listing;
  }
  testsupport::RunResult removed = RunProgram({"rm", both, "loader.B"});
  ASSERT_EQ(removed.status, 0) << removed.err;
  EXPECT_EQ(removed.out, both + ": removed loader\n");
  EXPECT_EQ(diskbuilder::ReadFileBytes(both), diskbuilder::ReadFileBytes(codeOnly));
}

TEST(TapeChange, ARefusalLeavesTheTapeAsItWas) {
  Folder folder;
  std::string text = folder.Write("loader.bas", loaderText);
  std::string bad = folder.Write("bad.bas", "10 PRINT \"open\n");
  std::string tape = folder.Write("t.tap", "");
  ASSERT_EQ(RunProgram({"add", "--basic", tape, text}).status, 0);
  Bytes before = diskbuilder::ReadFileBytes(tape);
  // The good text comes before the bad one. If add wrote each file as it went, the first would
  // already be on the tape when the second is refused.
  testsupport::RunResult refused = RunProgram({"add", "--basic", tape, text, bad});
  EXPECT_EQ(refused.status, 1);
  // Column 10 is the opening quote: two digits, a blank, the five letters of PRINT, a blank, then
  // the quote.
  EXPECT_EQ(refused.err, bad + ":1:10: error: the string is not closed (\" missing)\n");
  EXPECT_EQ(diskbuilder::ReadFileBytes(tape), before);
  testsupport::RunResult unmatched = RunProgram({"rm", tape, "nothing.B"});
  EXPECT_EQ(unmatched.status, 1);
  EXPECT_EQ(unmatched.err, "trovik: " + tape + ": not written: no file matches nothing.B\n");
  EXPECT_EQ(diskbuilder::ReadFileBytes(tape), before);
}

}  // namespace

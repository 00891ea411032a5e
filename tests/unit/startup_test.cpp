// The banner, the usage exit and the fatal errors, as a user sees them in a
// terminal or a pipe.
#include <gtest/gtest.h>

#include "headless.h"
#include "imagebuilder.h"
#include "run.h"

namespace {

using testsupport::Lines;
using testsupport::RunProgram;

const std::vector<std::string>& banner = testsupport::bannerLines;
// After the usage line, where more is told.
const std::string helpLine = "Try 'trovik --help' for more information.";

std::vector<std::string> With(std::vector<std::string> lines, const std::vector<std::string>& more) {
  lines.insert(lines.end(), more.begin(), more.end());
  return lines;
}

TEST(CommandLine, NoArgumentAndTheQuestionsGiveTheUsage) {
  const std::vector<std::string> usage = With(banner, {"", "Usage: trovik.exe [trd or fdi file] ", helpLine});
  for (std::vector<std::string> arguments : {std::vector<std::string>{}, {"/?"}, {"?"}, {"?", "game.trd"}}) {
    testsupport::RunResult result = RunProgram(arguments);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(Lines(result.out), usage);
    EXPECT_EQ(result.err, "");
  }
}

TEST(CommandLine, OtherWordsAreImagePathsWithoutAnExtension) {
  const std::vector<std::string> usage = With(banner, {"", "", "Usage: trovik.exe [trd or fdi file] ", helpLine});
  for (std::vector<std::string> arguments : {std::vector<std::string>{"/x"}, {"??"}, {""}}) {
    testsupport::RunResult result = RunProgram(arguments);
    EXPECT_EQ(result.status, 1) << arguments[0];
    EXPECT_EQ(Lines(result.out), usage) << arguments[0];
    EXPECT_EQ(result.err, "ERROR: Wrong file!\n") << arguments[0];
  }
  testsupport::RunResult result = RunProgram({"/x", "game.trd"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(Lines(result.out), usage);
  EXPECT_EQ(result.err, "trovik: the viewer opens one image; ignored: 'game.trd'\nERROR: Wrong file!\n");
}

// The rest are left alone, as ever, and named on standard error, each as
// typed (control bytes shown escaped).
TEST(CommandLine, OnlyTheFirstArgumentIsThePathTheRestAreNamed) {
  testsupport::RunResult result = RunProgram({"missing.trd", "/?"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(Lines(result.out), With(banner, {"", "", "Usage: trovik.exe [trd or fdi file] ", helpLine}));
  EXPECT_EQ(result.err,
            "trovik: the viewer opens one image; ignored: '/?'\n"
            "ERROR: Can't open file missing.trd: No such file or directory\n");
  result = RunProgram({TROVIK_DEMO_IMAGE, "boot.B", "my file", "\x1b[2J"});
  EXPECT_EQ(result.status, 25);  // ENOTTY: the viewer went on to its screen
  EXPECT_EQ(result.err.rfind("trovik: the viewer opens one image; ignored: 'boot.B' 'my file' '\\x1B[2J'\n", 0), 0u)
      << result.err;
  EXPECT_EQ(RunProgram({"missing.trd"}).err, "ERROR: Can't open file missing.trd: No such file or directory\n");
}

TEST(CommandLine, APathWithBlanksIsOneArgument) {
  std::string dir = testsupport::MakeTempDir();
  diskbuilder::WriteFileBytes(dir + "/my games.trd", std::vector<uint8_t>(1000, 0));
  testsupport::RunResult result = RunProgram({"my games.trd"}, dir);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err.rfind("ERROR: Can't read file my games.trd: ", 0), 0u) << result.err;
}

TEST(StartUp, AGoodImageNeedsATerminalForItsScreen) {
  // Standard input is /dev/null and output a pipe: the frame cannot be drawn.
  testsupport::RunResult result = RunProgram({TROVIK_DEMO_IMAGE});
  EXPECT_EQ(result.status, 25);  // ENOTTY
  EXPECT_EQ(Lines(result.out), banner);
  EXPECT_NE(result.err.find("25"), std::string::npos) << result.err;
}

}  // namespace

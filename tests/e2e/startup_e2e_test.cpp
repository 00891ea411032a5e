// Start-up and the ways out, as a user meets them in a real terminal.
#include <gtest/gtest.h>

#include "run.h"
#include "headless.h"
#include "imagebuilder.h"
#include "support/session.h"

namespace {

using namespace e2e;

const std::vector<std::string>& banner = testsupport::bannerLines;
const std::string usage = "Usage: trovik.exe [trd or fdi file]";
const std::string helpLine = "Try 'trovik --help' for more information.";

// Rows count from 1. Asking for one row more than the text fills, with "" expected there, also
// shows that nothing was printed below it.
std::vector<std::string> Lines(const Session& session, int count) {
  std::vector<std::string> lines;
  for (int row = 1; row <= count; ++row) lines.push_back(Line(session, row));
  return lines;
}

// The lines are taken by value, so appending leaves the shared banner as it was.
std::vector<std::string> With(std::vector<std::string> lines, const std::vector<std::string>& more) {
  lines.insert(lines.end(), more.begin(), more.end());
  return lines;
}

TEST(StartUpInATerminal, TheUsageExitPrintsSixLinesAndLeavesTheTerminalAlone) {
  for (std::vector<std::string> arguments : {std::vector<std::string>{}, {"/?"}, {"?"}}) {
    StartOptions options;
    options.arguments = arguments;
    Session session;
    Start(session, options);
    ExitStatus status = WaitForExit(session);
    EXPECT_EQ(status.code, 1) << Describe(status);
    // Three banner lines, a blank, the usage and the help line make six; the seventh must be
    // empty.
    EXPECT_EQ(Lines(session, 7), With(banner, {"", usage, helpLine, ""})) << ScreenDump(session);
    // Row 7 means that the sixth line ended with a newline, so a shell prompt would start on a
    // line of its own.
    EXPECT_EQ(CursorAt(session).row, 7);
    EXPECT_EQ(session.linesScrolledOff, 0);
    EXPECT_EQ(TerminalLeftChanged(session), "");
  }
}

TEST(StartUpInATerminal, AnImageThatCannotBeOpenedIsNamedAsTypedWithTheReason) {
  StartOptions options;
  options.arguments = {"missing.trd"};
  // A new, empty directory makes sure that the relative name finds no file.
  options.directory = testsupport::MakeTempDir();
  Session session;
  Start(session, options);
  ExitStatus status = WaitForExit(session);
  EXPECT_EQ(status.code, 1) << Describe(status);
  EXPECT_EQ(Lines(session, 9), With(banner, {"", "ERROR: Can't open file missing.trd: No such file or directory", "",
                                             usage, helpLine, ""}))
      << ScreenDump(session);
  EXPECT_EQ(TerminalLeftChanged(session), "");
}

TEST(StartUpInATerminal, TheDemoImageShowsTheFrameAndEscQuits) {
  // The same picture is expected with and without 24-bit colour announced.
  for (std::string colorTerm : {"", "truecolor"}) {
    SCOPED_TRACE("COLORTERM=" + colorTerm);
    StartOptions options;
    options.colorTerm = colorTerm;
    Session session;
    std::vector<uint8_t> image = diskbuilder::ReadFileBytes(TROVIK_DEMO_IMAGE);
    // The expected screen is built from the same bytes and name that the session is started on, so
    // the two must stay in step.
    Video expected = ExpectedVideo(image, "demo.trd");
    StartOnImage(session, image, "demo.trd", options);
    // The status text only shows that drawing has got that far; Pump takes in what is still on its
    // way before the cells are compared.
    ASSERT_TRUE(WaitForText(session, 21, "Status Line Initialized.")) << ScreenDump(session);
    Pump(session);
    EXPECT_TRUE(session.altScreen);
    EXPECT_EQ(VideoDifferences(session, expected), "") << ScreenDump(session);
    EXPECT_EQ(session.linesScrolledOff, 0);

    // The keys are read raw while the frame is up.
    termios raw = CurrentTermios(session);
    // Both bits must be clear: ICANON would hold keys back until Enter, and ECHO would write them
    // over the frame.
    EXPECT_EQ(raw.c_lflag & (ICANON | ECHO), 0u);

    Type(session, keys::esc);
    ExitStatus status = WaitForExit(session);
    EXPECT_EQ(status.code, 0) << Describe(status) << "\n" << ScreenDump(session);
    // This covers the raw mode and the alternate screen seen above: both must be undone by the
    // time the program ends.
    EXPECT_EQ(TerminalLeftChanged(session), "");
    // The lines written before the frame are on the main screen again.
    EXPECT_EQ(Lines(session, 3), banner) << ScreenDump(session);
  }
}

}  // namespace

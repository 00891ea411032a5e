// Every way out of a running session gives the terminal back as it was found:
// termios, the main screen, the cursor, the colours and the modes. And the
// ways of leaving for a while (Ctrl+Z, a window too small) come back to the
// same screen.
#include <gtest/gtest.h>

#include <csignal>

#include "run.h"
#include "imagebuilder.h"
#include "platform/keycodes.h"
#include "support/session.h"

namespace {

using namespace e2e;

const std::vector<std::string>& banner = testsupport::bannerLines;

std::vector<uint8_t> DemoImage() { return diskbuilder::ReadFileBytes(TROVIK_DEMO_IMAGE); }

// The program on the demo image, its first screen up.
void StartOnDemo(Session& session, const Video& expected) {
  StartOnImage(session, DemoImage(), "demo.trd");
  ASSERT_TRUE(WaitForVideo(session, expected)) << VideoDifferences(session, expected) << ScreenDump(session);
}

TEST(WaysOutOfATerminal, EachGivesTheTerminalBackWithItsStatus) {
  const struct {
    const char* name;
    std::string_view typed;  // typed first
    int signal;              // then sent, when not 0
    std::string_view typedAfter;
    ExitStatus expected;
    const char* lastLine;  // on the main screen after the banner; nullptr: none
  } cases[] = {
      {"Esc", keys::esc, 0, "", {true, 0, 0}, nullptr},
      {"Alt+X", keys::altX, 0, "", {true, 0, 0}, nullptr},
      // Ctrl+Break ends the program at the console's next output: the exit's clearing of the screen.
      {"Ctrl+C, then Esc", keys::ctrlC, 0, keys::esc, {true, 255, 0}, "^C"},
      {"SIGINT, then Esc", "", SIGINT, keys::esc, {true, 255, 0}, "^C"},
      {"SIGTERM", "", SIGTERM, "", {true, -1, SIGTERM}, nullptr},
      {"SIGHUP", "", SIGHUP, "", {true, -1, SIGHUP}, nullptr},
      {"SIGQUIT", "", SIGQUIT, "", {true, -1, SIGQUIT}, nullptr},
      {"SIGSEGV", "", SIGSEGV, "", {true, -1, SIGSEGV}, nullptr},
      {"SIGBUS", "", SIGBUS, "", {true, -1, SIGBUS}, nullptr},
      {"SIGABRT", "", SIGABRT, "", {true, -1, SIGABRT}, nullptr},
  };
  Video expected = ExpectedVideo(DemoImage(), "demo.trd");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Session session;
    StartOnDemo(session, expected);
    if (HasFatalFailure()) return;
    Type(session, c.typed);
    if (c.signal != 0) {
      Pump(session, 50);
      SendSignal(session, c.signal);
    }
    if (!c.typedAfter.empty()) {
      Pump(session, 50);
      EXPECT_FALSE(session.ended) << "before the next output";
      Type(session, c.typedAfter);
    }
    ExitStatus status = WaitForExit(session);
    EXPECT_TRUE(status.ended);
    EXPECT_EQ(status.code, c.expected.code) << Describe(status);
    EXPECT_EQ(status.signal, c.expected.signal) << Describe(status);
    EXPECT_EQ(TerminalLeftChanged(session), "");
    std::vector<std::string> lines = banner;
    if (c.lastLine != nullptr) lines.push_back(c.lastLine);
    lines.push_back("");
    for (std::size_t i = 0; i < lines.size(); ++i) {
      EXPECT_EQ(Line(session, static_cast<int>(i) + 1), lines[i]) << ScreenDump(session);
    }
  }
}

TEST(WaysOutOfATerminal, TheSettingsFoundAreTheOnesPutBack) {
  // Not the usual ones: a program that puts back settings of its own making shows here.
  termios unusual = SystemTermios();
  unusual.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL);
  unusual.c_iflag |= IGNCR;
  unusual.c_lflag &= ~static_cast<tcflag_t>(ECHOCTL | IEXTEN);
  unusual.c_oflag &= ~static_cast<tcflag_t>(ONLCR);
  unusual.c_cc[VINTR] = 0x18;   // Ctrl+X
  unusual.c_cc[VERASE] = 0x08;  // Ctrl+H
  unusual.c_cc[VMIN] = 4;
  unusual.c_cc[VTIME] = 3;

  Video expected = ExpectedVideo(DemoImage(), "demo.trd");
  for (std::string_view key : {keys::esc, keys::ctrlZ}) {
    StartOptions options;
    options.settings = unusual;
    Session session;
    StartOnImage(session, DemoImage(), "demo.trd", options);
    ASSERT_TRUE(WaitForVideo(session, expected)) << VideoDifferences(session, expected) << ScreenDump(session);
    ASSERT_EQ(TermiosDifferences(unusual, session.before), "");
    Type(session, key);
    if (key == keys::ctrlZ) {
      ASSERT_TRUE(WaitForStop(session));
      EXPECT_EQ(TermiosDifferences(unusual, CurrentTermios(session)), "") << "while stopped";
      Resume(session);
      ASSERT_TRUE(WaitForVideo(session, expected)) << ScreenDump(session);
      Type(session, keys::esc);
    }
    EXPECT_EQ(WaitForExit(session).code, 0);
    EXPECT_EQ(TerminalLeftChanged(session), "");
  }
}

TEST(WaysOutOfATerminal, SuspendGivesTheTerminalBackAndResumeRedrawsAll) {
  Video expected = ExpectedVideo(DemoImage(), "demo.trd");
  for (bool typed : {true, false}) {
    SCOPED_TRACE(typed ? "Ctrl+Z" : "SIGTSTP");
    Session session;
    StartOnDemo(session, expected);
    if (HasFatalFailure()) return;
    if (typed) {
      Type(session, keys::ctrlZ);
    } else {
      SendSignal(session, SIGTSTP);
    }
    ASSERT_TRUE(WaitForStop(session)) << ScreenDump(session);
    Pump(session, 50);
    EXPECT_EQ(TerminalLeftChanged(session), "") << "while stopped";
    EXPECT_EQ(Line(session, 3), banner[2]) << ScreenDump(session);

    std::size_t before = session.bytesReceived;
    Resume(session);
    EXPECT_TRUE(WaitForVideo(session, expected)) << VideoDifferences(session, expected) << ScreenDump(session);
    // Every cell again, not only the changed ones: 2000 cells at least.
    EXPECT_GE(session.bytesReceived - before, 2000u);
    EXPECT_EQ(CurrentTermios(session).c_lflag & (ICANON | ECHO), 0u);

    Type(session, keys::esc);
    EXPECT_EQ(WaitForExit(session).code, 0);
    EXPECT_EQ(TerminalLeftChanged(session), "");
  }
}

TEST(WaysOutOfATerminal, AWindowTooSmallShowsBothSizesAndTheScreenComesBack) {
  Session session;
  StartOnDemo(session, ExpectedVideo(DemoImage(), "demo.trd"));
  if (HasFatalFailure()) return;
  Resize(session, 60, 20);
  ASSERT_TRUE(WaitForScreenText(session, "80x25")) << ScreenDump(session);
  EXPECT_TRUE(WaitForScreenText(session, "60x20")) << ScreenDump(session);

  // Keys are still read meanwhile: a mark made while the window is too small
  // shows once it is large enough again.
  Type(session, keys::insert);
  Type(session, keys::down);
  Pump(session, 100);
  Resize(session, 80, 25);
  Video marked = ExpectedVideo(DemoImage(), "demo.trd", {platform::keyInsert, platform::keyDown});
  EXPECT_TRUE(WaitForVideo(session, marked)) << VideoDifferences(session, marked) << ScreenDump(session);

  // Larger than needed: the screen stands at the top-left.
  Resize(session, 100, 30);
  EXPECT_TRUE(WaitForVideo(session, marked)) << VideoDifferences(session, marked) << ScreenDump(session);

  Type(session, keys::altX);
  EXPECT_EQ(WaitForExit(session).code, 0);
  EXPECT_EQ(TerminalLeftChanged(session), "");
}

}  // namespace

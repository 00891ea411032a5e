// Every way out of a running session gives the terminal back as it was found:
// termios, the main screen, the cursor, the colours and the modes. And the
// ways of leaving for a while (Ctrl+Z, a window too small) come back to the
// same screen.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include "run.h"
#include "imagebuilder.h"
#include "platform/keycodes.h"
#include "support/sessions.h"

namespace {

using namespace e2e;

const std::vector<std::string>& banner = testsupport::bannerLines;

std::vector<uint8_t> DemoImage() { return diskbuilder::ReadFileBytes(TROVIK_DEMO_IMAGE); }

// The program on the demo image, its first screen up.
void StartOnDemo(Session& session, const Video& expected) {
  StartOnImage(session, DemoImage(), "demo.trd");
  ASSERT_TRUE(WaitForVideo(session, expected)) << VideoDifferences(session, expected) << ScreenDump(session);
}

struct WayOut {
  std::string name;
  std::string_view typed;  // typed first
  int signal;              // then sent, when not 0
  ExitStatus expected;
  const char* lastLine;  // on the main screen after the banner; nullptr: none
};

// Every signal whose default action ends a process, sent while the program
// waits for a key; each ends it with the terminal given back and the parent
// told the signal. SIGINT plays Ctrl+Break. SIGXFSZ from another process ends
// it too: only the one a write past the file-size limit brings is ignored.
std::vector<WayOut> WaysOut() {
  std::vector<WayOut> ways = {
      {"Esc", keys::esc, 0, {true, 0, 0}, nullptr},
      {"Alt+X", keys::altX, 0, {true, 0, 0}, nullptr},
      // Ctrl+Break at once, not at the next output; keys typed before it in the same read die with it.
      {"Ctrl+C", keys::ctrlC, 0, {true, 255, 0}, "^C"},
      {"Down, Down, Ctrl+C in one write", "\x1b[B\x1b[B\x03", 0, {true, 255, 0}, "^C"},
      {"Esc, then Ctrl+C within its wait", "\x1b\x03", 0, {true, 255, 0}, "^C"},
      {"SIGINT", "", SIGINT, {true, 255, 0}, "^C"},
      {"Esc, then SIGTERM within its wait", keys::esc, SIGTERM, {true, -1, SIGTERM}, nullptr},
  };
  const int ending[] = {SIGHUP,  SIGQUIT, SIGILL,    SIGTRAP, SIGABRT, SIGBUS,  SIGFPE,
                        SIGUSR1, SIGSEGV, SIGUSR2,   SIGPIPE, SIGALRM, SIGTERM, SIGSTKFLT,
                        SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSYS};
  for (int signal : ending) {
    ways.push_back({std::string("SIG") + sigabbrev_np(signal), "", signal, {true, -1, signal}, nullptr});
  }
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) {
    ways.push_back({"SIGRTMIN+" + std::to_string(signal - SIGRTMIN), "", signal, {true, -1, signal}, nullptr});
  }
  return ways;
}

TEST(WaysOutOfATerminal, EachGivesTheTerminalBackWithItsStatus) {
  Video expected = ExpectedVideo(DemoImage(), "demo.trd");
  for (const WayOut& way : WaysOut()) {
    SCOPED_TRACE(way.name);
    Session session;
    StartOnDemo(session, expected);
    if (HasFatalFailure()) return;
    Type(session, way.typed);
    if (way.signal != 0) {
      Pump(session, 50);
      EXPECT_FALSE(session.ended) << "before the signal";
      SendSignal(session, way.signal);
    }
    ExitStatus status = WaitForExit(session);
    EXPECT_TRUE(status.ended);
    EXPECT_EQ(status.code, way.expected.code) << Describe(status);
    EXPECT_EQ(status.signal, way.expected.signal) << Describe(status);
    EXPECT_EQ(TerminalLeftChanged(session), "");
    std::vector<std::string> lines = banner;
    if (way.lastLine != nullptr) lines.push_back(way.lastLine);
    lines.push_back("");
    for (std::size_t i = 0; i < lines.size(); ++i) {
      EXPECT_EQ(Line(session, static_cast<int>(i) + 1), lines[i]) << ScreenDump(session);
    }
  }
}

// A signal from outside is only noted and acted on at the key wait; a second
// one before that ends the program from its handler, terminal given back, so
// that a program that never reaches the key wait still goes. Stopped from
// outside, the program gets both at once when it is continued.
TEST(WaysOutOfATerminal, ASecondSignalBeforeTheFirstTookEffectEndsItAtOnce) {
  Session session;
  StartOnDemo(session, ExpectedVideo(DemoImage(), "demo.trd"));
  if (HasFatalFailure()) return;
  SendSignal(session, SIGSTOP);
  ASSERT_TRUE(WaitForStop(session)) << ScreenDump(session);
  SendSignal(session, SIGUSR1);
  SendSignal(session, SIGUSR2);
  Resume(session);
  ExitStatus status = WaitForExit(session);
  EXPECT_EQ(status.signal, SIGUSR2) << Describe(status);
  EXPECT_EQ(TerminalLeftChanged(session), "");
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

// While the window is too small to show the screen no key but those that
// quit acts: nothing is marked, moved or extracted blind.
TEST(WaysOutOfATerminal, AWindowTooSmallShowsBothSizesAndTheScreenComesBack) {
  Session session;
  std::string directory = StartOnImage(session, DemoImage(), "demo.trd");
  Video first = ExpectedVideo(DemoImage(), "demo.trd");
  ASSERT_TRUE(WaitForVideo(session, first)) << VideoDifferences(session, first) << ScreenDump(session);
  Resize(session, 60, 20);
  ASSERT_TRUE(WaitForScreenText(session, "80x24")) << ScreenDump(session);
  EXPECT_TRUE(WaitForScreenText(session, "60x20")) << ScreenDump(session);

  const std::string_view blind[] = {
      keys::f4,   keys::altF4, "\x1b[14~",     "\x1b\x1b[14~", keys::insert,   keys::space,
      keys::down, keys::end,   keys::pageDown, keys::plus,     keys::asterisk, keys::minus,
      keys::altD, keys::ctrlR, "\x1br",        keys::f10,      keys::enter,
  };
  for (std::string_view key : blind) Type(session, key);
  // F4 as Esc, then F4 within the wait.
  Type(session, keys::esc);
  Pump(session, 100);
  Type(session, keys::f4);
  Pump(session, 300);
  EXPECT_FALSE(session.ended) << Describe(StatusOf(session));
  EXPECT_EQ(FileDifferences({}, FilesIn(directory, "demo.trd")), "");

  Resize(session, 80, 25);
  EXPECT_TRUE(WaitForVideo(session, first)) << VideoDifferences(session, first) << ScreenDump(session);
  // Large enough again, keys act as before.
  Type(session, keys::insert);
  Type(session, keys::down);
  Video marked = ExpectedVideo(DemoImage(), "demo.trd", {platform::keyInsert, platform::keyDown});
  EXPECT_TRUE(WaitForVideo(session, marked)) << VideoDifferences(session, marked) << ScreenDump(session);

  // Larger than needed: the screen stands in the middle, 10 columns in, 2 rows down.
  Resize(session, 100, 30);
  EXPECT_TRUE(WaitForVideo(session, marked)) << VideoDifferences(session, marked) << ScreenDump(session);

  Type(session, keys::altX);
  EXPECT_EQ(WaitForExit(session).code, 0);
  EXPECT_EQ(TerminalLeftChanged(session), "");
  EXPECT_EQ(FileDifferences({}, FilesIn(directory, "demo.trd")), "");
}

TEST(WaysOutOfATerminal, TheKeysThatQuitStillQuitInAWindowTooSmall) {
  const struct {
    const char* name;
    std::string_view typed;
    int status;
  } cases[] = {
      {"Esc", keys::esc, 0},
      {"Alt+X", keys::altX, 0},
      {"Ctrl+C", keys::ctrlC, 255},
      {"F4, then Esc", "\x1bOS\x1b", 0},
  };
  Video expected = ExpectedVideo(DemoImage(), "demo.trd");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Session session;
    std::string directory = StartOnImage(session, DemoImage(), "demo.trd");
    ASSERT_TRUE(WaitForVideo(session, expected)) << VideoDifferences(session, expected) << ScreenDump(session);
    Resize(session, 79, 25);
    ASSERT_TRUE(WaitForScreenText(session, "79x25")) << ScreenDump(session);
    Type(session, c.typed);
    ExitStatus status = WaitForExit(session);
    EXPECT_EQ(status.code, c.status) << Describe(status);
    EXPECT_EQ(TerminalLeftChanged(session), "");
    EXPECT_EQ(FileDifferences({}, FilesIn(directory, "demo.trd")), "");
  }
}

}  // namespace

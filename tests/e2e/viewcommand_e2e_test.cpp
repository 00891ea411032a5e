// trovik view of a SCREEN$ on a terminal: the terminal is asked what it
// shows, and the picture comes as character art in the 16 colours, as
// sixels or in the kitty protocol as its answer says; each fits the window
// and leaves the screen where it was, and the terminal is given back as it
// was found, raw mode and all.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>

#include <string>
#include <vector>

#include "headless.h"
#include "screenbuilder.h"
#include "support/session.h"
#include "viewdisk.h"

namespace {

using namespace e2e;

struct Shown {
  std::string directory;
  ExitStatus status;
};

// The command in a terminal on a disk holding the screens, the terminal
// given time enough to answer.
Shown RunView(Session& session, const std::vector<std::string>& arguments, StartOptions options = {}) {
  testsupport::ViewDisk disk = testsupport::MakeViewDisk();
  testsupport::ScreenBuilder red;
  red.AllCells(0x40 | 2 << 3);  // BRIGHT red PAPER, no pixels
  diskbuilder::AddFile(disk.disk, "red", 'C', 16384, 6912, red.Bytes());
  Shown shown;
  shown.directory = testsupport::MakeTempDir();
  diskbuilder::WriteFileBytes(shown.directory + "/views.trd", disk.Trd());
  options.directory = shown.directory;
  options.arguments = {"view", "--wait", "5000"};
  options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
  Start(session, options);
  shown.status = WaitForExit(session);
  return shown;
}

bool Asked(const Session& session) { return session.output.find("\x1b_Gi=31,s=1,v=1,a=q") == 0; }

// The cells of a row that hold anything but the terminal's own blank.
int DrawnCells(const Session& session, int row) {
  int drawn = 0;
  for (int column = 1; column <= session.columns; ++column) {
    Cell cell = CellAt(session, column, row);
    drawn += cell.code != U' ' || PcColour(cell.background) >= 0;
  }
  return drawn;
}

TEST(ViewCommandInATerminal, DrawsCharacterArtWhereTheTerminalHasNoPictures) {
  const struct {
    int columns, rows;
    int artColumns, artRows;  // of a 256 x 192 picture in columns x (rows - 1)
  } sizes[] = {{80, 25, 64, 24}, {40, 12, 29, 11}, {120, 50, 120, 45}};
  for (const auto& size : sizes) {
    std::string what = std::to_string(size.columns) + "x" + std::to_string(size.rows);
    Session session;
    StartOptions options;
    options.columns = size.columns;
    options.rows = size.rows;
    Shown shown = RunView(session, {"views.trd", "red.C"}, options);
    ASSERT_EQ(shown.status.code, 0) << what << ": " << Describe(shown.status) << ScreenDump(session);
    EXPECT_TRUE(Asked(session)) << what;
    EXPECT_EQ(session.linesScrolledOff, 0) << what << ": the art left the screen";
    for (int row = 1; row <= size.artRows; ++row) {
      EXPECT_EQ(DrawnCells(session, row), size.artColumns) << what << ", row " << row;
      for (int column = 1; column <= size.artColumns; ++column) {
        Cell cell = CellAt(session, column, row);
        int colour = cell.code == U' ' ? PcColour(cell.background) : PcColour(cell.foreground);
        ASSERT_EQ(colour, 12) << what << ": BRIGHT red at (" << column << ", " << row << ")";
      }
    }
    for (int row = size.artRows + 1; row <= size.rows; ++row) EXPECT_EQ(DrawnCells(session, row), 0) << what;
    EXPECT_EQ(CursorAt(session).row, size.artRows + 1) << what;
    EXPECT_EQ(CursorAt(session).column, 1) << what;
    EXPECT_EQ(TerminalLeftChanged(session), "") << what;
  }
}

// The raster attributes of the one sixel image in the output: "Pan;Pad;Ph;Pv.
std::pair<int, int> SixelSize(const std::string& output) {
  std::size_t start = output.find("\x1bP");
  std::size_t raster = output.find('"', start);
  if (start == std::string::npos || raster == std::string::npos) return {0, 0};
  int pan = 0, pad = 0, width = 0, height = 0;
  if (std::sscanf(output.c_str() + raster, "\"%d;%d;%d;%d", &pan, &pad, &width, &height) != 4) return {0, 0};
  return {width, height};
}

TEST(ViewCommandInATerminal, SendsSixelsToATerminalThatSaysItHasThem) {
  const struct {
    const char* what;
    int cellWidth, cellHeight;
    int width, height;
  } cases[] = {
      {"cells of unknown size: the picture at 1x", 0, 0, 256, 192},
      {"10 x 20 cells, 80 x 24 of them: 2x", 10, 20, 512, 384},
      {"8 x 16 cells: 640 x 384 pixels hold 2x", 8, 16, 512, 384},
  };
  for (const auto& c : cases) {
    Session session;
    StartOptions options;
    options.cellWidth = c.cellWidth;
    options.cellHeight = c.cellHeight;
    options.deviceAttributesReply = "\x1b[?62;4;22c";
    Shown shown = RunView(session, {"--as", "screen", "views.trd", "picture.C"}, options);
    ASSERT_EQ(shown.status.code, 0) << c.what << ": " << Describe(shown.status);
    EXPECT_TRUE(Asked(session)) << c.what;
    std::size_t image = session.output.find("\x1bP");
    ASSERT_NE(image, std::string::npos) << c.what;
    EXPECT_NE(session.output.find("q", image), std::string::npos) << c.what;
    EXPECT_NE(session.output.find("\x1b\\", image), std::string::npos) << c.what;
    EXPECT_EQ(SixelSize(session.output), std::make_pair(c.width, c.height)) << c.what;
    // Nothing of it shows as text, nothing scrolled, the terminal as it was.
    for (int row = 1; row <= 25; ++row) EXPECT_EQ(Line(session, row), "") << c.what << ", row " << row;
    EXPECT_EQ(session.linesScrolledOff, 0) << c.what;
    EXPECT_EQ(TerminalLeftChanged(session), "") << c.what;
  }
}

TEST(ViewCommandInATerminal, SendsAKittyImageWhenTheTerminalAnswersTheGraphicsQuery) {
  Session session;
  StartOptions options;
  options.deviceAttributesReply = "\x1b_Gi=31;OK\x1b\\\x1b[?62;22c";
  Shown shown = RunView(session, {"views.trd", "picture.C"}, options);
  ASSERT_EQ(shown.status.code, 0) << Describe(shown.status);
  std::size_t image = session.output.find("\x1b_Ga=T,f=100,");
  ASSERT_NE(image, std::string::npos) << "no kitty image of a PNG";
  // The PNG of the screen once: a few kilobytes, not the upscaled RGBA.
  EXPECT_LT(session.output.size(), 40000u);
  EXPECT_EQ(session.output.find("\x1bP", image), std::string::npos) << "sixels as well";
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(Line(session, row), "") << "row " << row;
  EXPECT_EQ(session.linesScrolledOff, 0);
  EXPECT_EQ(TerminalLeftChanged(session), "");
}

// Colour on a terminal only when nothing says otherwise: --color=never,
// NO_COLOR (set to anything but ""), TERM=dumb give the symbols alone, and the
// terminal is asked nothing; --color=always colours all the same.
TEST(ViewCommandInATerminal, ColoursOnlyWhenNothingSaysOtherwise) {
  const struct {
    const char* what;
    std::vector<std::string> arguments;
    std::vector<std::string> environment;
    std::string term;
    bool coloured;
  } cases[] = {
      {"by default", {}, {}, "xterm-256color", true},
      {"--color=auto", {"--color=auto"}, {}, "xterm-256color", true},
      {"--color=never", {"--color=never"}, {}, "xterm-256color", false},
      {"NO_COLOR=1", {}, {"NO_COLOR=1"}, "xterm-256color", false},
      {"NO_COLOR empty counts as unset", {}, {"NO_COLOR="}, "xterm-256color", true},
      {"TERM=dumb", {}, {}, "dumb", false},
      {"--color=always over NO_COLOR", {"--color", "always"}, {"NO_COLOR=1"}, "xterm-256color", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Session session;
    StartOptions options;
    options.environment = c.environment;
    options.term = c.term;
    std::vector<std::string> arguments = c.arguments;
    arguments.insert(arguments.end(), {"views.trd", "red.C"});
    Shown shown = RunView(session, arguments, options);
    ASSERT_EQ(shown.status.code, 0) << Describe(shown.status);
    EXPECT_EQ(session.output.find("\x1b[") != std::string::npos, c.coloured) << session.output.substr(0, 80);
    EXPECT_EQ(Asked(session), c.coloured && c.term != "dumb");
    EXPECT_EQ(TerminalLeftChanged(session), "");
  }
}

TEST(ViewCommandInATerminal, ListsAProgramOnTheTerminalAsIntoAPipe) {
  Session session;
  StartOptions options;
  options.rows = 60;
  Shown shown = RunView(session, {"views.trd", "prog.B"}, options);
  ASSERT_EQ(shown.status.code, 0) << Describe(shown.status);
  EXPECT_FALSE(Asked(session)) << "a listing needs no answer from the terminal";
  const std::vector<std::string>& listing = testsupport::viewProgramListing;
  for (std::size_t r = 0; r < listing.size(); ++r) {
    std::string line = listing[r];
    while (!line.empty() && line.back() == ' ') line.pop_back();
    EXPECT_EQ(Line(session, static_cast<int>(r + 1)), line) << "row " << r + 1;
  }
  EXPECT_EQ(TerminalLeftChanged(session), "");
}

// ---------------------------------------------------------------- the query's ways out

// The command started in a terminal that keeps its answers back: it asks and
// waits for as long as --wait says.
std::string StartAsking(Session& session, int waitMs, StartOptions options = {}) {
  testsupport::ViewDisk disk = testsupport::MakeViewDisk();
  std::string directory = testsupport::MakeTempDir();
  diskbuilder::WriteFileBytes(directory + "/views.trd", disk.Trd());
  options.directory = directory;
  options.holdReplies = true;
  options.arguments = {"view", "--wait", std::to_string(waitMs), "views.trd", "picture.C"};
  Start(session, options);
  return directory;
}

using Clock = std::chrono::steady_clock;

int MsSince(Clock::time_point start) {
  return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

TEST(ViewCommandInATerminal, EachEndingSignalDuringTheQueryEndsItAtOnceWithTheTerminalAsFound) {
  const struct {
    const char* what;
    int signal;
    bool typed;  // Ctrl+C at the keyboard, not kill()
  } cases[] = {
      {"Ctrl+C", SIGINT, true},      {"SIGINT", SIGINT, false},           {"SIGTERM", SIGTERM, false},
      {"SIGHUP", SIGHUP, false},     {"SIGUSR1", SIGUSR1, false},         {"SIGUSR2", SIGUSR2, false},
      {"SIGALRM", SIGALRM, false},   {"SIGVTALRM", SIGVTALRM, false},     {"SIGPROF", SIGPROF, false},
      {"SIGIO", SIGIO, false},       {"SIGPWR", SIGPWR, false},           {"SIGXCPU", SIGXCPU, false},
      {"SIGRTMIN", SIGRTMIN, false}, {"SIGRTMIN+4", SIGRTMIN + 4, false}, {"SIGRTMAX", SIGRTMAX, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Session session;
    StartAsking(session, 20000);
    ASSERT_TRUE(WaitFor(
        session, [&] { return Asked(session); }, 5000))
        << "never asked";
    Pump(session, 100);
    Clock::time_point sent = Clock::now();
    if (c.typed) {
      Type(session, keys::ctrlC);
    } else {
      kill(session.program, c.signal);
    }
    ExitStatus status = WaitForExit(session, 5000);
    ASSERT_TRUE(status.ended) << "still waiting for the answer";
    EXPECT_EQ(status.signal, c.signal) << Describe(status);
    EXPECT_LT(MsSince(sent), 2000) << "it waited for the answer first";
    EXPECT_EQ(TerminalLeftChanged(session), "");
  }
}

// A shell line around the command, in bash; what it prints shows on the screen.
StartOptions InBash(const std::string& line) {
  StartOptions options;
  options.program = "/bin/bash";
  options.arguments = {"--norc", "--noprofile", "-c", line};
  return options;
}

const std::string trovikView = std::string("'") + TROVIK_BINARY + "' view";

TEST(ViewCommandInATerminal, AReplyLaterThanTheWaitIsReadAndNotLeftForTheShell) {
  testsupport::ViewDisk disk = testsupport::MakeViewDisk();
  std::string directory = testsupport::MakeTempDir();
  diskbuilder::WriteFileBytes(directory + "/views.trd", disk.Trd());
  // Whatever is left in the terminal's input after the command, the shell reads.
  StartOptions options = InBash(trovikView +
                                " --wait 100 views.trd picture.C; echo; "
                                "if read -r -t 1 -n 1 left; then echo LEFT; else echo CLEAN; fi");
  options.directory = directory;
  options.holdReplies = true;
  Session session;
  Start(session, options);
  ASSERT_TRUE(WaitFor(
      session, [&] { return Asked(session); }, 5000))
      << "never asked";
  Pump(session, 400);  // the wait is over: the answer comes late
  SendHeldReplies(session);
  ExitStatus status = WaitForExit(session);
  EXPECT_EQ(status.code, 0) << Describe(status) << ScreenDump(session);
  EXPECT_TRUE(WaitForScreenText(session, "CLEAN", 3000)) << ScreenDump(session);
  for (int row = 1; row <= session.rows; ++row) {
    EXPECT_EQ(RowText(session, row).find("[?"), std::string::npos) << "the reply was echoed: " << ScreenDump(session);
  }
}

TEST(ViewCommandInATerminal, KeysTypedAheadAreLeftForTheShell) {
  testsupport::ViewDisk disk = testsupport::MakeViewDisk();
  std::string directory = testsupport::MakeTempDir();
  diskbuilder::WriteFileBytes(directory + "/views.trd", disk.Trd());
  StartOptions options = InBash("sleep 0.5; " + trovikView +
                                " --wait 2000 views.trd picture.C; "
                                "read -r -t 3 line; echo \"got:$line.\"");
  options.directory = directory;
  Session session;
  Start(session, options);
  Type(session, "ls -l\r");  // typed while the shell still sleeps
  ExitStatus status = WaitForExit(session);
  EXPECT_EQ(status.code, 0) << Describe(status) << ScreenDump(session);
  EXPECT_TRUE(WaitForScreenText(session, "got:ls -l.", 3000)) << ScreenDump(session);
  EXPECT_FALSE(Asked(session)) << "keys were waiting: nothing is asked";
}

}  // namespace

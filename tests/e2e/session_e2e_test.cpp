// The terminal harness itself, proven on small shell programs: a harness that
// cannot see a terminal left raw, a wrong colour or a stopped job would let
// the program's faults pass.
#include <gtest/gtest.h>

#include <csignal>

#include "headless.h"
#include "imagebuilder.h"
#include "platform/render.h"
#include "support/session.h"

namespace {

using namespace e2e;

// The script is passed as one -c argument, so sh does all the quoting and expansion, and the
// session's exit code is the shell's own.
StartOptions Shell(const std::string& script) {
  StartOptions options;
  options.program = "/bin/sh";
  options.arguments = {"-c", script};
  return options;
}

// Each script runs in a session of its own, so nothing one case leaves set can reach the next.
// Cases that switch something on and back off expect an empty report: what counts is the state at
// exit, not what was sent on the way.
TEST(TerminalHarness, SeesWhatAProgramLeavesChanged) {
  const struct {
    const char* script;
    const char* report;  // a part of the report; empty: nothing left changed
  } cases[] = {
      {"true", ""},
      {"stty raw -echo", "c_lflag"},
      {"stty -icrnl", "c_iflag"},
      {"stty intr ^X", "c_cc["},
      {"printf '\\033[?1049h'", "alternate screen still on"},
      {"printf '\\033[?1049h\\033[?1049l'", ""},
      {"printf '\\033[?25l'", "cursor left hidden"},
      {"printf '\\033[31m'", "foreground colour left set"},
      {"printf '\\033[104m'", "background colour left set"},
      {"printf '\\033[5m'", "blink left on"},
      {"printf '\\033[?7l'", "autowrap left off"},
      {"printf '\\033[?1h'", "application cursor keys left on"},
      {"printf '\\033='", "application keypad left on"},
      {"printf '\\033[31m\\033[?7l\\033[?7h\\033[0m'", ""},
  };
  for (const auto& c : cases) {
    Session session;
    Start(session, Shell(c.script));
    ExitStatus status = WaitForExit(session);
    ASSERT_TRUE(status.ended) << c.script;
    EXPECT_EQ(status.code, 0) << c.script;
    std::string report = TerminalLeftChanged(session);
    // The empty case needs a test of its own: find("") matches at 0 in any text, so the search
    // below would pass whatever was reported.
    if (*c.report == 0) {
      EXPECT_EQ(report, "") << c.script;
    } else {
      EXPECT_NE(report.find(c.report), std::string::npos) << c.script << "\n" << report;
    }
  }
}

TEST(TerminalHarness, ReadsGlyphsAndColoursBackAsAVideoBuffer) {
  // What the program's terminal layer would write for a few cells, and the
  // video buffer those cells stand for.
  uint8_t video[4000];
  // 4000 bytes are 80 x 25 cells of two bytes, the character and then its attribute. 0x07, light
  // grey on black, matches the 37;40 in force when the stream below clears the screen, so
  // untouched cells agree too.
  for (int i = 0; i < 4000; i += 2) {
    video[i] = ' ';
    video[i + 1] = 0x07;
  }
  std::string bytes = "\x1b[0;37;40m\x1b[2J\x1b[H";
  // Columns and rows count from 1, as in the cursor sequence: (80, 25) gives (24 * 80 + 79) * 2 =
  // 3998, the last pair of the buffer. The leading 0 in each colour sequence drops what the cell
  // before had set.
  auto put = [&](int column, int row, uint8_t code, uint8_t attribute, const std::string& sgr) {
    video[((row - 1) * 80 + column - 1) * 2] = code;
    video[((row - 1) * 80 + column - 1) * 2 + 1] = attribute;
    bytes += "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H\x1b[0;" + sgr + "m" +
             Utf8(Cp437ToUnicode(code));
  };
  put(1, 1, 0xC9, 0x0F, "97;40");                         // ╔ white on black
  put(2, 1, 'A', 0x14, "31;44");                          // red on blue: the ANSI order is not the PC order
  // The attribute's high nibble is 15 here, so its top bit stands for a bright background, not for
  // blinking.
  put(3, 1, 0x1E, 0xF8, "90;107");                        // ▲ dark grey on bright white
  put(4, 1, 0xB1, 0x36, "38;2;170;85;0;48;2;0;170;170");  // ▒ brown, only exact in 24-bit colour
  put(80, 25, 0x7F, 0x3E, "93;46");                       // ⌂ yellow on cyan in the last cell
  put(40, 12, 0x01, 0x02, "32;40");                       // ☺
  bytes += "\x1b[0m";
  std::string dir = testsupport::MakeTempDir();
  // The bytes go through a file and cat, so no shell quoting or printf escape can alter them.
  diskbuilder::WriteFileBytes(dir + "/cells", std::vector<uint8_t>(bytes.begin(), bytes.end()));

  Session session;
  StartOptions options;
  options.program = "/bin/sh";
  options.arguments = {"-c", "cat cells; read x"};  // waits so the screen stays
  options.directory = dir;
  Start(session, options);
  // The glyph in row 25 is not the last one sent: the cell at (40, 12) follows it, so Pump takes
  // in the rest before the comparison.
  ASSERT_TRUE(WaitForText(session, 25, "\u2302")) << ScreenDump(session);
  Pump(session);
  EXPECT_EQ(VideoDifferences(session, video, false), "") << ScreenDump(session);
  EXPECT_EQ(Text(session, 1, 1, 4), "\u2554A\u25B2\u2592");
  EXPECT_EQ(PcColour(CellAt(session, 4, 1).foreground), 6);
  // A wrong colour anywhere shows.
  video[(11 * 80 + 39) * 2 + 1] = 0x0A;
  // The buffer now has bright green where the screen still has green, 0x02. The difference must
  // name the cell by column and row, both from 1.
  EXPECT_NE(VideoDifferences(session, video, false).find("(40, 12)"), std::string::npos);
  // The newline ends the script's read with success, which is why the shell exits with 0.
  Type(session, "\n");
  EXPECT_EQ(WaitForExit(session).code, 0);
}

TEST(TerminalHarness, PassesOverApplicationCommandsAsXtermDoes) {
  Session session;
  // A kitty graphics command, then text with another one in it written in two pieces.
  Start(session, Shell("printf '\\033_Ga=T,f=24;AAAA\\033\\\\'; printf 'o\\033_G\\033'; printf '\\\\k'"));
  // The second command's closing escape and backslash come from two separate printf calls, so the
  // harness must keep its place in the command between them.
  EXPECT_EQ(WaitForExit(session).code, 0);
  EXPECT_EQ(Line(session, 1), "ok") << ScreenDump(session);
}

TEST(TerminalHarness, ReportsExitCodesSignalsAndTimeouts) {
  {
    Session session;
    Start(session, Shell("exit 3"));
    ExitStatus status = WaitForExit(session);
    EXPECT_TRUE(status.ended);
    EXPECT_EQ(status.code, 3);
    EXPECT_EQ(status.signal, 0);
  }
  {
    Session session;
    // With exec, sleep takes over the shell's process, so the signal ends the process being waited
    // for and no shell turns it into an exit code.
    Start(session, Shell("exec sleep 30"));
    // A wait that runs out reports ended as false and leaves the session usable: the signal and
    // the second wait go to the same one.
    EXPECT_FALSE(WaitForExit(session, 200).ended);
    SendSignal(session, SIGTERM);
    ExitStatus status = WaitForExit(session);
    EXPECT_TRUE(status.ended);
    EXPECT_EQ(status.signal, SIGTERM);
  }
  {
    StartOptions options;
    options.program = "/nonexistent/program";
    Session session;
    Start(session, options);
    // A program that cannot be started shows up as exit code 127, the code shells use for a
    // command not found.
    EXPECT_EQ(WaitForExit(session).code, 127);
  }
}

TEST(TerminalHarness, StopsAndResumesAJobAsAShellDoes) {
  Session session;
  Start(session, Shell("kill -TSTP $$; echo resumed"));
  ASSERT_TRUE(WaitForStop(session)) << "the stop signal was dropped: the job's process group is orphaned";
  // The script prints right after the stop, so silence here shows that the job is really held and
  // that Resume is what lets it go on.
  EXPECT_FALSE(WaitForScreenText(session, "resumed", 200));
  Resume(session);
  EXPECT_TRUE(WaitForScreenText(session, "resumed")) << ScreenDump(session);
  EXPECT_EQ(WaitForExit(session).code, 0);
}

TEST(TerminalHarness, TypesKeysResizesAndSetsTheEnvironment) {
  // The read holds the script until a line is typed, so the resize comes before stty looks at the
  // size. ${COLORTERM-unset}, without a colon, gives "unset" only if the variable is absent; an
  // empty one would print nothing.
  StartOptions options = Shell("read line; stty size; echo \"[$line] $TERM ${COLORTERM-unset}\"");
  options.colorTerm = "";
  Session session;
  Start(session, options);
  Resize(session, 60, 20);
  Type(session, "hello\r");
  ASSERT_TRUE(WaitForScreenText(session, "[hello]")) << ScreenDump(session);
  // stty prints rows before columns, the reverse of Resize's arguments.
  EXPECT_TRUE(WaitForScreenText(session, "20 60")) << ScreenDump(session);
  EXPECT_TRUE(WaitForScreenText(session, "xterm-256color unset")) << ScreenDump(session);
  EXPECT_EQ(session.rows, 20);
  EXPECT_EQ(Line(session, 1), "hello");  // the terminal's own echo
  EXPECT_EQ(WaitForExit(session).code, 0);
  EXPECT_EQ(session.bytesReceived, session.output.size());
  EXPECT_GT(session.bytesReceived, 0u);

  Session truecolour;
  options = Shell("echo \"$COLORTERM $EXTRA\"");
  options.colorTerm = "truecolor";
  options.environment = {"EXTRA=set"};
  Start(truecolour, options);
  EXPECT_TRUE(WaitForText(truecolour, 1, "truecolor set")) << ScreenDump(truecolour);
}

// The harness and the program each have their own code page table. Were they to differ, a correct
// glyph could fail a screen comparison or a wrong one pass.
TEST(TerminalHarness, ItsCodePageAgreesWithTheProgramsOwn) {
  for (int code = 0; code < 256; ++code) {
    char bytes[4] = {};
    // The length comes from the returned count, not from a terminator.
    int count = base::Cp437Utf8(static_cast<uint8_t>(code), bytes);
    EXPECT_EQ(std::string(bytes, static_cast<std::size_t>(count)), Utf8(Cp437ToUnicode(static_cast<uint8_t>(code))))
        << "code " << code;
  }
}

}  // namespace

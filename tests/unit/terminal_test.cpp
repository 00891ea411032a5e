// The program on a real pseudo-terminal: the terminal is taken over and given
// back on every way out, the window too small for the screen, and Ctrl+Z.
// The program runs under a small job-control parent, as under a shell, so
// that it can be stopped and continued.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>

#include "run.h"

namespace {

bool SameTermios(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
         std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

struct Session {
  int master = -1;
  int slave = -1;     // kept open here, so the terminal's settings can be read after the end
  pid_t parent = -1;  // the job-control parent
  pid_t program = -1;
  termios before{};
  std::string output;

  // Starts the program on the demo image in a window of the given size.
  void Start(int columns, int rows, const char* colourTerm = nullptr, const char* directory = nullptr) {
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &size), 0);
    ASSERT_EQ(tcgetattr(slave, &before), 0);
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    parent = fork();
    ASSERT_GE(parent, 0);
    if (parent == 0) RunJobParent(report[1], colourTerm, directory);
    close(report[1]);
    ASSERT_EQ(read(report[0], &program, sizeof program), static_cast<ssize_t>(sizeof program));
    close(report[0]);
    fcntl(master, F_SETFL, O_NONBLOCK);
  }

  // The child: a session of its own on the terminal, the program in a
  // foreground process group of its own, waited for like a shell waits.
  [[noreturn]] void RunJobParent(int reportFd, const char* colourTerm, const char* directory) {
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    close(master);
    pid_t child = fork();
    if (child == 0) {
      setpgid(0, 0);
      signal(SIGTTOU, SIG_IGN);
      tcsetpgrp(slave, getpid());
      signal(SIGTTOU, SIG_DFL);
      dup2(slave, 0);
      dup2(slave, 1);
      dup2(slave, 2);
      if (slave > 2) close(slave);
      close(reportFd);
      if (colourTerm != nullptr) {
        setenv("COLORTERM", colourTerm, 1);
      } else {
        unsetenv("COLORTERM");
      }
      setenv("TERM", "xterm-256color", 1);
      if (directory != nullptr && chdir(directory) != 0) _exit(125);
      // The crash signals are sent on purpose: no core files.
      rlimit noCore{0, 0};
      setrlimit(RLIMIT_CORE, &noCore);
      execl(TROVIK_BINARY, TROVIK_BINARY, TROVIK_DEMO_IMAGE, static_cast<char*>(nullptr));
      _exit(127);
    }
    setpgid(child, child);
    if (write(reportFd, &child, sizeof child) < 0) _exit(126);
    close(reportFd);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
  }

  void Drain() {
    char buffer[4096];
    ssize_t got;
    while ((got = read(master, buffer, sizeof buffer)) > 0) output.append(buffer, static_cast<std::size_t>(got));
  }

  // Reads output until text has appeared after position from; false on timeout.
  bool WaitFor(const std::string& text, std::size_t from = 0, int timeoutMs = 15000) {
    for (int waited = 0; waited < timeoutMs; waited += 10) {
      Drain();
      if (output.find(text, from) != std::string::npos) return true;
      pollfd input{master, POLLIN, 0};
      poll(&input, 1, 10);
    }
    return false;
  }

  void Send(const std::string& bytes) {
    ASSERT_EQ(write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  bool ProgramStopped() {
    for (int waited = 0; waited < 15000; waited += 10) {
      std::string path = "/proc/" + std::to_string(program) + "/stat";
      FILE* stat = std::fopen(path.c_str(), "r");
      if (stat != nullptr) {
        char state = 0;
        int scanned = std::fscanf(stat, "%*d (%*[^)]) %c", &state);
        std::fclose(stat);
        if (scanned == 1 && state == 'T') return true;
      }
      Drain();
      usleep(10000);
    }
    return false;
  }

  // Waits for the end; the exit status, or 128 + the signal.
  int Finish() {
    int status = -1;
    for (int waited = 0; waited < 10000; waited += 10) {
      Drain();
      if (waitpid(parent, &status, WNOHANG) == parent) {
        Drain();
        return WEXITSTATUS(status);
      }
      usleep(10000);
    }
    kill(program, SIGKILL);
    waitpid(parent, &status, 0);
    return -1;
  }

  termios Now() {
    termios now{};
    tcgetattr(slave, &now);
    return now;
  }

  ~Session() {
    if (master >= 0) close(master);
    if (slave >= 0) close(slave);
  }
};

constexpr const char* frameShown = "Status Line Initialized.";
constexpr const char* alternateScreen = "\x1b[?1049h";
constexpr const char* mainScreen = "\x1b[?1049l";

TEST(Terminal, NotATerminalGivesTheRunTimeErrorAndWritesNothingElse) {
  testsupport::RunResult result = testsupport::RunProgram({TROVIK_DEMO_IMAGE});
  EXPECT_EQ(result.status, ENOTTY);
  EXPECT_EQ(result.out.find('\x1b'), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("Trovik v0.03beta"), std::string::npos);
  EXPECT_NE(result.err.find(std::to_string(ENOTTY)), std::string::npos) << result.err;
}

TEST(Terminal, TakenOverInRawModeOnTheAlternateScreen) {
  Session session;
  session.Start(80, 25);
  ASSERT_TRUE(session.WaitFor(frameShown));
  termios raw = session.Now();
  EXPECT_EQ(raw.c_lflag & (ICANON | ECHO | ISIG), 0u);
  EXPECT_EQ(raw.c_iflag & (IXON | ICRNL), 0u);
  for (const char* mode : {alternateScreen, "\x1b[?7l", "\x1b[?1036h"}) {
    EXPECT_NE(session.output.find(mode), std::string::npos) << mode;
  }
  // Colours in the sixteen-colour form: the title bar's black on cyan.
  EXPECT_NE(session.output.find("\x1b[30;46m"), std::string::npos);
  EXPECT_EQ(session.output.find("38;2;"), std::string::npos);
  session.Send("\x1b\x1b");
  EXPECT_EQ(session.Finish(), 0);
}

TEST(Terminal, TrueColourWhereTheTerminalSaysSo) {
  Session session;
  session.Start(80, 25, "truecolor");
  ASSERT_TRUE(session.WaitFor(frameShown));
  // The title bar's black on cyan in the VGA's own values.
  EXPECT_NE(session.output.find("38;2;0;0;0;48;2;0;170;170"), std::string::npos);
  session.Send("\x1b\x1b");
  EXPECT_EQ(session.Finish(), 0);
}

// Each way out: how it is brought about and the status it ends with.
struct WayOut {
  const char* name;
  int signalNumber;  // sent from outside first, or 0
  const char* keys;  // typed then, or nullptr
  int status;
  const char* lastLine;  // written on the main screen after the end, or nullptr
};

class WaysOut : public ::testing::TestWithParam<WayOut> {};

TEST_P(WaysOut, TerminalIsGivenBackAsItWas) {
  const WayOut& way = GetParam();
  Session session;
  session.Start(80, 25);
  ASSERT_TRUE(session.WaitFor(frameShown));
  if (way.signalNumber != 0) {
    kill(session.program, way.signalNumber);
    usleep(100000);
  }
  if (way.keys != nullptr) session.Send(way.keys);
  EXPECT_EQ(session.Finish(), way.status);
  EXPECT_TRUE(SameTermios(session.Now(), session.before));
  std::size_t left = session.output.rfind(mainScreen);
  ASSERT_NE(left, std::string::npos);
  EXPECT_GT(left, session.output.rfind(alternateScreen));
  std::string after = session.output.substr(session.output.rfind(alternateScreen));
  for (const char* reset : {"\x1b[0m", "\x1b[?25h", "\x1b[?7h", "\x1b[?1036r"}) {
    EXPECT_NE(after.find(reset), std::string::npos) << reset;
  }
  if (way.lastLine != nullptr) {
    EXPECT_NE(session.output.find(way.lastLine, left), std::string::npos);
  }
}

const WayOut waysOut[] = {
    {"Esc", 0, "\x1b\x1b", 0, nullptr},
    {"AltX", 0, "\x1bx", 0, nullptr},
    // Ctrl+Break ends the program at once, even while it waits for a key.
    {"CtrlC", 0, "\x03", 255, "^C"},
    {"Interrupt", SIGINT, nullptr, 255, "^C"},
    {"BrokenPipe", SIGPIPE, nullptr, 128 + SIGPIPE, nullptr},
    {"RealTime", SIGRTMIN, nullptr, 128 + SIGRTMIN, nullptr},
    {"Terminate", SIGTERM, nullptr, 128 + SIGTERM, nullptr},
    {"HangUp", SIGHUP, nullptr, 128 + SIGHUP, nullptr},
    {"Quit", SIGQUIT, nullptr, 128 + SIGQUIT, nullptr},
    {"SegmentationFault", SIGSEGV, nullptr, 128 + SIGSEGV, nullptr},
    {"BusError", SIGBUS, nullptr, 128 + SIGBUS, nullptr},
    {"Abort", SIGABRT, nullptr, 128 + SIGABRT, nullptr},
};

INSTANTIATE_TEST_SUITE_P(Terminal, WaysOut, ::testing::ValuesIn(waysOut),
                         [](const ::testing::TestParamInfo<WayOut>& info) { return std::string(info.param.name); });

TEST(Terminal, RunTimeErrorIsReportedOnTheTerminalGivenBack) {
  Session session;
  // No file can be made there, so extracting the file under the bar fails.
  session.Start(80, 25, nullptr, "/proc");
  ASSERT_TRUE(session.WaitFor(frameShown));
  session.Send("\x1bOS");
  int status = session.Finish();
  EXPECT_NE(status, 0);
  EXPECT_LT(status, 128);
  EXPECT_TRUE(SameTermios(session.Now(), session.before));
  std::size_t left = session.output.rfind(mainScreen);
  ASSERT_NE(left, std::string::npos);
  EXPECT_NE(session.output.find("run-time error " + std::to_string(status), left), std::string::npos)
      << session.output.substr(left);
}

TEST(Terminal, SmallWindowShowsANoticeUntilItIsLargeEnough) {
  Session session;
  session.Start(60, 20);
  ASSERT_TRUE(session.WaitFor("Trovik needs 80x24; this window is 60x20"));
  EXPECT_EQ(session.output.find(frameShown), std::string::npos);
  // Keys are read meanwhile, and all but those that quit are dropped.
  session.Send("\x1b[B");
  winsize size{};
  size.ws_col = 70;
  size.ws_row = 30;
  ioctl(session.master, TIOCSWINSZ, &size);
  ASSERT_TRUE(session.WaitFor("this window is 70x30"));
  std::size_t mark = session.output.size();
  size.ws_col = 100;
  ioctl(session.master, TIOCSWINSZ, &size);
  ASSERT_TRUE(session.WaitFor(frameShown, mark));
  // Drawn in the middle of a cleared window: of 100 x 30, 10 columns to the
  // left and 2 rows above, so the first cell stands at (11, 3).
  EXPECT_NE(session.output.find("\x1b[2J", mark), std::string::npos);
  EXPECT_NE(session.output.find("\x1b[3;11H", mark), std::string::npos);
  session.Send("\x1b\x1b");
  EXPECT_EQ(session.Finish(), 0);
}

TEST(Terminal, CtrlZStopsWithTheTerminalGivenBackAndResumesWithAFullRedraw) {
  for (bool typed : {true, false}) {
    Session session;
    session.Start(80, 25);
    ASSERT_TRUE(session.WaitFor(frameShown));
    if (typed) {
      session.Send("\x1a");
    } else {
      kill(session.program, SIGTSTP);
    }
    ASSERT_TRUE(session.ProgramStopped());
    EXPECT_TRUE(SameTermios(session.Now(), session.before));
    EXPECT_GT(session.output.rfind(mainScreen), session.output.rfind(alternateScreen));
    std::size_t mark = session.output.size();
    kill(session.program, SIGCONT);
    ASSERT_TRUE(session.WaitFor(frameShown, mark));
    EXPECT_NE(session.output.find(alternateScreen, mark), std::string::npos);
    EXPECT_EQ(session.Now().c_lflag & (ICANON | ECHO), 0u);
    session.Send("\x1b\x1b");
    EXPECT_EQ(session.Finish(), 0);
    EXPECT_TRUE(SameTermios(session.Now(), session.before));
  }
}

}  // namespace

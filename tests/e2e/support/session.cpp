// The program in a pseudo-terminal under a job-control parent, its output
// pumped into libvterm.
#include "session.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>
#include <vterm.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <stdexcept>

// Runs a program on a pseudo-terminal and keeps an emulator in step with what it writes. Start
// forks a job-control parent, which forks the program; a pipe brings back its pid and wait
// statuses, and another carries resume requests. PumpOnce is where output and events enter the
// Session, so its state changes only while some call pumps. Output goes through Feed into
// libvterm, whose callbacks record properties and write answers back to the master. Waiting
// functions repeat PumpOnce until their condition, a time limit or the end of both streams, and
// the destructor ends and reaps the processes.
extern char** environ;

namespace e2e {

namespace {

// What the job-control parent tells the test, one record per write (atomic on a pipe).
struct Event {
  int kind;
  int value;
};
constexpr int eventProgramStarted = 1;  // value: the program's pid
constexpr int eventWaitStatus = 2;      // value: a status from waitpid
constexpr char commandForeground = 'f';

using Clock = std::chrono::steady_clock;

// Uses the steady clock, so setting the system time during a test doesn't stretch or cut a wait.
int MillisecondsSince(Clock::time_point start) {
  return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

void Fail(const std::string& what) { throw std::runtime_error(what + ": " + std::strerror(errno)); }

// Handles short writes by moving on through the buffer. The master is non-blocking, so a full
// terminal gives EAGAIN and a wait of up to 100 ms before the next try. Other errors except EINTR
// end it silently, because a reply to a program that has gone has no reader.
void WriteAll(int fd, const char* bytes, std::size_t count) {
  while (count > 0) {
    ssize_t written = write(fd, bytes, count);
    if (written > 0) {
      bytes += written;
      count -= static_cast<std::size_t>(written);
    } else if (written < 0 && errno == EAGAIN) {
      pollfd p{fd, POLLOUT, 0};
      poll(&p, 1, 100);
    } else if (written < 0 && errno != EINTR) {
      return;
    }
  }
}

// Answers the program's queries (cursor position, device attributes) as the terminal would.
void Reply(const char* bytes, std::size_t count, void* user) {
  Session& session = *static_cast<Session*>(user);
  std::string_view reply(bytes, count);
  // Recognises a primary device attributes answer by its shape, ESC [ ? ... c, such as "ESC [ ? 1
  // ; 2 c". Other answers, like a cursor position, pass unchanged.
  bool deviceAttributes = reply.size() > 3 && reply.substr(0, 3) == "\x1b[?" && reply.back() == 'c';
  if (deviceAttributes && !session.deviceAttributesReply.empty()) reply = session.deviceAttributesReply;
  if (session.holdReplies) {
    // The replacement above has already been made, so held answers are stored just as they will be
    // sent.
    session.heldReplies += reply;
    return;
  }
  WriteAll(session.master, reply.data(), reply.size());
}

int OnTermProp(VTermProp property, VTermValue* value, void* user) {
  Session& session = *static_cast<Session*>(user);
  if (property == VTERM_PROP_ALTSCREEN) session.altScreen = value->boolean;
  if (property == VTERM_PROP_CURSORVISIBLE) session.cursorVisible = value->boolean;
  return 1;
}

int OnBell(void* user) {
  ++static_cast<Session*>(user)->bells;
  return 1;
}

int OnPushLine(int, const VTermScreenCell*, void* user) {
  ++static_cast<Session*>(user)->linesScrolledOff;
  return 1;
}

// libvterm keeps the pointer to this table, so it must outlive every terminal. Null entries are
// events the session doesn't follow.
const VTermScreenCallbacks screenCallbacks = {
    .damage = nullptr,
    .moverect = nullptr,
    .movecursor = nullptr,
    .settermprop = OnTermProp,
    .bell = OnBell,
    .resize = nullptr,
    .sb_pushline = OnPushLine,
    .sb_popline = nullptr,
};

std::vector<std::string> ProgramEnvironment(const StartOptions& options) {
  std::vector<std::string> removed = {"TERM", "COLORTERM", "LINES", "COLUMNS"};
  // Without a '=' find gives npos and the whole entry is the name. So "LANG=C" replaces the
  // inherited LANG, while "LANG" alone only removes it, because the last loop adds nothing for it.
  for (const std::string& entry : options.environment) removed.push_back(entry.substr(0, entry.find('=')));
  std::vector<std::string> result;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    std::string_view text = *entry;
    std::string_view name = text.substr(0, text.find('='));
    bool keep = true;
    for (const std::string& gone : removed) keep = keep && name != gone;
    if (keep) result.emplace_back(text);
  }
  result.push_back("TERM=" + options.term);
  if (!options.colorTerm.empty()) result.push_back("COLORTERM=" + options.colorTerm);
  for (const std::string& entry : options.environment) {
    if (entry.find('=') != std::string::npos) result.push_back(entry);
  }
  return result;
}

// The pointers lead into the strings themselves, so the vector must stay alive and unchanged until
// execve. The closing null is how execve finds the end.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

void Report(int fd, int kind, int value) {
  Event event{kind, value};
  ssize_t ignored = write(fd, &event, sizeof event);
  (void)ignored;
}

// The job-control parent: leads the terminal's session like a login shell,
// runs the program as its foreground job and reports what becomes of it.
[[noreturn]] void LeadSession(int slave, int eventFd, int commandFd, const std::string& directory, char** argv,
                              char** envp) {
  // Makes this process a session leader with the slave as its controlling terminal and as
  // descriptors 0, 1 and 2.
  if (login_tty(slave) != 0) _exit(126);
  // A shell in the background of its own terminal may still hand the foreground around.
  signal(SIGTTOU, SIG_IGN);
  pid_t program = fork();
  if (program < 0) _exit(126);
  if (program == 0) {
    // The parent makes the same call after the fork. Whichever process runs first, the group
    // exists before either relies on it.
    setpgid(0, 0);
    // SIGTTOU must still be ignored here: the new group is in the background, and taking the
    // foreground would otherwise stop the program. The default action is restored only afterwards.
    tcsetpgrp(STDIN_FILENO, getpid());
    signal(SIGTTOU, SIG_DFL);
    // Ignored signals and the signal mask survive execve, so both are put back to what a program
    // normally starts with.
    signal(SIGPIPE, SIG_DFL);
    // Signals that dump core are sent on purpose: no core files.
    rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    // The directory changes before execve, so a relative program path is looked up from there. A
    // failure of either shows up as exit status 127.
    if (!directory.empty() && chdir(directory.c_str()) != 0) _exit(127);
    execve(argv[0], argv, envp);
    _exit(127);
  }
  setpgid(program, program);
  Report(eventFd, eventProgramStarted, program);
  for (;;) {
    int status = 0;
    // WNOHANG keeps this from blocking, so the loop can listen for commands too. Stops and
    // continues are reported as well as the end.
    pid_t changed = waitpid(program, &status, WNOHANG | WUNTRACED | WCONTINUED);
    if (changed == program) {
      Report(eventFd, eventWaitStatus, status);
      // After the final status the parent leaves, which closes its end of the event pipe; the test
      // reads that as the end of events.
      if (WIFEXITED(status) || WIFSIGNALED(status)) _exit(0);
      // As a shell does, take the terminal back while the job is stopped.
      if (WIFSTOPPED(status)) tcsetpgrp(STDIN_FILENO, getpgrp());
      continue;
    }
    pollfd p{commandFd, POLLIN, 0};
    // The 5 ms wait sets the pace of the loop, so a change of state is noticed about that soon.
    if (poll(&p, 1, 5) <= 0) continue;
    char command = 0;
    if (read(commandFd, &command, 1) != 1) {
      // The test is gone: so is the program.
      kill(program, SIGKILL);
      waitpid(program, &status, 0);
      _exit(0);
    }
    if (command == commandForeground) {
      // The foreground comes first: a program continued in the background could be stopped again
      // as soon as it reads the terminal. The negative pid reaches the whole process group.
      tcsetpgrp(STDIN_FILENO, program);
      kill(-program, SIGCONT);
    }
  }
}

// Brings the session's flags in line with one record. An end also clears stopped, so a program
// killed while stopped no longer counts as stopped.
void HandleEvent(Session& session, const Event& event) {
  if (event.kind == eventProgramStarted) session.program = event.value;
  if (event.kind != eventWaitStatus) return;
  int status = event.value;
  if (WIFSTOPPED(status)) session.stopped = true;
  if (WIFCONTINUED(status)) session.stopped = false;
  if (WIFEXITED(status) || WIFSIGNALED(status)) {
    session.ended = true;
    session.stopped = false;
    session.waitStatus = status;
  }
}

// Where the UTF-8 character that the bytes end in is still incomplete; their
// size when they end in a whole one.
std::size_t CompleteUtf8End(const std::string& bytes) {
  std::size_t end = bytes.size();
  // Three bytes back is enough, as a character has at most four. Ending in E2 82, the loop finds
  // the lead byte at back 2, which needs 3, and returns end - 2. When all three are continuation
  // bytes, the result is the full size.
  for (std::size_t back = 1; back <= 3 && back <= end; ++back) {
    auto byte = static_cast<unsigned char>(bytes[end - back]);
    if ((byte & 0xC0) == 0x80) continue;  // a continuation byte: look further back
    std::size_t need = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
    return need > back ? end - back : end;
  }
  return end;
}

// Application program commands (ESC _ ... ESC \: the kitty graphics
// protocol) are taken out before libvterm sees them: this libvterm writes
// them as text, where xterm and VTE pass over them and kitty draws them.
void PassOverApplicationCommands(Session& session, const char* bytes, std::size_t count) {
  constexpr char esc = '\x1b';
  for (std::size_t i = 0; i < count; ++i) {
    char c = bytes[i];
    switch (session.commandState) {
      case Session::CommandState::none:
        if (c == esc) {
          session.commandState = Session::CommandState::escape;
        } else {
          session.shown += c;
        }
        break;
      case Session::CommandState::escape:
        if (c == '_') {
          session.commandState = Session::CommandState::inside;
        } else {
          // The held ESC didn't open a command, so it is passed on now. If this byte is another
          // ESC, that one is held in its turn.
          session.shown += esc;
          if (c != esc) {
            session.shown += c;
            session.commandState = Session::CommandState::none;
          }
        }
        break;
      case Session::CommandState::inside:
        if (c == esc) session.commandState = Session::CommandState::insideEscape;
        break;
      case Session::CommandState::insideEscape:
        if (c == '\\') {
          session.commandState = Session::CommandState::none;
        } else if (c != esc) {
          session.commandState = Session::CommandState::inside;
        }
        break;
    }
  }
}

void Feed(Session& session, const char* bytes, std::size_t count) {
  session.output.append(bytes, count);
  session.bytesReceived += count;
  PassOverApplicationCommands(session, bytes, count);
  // libvterm shows a character cut between two writes as U+FFFD, so it is
  // given whole characters only; a cut one waits for the rest.
  std::size_t end = CompleteUtf8End(session.shown);
  // If shown ends in "ab" and C3, only "ab" is given; once A9 arrives, the next call gives both
  // bytes together. Writing to libvterm may call Reply before it returns.
  if (end > session.fedToTerminal) {
    vterm_input_write(session.terminal, session.shown.data() + session.fedToTerminal, end - session.fedToTerminal);
    session.fedToTerminal = end;
  }
}

// Waits up to waitMs for output or events and takes in what came. Returns
// true when the program wrote something.
bool PumpOnce(Session& session, int waitMs) {
  pollfd fds[2];
  int count = 0;
  int masterIndex = -1, eventIndex = -1;
  if (!session.outputEnded) {
    masterIndex = count;
    fds[count++] = {session.master, POLLIN, 0};
  }
  if (session.events >= 0) {
    eventIndex = count;
    fds[count++] = {session.events, POLLIN, 0};
  }
  if (count == 0) return false;
  // A timeout and an interrupted poll both count as nothing written; callers decide by their own
  // clocks whether to go on.
  if (poll(fds, static_cast<nfds_t>(count), waitMs) <= 0) return false;
  bool wrote = false;
  // Any event counts, not just POLLIN, so that a hang-up leads to the read that finds the end.
  if (masterIndex >= 0 && fds[masterIndex].revents != 0) {
    char buffer[65536];
    ssize_t got = read(session.master, buffer, sizeof buffer);
    if (got > 0) {
      Feed(session, buffer, static_cast<std::size_t>(got));
      wrote = true;
    } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
      // EIO: no process holds the terminal open any more.
      session.outputEnded = true;
    }
  }
  if (eventIndex >= 0 && fds[eventIndex].revents != 0) {
    Event event;
    ssize_t got = read(session.events, &event, sizeof event);
    if (got == static_cast<ssize_t>(sizeof event)) {
      HandleEvent(session, event);
    } else if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR)) {
      // The job-control parent has gone: nothing more to hear.
      close(session.events);
      session.events = -1;
    }
  }
  return wrote;
}

// The program's end alone is not enough, since its last output may still wait in the terminal.
bool AllOver(const Session& session) { return session.outputEnded && session.events < 0; }

}  // namespace

// Also ends the holding: later answers go out at once.
void SendHeldReplies(Session& session) {
  std::string replies = std::move(session.heldReplies);
  session.heldReplies.clear();
  session.holdReplies = false;
  WriteAll(session.master, replies.data(), replies.size());
}

void Start(Session& session, const StartOptions& options) {
  // Applies to the whole test process, so writing to a pipe whose reader has gone gives an error
  // instead of ending the tests. The job-control parent inherits it.
  signal(SIGPIPE, SIG_IGN);
  winsize size{};
  size.ws_row = static_cast<unsigned short>(options.rows);
  size.ws_col = static_cast<unsigned short>(options.columns);
  size.ws_xpixel = static_cast<unsigned short>(options.columns * options.cellWidth);
  size.ws_ypixel = static_cast<unsigned short>(options.rows * options.cellHeight);
  int master = -1, slave = -1;
  const termios* settings = options.settings ? &*options.settings : nullptr;
  if (openpty(&master, &slave, nullptr, settings, &size) != 0) Fail("openpty");
  // Keeps the program from inheriting these two descriptors. The copies that login_tty makes as 0,
  // 1 and 2 don't carry the flag and stay open.
  fcntl(master, F_SETFD, FD_CLOEXEC);
  fcntl(slave, F_SETFD, FD_CLOEXEC);
  session.master = master;
  session.deviceAttributesReply = options.deviceAttributesReply;
  session.holdReplies = options.holdReplies;
  session.columns = options.columns;
  session.rows = options.rows;
  // Taken before the fork, so these are the settings the program finds and should restore.
  if (tcgetattr(master, &session.before) != 0) Fail("tcgetattr");

  session.terminal = vterm_new(options.rows, options.columns);
  vterm_set_utf8(session.terminal, 1);
  vterm_output_set_callback(session.terminal, Reply, &session);
  session.screen = vterm_obtain_screen(session.terminal);
  vterm_screen_enable_altscreen(session.screen, 1);
  vterm_screen_set_callbacks(session.screen, &screenCallbacks, &session);
  vterm_screen_reset(session.screen, 1);

  int eventPipe[2], commandPipe[2];
  if (pipe2(eventPipe, O_CLOEXEC) != 0 || pipe2(commandPipe, O_CLOEXEC) != 0) Fail("pipe");
  std::vector<std::string> arguments = {options.program};
  arguments.insert(arguments.end(), options.arguments.begin(), options.arguments.end());
  std::vector<std::string> environment = ProgramEnvironment(options);
  std::vector<char*> argv = Pointers(arguments);
  std::vector<char*> envp = Pointers(environment);

  pid_t leader = fork();
  if (leader < 0) Fail("fork");
  if (leader == 0) {
    close(master);
    close(eventPipe[0]);
    // The parent must not keep a write end of its own, or it would never see the command pipe
    // close when the test goes.
    close(commandPipe[1]);
    LeadSession(slave, eventPipe[1], commandPipe[0], options.directory, argv.data(), envp.data());
  }
  session.leader = leader;
  // With the slave still open here, the master would never report that the last user has closed
  // the terminal. The same holds for the write end of the event pipe, whose closing marks the
  // parent's end.
  close(slave);
  close(eventPipe[1]);
  close(commandPipe[0]);
  session.events = eventPipe[0];
  session.commands = commandPipe[1];
  // Type and PumpOnce rely on this: a full terminal must return EAGAIN so that output can be read
  // meanwhile.
  fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);

  Clock::time_point start = Clock::now();
  while (session.program < 0 && session.events >= 0 && MillisecondsSince(start) < 5000) PumpOnce(session, 50);
  // The pid is reported before execve, so a missing program file isn't caught here; it shows as
  // exit status 127.
  if (session.program < 0) throw std::runtime_error("the program did not start");
}

Session::~Session() {
  if (leader > 0) {
    // Skipped once the program has ended, because its pid has been reaped and may belong to
    // another process.
    if (!ended && program > 0) kill(program, SIGKILL);
    // Closing this pipe tells the parent to kill the program and leave. It gets 3 seconds before
    // it is killed itself, and is reaped either way.
    if (commands >= 0) close(commands);
    commands = -1;
    Clock::time_point start = Clock::now();
    int status = 0;
    while (waitpid(leader, &status, WNOHANG) == 0) {
      if (MillisecondsSince(start) > 3000) {
        kill(leader, SIGKILL);
        waitpid(leader, &status, 0);
        break;
      }
      usleep(2000);
    }
  }
  if (events >= 0) close(events);
  if (commands >= 0) close(commands);
  if (master >= 0) close(master);
  if (terminal != nullptr) vterm_free(terminal);
}

void Type(Session& session, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = write(session.master, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
    } else if (written < 0 && errno == EAGAIN) {
      // The program may be blocked writing output and so not reading keys; taking its output in
      // lets both sides move again.
      PumpOnce(session, 10);
    } else if (written < 0 && errno != EINTR) {
      throw std::runtime_error(std::string("typing failed: ") + std::strerror(errno));
    }
  }
}

bool Pump(Session& session, int quietMs, int timeoutMs) {
  Clock::time_point start = Clock::now();
  Clock::time_point lastOutput = start;
  for (;;) {
    if (AllOver(session)) return true;
    int sinceOutput = MillisecondsSince(lastOutput);
    int elapsed = MillisecondsSince(start);
    if (sinceOutput >= quietMs) return true;
    if (elapsed >= timeoutMs) return false;
    // Sleeps no longer than the nearer limit: with quietMs 150 and timeoutMs 3000, 100 ms after
    // the last output and 2980 ms in, it waits 20 ms.
    int wait = std::min(quietMs - sinceOutput, timeoutMs - elapsed);
    // Only output restarts the quiet period; an event such as a stop doesn't.
    if (PumpOnce(session, wait)) lastOutput = Clock::now();
  }
}

bool WaitFor(Session& session, const std::function<bool()>& condition, int timeoutMs) {
  Clock::time_point start = Clock::now();
  for (;;) {
    // The condition is tested before the clock, so a timeout of 0 still gives one test, and output
    // taken in by the last pump is still judged.
    if (condition()) return true;
    int elapsed = MillisecondsSince(start);
    if (elapsed >= timeoutMs || AllOver(session)) return false;
    PumpOnce(session, std::min(50, timeoutMs - elapsed));
  }
}

bool WaitForText(Session& session, int row, std::string_view text, int timeoutMs) {
  return WaitFor(
      session, [&] { return row <= session.rows && RowText(session, row).find(text) != std::string::npos; }, timeoutMs);
}

// Looks at one row at a time, so text that wraps onto the next row is not found.
bool WaitForScreenText(Session& session, std::string_view text, int timeoutMs) {
  return WaitFor(
      session,
      [&] {
        for (int row = 1; row <= session.rows; ++row) {
          if (RowText(session, row).find(text) != std::string::npos) return true;
        }
        return false;
      },
      timeoutMs);
}

ExitStatus StatusOf(const Session& session) {
  if (!session.ended) return {false, -1, 0};
  // Killed by signal 9 gives {true, -1, 9}; exit with code 3 gives {true, 3, 0}.
  if (WIFSIGNALED(session.waitStatus)) return {true, -1, WTERMSIG(session.waitStatus)};
  return {true, WEXITSTATUS(session.waitStatus), 0};
}

ExitStatus WaitForExit(Session& session, int timeoutMs) {
  // Waits for the end of output too, since the exit report can arrive before the last bytes. On a
  // timeout the status still tells whether the program has ended.
  WaitFor(
      session, [&] { return session.ended && session.outputEnded; }, timeoutMs);
  return StatusOf(session);
}

std::string Describe(const ExitStatus& status) {
  if (!status.ended) return "still running";
  if (status.signal != 0) return std::string("killed by signal ") + strsignal(status.signal);
  return "exit status " + std::to_string(status.code);
}

void Resize(Session& session, int columns, int rows) {
  // Takes in waiting output while the emulator still has the old size, for which it was drawn.
  PumpOnce(session, 0);
  // The emulator changes before the kernel is told, so what the program redraws on SIGWINCH meets
  // the new size.
  vterm_set_size(session.terminal, rows, columns);
  session.columns = columns;
  session.rows = rows;
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  if (ioctl(session.master, TIOCSWINSZ, &size) != 0) Fail("TIOCSWINSZ");
}

void SendSignal(Session& session, int signal) {
  if (session.program > 0 && !session.ended) kill(session.program, signal);
}

bool WaitForStop(Session& session, int timeoutMs) {
  return WaitFor(
      session, [&] { return session.stopped; }, timeoutMs);
}

// Only asks the job-control parent. The stopped flag clears later, when a pump takes in the report
// that the program continued.
void Resume(Session& session) {
  char command = commandForeground;
  if (write(session.commands, &command, 1) != 1) Fail("resume");
}

termios SystemTermios() {
  int master = -1, slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) Fail("openpty");
  termios settings{};
  int got = tcgetattr(master, &settings);
  close(slave);
  close(master);
  if (got != 0) Fail("tcgetattr");
  return settings;
}

// The test closed its slave end in Start, so the settings are read through the master.
termios CurrentTermios(const Session& session) {
  termios now{};
  // On Linux the master reports the settings of its terminal side.
  if (tcgetattr(session.master, &now) != 0) Fail("tcgetattr");
  return now;
}

}  // namespace e2e

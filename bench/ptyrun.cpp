/*
 * Runs a program on its own pseudo-terminal and collects its output and end time in a PtyRun.
 * StartPty comes first and FinishPty last; between them the calls wait with poll on the terminal,
 * the pidfd or both. Whatever Drain reads is appended to the run's output, even while typing, so
 * byte counts cover the whole run.
 */
#include "bench/ptyrun.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>

extern char** environ;

namespace bench {

namespace {

// Never negative, since poll would take a negative timeout as no limit.
int MillisecondsLeft(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left < 0 ? 0 : static_cast<int>(left);
}

// Takes in what the terminal holds; false when it has closed.
bool Drain(PtyRun& run) {
  char buffer[65536];
  for (;;) {
    ssize_t got = read(run.master, buffer, sizeof buffer);
    if (got > 0) {
      run.output.append(buffer, static_cast<std::size_t>(got));
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    // EAGAIN: nothing more for now; EIO or 0: nobody holds the terminal open.
    return got < 0 && errno == EAGAIN;
  }
}

// Returns early once reaped, so ended keeps the first moment seen.
void Reap(PtyRun& run) {
  if (run.exited) return;
  if (waitpid(run.pid, &run.waitStatus, WNOHANG) == run.pid) {
    run.exited = true;
    run.ended = Clock::now();
  }
}

}  // namespace

void StartPty(PtyRun& run, const std::vector<std::string>& argv, const std::string& directory) {
  signal(SIGPIPE, SIG_IGN);
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    std::string_view text = *entry;
    std::string_view name = text.substr(0, text.find('='));
    if (name != "TERM" && name != "COLORTERM" && name != "LINES" && name != "COLUMNS") environment.emplace_back(text);
  }
  environment.emplace_back("TERM=xterm-256color");
  std::vector<char*> envp;
  // The pointers are taken only after the last string is added, because growing the vector could
  // move the strings.
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::vector<std::string> arguments = argv;
  std::vector<char*> args;
  for (std::string& argument : arguments) args.push_back(argument.data());
  args.push_back(nullptr);

  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  int slave = -1;
  if (openpty(&run.master, &slave, nullptr, nullptr, &size) != 0) throw std::runtime_error("openpty failed");
  fcntl(run.master, F_SETFD, FD_CLOEXEC);
  run.started = Clock::now();
  run.pid = fork();
  if (run.pid < 0) throw std::runtime_error("fork failed");
  if (run.pid == 0) {
    close(run.master);
    if (login_tty(slave) != 0) _exit(126);
    if (!directory.empty() && chdir(directory.c_str()) != 0) _exit(127);
    // No PATH search is made, and a relative program path is resolved after the chdir.
    execve(args[0], args.data(), envp.data());
    _exit(127);
  }
  // While the parent held this end open, the master would never report that the terminal had
  // closed.
  close(slave);
  // Drain relies on this: it reads until EAGAIN and would otherwise block.
  fcntl(run.master, F_SETFL, fcntl(run.master, F_GETFL) | O_NONBLOCK);
  run.pidfd = static_cast<int>(syscall(SYS_pidfd_open, run.pid, 0));
  if (run.pidfd < 0) throw std::runtime_error("pidfd_open failed");
}

bool ReadUntilBytes(PtyRun& run, std::size_t count, int timeoutMs) {
  Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (run.output.size() < count) {
    pollfd input{run.master, POLLIN, 0};
    if (poll(&input, 1, MillisecondsLeft(deadline)) <= 0) return false;
    if (!Drain(run)) return run.output.size() >= count;
  }
  return true;
}

void TypeBytes(PtyRun& run, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = write(run.master, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
    } else if (written < 0 && errno == EAGAIN) {
      // The program may be stuck writing output and so not reading its input; emptying the
      // terminal lets it go on.
      Drain(run);
    } else if (written < 0 && errno != EINTR) {
      throw std::runtime_error("typing failed");
    }
  }
}

bool WaitForEnd(PtyRun& run, int timeoutMs) {
  Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  bool open = true;
  while (!run.exited || open) {
    pollfd fds[2] = {{run.pidfd, POLLIN, 0}, {run.master, POLLIN, 0}};
    // A closed terminal is left out of the poll, or its hangup would wake every call at once.
    int ready = poll(fds, open ? 2 : 1, MillisecondsLeft(deadline));
    if (ready <= 0) return false;
    if (fds[0].revents != 0) Reap(run);
    if (open && fds[1].revents != 0) open = Drain(run);
  }
  return true;
}

void FinishPty(PtyRun& run) {
  // A reaped pid may already belong to another process, so it is not signalled.
  if (run.pid > 0 && !run.exited) {
    kill(run.pid, SIGKILL);
    waitpid(run.pid, &run.waitStatus, 0);
    run.exited = true;
  }
  if (run.pidfd >= 0) close(run.pidfd);
  if (run.master >= 0) close(run.master);
  run.pidfd = -1;
  run.master = -1;
}

long PeakResidentKib(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    // The number follows the six characters of the label, and strtol skips the blanks before it
    // and stops at the unit.
    if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return -1;
}

}  // namespace bench

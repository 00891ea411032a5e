/*
 * Runs the program under test as a child process and hands back its exit status and what it wrote.
 * RunProgram connects one child to pipes and serves them from a poll loop until both outputs end,
 * then reaps it. StartAtOnce launches several children whose outputs go to numbered files, and
 * WaitForAll reaps them and reads those files in the same order. Both routes build an Argv before
 * fork and go through BecomeProgram on the child's side.
 */
#include "run.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "headless.h"

namespace testsupport {

const std::vector<std::string> bannerLines = {"", "Trovik v0.03beta",
                                              "TR-DOS disk image viewer and extractor, by the Trovik team"};

namespace {

// The program's argv, made before the fork (a child allocates nothing).
struct Argv {
  // The pointers refer to strings held in this object, so it must stay alive and unchanged until
  // execv; a copy would still point into the original. Two arguments give four pointers: the
  // program, both arguments and the closing null execv needs.
  explicit Argv(const std::vector<std::string>& arguments) : copies(arguments) {
    pointers.push_back(program.data());
    for (std::string& argument : copies) pointers.push_back(argument.data());
    pointers.push_back(nullptr);
  }
  std::string program = TROVIK_BINARY;
  std::vector<std::string> copies;
  std::vector<char*> pointers;
};

// In the child: the directory, the three files, the limits, then the
// program. Ends with 126 when the directory cannot be entered, 125 when the
// user cannot be changed, 127 when the program cannot be run.
[[noreturn]] void BecomeProgram(Argv& argv, const std::string& directory, int in, int out, int err,
                                const RunLimits& limits) {
  if (!directory.empty() && chdir(directory.c_str()) != 0) _exit(126);
  // dup2 leaves close-on-exec off on the new descriptor, so 0, 1 and 2 outlive execv while the
  // pipe ends they came from are closed by it.
  dup2(in, 0);
  dup2(out, 1);
  dup2(err, 2);
  if (limits.fileSizeLimit > 0) {
    rlimit limit{limits.fileSizeLimit, limits.fileSizeLimit};
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  if (limits.asNobody && getuid() == 0) {
    // Groups and group id go first: once setuid has given up root, neither could be changed any
    // more.
    if (setgroups(0, nullptr) != 0 || setgid(nobody) != 0 || setuid(nobody) != 0) _exit(125);
  }
  execv(argv.program.c_str(), argv.pointers.data());
  _exit(127);
}

// A write to the program's standard input, which it may have closed: the
// SIGPIPE that would end the test is held and taken back, and the write
// fails with EPIPE. (The test's own handling of SIGPIPE, which its children
// inherit, stays as it is.)
ssize_t WriteHoldingSigpipe(int file, const char* bytes, std::size_t count) {
  sigset_t pipeSignal, before;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeSignal, &before);
  ssize_t put = write(file, bytes, count);
  if (put < 0 && errno == EPIPE) {
    // The blocked SIGPIPE is now pending on this thread; a zero timeout takes it off without
    // waiting, so that restoring the mask does not deliver it.
    timespec now{};
    sigtimedwait(&pipeSignal, nullptr, &now);
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return put;
}

// To be called once for each child, as the wait reaps it. An exit with 3 gives 3, a death by
// SIGKILL (9) gives 137.
int StatusOf(pid_t child) {
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string FileText(const std::string& path) {
  std::string text;
  int file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  char buffer[4096];
  ssize_t got;
  while (file >= 0 && (got = read(file, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(got));
  if (file >= 0) close(file);
  return text;
}

}  // namespace

RunLimits AsNobody() {
  RunLimits limits;
  limits.asNobody = true;
  return limits;
}

RunLimits WithFileSizeLimit(rlim_t bytes) {
  RunLimits limits;
  limits.fileSizeLimit = bytes;
  return limits;
}

// The file must exist already, as RunProgram opens it without O_CREAT; the result's out then stays
// empty.
RunLimits WithOutputTo(const std::string& file) {
  RunLimits limits;
  limits.outputFile = file;
  return limits;
}

RunLimits WithInput(const std::string& bytes) {
  RunLimits limits;
  limits.input = bytes;
  return limits;
}

RunResult RunProgram(const std::vector<std::string>& arguments, const std::string& directory) {
  return RunProgram(arguments, directory, RunLimits{});
}

RunResult RunProgram(const std::vector<std::string>& arguments, const std::string& directory, const RunLimits& limits) {
  int in[2] = {-1, -1}, out[2], err[2];
  // Close-on-exec keeps the parent's pipe ends out of the program: if it held the write end of its
  // own input, it would never see that input end.
  if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  if (limits.input && pipe2(in, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  int childIn = limits.input ? in[0] : open("/dev/null", O_RDONLY | O_CLOEXEC);
  // Opened here, before the child changes directory, so a relative path counts from the test's own
  // directory.
  int childOut = limits.outputFile.empty() ? out[1] : open(limits.outputFile.c_str(), O_WRONLY | O_CLOEXEC);
  if (childIn < 0 || childOut < 0) throw std::runtime_error("cannot open the child's standard input or output");
  Argv argv(arguments);
  pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) BecomeProgram(argv, directory, childIn, childOut, err[1], limits);
  // The parent gives up the child's ends: a write end kept open here would keep read from ever
  // reporting the end of output, and the loop below from finishing.
  close(childIn);
  if (childOut != out[1]) close(childOut);
  close(out[1]);
  close(err[1]);
  RunResult result{0, "", ""};
  // Standard output, standard error, standard input: read and written as
  // they are ready, so that neither side waits on a full pipe.
  pollfd fds[3] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}, {limits.input ? in[1] : -1, POLLOUT, 0}};
  std::size_t fed = 0;
  if (limits.input && limits.input->empty()) {
    close(in[1]);
    fds[2].fd = -1;
  }
  char buffer[4096];
  // poll ignores entries with a negative descriptor, so -1 marks a finished stream. Unsent input
  // does not hold the loop: a program may end without reading all of it.
  while (fds[0].fd >= 0 || fds[1].fd >= 0) {
    if (poll(fds, 3, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd >= 0 && (fds[i].revents & (POLLIN | POLLHUP))) {
        ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
        if (got <= 0) {
          close(fds[i].fd);
          fds[i].fd = -1;
        } else {
          (i == 0 ? result.out : result.err).append(buffer, static_cast<std::size_t>(got));
        }
      }
    }
    if (fds[2].fd >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
      ssize_t put = WriteHoldingSigpipe(fds[2].fd, limits.input->data() + fed, limits.input->size() - fed);
      if (put > 0) fed += static_cast<std::size_t>(put);
      // Closing gives the program its end of input; a failed write, such as EPIPE, ends the
      // feeding without failing the run.
      if (put <= 0 || fed == limits.input->size()) {
        close(fds[2].fd);
        fds[2].fd = -1;
      }
    }
  }
  for (pollfd& fd : fds) {
    if (fd.fd >= 0) close(fd.fd);
  }
  result.status = StatusOf(child);
  return result;
}

std::string Started::ErrorsSoFar(std::size_t run) const {
  return FileText(outputs + "/" + std::to_string(run) + ".err");
}

Started StartAtOnce(const std::vector<std::vector<std::string>>& runs, const std::string& directory) {
  Started started{MakeTempDir(), {}};
  for (std::size_t k = 0; k < runs.size(); ++k) {
    Argv argv(runs[k]);
    std::string stem = started.outputs + "/" + std::to_string(k);
    int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
    int out = open((stem + ".out").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    int err = open((stem + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (in < 0 || out < 0 || err < 0) throw std::runtime_error("cannot open the outputs of a run");
    pid_t child = fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child == 0) BecomeProgram(argv, directory, in, out, err, RunLimits{});
    close(in);
    close(out);
    close(err);
    started.children.push_back(child);
  }
  return started;
}

// The children already run side by side, so waiting in start order costs no more than the longest
// run. Each file is read after its child has ended, when that child can add nothing more.
std::vector<RunResult> WaitForAll(const Started& started) {
  std::vector<RunResult> results;
  for (std::size_t k = 0; k < started.children.size(); ++k) {
    int status = StatusOf(started.children[k]);
    results.push_back({status, FileText(started.outputs + "/" + std::to_string(k) + ".out"), started.ErrorsSoFar(k)});
  }
  return results;
}

std::vector<RunResult> RunAtOnce(const std::vector<std::vector<std::string>>& runs, const std::string& directory) {
  return WaitForAll(StartAtOnce(runs, directory));
}

std::string ShellOutput(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, got);
    pclose(pipe);
  }
  return out;
}

bool HaveTool(const std::string& name) {
  return std::system(("command -v '" + name + "' >/dev/null 2>&1").c_str()) == 0;
}

// A final line feed adds no empty line: "a\n\nb\n" gives a, an empty line and b, and empty output
// gives no lines.
std::vector<std::string> Lines(const std::string& output) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < output.size()) {
    std::size_t end = output.find('\n', start);
    if (end == std::string::npos) end = output.size();
    lines.push_back(output.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

}  // namespace testsupport

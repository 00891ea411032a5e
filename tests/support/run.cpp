/*
 * Forks a child that runs the program with both outputs in pipes, while the parent gathers them
 * and then takes its exit status. The two pipes are polled together, because a child blocked on a
 * full error pipe would never finish its standard output.
 */
#include "run.h"

#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

const std::vector<std::string> bannerLines = {"", "Trovik v0.03beta",
                                              "TR-DOS disk image viewer and extractor, by the Trovik team"};

RunResult RunProgram(const std::vector<std::string>& arguments, const std::string& directory) {
  int out[2], err[2];
  if (pipe(out) != 0 || pipe(err) != 0) throw std::runtime_error("pipe failed");
  pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    // _exit skips the exit handlers copied from the parent. Status 127 stands for a directory that
    // can't be entered as well as a failed execv.
    if (!directory.empty() && chdir(directory.c_str()) != 0) _exit(127);
    int devnull = open("/dev/null", O_RDONLY);
    dup2(devnull, 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    close(out[0]);
    close(err[0]);
    std::vector<char*> argv;
    static std::string program = TROVIK_BINARY;
    argv.push_back(program.data());
    // execv takes writable pointers, so they point into copies that stay unchanged until the call.
    std::vector<std::string> copies = arguments;
    for (std::string& argument : copies) argv.push_back(argument.data());
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  // While the parent held these write ends, its reads would never meet the end of the output.
  close(out[1]);
  close(err[1]);
  RunResult result{0, "", ""};
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  int open = 2;
  char buffer[4096];
  while (open > 0) {
    // A failed poll, or ten seconds without an event, ends the reading with what has come so far.
    if (poll(fds, 2, 10000) <= 0) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd >= 0 && (fds[i].revents & (POLLIN | POLLHUP))) {
        ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
        if (got <= 0) {
          close(fds[i].fd);
          // poll ignores a negative descriptor, so the other pipe can go on alone.
          fds[i].fd = -1;
          --open;
        } else {
          (i == 0 ? result.out : result.err).append(buffer, static_cast<std::size_t>(got));
        }
      }
    }
  }
  int status = 0;
  waitpid(child, &status, 0);
  // A child ended by signal 11 gives 139.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

std::vector<std::string> Lines(const std::string& output) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < output.size()) {
    // A last line without a line feed is kept, and a closing line feed adds no empty line:
    // "a\nb\n" gives two.
    std::size_t end = output.find('\n', start);
    if (end == std::string::npos) end = output.size();
    lines.push_back(output.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

}  // namespace testsupport

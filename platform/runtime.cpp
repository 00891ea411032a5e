#include "platform/runtime.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "platform/terminal.h"

namespace platform {

volatile std::sig_atomic_t breakRequested = 0;

void PrepareRuntime() {}

void WriteStandardOutput(const char* bytes, std::size_t count) {
  while (count > 0) {
    ssize_t written = write(STDOUT_FILENO, bytes, count);
    if (written <= 0) return;
    bytes += written;
    count -= static_cast<std::size_t>(written);
  }
}

void ExitProgram(int status) {
  GiveBackTerminal();
  std::_Exit(status);
}

void RunTimeError(int errorNumber) {
  GiveBackTerminal();
  const char* meaning = errorNumber == errorShortRead    ? "the image ended before the data that had to be read"
                        : errorNumber == errorShortWrite ? "a file was written only in part"
                                                         : std::strerror(errorNumber);
  std::fprintf(stderr, "trovik: run-time error %d: %s\n", errorNumber, meaning);
  std::fflush(stderr);
  std::_Exit(errorNumber);
}

void BreakExit() {
  GiveBackTerminal();
  WriteStandardOutput("^C\n", 3);
  std::_Exit(255);
}

}  // namespace platform

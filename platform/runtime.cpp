#include "platform/runtime.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/keyboard.h"
#include "platform/printable.h"
#include "platform/signals.h"
#include "platform/terminal.h"

namespace platform {

volatile std::sig_atomic_t breakRequested = 0;

namespace {

// What the user last saw must be on the terminal before it is given back.
void EndScreen() {
  if (TerminalTaken()) FlushScreen();
  GiveBackTerminal();
}

// Ends the process, or jumps to the trap that a fuzz target or a test set.
[[noreturn]] void Leave(int status) {
  if (exitTrap != nullptr) {
    trappedStatus = status;
    std::longjmp(*exitTrap, 1);
  }
  std::_Exit(status);
}

}  // namespace

void PrepareRuntime() { InstallEndingSignalHandlers(); }

void WriteStandardOutput(const char* bytes, std::size_t count) {
  while (count > 0) {
    ssize_t written = write(STDOUT_FILENO, bytes, count);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    bytes += written;
    count -= static_cast<std::size_t>(written);
  }
}

void ExitProgram(int status) {
  EndScreen();
  Leave(status);
}

namespace {
const char* Meaning(int errorNumber) {
  return errorNumber == errorShortRead    ? "the image ended before the data that had to be read"
         : errorNumber == errorShortWrite ? "a file was written only in part"
                                          : std::strerror(errorNumber);
}
}  // namespace

void RunTimeError(int errorNumber) {
  EndScreen();
  std::fprintf(stderr, "trovik: run-time error %d: %s\n", errorNumber, Meaning(errorNumber));
  std::fflush(stderr);
  Leave(errorNumber);
}

void RunTimeErrorOn(int errorNumber, const char* operation, const char* file) {
  EndScreen();
  std::fprintf(stderr, "trovik: run-time error %d: %s ", errorNumber, operation);
  PutTerminalSafe(stderr, file);
  std::fprintf(stderr, ": %s\n", Meaning(errorNumber));
  std::fflush(stderr);
  Leave(errorNumber);
}

void BreakExit() {
  EndScreen();
  // The keys typed ahead die with the program, as the keyboard buffer did.
  ClearKeyQueue();
  WriteStandardOutput("^C\n", 3);
  Leave(255);
}

}  // namespace platform

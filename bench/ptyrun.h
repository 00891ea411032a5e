// A bare pseudo-terminal run for timing: the program is the session leader
// of its own terminal, nothing stands between it and the bench, and its end
// is seen at once through a pidfd (the whole-session harness polls for it).
#pragma once
#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

#include "bench/timing.h"

namespace bench {

struct PtyRun {
  int master = -1;
  pid_t pid = -1;
  int pidfd = -1;
  std::string output;  // every byte the program wrote
  bool exited = false;
  int waitStatus = 0;
  Clock::time_point started{};
  Clock::time_point ended{};
};

// Starts the program in an 80x25 pseudo-terminal with TERM=xterm-256color
// and no COLORTERM, in the directory; started is the moment before the fork.
void StartPty(PtyRun& run, const std::vector<std::string>& argv, const std::string& directory);

// Reads output until at least count bytes have come; false after timeoutMs.
bool ReadUntilBytes(PtyRun& run, std::size_t count, int timeoutMs);

void TypeBytes(PtyRun& run, std::string_view bytes);

// Reads output until the program has ended (ended is that moment) and its
// terminal is drained; false after timeoutMs.
bool WaitForEnd(PtyRun& run, int timeoutMs);

// Kills the program if it still runs; closes everything.
void FinishPty(PtyRun& run);

// The peak resident set of a running process in KiB (VmHWM), -1 when unknown.
long PeakResidentKib(pid_t pid);

}  // namespace bench

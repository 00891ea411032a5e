// What a child program costs: its peak resident memory, and the processor
// time it takes, each from its spawn to its exit.
#pragma once
#include <string>
#include <vector>

namespace bench {

// The peak resident memory of the program itself (VmHWM of its own address
// space, read when it is about to exit): a spawned child's ru_maxrss counts
// the spawner's pages from before the exec too. Run in directory when one
// is given, standard input, output and error on /dev/null; -1 when it cannot run.
long PeakResidentKiB(const std::vector<std::string>& argv, const std::string& directory = "");

struct CpuCost {
  double seconds = -1;  // user and system time
  int status = -1;      // exit status, 128 + the signal that ended it
};
CpuCost CpuTime(const std::vector<std::string>& argv);

}  // namespace bench

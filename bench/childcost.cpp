#include "bench/childcost.h"

#include "bench/timing.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace bench {

// The peak resident memory of the program itself (VmHWM of its own address
// space, read when it is about to exit): a spawned child's ru_maxrss counts
// the spawner's pages from before the exec too.
long PeakResidentKiB(const std::vector<std::string>& argv, const std::string& directory) {
  std::vector<char*> pointers;
  for (const std::string& argument : argv) pointers.push_back(const_cast<char*>(argument.c_str()));
  pointers.push_back(nullptr);
  pid_t child = fork();
  if (child == 0) {
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    if (!directory.empty() && chdir(directory.c_str()) != 0) _exit(127);
    ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
    execv(pointers[0], pointers.data());
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);  // stopped at the exec
  ptrace(PTRACE_SETOPTIONS, child, nullptr, reinterpret_cast<void*>(PTRACE_O_TRACEEXIT));
  ptrace(PTRACE_CONT, child, nullptr, nullptr);
  long peak = -1;
  while (waitpid(child, &status, 0) == child && !WIFEXITED(status) && !WIFSIGNALED(status)) {
    if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXIT << 8))) {
      std::FILE* file = std::fopen(("/proc/" + std::to_string(child) + "/status").c_str(), "r");
      char line[256];
      while (file != nullptr && std::fgets(line, sizeof line, file) != nullptr) {
        if (std::strncmp(line, "VmHWM:", 6) == 0) peak = std::strtol(line + 6, nullptr, 10);
      }
      if (file != nullptr) std::fclose(file);
    }
    int deliver = WIFSTOPPED(status) && WSTOPSIG(status) != SIGTRAP ? WSTOPSIG(status) : 0;
    ptrace(PTRACE_CONT, child, nullptr, reinterpret_cast<void*>(static_cast<long>(deliver)));
  }
  return peak;
}

// The processor time of the children waited for, before and after the one.
CpuCost CpuTime(const std::vector<std::string>& argv) {
  auto children = [] {
    struct rusage usage {};
    getrusage(RUSAGE_CHILDREN, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  };
  double before = children();
  Timed run = TimeProgram(argv);
  CpuCost cost;
  cost.status = run.status;
  if (run.ms >= 0) cost.seconds = children() - before;
  return cost;
}

}  // namespace bench

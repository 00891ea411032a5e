// Every signal whose default action ends a process, sent to extract,
// convert and view --png while they write a file: the program is traced
// (ptrace) up to its first write(2) into its hidden temporary file, the
// signal is sent there, and the program let go. Whatever it leaves is whole:
// no .trovik-*.tmp, and every file it wrote the same as a run left alone
// writes it. No timing is involved: the signal always arrives mid-write.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "headless.h"
#include "imagebuilder.h"
#include "run.h"
#include "viewdisk.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct Traced {
  bool reachedTheWrite = false;
  int status = 0;  // as waitpid gives it
};

// The file descriptor's path in the traced process.
std::string PathOf(pid_t process, uint64_t descriptor) {
  char link[64];
  std::snprintf(link, sizeof link, "/proc/%d/fd/%llu", static_cast<int>(process),
                static_cast<unsigned long long>(descriptor));
  char target[4096];
  ssize_t length = readlink(link, target, sizeof target - 1);
  return length > 0 ? std::string(target, static_cast<std::size_t>(length)) : std::string();
}

// Runs the program in the directory, stopped at each system call until it
// first writes into a file named .trovik-*; the signal is sent then, and the
// program is let go to end as it will.
Traced RunSignalledMidWrite(const std::vector<std::string>& arguments, const std::string& directory, int signal) {
  pid_t child = fork();
  if (child == 0) {
    if (chdir(directory.c_str()) != 0) _exit(126);
    int nothing = open("/dev/null", O_RDWR);
    dup2(nothing, 0);
    dup2(nothing, 1);
    dup2(nothing, 2);
    ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
    raise(SIGSTOP);
    std::vector<std::string> copies = arguments;
    std::string program = TROVIK_BINARY;
    std::vector<char*> argv{program.data()};
    for (std::string& argument : copies) argv.push_back(argument.data());
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  Traced traced;
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFSTOPPED(status)) return traced;
  ptrace(PTRACE_SETOPTIONS, child, nullptr,
         reinterpret_cast<void*>(static_cast<long>(PTRACE_O_TRACESYSGOOD | PTRACE_O_TRACEEXEC | PTRACE_O_EXITKILL)));
  int deliver = 0;
  for (;;) {
    if (ptrace(PTRACE_SYSCALL, child, nullptr, reinterpret_cast<void*>(static_cast<long>(deliver))) != 0) break;
    deliver = 0;
    if (waitpid(child, &status, 0) != child) break;
    if (WIFEXITED(status) || WIFSIGNALED(status)) {
      traced.status = status;
      return traced;
    }
    if (!WIFSTOPPED(status)) continue;
    int stop = WSTOPSIG(status);
    if (stop == (SIGTRAP | 0x80)) {
      __ptrace_syscall_info info{};
      if (ptrace(PTRACE_GET_SYSCALL_INFO, child, reinterpret_cast<void*>(sizeof info), &info) <= 0) continue;
      if (info.op != PTRACE_SYSCALL_INFO_ENTRY || info.entry.nr != SYS_write) continue;
      std::string path = PathOf(child, info.entry.args[0]);
      if (path.find("/.trovik-") == std::string::npos) continue;
      traced.reachedTheWrite = true;
      kill(child, signal);
      ptrace(PTRACE_DETACH, child, nullptr, nullptr);
      break;
    }
    // An event stop (the exec) is no signal; any other stop is one to hand on.
    bool event = (status >> 16) != 0;
    deliver = event ? 0 : stop;
  }
  waitpid(child, &status, 0);
  traced.status = status;
  return traced;
}

std::map<std::string, Bytes> FilesIn(const std::string& directory) {
  std::map<std::string, Bytes> files;
  DIR* listing = opendir(directory.c_str());
  while (dirent* entry = listing != nullptr ? readdir(listing) : nullptr) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") files[name] = diskbuilder::ReadFileBytes(directory + "/" + name);
  }
  if (listing != nullptr) closedir(listing);
  return files;
}

struct Command {
  const char* name;
  std::vector<std::string> arguments;
};

// The inputs every run starts from: a disk of three files, one a SCREEN$.
std::string DirectoryWithInputs() {
  std::string directory = testsupport::MakeTempDir();
  diskbuilder::WriteFileBytes(directory + "/in.trd", testsupport::MakeViewDisk().Trd());
  return directory;
}

const std::vector<Command>& Commands() {
  static const std::vector<Command> commands = {
      {"extract", {"extract", "in.trd"}},
      {"extract --hobeta", {"extract", "--hobeta", "in.trd", "picture.C"}},
      {"convert", {"convert", "in.trd", "out.fdi"}},
      {"convert to SCL", {"convert", "in.trd", "out.scl"}},
      {"view --png", {"view", "--png", "out.png", "in.trd", "picture.C"}},
  };
  return commands;
}

struct Ending {
  const char* name;
  int signal;
};

std::vector<Ending> EndingSignals() {
  std::vector<Ending> endings = {
      {"SIGHUP", SIGHUP},       {"SIGINT", SIGINT},       {"SIGQUIT", SIGQUIT},   {"SIGPIPE", SIGPIPE},
      {"SIGALRM", SIGALRM},     {"SIGTERM", SIGTERM},     {"SIGUSR1", SIGUSR1},   {"SIGUSR2", SIGUSR2},
      {"SIGIO", SIGIO},         {"SIGVTALRM", SIGVTALRM}, {"SIGPROF", SIGPROF},   {"SIGXCPU", SIGXCPU},
      {"SIGXFSZ", SIGXFSZ},     {"SIGRTMIN", SIGRTMIN},   {"SIGRTMAX", SIGRTMAX},
#ifdef SIGPWR
      {"SIGPWR", SIGPWR},
#endif
#ifdef SIGSTKFLT
      {"SIGSTKFLT", SIGSTKFLT},
#endif
  };
  return endings;
}

TEST(SignalledWrites, LeaveNoTemporaryAndOnlyWholeFiles) {
  for (const Command& command : Commands()) {
    std::string undisturbed = DirectoryWithInputs();
    ASSERT_EQ(testsupport::RunProgram(command.arguments, undisturbed).status, 0) << command.name;
    std::map<std::string, Bytes> whole = FilesIn(undisturbed);
    for (const Ending& ending : EndingSignals()) {
      SCOPED_TRACE(std::string(command.name) + ", " + ending.name);
      std::string directory = DirectoryWithInputs();
      Traced traced = RunSignalledMidWrite(command.arguments, directory, ending.signal);
      ASSERT_TRUE(traced.reachedTheWrite);
      // It ends by the signal, once the file is in place or gone; a write
      // past a size limit is no reason to end, so SIGXFSZ is not one.
      if (ending.signal == SIGXFSZ) {
        EXPECT_TRUE(WIFEXITED(traced.status) && WEXITSTATUS(traced.status) == 0) << traced.status;
      } else {
        EXPECT_TRUE(WIFSIGNALED(traced.status) && WTERMSIG(traced.status) == ending.signal) << traced.status;
      }
      for (const auto& [name, bytes] : FilesIn(directory)) {
        EXPECT_EQ(name.rfind(".trovik-", 0), std::string::npos) << "left behind: " << name;
        auto expected = whole.find(name);
        if (expected == whole.end()) {
          ADD_FAILURE() << "not written by a run left alone: " << name;
        } else {
          EXPECT_TRUE(expected->second == bytes) << name << " is not whole";
        }
      }
    }
  }
}

}  // namespace

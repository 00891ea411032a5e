// Every signal whose default action ends a process, sent to every command
// that writes a file (new, add, rm, rename, label, move, copy, convert,
// extract, view --png) while it writes: the program is traced (ptrace) up to
// its first write(2) into its hidden temporary file, the signal is sent
// there, and the program let go. Whatever it leaves is whole: no
// .trovik-*.tmp, and every file there the same as a run left alone leaves
// it. No timing is involved: the signal always arrives mid-write. One case
// a command and a signal, so that the cases run in parallel.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "files.h"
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

struct Command {
  const char* name;  // the case's name: letters and digits
  std::vector<std::string> arguments;
};

// The inputs every run starts from: a disk of four files, one a SCREEN$; an
// empty disk; a disk with a deleted file between two live ones; a file to
// add.
std::string DirectoryWithInputs() {
  std::string directory = testsupport::MakeTempDir();
  diskbuilder::WriteFileBytes(directory + "/in.trd", testsupport::MakeViewDisk().Trd());
  diskbuilder::WriteFileBytes(directory + "/dest.trd", diskbuilder::TrdBytes(diskbuilder::EmptyDisk("DEST")));
  diskbuilder::WriteFileBytes(directory + "/gaps.trd", diskbuilder::TrdBytes(diskbuilder::DiskOfPattern("LDL", 3000)));
  diskbuilder::WriteFileBytes(directory + "/host.C", Bytes(5000, 0x5A));
  return directory;
}

const std::vector<Command>& Commands() {
  static const std::vector<Command> commands = {
      {"new", {"new", "made.trd"}},
      {"newForce", {"new", "--force", "dest.trd"}},
      {"add", {"add", "dest.trd", "host.C"}},
      {"rm", {"rm", "in.trd", "code.C"}},
      {"rename", {"rename", "in.trd", "code.C", "renamed.C"}},
      {"label", {"label", "in.trd", "SIGNAL"}},
      {"move", {"move", "gaps.trd"}},
      {"copy", {"copy", "in.trd", "dest.trd"}},
      {"convert", {"convert", "in.trd", "out.fdi"}},
      {"convertToScl", {"convert", "in.trd", "out.scl"}},
      {"extract", {"extract", "in.trd"}},
      {"extractHobeta", {"extract", "--hobeta", "in.trd", "picture.C"}},
      {"extractTap", {"extract", "--tap", "out.tap", "in.trd", "code.C"}},
      {"viewPng", {"view", "--png", "out.png", "in.trd", "picture.C"}},
  };
  return commands;
}

struct Ending {
  const char* name;
  int signal;
};

const std::vector<Ending>& EndingSignals() {
  static const std::vector<Ending> endings = {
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

// What a run of the command left alone leaves, made once per command.
const std::map<std::string, Bytes>& Undisturbed(std::size_t command) {
  static std::map<std::size_t, std::map<std::string, Bytes>> made;
  auto found = made.find(command);
  if (found != made.end()) return found->second;
  std::string directory = DirectoryWithInputs();
  testsupport::RunResult run = testsupport::RunProgram(Commands()[command].arguments, directory);
  EXPECT_EQ(run.status, 0) << run.err;
  return made[command] = testsupport::FilesIn(directory);
}

class SignalledWrite : public testing::TestWithParam<std::tuple<std::size_t, std::size_t>> {};

TEST_P(SignalledWrite, LeavesNoTemporaryAndOnlyWholeFiles) {
  auto [commandIndex, endingIndex] = GetParam();
  const Command& command = Commands()[commandIndex];
  const Ending& ending = EndingSignals()[endingIndex];
  const std::map<std::string, Bytes>& whole = Undisturbed(commandIndex);
  std::string directory = DirectoryWithInputs();
  Traced traced = RunSignalledMidWrite(command.arguments, directory, ending.signal);
  ASSERT_TRUE(traced.reachedTheWrite);
  // It ends by the signal, once the file is in place or gone; SIGXFSZ from
  // another process is one like the others (the writer takes only the one a
  // size limit raises).
  EXPECT_TRUE(WIFSIGNALED(traced.status) && WTERMSIG(traced.status) == ending.signal) << traced.status;
  for (const auto& [name, bytes] : testsupport::FilesIn(directory)) {
    EXPECT_EQ(name.rfind(".trovik-", 0), std::string::npos) << "left behind: " << name;
    auto expected = whole.find(name);
    if (expected == whole.end()) {
      ADD_FAILURE() << "not left by a run left alone: " << name;
    } else {
      EXPECT_TRUE(expected->second == bytes) << name << " is not whole";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryCommandAndSignal, SignalledWrite,
                         testing::Combine(testing::Range<std::size_t>(0, Commands().size()),
                                          testing::Range<std::size_t>(0, EndingSignals().size())),
                         [](const testing::TestParamInfo<SignalledWrite::ParamType>& info) {
                           return std::string(Commands()[std::get<0>(info.param)].name) + "_" +
                                  EndingSignals()[std::get<1>(info.param)].name;
                         });

}  // namespace

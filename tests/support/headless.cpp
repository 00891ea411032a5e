/*
 * Gives each test a temp directory and a started program, then feeds it keys and reads the result
 * from video memory. StartHeadless must come before RunKeys, since it resets the platform state,
 * starts the program and clears the flag that tells RunKeys whether the loop has run. It also
 * changes the current directory of the whole process. The directories made are remembered and
 * removed when the process that made them exits.
 */
#include "headless.h"

#include "inprocess.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/commandloop.h"
#include "app/startup.h"
#include "browser/navigation.h"
#include "browser/visiblelist.h"
#include "screen/cells.h"
#include "platform/keyboard.h"
#include "platform/keycodes.h"
#include "platform/runtime.h"
#include "platform/video.h"
#include "screen/console.h"
#include "tools/diskbuilder.h"

namespace testsupport {

namespace {

std::vector<std::string> madeDirs;
pid_t makerProcess = 0;

int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) { return remove(path); }

// Only the process that made the dirs removes them: a forked child that
// exits normally must not take them from its parent.
void RemoveMadeDirs() {
  if (getpid() != makerProcess) return;
  // FTW_DEPTH visits the contents before their directory, which remove needs empty; FTW_PHYS keeps
  // the walk from following symbolic links.
  for (const std::string& dir : madeDirs) nftw(dir.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

}  // namespace

std::string MakeTempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base != nullptr && *base != 0 ? base : "/tmp") + "/trovik-test-XXXXXX";
  std::vector<char> path(pattern.begin(), pattern.end());
  path.push_back(0);
  if (mkdtemp(path.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  // True on the first call in a process, a forked child included: the child drops the list it
  // inherited, so that it owns only its own directories.
  if (makerProcess != getpid()) {
    makerProcess = getpid();
    madeDirs.clear();
    std::atexit(RemoveMadeDirs);
  }
  madeDirs.emplace_back(path.data());
  return std::string(path.data());
}

namespace {
bool loopEntered = false;
}

std::string StartHeadless(const std::vector<uint8_t>& imageBytes, const std::string& fileName) {
  std::string dir = MakeTempDir();
  diskbuilder::WriteFileBytes(dir + "/" + fileName, imageBytes);
  if (chdir(dir.c_str()) != 0) throw std::runtime_error("chdir failed");
  ResetForStartUp();
  // Static, so the pointers given to Initialise outlive this call; they are taken anew each time
  // because assigning the argument may move its text.
  static std::string program = "trovik";
  static std::string argument;
  argument = fileName;
  static char* arguments[3];
  arguments[0] = program.data();
  arguments[1] = argument.data();
  arguments[2] = nullptr;
  loopEntered = false;
  app::Initialise(2, arguments);
  return dir;
}

void RunKeys(const std::vector<uint16_t>& keys) {
  for (uint16_t key : keys) platform::PushKeyCode(key);
  RunLoopOnQueuedKeys(loopEntered);
}

// A cell is two bytes, character then attribute, 80 cells a row: column 1 of row 2 is at byte 160.
uint8_t CharAt(int column, int row) { return platform::videoMemory[((row - 1) * 80 + column - 1) * 2]; }

uint8_t AttributeAt(int column, int row) { return platform::videoMemory[((row - 1) * 80 + column - 1) * 2 + 1]; }

std::string RowText(int row, int first, int last) {
  std::string text;
  for (int column = first; column <= last; ++column) text.push_back(static_cast<char>(CharAt(column, row)));
  return text;
}

std::string RowAttributes(int row, int first, int last) {
  std::string text;
  char pair[3];
  for (int column = first; column <= last; ++column) {
    std::snprintf(pair, sizeof pair, "%02X", AttributeAt(column, row));
    text += pair;
  }
  return text;
}

std::string ScreenDump() {
  std::string dump;
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      uint8_t c = CharAt(column, row);
      dump.push_back(c >= 0x20 && c < 0x7F ? static_cast<char>(c) : (c == 0 ? ' ' : '#'));
    }
    dump.push_back('\n');
  }
  return dump;
}

}  // namespace testsupport

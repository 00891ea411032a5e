// Tapes on the command line: trovik list --json and list --blocks over
// 3,000 TZX files made from the shared tapes (each TAP's blocks as standard
// speed blocks, as tapeconv writes them, a few with a text and archive
// information in front) against the read floor, a program that opens each
// file and reads it whole (bench/listfloor: a tape is read whole). Nothing
// is asserted: the table is for people.
//
//   tapebench [--tapes N] [--runs N]
#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/timing.h"
#include "tools/diskbuilder.h"
#include "tools/tzxbuilder.h"

namespace {

using Bytes = std::vector<uint8_t>;

}  // namespace

int main(int argc, char** argv) {
  int count = 3000;
  int runs = 5;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--tapes") == 0) count = std::atoi(argv[i + 1]);
    if (std::strcmp(argv[i], "--runs") == 0) runs = std::atoi(argv[i + 1]);
  }
  std::string shared = TROVIK_SHARED_TAPES;
  std::vector<Bytes> sources;
  if (DIR* dir = opendir(shared.c_str())) {
    while (dirent* entry = readdir(dir)) {
      std::string name = entry->d_name;
      if (name.size() > 4 && name.substr(name.size() - 4) == ".tap") {
        sources.push_back(diskbuilder::ReadFileBytes(shared + "/" + name));
      }
    }
    closedir(dir);
  }
  if (sources.empty()) {
    std::printf("tapebench: %s holds no tapes: nothing to measure\n", shared.c_str());
    return 0;
  }
  char pattern[] = "/tmp/trovik-tapebench-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return 1;
  std::string dir = pattern;
  std::vector<std::string> paths;
  long long bytes = 0;
  for (int i = 0; i < count; ++i) {
    Bytes tzx = diskbuilder::TzxOfTapBlocks(sources[static_cast<std::size_t>(i) % sources.size()]);
    if (i % 3 == 0) {
      // Texts and archive information in front of the data, as collections have them.
      Bytes info = diskbuilder::TzxArchiveInfo({{0x00, "Tape " + std::to_string(i)}, {0x03, "1987"}});
      Bytes text = diskbuilder::TzxText("Converted for the bench");
      tzx.insert(tzx.begin() + 10, text.begin(), text.end());
      tzx.insert(tzx.begin() + 10, info.begin(), info.end());
    }
    std::string path = dir + "/t" + std::to_string(i) + ".tzx";
    diskbuilder::WriteFileBytes(path, tzx);
    paths.push_back(path);
    bytes += static_cast<long long>(tzx.size());
  }
  auto timed = [&](std::vector<std::string> lead) {
    lead.insert(lead.end(), paths.begin(), paths.end());
    std::vector<double> times;
    bench::TimeProgram(lead);  // the files in the page cache, the program loaded
    for (int r = 0; r < runs; ++r) {
      double ms = bench::TimeProgram(lead).MsWhenOk();
      if (ms >= 0) times.push_back(ms);
    }
    return bench::Best(times);
  };
  double floor = timed({BENCH_LISTFLOOR_BINARY});
  double json = timed({TROVIK_BINARY, "list", "--json"});
  double blocks = timed({TROVIK_BINARY, "list", "--blocks"});
  double text = timed({TROVIK_BINARY, "list"});
  std::printf("Tapes: %d TZX files made from %zu shared tapes, %lld bytes; best of %d runs, one process each\n", count,
              sources.size(), bytes, runs);
  std::printf("  %-28s %10s %8s\n", "", "ms", "x floor");
  auto row = [&](const char* name, double ms) {
    if (ms < 0 || floor <= 0) {
      std::printf("  %-28s %10s %8s\n", name, "failed", "-");
    } else {
      std::printf("  %-28s %10.1f %7.2fx\n", name, ms, ms / floor);
    }
  };
  row("read floor (listfloor)", floor);
  row("trovik list --json", json);
  row("trovik list --blocks", blocks);
  row("trovik list", text);
  std::system(("rm -rf '" + dir + "'").c_str());
  return 0;
}

// How fast a listing is against what it has to read, each figure a ratio to
// its floor measured in the same run, the two run in interleaved rounds (one
// of each in turn, so that a busy moment of the machine falls on both), and
// given as the median with the spread (the lowest and highest ratio of a
// round):
//   1. trovik list --json over copies of the shared sample images (every
//      format) against bench/listfloor, which reads only what a catalog
//      needs; every format alone too;
//   2. trovik list x.trd as one process against bench/catalogfloor, a plain
//      program that reads 2304 bytes and prints the catalog; trovik
//      --version against /bin/true;
//   3. the peak resident memory of trovik list over all the copies, and of
//      one listing, beside the floors'.
// Nothing is asserted: the table is for people.
//
//   speedbench [--program PATH] [--images N] [--rounds N] [--single-rounds N] [--samples DIR]
#include <fcntl.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <map>
#include <string>
#include <vector>

#include "bench/timing.h"

namespace {

using bench::Median;

std::string program = TROVIK_BINARY;
const std::string listFloor = BENCH_LISTFLOOR_BINARY;
const std::string catalogFloor = BENCH_CATALOGFLOOR_BINARY;

// A program against its floor over rounds: in each round the floor, then the
// program; the ratio of each round.
struct Pair {
  std::vector<double> measured, floor, ratios;
  int status = 0;
};

Pair Interleaved(const std::vector<std::string>& measured, const std::vector<std::string>& floor, int rounds) {
  Pair pair;
  bench::TimeProgram(floor);
  bench::TimeProgram(measured);
  for (int round = 0; round < rounds; ++round) {
    bench::Timed f = bench::TimeProgram(floor);
    bench::Timed m = bench::TimeProgram(measured);
    pair.floor.push_back(f.ms);
    pair.measured.push_back(m.ms);
    pair.ratios.push_back(f.ms > 0 ? m.ms / f.ms : 0);
    if (m.status != 0) pair.status = m.status;
  }
  return pair;
}

void PrintPair(const char* label, const Pair& pair, double per = 1, const char* unit = "ms") {
  double scale = std::strcmp(unit, "us") == 0 ? 1000.0 / per : 1.0 / per;
  std::vector<double> ratios = pair.ratios;
  std::sort(ratios.begin(), ratios.end());
  std::printf("   %-34s %9.2f%s %9.2f%s %7.2fx  %5.2f..%-5.2f%s\n", label, Median(pair.measured) * scale, unit,
              Median(pair.floor) * scale, unit, Median(pair.ratios), ratios.empty() ? 0 : ratios.front(),
              ratios.empty() ? 0 : ratios.back(), pair.status != 0 ? "  (status not 0)" : "");
}

// The peak resident memory of the program itself (VmHWM of its own address
// space, read when it is about to exit): a spawned child's ru_maxrss counts
// the spawner's pages from before the exec too.
long PeakResidentKiB(const std::vector<std::string>& argv) {
  std::vector<char*> pointers;
  for (const std::string& argument : argv) pointers.push_back(const_cast<char*>(argument.c_str()));
  pointers.push_back(nullptr);
  pid_t child = fork();
  if (child == 0) {
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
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

bool IsImage(const std::string& name, std::string& format) {
  std::size_t dot = name.rfind('.');
  if (dot == std::string::npos) return false;
  std::string ext = name.substr(dot + 1);
  for (char& c : ext) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 0x20 : c);
  if (ext == "TRD" || ext == "SCL" || ext == "FDI" || ext == "UDI" || ext == "TD0") {
    format = ext;
    return true;
  }
  return false;
}

std::string Option(int count, char** arguments, const char* name, const std::string& fallback) {
  for (int i = 1; i + 1 < count; ++i) {
    if (std::strcmp(arguments[i], name) == 0) return arguments[i + 1];
  }
  return fallback;
}

bool CopyFile(const std::string& from, const std::string& to) {
  std::vector<std::string> argv = {"/bin/cp", from, to};
  return bench::TimeProgram(argv).status == 0;
}

}  // namespace

int main(int argumentCount, char** arguments) {
  program = Option(argumentCount, arguments, "--program", program);
  int imageCount = std::max(1, std::atoi(Option(argumentCount, arguments, "--images", "3000").c_str()));
  int rounds = std::max(1, std::atoi(Option(argumentCount, arguments, "--rounds", "11").c_str()));
  int singleRounds = std::max(1, std::atoi(Option(argumentCount, arguments, "--single-rounds", "201").c_str()));
  std::string samples = Option(argumentCount, arguments, "--samples", TROVIK_SHARED_IMAGES);
  std::setvbuf(stdout, nullptr, _IOLBF, 0);

  // The sample images that list reads (those it refuses are left out: a
  // listing of them is an error line, not a catalog).
  std::vector<std::pair<std::string, std::string>> found;  // path, format
  if (DIR* dir = opendir(samples.c_str())) {
    while (dirent* entry = readdir(dir)) {
      std::string format;
      std::string path = samples + "/" + entry->d_name;
      if (!IsImage(entry->d_name, format)) continue;
      if (bench::TimeProgram({program, "list", path}).status != 0) continue;
      found.emplace_back(path, format);
    }
    closedir(dir);
  }
  std::sort(found.begin(), found.end());
  if (found.empty()) {
    std::fprintf(stderr, "speedbench: no sample images in %s\n", samples.c_str());
    return 1;
  }
  char scratchName[] = "/tmp/trovik-speedbench-XXXXXX";
  if (mkdtemp(scratchName) == nullptr) return 1;
  std::string scratch = scratchName;
  std::fprintf(stderr, "speedbench: %d copies of %zu sample images...\n", imageCount, found.size());
  std::vector<std::string> paths;
  std::map<std::string, std::vector<std::string>> byFormat;
  std::map<std::string, int> samplesOf;
  for (const auto& [path, format] : found) ++samplesOf[format];
  long long bytes = 0;
  for (int i = 0; i < imageCount; ++i) {
    const auto& [from, format] = found[static_cast<std::size_t>(i) % found.size()];
    std::string to = scratch + "/" + std::to_string(i) + "-" + from.substr(from.rfind('/') + 1);
    if (!CopyFile(from, to)) return 1;
    struct stat status;
    if (stat(to.c_str(), &status) == 0) bytes += status.st_size;
    paths.push_back(to);
    byFormat[format].push_back(to);
  }

  std::fprintf(stderr, "speedbench: list --json against the floor...\n");
  std::vector<std::string> listArgv = {program, "list", "--json"};
  listArgv.insert(listArgv.end(), paths.begin(), paths.end());
  std::vector<std::string> floorArgv = {listFloor};
  floorArgv.insert(floorArgv.end(), paths.begin(), paths.end());
  Pair all = Interleaved(listArgv, floorArgv, rounds);
  std::map<std::string, Pair> formats;
  for (const auto& [format, list] : byFormat) {
    std::vector<std::string> trovik = {program, "list", "--json"};
    trovik.insert(trovik.end(), list.begin(), list.end());
    std::vector<std::string> alone = {listFloor};
    alone.insert(alone.end(), list.begin(), list.end());
    formats[format] = Interleaved(trovik, alone, rounds);
  }
  std::fprintf(stderr, "speedbench: one process per image...\n");
  std::string trd;
  for (const auto& [path, format] : found) {
    if (format == "TRD" && trd.empty()) trd = path;
  }
  Pair single = Interleaved({program, "list", trd}, {catalogFloor, trd}, singleRounds);
  Pair version = Interleaved({program, "--version"}, {"/bin/true"}, singleRounds);

  std::printf("Trovik listing against its floors: %s\n", program.c_str());
  std::printf("interleaved rounds; the median of each and of the ratios, and the spread of the ratios\n\n");
  std::printf("1. trovik list --json over %d copies of %zu sample images (%.0f MB), %d rounds\n", imageCount,
              found.size(), static_cast<double>(bytes) / 1e6, rounds);
  std::printf("   %-34s %11s %11s %8s  %s\n", "", "trovik", "floor", "ratio", "spread");
  PrintPair("every image", all);
  PrintPair("  an image", all, imageCount, "us");
  for (const auto& [format, pair] : formats) {
    char label[64];
    std::snprintf(label, sizeof label, "%s alone (%zu, %d samples): an image", format.c_str(), byFormat[format].size(),
                  samplesOf[format]);
    PrintPair(label, pair, static_cast<double>(byFormat[format].size()), "us");
  }
  std::printf(
      "   floor: bench/listfloor opens each image and reads what a catalog needs (a TRD's first\n"
      "   2304 bytes; an SCL's header and entries; an FDI's header, track tables and track 0's\n"
      "   sectors; a UDI's header and track 0's record; a TD0 whole)\n");
  std::printf("\n2. One process, %d rounds\n", singleRounds);
  std::printf("   %-34s %11s %11s %8s  %s\n", "", "trovik", "floor", "ratio", "spread");
  PrintPair(("list " + trd.substr(trd.rfind('/') + 1)).c_str(), single);
  PrintPair("--version against /bin/true", version);
  std::printf("   floor of list: bench/catalogfloor opens the image, reads 2304 bytes, prints the catalog\n");
  std::printf("\n3. Peak resident memory\n");
  std::printf("   %-34s %8ld KiB\n", "list --json over every image", PeakResidentKiB(listArgv));
  std::printf("   %-34s %8ld KiB\n", "listfloor over every image", PeakResidentKiB(floorArgv));
  std::printf("   %-34s %8ld KiB\n", "list of one TRD", PeakResidentKiB({program, "list", trd}));
  std::printf("   %-34s %8ld KiB\n", "catalogfloor of one TRD", PeakResidentKiB({catalogFloor, trd}));
  std::printf("   VmHWM of the program's own address space, read as it exits (under ptrace)\n");

  std::string cleanup = "rm -rf " + scratch;
  return std::system(cleanup.c_str()) == 0 ? 0 : 1;
}

// How fast a listing is against what it has to read, each figure a ratio to
// its floor measured in the same run, the two run in interleaved rounds (one
// of each in turn, so that a busy moment of the machine falls on both), and
// given as the median with the spread (the lowest and highest ratio of a
// round):
//   1. trovik list --json over copies of the shared sample images and
//      tapes (every format) against bench/listfloor, which reads only what a catalog
//      needs; every format alone too;
//   2. trovik list x.trd as one process against bench/catalogfloor, a plain
//      program that reads 2304 bytes and prints the catalog; trovik
//      --version against /bin/true;
//   3. the peak resident memory of trovik list over all the copies, and of
//      one listing, beside the floors'.
// Nothing is asserted: the table is for people. Without the sample images
// (../shared/images beside the checkout) it says so and measures nothing.
//
//   speedbench [--program PATH] [--images N] [--rounds N] [--single-rounds N] [--samples DIR]
#include <fcntl.h>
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

#include "bench/childcost.h"
#include "bench/summary.h"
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

bool IsImage(const std::string& name, std::string& format) {
  std::size_t dot = name.rfind('.');
  if (dot == std::string::npos) return false;
  std::string ext = name.substr(dot + 1);
  for (char& c : ext) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 0x20 : c);
  if (ext == "TRD" || ext == "SCL" || ext == "FDI" || ext == "UDI" || ext == "TD0" || ext == "TAP") {
    format = ext;
    return true;
  }
  if (ext.size() == 2 && ext[0] == '$') {
    format = "Hobeta";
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
  // The tapes beside the images, when there are any.
  std::vector<std::pair<std::string, std::string>> found;  // path, format
  for (const std::string& folder : {samples, samples + "/../tapes"}) {
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) continue;
    while (dirent* entry = readdir(dir)) {
      std::string format;
      std::string path = folder + "/" + entry->d_name;
      if (!IsImage(entry->d_name, format)) continue;
      if (bench::TimeProgram({program, "list", path}).status != 0) continue;
      found.emplace_back(path, format);
    }
    closedir(dir);
  }
  std::sort(found.begin(), found.end());
  if (found.empty()) {
    std::printf("speedbench: skipped: it lists copies of the sample images of %s, which are not there\n",
                samples.c_str());
    return 0;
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
      "   sectors; a UDI's header and track 0's record; a TD0, a TAP and a Hobeta file whole)\n");
  bench::AddFigure("list --json, the sample images", Median(all.measured), Median(all.floor), "ms", "<= 1.3x");
  for (const auto& [format, pair] : formats) {
    bench::AddFigure((format + " alone").c_str(), Median(pair.measured), Median(pair.floor), "ms", "<= 1.5x");
  }
  std::printf("\n2. One process, %d rounds\n", singleRounds);
  std::printf("   %-34s %11s %11s %8s  %s\n", "", "trovik", "floor", "ratio", "spread");
  PrintPair(("list " + trd.substr(trd.rfind('/') + 1)).c_str(), single);
  PrintPair("--version against /bin/true", version);
  std::printf("   floor of list: bench/catalogfloor opens the image, reads 2304 bytes, prints the catalog\n");
  bench::AddFigure("one list x.trd process", Median(single.measured), Median(single.floor), "ms", "<= 1.3x");
  std::printf("\n3. Peak resident memory\n");
  std::printf("   %-34s %8ld KiB\n", "list --json over every image", bench::PeakResidentKiB(listArgv));
  std::printf("   %-34s %8ld KiB\n", "listfloor over every image", bench::PeakResidentKiB(floorArgv));
  std::printf("   %-34s %8ld KiB\n", "list of one TRD", bench::PeakResidentKiB({program, "list", trd}));
  std::printf("   %-34s %8ld KiB\n", "catalogfloor of one TRD", bench::PeakResidentKiB({catalogFloor, trd}));
  std::printf("   VmHWM of the program's own address space, read as it exits (under ptrace)\n");

  std::string cleanup = "rm -rf " + scratch;
  return std::system(cleanup.c_str()) == 0 ? 0 : 1;
}

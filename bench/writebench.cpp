// trovik add beside cp: 128 files added to a fresh disk in one call beside
// cp of the same 128 files into a directory, and one file added to a full
// disk beside cp of the whole image. add reads and checks the image, builds
// the new one, reads it back, writes it beside the old one, flushes it with
// fsync and renames it; cp writes and does not flush, so the table gives cp
// followed by an fsync of what it wrote too. Medians of --runs runs (11);
// nothing is asserted.
//
//   writebench [--runs N]
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/timing.h"

namespace {

using bench::Median;
using Bytes = std::vector<uint8_t>;

const std::string program = TROVIK_BINARY;

double Timed(const std::vector<std::string>& argv) {
  bench::Timed timed = bench::TimeProgram(argv);
  if (!timed.Ok()) {
    std::fprintf(stderr, "writebench: %s failed\n", argv[0].c_str());
    std::exit(1);
  }
  return timed.ms;
}

void Write(const std::string& path, const Bytes& bytes) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) std::exit(1);
  std::fclose(file);
}

std::string Name(int number) {
  char text[16];
  std::snprintf(text, sizeof text, "F%03d.C", number);
  return text;
}

void Row(const char* what, double ours, double floor, const char* floorName) {
  std::printf("  %-44s %8.2f ms  %-22s %8.2f ms  %5.2fx\n", what, ours, floorName, floor, ours / floor);
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 11;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--runs") == 0) runs = std::max(1, std::atoi(argv[i + 1]));
  }
  char dirTemplate[] = "/tmp/trovik-writebench-XXXXXX";
  if (mkdtemp(dirTemplate) == nullptr) return 1;
  std::string dir = dirTemplate;
  // 128 files of 19 sectors: 2432 of the 2544 free.
  std::vector<std::string> files;
  for (int k = 1; k <= 128; ++k) {
    Bytes bytes(19 * 256);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 31 + k);
    files.push_back(dir + "/" + Name(k));
    Write(files.back(), bytes);
  }
  std::string fresh = dir + "/fresh.trd";
  std::string disk = dir + "/disk.trd";
  std::string copies = dir + "/copies";
  bench::TimeProgram({program, "new", fresh});
  // A disk with one free sector: ten files of 254 sectors and one of 3.
  std::string full = dir + "/full.trd";
  std::string fullSource = dir + "/fullsource.trd";
  bench::TimeProgram({program, "new", fullSource});
  for (int k = 0; k < 11; ++k) {
    std::string part = dir + "/part" + std::to_string(k) + ".C";
    Write(part, Bytes(k < 10 ? 254 * 256 : 3 * 256, static_cast<uint8_t>(k)));
    bench::TimeProgram({program, "add", fullSource, part});
  }
  std::string one = dir + "/one.C";
  Write(one, Bytes(200, 7));

  std::vector<double> add128, cp128, cp128sync, addFull, cpFull, cpFullSync;
  for (int run = 0; run < runs; ++run) {
    bench::TimeProgram({"cp", fresh, disk});
    std::vector<std::string> add = {program, "add", disk};
    add.insert(add.end(), files.begin(), files.end());
    add128.push_back(Timed(add));

    bench::TimeProgram({"rm", "-rf", copies});
    bench::TimeProgram({"mkdir", copies});
    std::vector<std::string> cp = {"cp"};
    cp.insert(cp.end(), files.begin(), files.end());
    cp.push_back(copies);
    cp128.push_back(Timed(cp));
    bench::TimeProgram({"rm", "-rf", copies});
    bench::TimeProgram({"mkdir", copies});
    std::vector<std::string> cpSync = {"sh", "-c", "cp \"$@\" && sync -f " + copies + "/F001.C", "cp"};
    for (const std::string& file : files) cpSync.push_back(file);
    cpSync.push_back(copies);
    cp128sync.push_back(Timed(cpSync));

    bench::TimeProgram({"cp", fullSource, full});
    addFull.push_back(Timed({program, "add", full, one}));
    bench::TimeProgram({"rm", "-f", dir + "/copy.trd"});
    cpFull.push_back(Timed({"cp", fullSource, dir + "/copy.trd"}));
    bench::TimeProgram({"rm", "-f", dir + "/copy.trd"});
    cpFullSync.push_back(
        Timed({"sh", "-c", "cp \"$1\" \"$2\" && sync -f \"$2\"", "cp", fullSource, dir + "/copy.trd"}));
  }
  std::printf("trovik add beside cp, medians of %d runs\n", runs);
  Row("add 128 files (2432 sectors) to a fresh disk", Median(add128), Median(cp128), "cp of the 128 files");
  Row("", Median(add128), Median(cp128sync), "cp, then sync");
  Row("add 1 file to a full disk (2543 of 2544)", Median(addFull), Median(cpFull), "cp of the image");
  Row("", Median(addFull), Median(cpFullSync), "cp, then sync");
  bench::TimeProgram({"rm", "-rf", dir});
  return 0;
}

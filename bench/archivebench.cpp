// Listing images packed in archives against listing them unpacked:
// trovik list --json over 3,000 builder-made images of mixed formats (TRD
// above all, then SCL, FDI, UDI, TD0) as files of their own, and over the
// same images packed a hundred to a zip file (deflated by libarchive's
// writer). Both listings must hold one line per image. Nothing is asserted:
// the table is for people.
//
//   archivebench [--images N] [--per-zip N] [--runs N]
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench/timing.h"
#include "tools/archivebuilder.h"
#include "tools/diskbuilder.h"
#include "tools/fdibuilder.h"
#include "tools/sclbuilder.h"
#include "tools/td0builder.h"
#include "tools/udibuilder.h"

namespace {

using bench::Best;
using Bytes = std::vector<uint8_t>;

const std::string program = TROVIK_BINARY;

diskbuilder::Disk MixedDisk(std::mt19937& random, int tracks, int count) {
  static constexpr uint8_t types[] = {'B', 'C', 'D', '#'};
  diskbuilder::Disk disk = diskbuilder::EmptyDisk("BENCH " + std::to_string(random() % 1000), tracks);
  int room = tracks * 16 - 16;
  for (int i = 0; i < count; ++i) {
    int sectors = 1 + static_cast<int>(random() % 24);
    if (sectors > room) break;
    uint16_t length = static_cast<uint16_t>(sectors * 256 - static_cast<int>(random() % 256));
    diskbuilder::AddFile(disk, diskbuilder::NumberedName("f", i), types[random() % 4], 32768, length, {}, sectors);
    room -= sectors;
  }
  return disk;
}

struct Sample {
  const char* extension;
  Bytes bytes;
};

// A few disks of each format, reused; a TRD is written at its full 640 KB,
// its empty tracks 0 as a formatted disk's are.
std::vector<Sample> Samples(std::mt19937& random) {
  std::vector<Sample> samples;
  for (int i = 0; i < 12; ++i) {
    diskbuilder::Disk disk = MixedDisk(random, 160, 4 + static_cast<int>(random() % 60));
    samples.push_back({"trd", diskbuilder::TrdBytes(disk)});
    if (i % 3 == 0) samples.push_back({"scl", diskbuilder::SclBytes(diskbuilder::ArchiveFilesOf(disk))});
  }
  for (int i = 0; i < 2; ++i) samples.push_back({"fdi", diskbuilder::FdiBytes(MixedDisk(random, 20 + i * 40, 10 + i))});
  samples.push_back({"udi", diskbuilder::UdiBytes(MixedDisk(random, 40, 8))});
  samples.push_back({"td0", diskbuilder::Td0Bytes(MixedDisk(random, 40, 10))});
  return samples;
}

int Option(int argumentCount, char** arguments, const char* name, int fallback) {
  for (int i = 1; i + 1 < argumentCount; ++i) {
    if (std::strcmp(arguments[i], name) == 0) return std::atoi(arguments[i + 1]);
  }
  return fallback;
}

int CountLines(const std::string& path) {
  Bytes bytes = diskbuilder::ReadFileBytes(path);
  return static_cast<int>(std::count(bytes.begin(), bytes.end(), '\n'));
}

}  // namespace

int main(int argumentCount, char** arguments) {
  int imageCount = Option(argumentCount, arguments, "--images", 3000);
  int perZip = std::max(1, Option(argumentCount, arguments, "--per-zip", 100));
  int runs = std::max(1, Option(argumentCount, arguments, "--runs", 5));
  char scratchName[] = "/tmp/trovik-archivebench-XXXXXX";
  if (mkdtemp(scratchName) == nullptr) return 1;
  std::string scratch = scratchName;
  std::string plainDir = scratch + "/images";
  std::string zipDir = scratch + "/zips";
  mkdir(plainDir.c_str(), 0755);
  mkdir(zipDir.c_str(), 0755);

  std::fprintf(stderr, "archivebench: making %d images in %d zips...\n", imageCount,
               (imageCount + perZip - 1) / perZip);
  std::mt19937 random(20261225);
  std::vector<Sample> samples = Samples(random);
  std::vector<std::string> plainPaths, zipPaths;
  std::vector<diskbuilder::ArchiveMember> members;
  long long plainBytes = 0, zipBytes = 0;
  auto pack = [&] {
    if (members.empty()) return;
    std::string path = zipDir + "/" + diskbuilder::NumberedName("pack", static_cast<int>(zipPaths.size()), 3) + ".zip";
    Bytes zip = diskbuilder::ArchiveBytes(diskbuilder::ArchiveKind::Zip, members);
    diskbuilder::WriteFileBytes(path, zip);
    zipBytes += static_cast<long long>(zip.size());
    zipPaths.push_back(path);
    members.clear();
  };
  for (int i = 0; i < imageCount; ++i) {
    const Sample& sample = samples[random() % samples.size()];
    std::string name = diskbuilder::NumberedName("disk", i, 5) + "." + sample.extension;
    diskbuilder::WriteFileBytes(plainDir + "/" + name, sample.bytes);
    plainBytes += static_cast<long long>(sample.bytes.size());
    plainPaths.push_back(plainDir + "/" + name);
    members.push_back({name, sample.bytes});
    if (static_cast<int>(members.size()) == perZip) pack();
  }
  pack();

  std::vector<std::string> plainArgv = {program, "list", "--json"};
  plainArgv.insert(plainArgv.end(), plainPaths.begin(), plainPaths.end());
  std::vector<std::string> zipArgv = {program, "list", "--json"};
  zipArgv.insert(zipArgv.end(), zipPaths.begin(), zipPaths.end());
  // Once each first: into the page cache, and the listings checked.
  std::string plainListing = scratch + "/plain.jsonl";
  std::string zipListing = scratch + "/zip.jsonl";
  bool ran = bench::TimeProgram(plainArgv, "", plainListing).Ok() && bench::TimeProgram(zipArgv, "", zipListing).Ok();
  int plainLines = CountLines(plainListing);
  int zipLines = CountLines(zipListing);
  std::vector<double> plainMs, zipMs;
  for (int run = 0; run < runs; ++run) {
    plainMs.push_back(bench::TimeProgram(plainArgv).MsWhenOk());
    zipMs.push_back(bench::TimeProgram(zipArgv).MsWhenOk());
  }
  std::printf("list --json over %d images (%lld MB), best of %d runs\n", imageCount, plainBytes >> 20, runs);
  std::printf("  %-36s %9.1f ms  %d lines\n", "unpacked, one file each", Best(plainMs), plainLines);
  std::printf("  %-36s %9.1f ms  %d lines\n",
              (std::to_string(zipPaths.size()) + " zip files (" + std::to_string(zipBytes >> 20) + " MB)").c_str(),
              Best(zipMs), zipLines);
  std::printf("  zipped / unpacked: %.2f x (goal: 1.5 x or less)\n", Best(zipMs) / Best(plainMs));
  if (!ran || plainLines != imageCount || zipLines != imageCount) std::printf("  the listings are not whole\n");
  std::system(("rm -rf '" + scratch + "'").c_str());
  return 0;
}

// Listing images packed in archives against listing them unpacked:
// trovik list --json over 3,000 builder-made images of mixed formats (TRD
// above all, then SCL, FDI, UDI, TD0) as files of their own, and over the
// same images packed a hundred to a zip file (deflated by libarchive's
// writer), and bench/zipfloor over the zips (the central directory, and
// each member's first 4 KB inflated). Both listings must hold one line per
// image. Then the peak memory of a listing: of one image, of 100,000, of a
// zip of 10,000 members, beside a C++ program that prints a line; and what
// extract costs given an archive of thousands of images, which it refuses.
// Nothing is asserted: the table is for people.
//
//   archivebench [--program PATH] [--images N] [--per-zip N] [--runs N]
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench/childcost.h"
#include "bench/summary.h"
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

std::string program = TROVIK_BINARY;
const std::string zipFloor = BENCH_ZIPFLOOR_BINARY;
const std::string helloFloor = BENCH_HELLOFLOOR_BINARY;

diskbuilder::Disk MixedDisk(std::mt19937& random, int tracks, int count) {
  static constexpr uint8_t types[] = {'B', 'C', 'D', '#'};
  diskbuilder::Disk disk = diskbuilder::EmptyDisk("BENCH " + std::to_string(random() % 1000), tracks);
  // Sectors left for files: 16 a track, less the first track, which holds the catalog and the disk
  // information. 160 tracks give 2544.
  int room = tracks * 16 - 16;
  for (int i = 0; i < count; ++i) {
    int sectors = 1 + static_cast<int>(random() % 24);
    if (sectors > room) break;
    // Takes 0 to 255 bytes off the full sectors, so the length still needs exactly that many: 3
    // sectors give 513 to 768 bytes. The largest, 24 * 256 = 6144, fits 16 bits.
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
  // The pool sets the mix, since main draws from it evenly: 12 TRDs, 4 SCLs (i = 0, 3, 6, 9), 2
  // FDIs, 1 UDI and 1 TD0 make 20 samples, so about 60% of the images are TRDs.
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
  // Stops one short of the end because the value is the next argument: a name given last is
  // ignored. The first match wins.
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
  for (int i = 1; i + 1 < argumentCount; ++i) {
    if (std::strcmp(arguments[i], "--program") == 0) program = arguments[i + 1];
  }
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
  std::vector<std::string> floorArgv = {zipFloor};
  floorArgv.insert(floorArgv.end(), zipPaths.begin(), zipPaths.end());
  std::vector<double> floorMs;
  bench::TimeProgram(floorArgv);
  for (int run = 0; run < runs; ++run) floorMs.push_back(bench::TimeProgram(floorArgv).MsWhenOk());
  std::printf("  %-36s %9.1f ms\n", "zipfloor over the zips", Best(floorMs));
  std::printf("  zipped / zipfloor: %.2f x (goal: 2 x or less)\n", Best(zipMs) / Best(floorMs));
  std::printf(
      "  zipfloor: reads each zip's central directory, and of each member the local header and what\n"
      "  inflating its first 4 KB takes\n");
  bench::AddFigure("list --json, 3,000 images in 30 zips, vs unpacked", Best(zipMs), Best(plainMs), "ms", "<= 1.5x");
  bench::AddFigure("list --json, 3,000 images in 30 zips, vs zipfloor", Best(zipMs), Best(floorMs), "ms", "<= 2x");

  // Memory: one image, the same named 100,000 times (a short relative name,
  // so that the arguments take 1.4 MB of the stack), a zip of 10,000 empty
  // disks; beside a C++ program that prints a line.
  std::fprintf(stderr, "archivebench: peak memory...\n");
  std::string oneDir = scratch + "/one";
  mkdir(oneDir.c_str(), 0755);
  Bytes empty = diskbuilder::TrdBytes(diskbuilder::EmptyDisk("EMPTY"));
  diskbuilder::WriteFileBytes(oneDir + "/a.trd", empty);
  std::string manyZip = scratch + "/many.zip";
  diskbuilder::WriteFileBytes(manyZip, diskbuilder::RepeatedZip(empty, 10000, "disk", ".trd"));
  std::vector<std::string> manyArgv = {program, "list", "--json"};
  long argumentBytes = 0;
  for (int i = 0; i < 100000; ++i) {
    manyArgv.push_back("a.trd");
    argumentBytes += static_cast<long>(sizeof "a.trd" + sizeof(char*));
  }
  long hello = bench::PeakResidentKiB({helloFloor});
  long one = bench::PeakResidentKiB({program, "list", "--json", "a.trd"}, oneDir);
  long many = bench::PeakResidentKiB(manyArgv, oneDir);
  long zipped = bench::PeakResidentKiB({program, "list", "--json", manyZip});
  std::printf("\nPeak resident memory (VmHWM of the program's own address space, as it exits)\n");
  std::printf("  %-44s %8ld KiB\n", "a C++ program that prints a line", hello);
  std::printf("  %-44s %8ld KiB\n", "list --json of one TRD", one);
  std::printf("  %-44s %8ld KiB  (the arguments: %ld KiB)\n", "list --json of it 100,000 times", many,
              argumentBytes / 1024);
  std::printf("  %-44s %8ld KiB\n", "list --json of a zip of 10,000 empty disks", zipped);
  bench::AddFigure("peak resident, list of one image", static_cast<double>(one) / 1024,
                   static_cast<double>(hello) / 1024, "MB", "C++ floor + 0.5 MB");
  bench::AddFigure("peak resident, list of 100,000 images, less their arguments",
                   static_cast<double>(many - argumentBytes / 1024) / 1024, static_cast<double>(one) / 1024, "MB",
                   "one image + 1 MB");
  bench::AddFigure("peak resident, list of a 10,000-member zip", static_cast<double>(zipped) / 1024,
                   static_cast<double>(one) / 1024, "MB", "one image + 1 MB");

  // extract given an archive of many images refuses it, naming a few: the
  // cost of that refusal, for 3,000 empty disks (2 MB zipped, 1.9 GB
  // unpacked) and 100 disks of noise (62 MB zipped).
  std::fprintf(stderr, "archivebench: refusing archives of many images...\n");
  Bytes noisy = empty;
  std::mt19937 noise(7);
  for (std::size_t at = 9 * 256; at < noisy.size(); ++at) noisy[at] = static_cast<uint8_t>(noise());
  std::string noisyZip = scratch + "/noisy.zip";
  diskbuilder::WriteFileBytes(noisyZip, diskbuilder::RepeatedZip(noisy, 100, "noise", ".trd"));
  std::string emptyZip = scratch + "/empty.zip";
  diskbuilder::WriteFileBytes(emptyZip, diskbuilder::RepeatedZip(empty, 3000, "disk", ".trd"));
  std::printf("\nextract given an archive of many images (refused: it holds N images)\n");
  for (const std::string& zip : {emptyZip, noisyZip}) {
    struct stat status;
    stat(zip.c_str(), &status);
    std::vector<std::string> argv = {program, "extract", zip, "-C", scratch};
    bench::CpuCost cost = bench::CpuTime(argv);
    long peak = bench::PeakResidentKiB(argv);
    std::string label = zip.substr(zip.rfind('/') + 1) + " (" + std::to_string(status.st_size >> 20) + " MB)";
    std::printf("  %-30s %7.2f s of processor time, %8ld KiB at most, status %d\n", label.c_str(), cost.seconds, peak,
                cost.status);
    bench::AddFigure(("extract refusing " + label + ", processor time").c_str(), cost.seconds, 0, "s", "< 3 s");
    bench::AddFigure(("extract refusing " + label + ", peak resident").c_str(), static_cast<double>(peak) / 1024, 0,
                     "MB", "< 256 MB");
  }
  return std::system(("rm -rf '" + scratch + "'").c_str()) == 0 ? 0 : 1;
}

// The command line's benchmarks, each beside its floor in the same run:
// trovik list --json over many builder-made images of mixed formats and
// sizes against a program that only reads the bytes a listing needs
// (listfloor); the same listing through xargs -P N for N = 1, 2, 4 and all
// cores; trovik extract of a full 128-file disk against cp of the same
// bytes. Nothing is asserted: the table is for people.
//
//   clibench [--images N] [--runs N] [--extract-runs N] [--batch N]
//   clibench --write-images DIR [--images N]   (the images alone, to profile by hand)
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench/fulldisk.h"
#include "bench/timing.h"
#include "tools/diskbuilder.h"
#include "tools/fdibuilder.h"
#include "tools/sclbuilder.h"
#include "tools/td0builder.h"
#include "tools/udibuilder.h"

namespace {

using bench::Best;
using bench::Median;
using bench::Timed;
using Bytes = std::vector<uint8_t>;

const std::string program = TROVIK_BINARY;
const std::string floorProgram = BENCH_LISTFLOOR_BINARY;

// Gives measured over floor with two decimals, so 30 ms against 20 ms is "1.50x". A negative
// measurement, the mark of a missing time, or a floor of zero or less gives "-" and never reaches
// the division.
std::string Ratio(double measured, double floor) {
  if (measured < 0 || floor <= 0) return "-";
  char text[32];
  std::snprintf(text, sizeof text, "%.2fx", measured / floor);
  return text;
}

// ---------------------------------------------------------------- the images

struct Made {
  // In the order the images were made, formats mixed; these become the arguments of the listing
  // commands.
  std::vector<std::string> paths;
  std::map<std::string, std::vector<std::string>> byFormat;  // the paths of each format
  long long bytes = 0;                                       // apparent sizes
};

// A disk of count files of mixed types and lengths, on tracks logical tracks.
diskbuilder::Disk MixedDisk(std::mt19937& random, int tracks, int count) {
  static constexpr uint8_t types[] = {'B', 'C', 'D', '#'};
  diskbuilder::Disk disk = diskbuilder::EmptyDisk("BENCH " + std::to_string(random() % 1000), tracks);
  // Counted in sectors of 256 bytes, 16 to a track, less the first track, which TR-DOS keeps for
  // the catalog: 8 tracks leave 112.
  int room = tracks * 16 - 16;
  for (int i = 0; i < count; ++i) {
    int sectors = 1 + static_cast<int>(random() % 24);
    // The first file that no longer fits ends the disk, so a small disk may hold fewer than count
    // files.
    if (sectors > room) break;
    // Takes 0 to 255 bytes off the full sectors, so the length still needs exactly that many: 3
    // sectors give 513 to 768 bytes. The largest, 24 * 256 = 6144, fits the 16 bits.
    uint16_t length = static_cast<uint16_t>(sectors * 256 - static_cast<int>(random() % 256));
    diskbuilder::AddFile(disk, diskbuilder::NumberedName("f", i), types[random() % 4], 32768, length, {}, sectors);
    room -= sectors;
  }
  return disk;
}

// The file holds its first used bytes and is cut to size: the rest is a
// hole, as unwritten as a real image's empty tracks are uninteresting.
void WriteSized(const std::string& path, const Bytes& bytes, std::size_t size) {
  // size must be at least the bytes' own length, or truncate would cut off data instead of adding
  // the hole. A failure is reported and the run goes on.
  diskbuilder::WriteFileBytes(path, bytes);
  if (truncate(path.c_str(), static_cast<off_t>(size)) != 0) std::perror(path.c_str());
}

// One image of a format: its bytes and the size of the file they start.
struct Sample {
  Bytes bytes;
  std::size_t size;
};

// The formats of the mix, each with its share in a hundred and a few disks
// of its kind, reused: making 10,000 distinct UDIs would take longer than
// listing them. TRDs full, single-sided, 40-track and trimmed; FDIs and UDIs
// of 8 to 90 tracks; SCLs of the TRDs' files; TD0s plain and packed. An
// archive holds TRDs and SCLs above all.
struct Kind {
  const char* format;
  const char* extension;
  // The shares of all kinds must add up to 100, since MakeImages picks with a number from 0 to 99.
  int share;
  std::vector<Sample> samples;
};

// The samples are added by index, so the order of this list and the indexes 0 to 4 below must
// change together. The generator is shared with the caller: one more or one fewer draw here
// changes every image picked afterwards.
std::vector<Kind> Kinds(std::mt19937& random) {
  std::vector<Kind> kinds = {{"TRD", "trd", 60, {}},
                             {"SCL", "scl", 20, {}},
                             {"FDI", "fdi", 10, {}},
                             {"UDI", "udi", 5, {}},
                             {"TD0", "td0", 5, {}}};
  // 160, 80 and 40 tracks of 4096 bytes; 0 asks for no padding, which leaves the image trimmed.
  // The 16 disks take the four sizes in turn, four of each.
  constexpr std::size_t trdSizes[] = {655360, 327680, 163840, 0};
  for (int i = 0; i < 16; ++i) {
    diskbuilder::Disk disk = MixedDisk(random, 160, 4 + static_cast<int>(random() % 60));
    Bytes used = diskbuilder::TrdBytes(disk);
    // Keeps everything up to the end of the first free track: with track 42 free first, 43 * 4096
    // = 176128 bytes. The min keeps resize from growing the image when the disk is nearly full.
    used.resize(std::min(used.size(), (static_cast<std::size_t>(disk.info.firstFreeTrack) + 1) * 4096));
    // A disk with more data than its nominal size keeps its data: 176128 used bytes stay 176128
    // where 163840 was the turn. WriteSized relies on this.
    std::size_t size = std::max(trdSizes[i % 4], used.size());
    kinds[0].samples.push_back({used, size});
    // The archive holds the files of the same disk, so the TRD and SCL samples carry the same
    // contents in two formats.
    Bytes scl = diskbuilder::SclBytes(diskbuilder::ArchiveFilesOf(disk));
    kinds[1].samples.push_back({scl, scl.size()});
  }
  for (int i = 0; i < 8; ++i) {
    // 20 to 90 tracks in steps of ten, with 10 to 17 files asked for.
    Bytes bytes = diskbuilder::FdiBytes(MixedDisk(random, 20 + i * 10, 10 + i));
    kinds[2].samples.push_back({bytes, bytes.size()});
  }
  for (int i = 0; i < 8; ++i) {
    // 8 to 36 tracks in steps of four, smaller than the FDI disks.
    Bytes bytes = diskbuilder::UdiBytes(MixedDisk(random, 8 + i * 4, 6 + i));
    kinds[3].samples.push_back({bytes, bytes.size()});
  }
  diskbuilder::Td0Layout packed;
  packed.packing = diskbuilder::Td0Packing::Lzhuf;
  for (int i = 0; i < 8; ++i) {
    // Even turns are packed, odd ones use the default layout, so four samples of each.
    Bytes bytes =
        diskbuilder::Td0Bytes(MixedDisk(random, 20 + i * 10, 10 + i), i % 2 == 0 ? packed : diskbuilder::Td0Layout{});
    kinds[4].samples.push_back({bytes, bytes.size()});
  }
  return kinds;
}

// Writes count images into dir, which must exist. The seed is fixed and the samples are built
// before count matters, so runs are comparable, and a smaller count gives the same images as the
// start of a larger one.
Made MakeImages(const std::string& dir, int count) {
  Made made;
  std::mt19937 random(20260101);
  std::vector<Kind> kinds = Kinds(random);
  for (int i = 0; i < count; ++i) {
    // Walks down the shares to find the kind: 85 is past TRD's 60, leaving 25, past SCL's 20,
    // leaving 5, and below FDI's 10, so an FDI. The walk stops at the last kind at the latest.
    int pick = static_cast<int>(random() % 100);
    std::size_t which = 0;
    while (which + 1 < kinds.size() && pick >= kinds[which].share) pick -= kinds[which++].share;
    const Kind& kind = kinds[which];
    const Sample& sample = kind.samples[random() % kind.samples.size()];
    std::string path = dir + "/" + diskbuilder::NumberedName("disk", i, 5) + "." + kind.extension;
    WriteSized(path, sample.bytes, sample.size);
    made.bytes += static_cast<long long>(sample.size);
    made.paths.push_back(path);
    made.byFormat[kind.format].push_back(path);
  }
  return made;
}

// Counts newline characters, so a last line without one is not counted.
int CountLines(const std::string& path) {
  Bytes bytes = diskbuilder::ReadFileBytes(path);
  return static_cast<int>(std::count(bytes.begin(), bytes.end(), '\n'));
}

// ---------------------------------------------------------------- extraction

std::string MakeDir(const std::string& parent, const std::string& name) {
  std::string path = parent + "/" + name;
  mkdir(path.c_str(), 0755);
  return path;
}

// Returns an empty string when dir holds exactly the expected files, otherwise the first
// difference found. The entries are counted first because the loop over the expected files would
// not notice an extra one. Names with a leading dot, "." and ".." among them, are left out of the
// count.
std::string CompareDirectory(const std::string& dir, const std::vector<bench::ExpectedFile>& files) {
  std::size_t found = 0;
  DIR* listing = opendir(dir.c_str());
  while (dirent* entry = listing == nullptr ? nullptr : readdir(listing)) {
    if (entry->d_name[0] != '.') ++found;
  }
  if (listing != nullptr) closedir(listing);
  if (found != files.size())
    return std::to_string(found) + " files where " + std::to_string(files.size()) + " were due";
  for (const bench::ExpectedFile& file : files) {
    struct stat status;
    if (stat((dir + "/" + file.name).c_str(), &status) != 0) return "missing " + file.name;
    if (diskbuilder::ReadFileBytes(dir + "/" + file.name) != file.bytes) return "wrong bytes in " + file.name;
  }
  return "";
}

// Times stay at -1 when the extraction fails, which Ratio turns into "-". An empty wrong means
// that no difference was found.
struct ExtractFigures {
  double trovikMs = -1, cpMs = -1;
  std::size_t bytes = 0;
  std::string wrong;
};

// Times trovik and cp in turn within each run, so that a drift in the machine's load falls on
// both. The files expected from the extraction are also written out as cp's sources, which makes
// both programs produce the same names and bytes.
ExtractFigures MeasureExtraction(const std::string& scratch, bool hobeta, int runs) {
  ExtractFigures figures;
  diskbuilder::Disk disk = bench::FullDisk();
  std::string image = scratch + "/FULL.TRD";
  diskbuilder::WriteFileBytes(image, diskbuilder::TrdBytes(disk));
  std::vector<bench::ExpectedFile> files = bench::ExpectedExtraction(disk, hobeta);
  std::string sources = MakeDir(scratch, hobeta ? "sources-hobeta" : "sources-raw");
  std::vector<std::string> cp = {"cp"};
  for (const bench::ExpectedFile& file : files) {
    diskbuilder::WriteFileBytes(sources + "/" + file.name, file.bytes);
    cp.push_back(sources + "/" + file.name);
    figures.bytes += file.bytes.size();
  }
  std::vector<double> trovikMs, cpMs;
  for (int run = 0; run < runs; ++run) {
    std::string mode = hobeta ? "--hobeta" : "--raw";
    // substr(2) drops the two dashes, giving names such as "extract-raw-0". Each run gets its own
    // directory, so neither program overwrites files left by an earlier run.
    std::string target = MakeDir(scratch, "extract-" + mode.substr(2) + "-" + std::to_string(run));
    // Writes out what is still pending, so that the timed program does not compete with the disk
    // writes of the steps before it.
    sync();
    Timed timed = bench::TimeProgram({program, "extract", mode, "-C", target, image});
    if (timed.status != 0) {
      figures.wrong = "trovik extract ended with status " + std::to_string(timed.status);
      return figures;
    }
    // Checked once and after the clock has stopped, so the reading back is not in the time. A
    // difference is noted for the table, and the timing continues.
    if (run == 0) figures.wrong = CompareDirectory(target, files);
    trovikMs.push_back(timed.ms);
    std::string copyTarget = MakeDir(scratch, "cp-" + mode.substr(2) + "-" + std::to_string(run));
    // A copy for this run, as cp takes its target directory last and the next run needs another
    // one.
    std::vector<std::string> argv = cp;
    argv.push_back(copyTarget);
    sync();
    Timed copied = bench::TimeProgram(argv);
    if (copied.status == 0) cpMs.push_back(copied.ms);
  }
  figures.trovikMs = Median(trovikMs);
  figures.cpMs = Median(cpMs);
  return figures;
}

// Returns the number after the first occurrence of name, raised to at least 1: "--runs 0" and
// "--runs abc" both give 1. This keeps the divisions by the image count and the loops over runs
// valid. A name given as the last argument has no value and leaves the fallback.
int Option(int argumentCount, char** arguments, const char* name, int fallback) {
  for (int i = 1; i + 1 < argumentCount; ++i) {
    if (std::strcmp(arguments[i], name) == 0) return std::max(1, std::atoi(arguments[i + 1]));
  }
  return fallback;
}

}  // namespace

int main(int argumentCount, char** arguments) {
  int imageCount = Option(argumentCount, arguments, "--images", 10000);
  int runs = Option(argumentCount, arguments, "--runs", 5);
  int extractRuns = Option(argumentCount, arguments, "--extract-runs", 7);
  int batch = Option(argumentCount, arguments, "--batch", 250);
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  // Handled before the scratch directory exists: the images are written, nothing is timed, and
  // they stay in place after the program ends.
  for (int i = 1; i + 1 < argumentCount; ++i) {
    if (std::strcmp(arguments[i], "--write-images") != 0) continue;
    mkdir(arguments[i + 1], 0755);
    MakeImages(arguments[i + 1], imageCount);
    return 0;
  }
  // A writable array, since mkdtemp puts the final name in place of the X's.
  char scratchName[] = "/tmp/trovik-clibench-XXXXXX";
  if (mkdtemp(scratchName) == nullptr) return 1;
  std::string scratch = scratchName;

  // Progress goes to standard error, so standard output holds only the table.
  std::fprintf(stderr, "clibench: making %d images...\n", imageCount);
  std::string imageDir = MakeDir(scratch, "images");
  Made made = MakeImages(imageDir, imageCount);
  std::string pathList = scratch + "/paths";
  {
    // One path a line, for xargs to read on its standard input. xargs splits at blanks as well, so
    // the paths must hold none.
    std::string text;
    for (const std::string& path : made.paths) text += path + "\n";
    diskbuilder::WriteFileBytes(pathList, Bytes(text.begin(), text.end()));
  }

  std::fprintf(stderr, "clibench: list --json against the floor...\n");
  // All the paths go on one command line, so the system's limit on the size of arguments bounds
  // the number of images.
  std::vector<std::string> listArgv = {program, "list", "--json"};
  listArgv.insert(listArgv.end(), made.paths.begin(), made.paths.end());
  std::vector<std::string> floorArgv = {floorProgram};
  floorArgv.insert(floorArgv.end(), made.paths.begin(), made.paths.end());
  // One of each first, to bring the files into the page cache and to check the listing.
  std::string listing = scratch + "/listing.jsonl";
  // This run's time is dropped; its status and the number of lines it wrote are printed with the
  // results.
  Timed first = bench::TimeProgram(listArgv, "", listing);
  int lines = CountLines(listing);
  bench::TimeProgram(floorArgv);
  std::vector<double> listMs, floorMs;
  // Listing and floor alternate, so that both meet the same conditions.
  for (int run = 0; run < runs; ++run) {
    listMs.push_back(bench::TimeProgram(listArgv).ms);
    floorMs.push_back(bench::TimeProgram(floorArgv).ms);
  }
  // Each format on its own, to show where the time goes.
  struct FormatFigures {
    // The times are for all images of the format together and are divided by count only when
    // printed.
    std::string format;
    std::size_t count;
    double trovikMs, floorMs;
  };
  std::vector<FormatFigures> formats;
  // Only formats that received an image have an entry, so count is never zero in the division
  // below. The map gives them in alphabetical order.
  for (const auto& [format, paths] : made.byFormat) {
    std::vector<std::string> trovikArgv = {program, "list", "--json"};
    trovikArgv.insert(trovikArgv.end(), paths.begin(), paths.end());
    std::vector<std::string> alone = {floorProgram};
    alone.insert(alone.end(), paths.begin(), paths.end());
    std::vector<double> trovikTimes, floorTimes;
    for (int run = 0; run < runs; ++run) {
      trovikTimes.push_back(bench::TimeProgram(trovikArgv).ms);
      floorTimes.push_back(bench::TimeProgram(alone).ms);
    }
    formats.push_back({format, paths.size(), Best(trovikTimes), Best(floorTimes)});
  }

  std::fprintf(stderr, "clibench: list through xargs -P N...\n");
  // hardware_concurrency may return 0 when the number is not known.
  unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  // 1 must stay first, because its time is the base of the speedup column.
  std::vector<unsigned> parallel = {1, 2, 4};
  // Avoids measuring a number twice: 8 cores give 1, 2, 4 and 8, while 2 cores leave the list as
  // it is.
  if (cores != 1 && cores != 2 && cores != 4) parallel.push_back(cores);
  std::vector<double> xargsMs;
  for (unsigned n : parallel) {
    std::vector<double> times;
    // Each time covers xargs and every process it starts: 10000 images in batches of 250 are 40
    // listings.
    for (int run = 0; run < runs; ++run) {
      times.push_back(
          bench::TimeProgram({"xargs", "-P", std::to_string(n), "-n", std::to_string(batch), program, "list", "--json"},
                             pathList)
              .ms);
    }
    xargsMs.push_back(Best(times));
  }

  std::fprintf(stderr, "clibench: extraction of a full disk against cp...\n");
  ExtractFigures raw = MeasureExtraction(scratch, false, extractRuns);
  ExtractFigures hobeta = MeasureExtraction(scratch, true, extractRuns);

  std::printf("Trovik command line: %s\n\n", program.c_str());
  std::printf("1. trovik list --json over %d images (", imageCount);
  bool firstKind = true;
  for (const auto& [format, paths] : made.byFormat) {
    std::printf("%s%zu %s", firstKind ? "" : ", ", paths.size(), format.c_str());
    firstKind = false;
  }
  std::printf("; %.0f MB of files), best of %d runs\n", static_cast<double>(made.bytes) / 1e6, runs);
  std::printf("   %-44s %10s %10s %8s\n", "", "trovik", "floor", "ratio");
  double best = Best(listMs), floorBest = Best(floorMs);
  std::printf("   %-44s %8.1fms %8.1fms %8s\n", "one process, every image", best, floorBest,
              Ratio(best, floorBest).c_str());
  // Milliseconds times 1000 over the images gives microseconds each: 500 ms for 10000 images is 50
  // us.
  std::printf("   %-44s %8.1fus %8.1fus\n", "  an image", best * 1000 / imageCount, floorBest * 1000 / imageCount);
  for (const FormatFigures& figures : formats) {
    char label[64];
    std::snprintf(label, sizeof label, "%s alone, %zu images: an image", figures.format.c_str(), figures.count);
    double count = static_cast<double>(figures.count);
    std::printf("   %-44s %8.1fus %8.1fus %8s\n", label, figures.trovikMs * 1000 / count,
                figures.floorMs * 1000 / count, Ratio(figures.trovikMs, figures.floorMs).c_str());
  }
  std::printf("   status %d, %d JSON lines for %d images\n", first.status, lines, imageCount);
  std::printf(
      "   floor: bench/listfloor opens each image and reads what a listing needs: a TRD's first 2304\n"
      "   bytes, an FDI's header, track 0 table and catalog sectors; an SCL (its sum), a UDI (its\n"
      "   CRC) and a TD0 (packed) whole\n");

  std::printf("\n2. The same listing through xargs -P N -n %d (%u cores), best of %d runs\n", batch, cores, runs);
  std::printf("   %-44s %10s %8s %10s\n", "", "time", "speedup", "per image");
  for (std::size_t i = 0; i < parallel.size(); ++i) {
    char label[64];
    std::snprintf(label, sizeof label, "N = %u", parallel[i]);
    // The speedup is the time at N = 1 over this one: 400 ms against 100 ms is 4.00x, and the
    // first row is 1.00x.
    std::printf("   %-44s %8.1fms %7.2fx %8.1fus\n", label, xargsMs[i], xargsMs[0] / xargsMs[i],
                xargsMs[i] * 1000 / imageCount);
  }

  std::printf("\n3. trovik extract of a full disk, 128 files, %d sectors, against cp: median of %d runs\n",
              bench::fullDiskSectors, extractRuns);
  std::printf("   %-44s %10s %10s %8s\n", "", "trovik", "cp", "ratio");
  // The first pair spells out the type with a reference, which the second then shares, so neither
  // set of figures is copied.
  for (const auto& [name, figures] : {std::pair<const char*, ExtractFigures&>{"raw", raw}, {"Hobeta", hobeta}}) {
    char label[64];
    std::snprintf(label, sizeof label, "%s, %zu bytes", name, figures.bytes);
    std::printf("   %-44s %8.2fms %8.2fms %8s%s%s\n", label, figures.trovikMs, figures.cpMs,
                Ratio(figures.trovikMs, figures.cpMs).c_str(),
                figures.wrong.empty() ? "" : "  WRONG: ", figures.wrong.c_str());
  }
  std::printf(
      "   trovik: one trovik extract -C DIR of the image into an empty directory, spawn to exit; cp: one\n"
      "   cp of the same bytes in as many files into an empty directory; sync before each\n");

  // The exit status tells only whether the scratch directory was removed; a wrong or failed
  // measurement shows in the table alone.
  std::string cleanup = "rm -rf " + scratch;
  return std::system(cleanup.c_str()) == 0 ? 0 : 1;
}

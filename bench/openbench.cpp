// Opening images against the floor of reading their bytes: every fixture of
// the shared images and one builder-made disk of each format, each opened
// through the library and, as the floor, read whole with read(2), in the same
// run. Then the viewer's peak resident memory on the largest TD0 and UDI
// image beside a small TRD. Nothing is asserted: the table is for people.
//
//   imagebench [--runs N]
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/ptyrun.h"
#include "image/open.h"
#include "tools/diskbuilder.h"
#include "tools/udibuilder.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Fixture {
  std::string name;
  std::string path;
  long long bytes = 0;
};

// The floor: the whole file into memory of its own, as any reader must have
// it, with no work on it: open, fstat, a buffer of its size (not cleared),
// read(2) until the end, close.
void ReadWhole(const char* path) {
  int file = open(path, O_RDONLY | O_CLOEXEC);
  if (file < 0) return;
  struct stat status;
  if (fstat(file, &status) == 0) {
    std::size_t size = static_cast<std::size_t>(status.st_size);
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[size + 1]);
    std::size_t done = 0;
    for (ssize_t got; (got = read(file, buffer.get() + done, size + 1 - done)) > 0;)
      done += static_cast<std::size_t>(got);
    asm volatile("" : : "r"(buffer.get()) : "memory");
  }
  close(file);
}

// The best of several rounds of count calls, in microseconds a call.
template <typename Call>
double Best(int rounds, int count, Call call) {
  double best = 1e18;
  for (int round = 0; round < rounds; ++round) {
    Clock::time_point start = Clock::now();
    for (int i = 0; i < count; ++i) call();
    double micros = std::chrono::duration<double, std::micro>(Clock::now() - start).count() / count;
    best = std::min(best, micros);
  }
  return best;
}

std::vector<Fixture> SharedFixtures() {
  std::vector<Fixture> fixtures;
  std::string folder = TROVIK_SHARED_IMAGES;
  DIR* listing = opendir(folder.c_str());
  if (listing == nullptr) return fixtures;
  while (dirent* item = readdir(listing)) {
    std::string name = item->d_name;
    if (!image::FormatFromExtension(name)) continue;
    Fixture fixture{name, folder + "/" + name, 0};
    struct stat status;
    if (stat(fixture.path.c_str(), &status) == 0) fixture.bytes = status.st_size;
    fixtures.push_back(fixture);
  }
  closedir(listing);
  std::sort(fixtures.begin(), fixtures.end(), [](const Fixture& a, const Fixture& b) { return a.name < b.name; });
  return fixtures;
}

std::vector<Fixture> BuiltFixtures(const std::string& dir) {
  diskbuilder::Disk disk = diskbuilder::EmptyDisk("BENCH");
  for (int i = 0; i < 20; ++i) diskbuilder::AddFile(disk, "file" + std::to_string(i), 'C', 32768, 6912);
  std::vector<Fixture> fixtures;
  auto add = [&](const std::string& name, const std::vector<uint8_t>& bytes) {
    std::string path = dir + "/" + name;
    diskbuilder::WriteFileBytes(path, bytes);
    fixtures.push_back({"built " + name, path, static_cast<long long>(bytes.size())});
  };
  add("full.trd", diskbuilder::TrdBytes(disk));
  add("full.fdi", diskbuilder::FdiBytes(disk));
  add("full.udi", diskbuilder::UdiBytes(disk));
  return fixtures;
}

long PeakKib(const std::string& path) {
  bench::PtyRun run;
  std::string dir = path.substr(0, path.rfind('/'));
  bench::StartPty(run, {TROVIK_BINARY, path}, dir);
  long peak = -1;
  // The screen is up once the frame's bytes have come.
  if (bench::ReadUntilBytes(run, 3000, 5000)) peak = bench::PeakResidentKib(run.pid);
  bench::TypeBytes(run, "\x1b");
  bench::WaitForEnd(run, 5000);
  bench::FinishPty(run);
  return peak;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 7;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--runs") == 0) runs = std::max(1, std::atoi(argv[i + 1]));
  }
  char scratch[] = "/tmp/trovik-imagebench-XXXXXX";
  if (mkdtemp(scratch) == nullptr) return 1;
  std::vector<Fixture> fixtures = SharedFixtures();
  std::vector<Fixture> built = BuiltFixtures(scratch);
  fixtures.insert(fixtures.end(), built.begin(), built.end());

  std::printf("Opening images: library against read(2) of the whole file, best of %d rounds\n", runs);
  std::printf("%-40s %9s %10s %10s %7s\n", "image", "bytes", "open us", "read us", "ratio");
  for (const Fixture& fixture : fixtures) {
    int count = fixture.bytes > 500000 ? 20 : 200;
    double opened = Best(runs, count, [&] { image::OpenImage(fixture.path.c_str()); });
    double floor = Best(runs, count, [&] { ReadWhole(fixture.path.c_str()); });
    image::Opened result = image::OpenImage(fixture.path.c_str());
    std::printf("%-40s %9lld %10.1f %10.1f %6.2fx%s\n", fixture.name.substr(0, 40).c_str(), fixture.bytes, opened,
                floor, floor > 0 ? opened / floor : 0.0, result.Ok() ? "" : "  (refused)");
  }

  std::printf("\nThe viewer's peak resident memory (VmHWM), screen up\n");
  const Fixture* largestTd0 = nullptr;
  const Fixture* largestUdi = nullptr;
  const Fixture* smallTrd = nullptr;
  for (const Fixture& fixture : fixtures) {
    std::optional<image::Format> format = image::FormatFromExtension(fixture.name);
    if (!format || !image::OpenImage(fixture.path.c_str()).Ok()) continue;
    if (*format == image::Format::Td0 && (largestTd0 == nullptr || fixture.bytes > largestTd0->bytes))
      largestTd0 = &fixture;
    if (*format == image::Format::Udi && (largestUdi == nullptr || fixture.bytes > largestUdi->bytes))
      largestUdi = &fixture;
    if (*format == image::Format::Trd && (smallTrd == nullptr || fixture.bytes < smallTrd->bytes)) smallTrd = &fixture;
  }
  for (const Fixture* fixture : {smallTrd, largestTd0, largestUdi}) {
    if (fixture == nullptr) continue;
    std::printf("%-40s %9lld bytes  %6ld KiB\n", fixture->name.substr(0, 40).c_str(), fixture->bytes,
                PeakKib(fixture->path));
  }
  std::string cleanup = std::string("rm -rf ") + scratch;
  return std::system(cleanup.c_str()) == 0 ? 0 : 1;
}

// Arbitrary bytes through the UDI reader: besides the sanitizers, what it
// gives must hold together. A disk's data area is as large as its tracks, no
// sector holds more than 256 bytes nor anything past what it holds, and every
// offset named lies inside the file; a failure says what and why.
//
// With TROVIK_UDI_SEEDS=DIR in the environment the target writes its seed
// images into DIR and ends.
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/seeds.h"
#include "image/udi.h"
#include "tools/diskbuilder.h"
#include "tools/udibuilder.h"

namespace {

[[noreturn]] void Fault(const char* what) {
  std::fprintf(stderr, "udi_fuzz: %s\n", what);
  std::abort();
}

void Check(bool condition, const char* what) {
  if (!condition) Fault(what);
}

void WriteSeeds(const std::string& dir) {
  using diskbuilder::UdiFault;
  // Four tracks keep the seeds small: the catalog, a file on track 1.
  diskbuilder::Disk disk = diskbuilder::EmptyDisk("FUZZ", 4);
  diskbuilder::AddFile(disk, "boot", 'B', 10, 300);
  diskbuilder::AddFile(disk, "code", 'C', 32768, 2000);
  diskbuilder::WriteFileBytes(dir + "/plain.udi", diskbuilder::UdiBytes(disk));
  diskbuilder::WriteFileBytes(dir + "/compressed.udi", diskbuilder::UdiBytes(disk, {.compressed = true}));
  diskbuilder::WriteFileBytes(dir + "/faults.udi",
                              diskbuilder::UdiBytes(disk, {.compressed = true,
                                                           .faults = {{17, UdiFault::BadIdCrc},
                                                                      {18, UdiFault::NoData},
                                                                      {19, UdiFault::Size512},
                                                                      {20, UdiFault::DecoyCylinder},
                                                                      {21, UdiFault::BadDataCrc}},
                                                           .trackTypes = {{3, 0x01}},
                                                           .badCrc = true,
                                                           .trailing = {1, 2, 3}}));
  diskbuilder::WriteFileBytes(dir + "/one-side.udi",
                              diskbuilder::UdiBytes(disk, {.heads = 1, .compressed = true, .clockMarks = false}));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzseeds::WriteWhenAsked(WriteSeeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  image::Opened opened = image::ReadUdi(std::span<const uint8_t>(data, size));
  const image::Disk& disk = opened.disk;
  auto inside = [size](int64_t offset) { return offset >= -1 && offset <= static_cast<int64_t>(size); };
  if (!opened.Ok()) {
    Check(!opened.error.detail.empty(), "a failure without a detail");
    Check(inside(opened.error.offset), "a failure's offset outside the file");
  }
  Check(disk.logicalTracks >= 0 && disk.logicalTracks <= image::maxLogicalTracks, "too many tracks");
  std::size_t sectors = static_cast<std::size_t>(disk.logicalTracks) * image::sectorsPerTrack;
  Check(disk.held.size() == sectors, "held does not match the tracks");
  Check(disk.data.size() == sectors * image::sectorBytes, "the data area does not match the tracks");
  for (std::size_t sector = 0; sector < sectors; ++sector) {
    Check(disk.held[sector] <= image::sectorBytes, "a sector holds more than 256 bytes");
    for (std::size_t k = disk.held[sector]; k < image::sectorBytes; ++k) {
      Check(disk.data[sector * image::sectorBytes + k] == 0, "a byte past what a sector holds");
    }
  }
  for (const image::Warning& warning : disk.warnings) {
    Check(!warning.text.empty(), "a warning without text");
    Check(inside(warning.offset), "a warning's offset outside the file");
  }
  return 0;
}

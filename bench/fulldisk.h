// The disks the benchmarks run on: every catalog entry in use and every
// sector of the data area taken, and what extracting them must give.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/diskbuilder.h"

namespace bench {

constexpr int fullDiskFiles = 128;
// All of a standard disk but track 0: 16 files of 19 sectors, 112 of 20.
constexpr int fullDiskSectors = diskbuilder::standardFreeSectors;

// 128 live files filling all 2544 free sectors.
diskbuilder::Disk FullDisk();

// The same catalog with every sixteenth entry deleted (8 of the 128), so that
// showing deleted files changes the list.
diskbuilder::Disk FullDiskWithDeleted();

// A file the program should write: its stored name and bytes.
struct ExpectedFile {
  std::string name;
  std::vector<uint8_t> bytes;
};

// What extracting every file of FullDisk gives, raw or Hobeta, computed here
// from the image bytes.
std::vector<ExpectedFile> ExpectedExtraction(const diskbuilder::Disk& disk, bool hobeta);

}  // namespace bench

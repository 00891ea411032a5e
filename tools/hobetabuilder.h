// Builds Hobeta files in memory for the tests and the fuzz seeds.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tools/sclbuilder.h"

namespace diskbuilder {

// Ways to write or break a Hobeta file.
struct HobetaOptions {
  std::size_t bodyBytes = SIZE_MAX;  // bytes of the file's sectors written after the header; all by default
  bool wrongChecksum = false;        // the checksum one more than it should be
  uint8_t byte13 = 0;                // the byte before the sector count
  std::vector<uint8_t> trailing;     // bytes after the body
};

// The 17-byte header (name, type, start, length, byte 13, sectors, checksum)
// and the body.
std::vector<uint8_t> HobetaBytes(const ArchiveFile& file, const HobetaOptions& options = {});

}  // namespace diskbuilder

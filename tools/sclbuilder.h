// Builds SCL archives in memory for the tests and the fuzz seeds: files given
// one by one or taken from a built disk, and archives broken on purpose.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "image/records.h"
#include "tools/diskbuilder.h"

namespace diskbuilder {

// One file of an archive (SCL) or a Hobeta file: its header fields and the
// bytes of its sectors.
struct ArchiveFile {
  image::CatalogEntry entry;  // name, type, start, length, sectorCount; the place is not used
  std::vector<uint8_t> data;  // sectorCount * 256 bytes
};

// A file with its sectors = length rounded up to sectors unless given; data
// given is cut or filled up with 0 to the sectors, none given gives the
// pattern of the sectors it lands on when laid after sectorsBefore sectors
// from track 1, sector 0 (as AddFile gives on a disk).
ArchiveFile MakeArchiveFile(std::string_view name, uint8_t type, uint16_t start, uint16_t length, int sectorCount = -1,
                            const std::vector<uint8_t>& data = {}, uint32_t sectorsBefore = 0);

// The disk's catalog entries in order, deleted ones too, each with the
// sectors it points at.
std::vector<ArchiveFile> ArchiveFilesOf(const Disk& disk);

// Ways to break an archive.
struct SclOptions {
  std::string signature = "SINCLAIR";
  int countByte = -1;             // the file count as written; -1: the number of files
  bool wrongChecksum = false;     // the checksum one more than the sum
  std::size_t cut = 0;            // bytes cut off the end, checksum first
  std::vector<uint8_t> trailing;  // bytes after the checksum
};

// "SINCLAIR", the count, the 14-byte headers, the sectors, the sum.
std::vector<uint8_t> SclBytes(const std::vector<ArchiveFile>& files, const SclOptions& options = {});

}  // namespace diskbuilder

/*
 * Lays catalog entries and their sectors out as an SCL archive in memory. The file list comes from
 * MakeArchiveFile, which makes up one file, or from ArchiveFilesOf, which copies files out of a
 * built disk. SclBytes writes the list and sums what it has written, so the checksum can follow
 * only after the last sector.
 */
#include "tools/sclbuilder.h"

#include <algorithm>
#include <stdexcept>

namespace diskbuilder {

ArchiveFile MakeArchiveFile(std::string_view name, uint8_t type, uint16_t start, uint16_t length, int sectorCount,
                            const std::vector<uint8_t>& data, uint32_t sectorsBefore) {
  // Rounds up: 257 bytes take 2 sectors, 0 bytes take none.
  if (sectorCount < 0) sectorCount = (length + image::sectorBytes - 1) / image::sectorBytes;
  ArchiveFile file;
  file.entry = MakeEntry(name, type, start, length, static_cast<uint8_t>(sectorCount), 0, 0);
  std::size_t bytes = static_cast<std::size_t>(sectorCount) * image::sectorBytes;
  if (data.empty()) {
    // Track 0 is skipped: with 2 sectors before, the pattern starts at (16 + 2) * 256 = 4608.
    uint32_t position = (image::sectorsPerTrack + sectorsBefore) * image::sectorBytes;
    for (std::size_t i = 0; i < bytes; ++i) file.data.push_back(PatternByte(position + static_cast<uint32_t>(i)));
  } else {
    file.data = data;
    file.data.resize(bytes, 0);
  }
  return file;
}

std::vector<ArchiveFile> ArchiveFilesOf(const Disk& disk) {
  std::vector<ArchiveFile> files;
  for (const image::CatalogEntry& entry : disk.entries) {
    std::size_t from = image::DataAreaPosition(entry);
    std::size_t bytes = static_cast<std::size_t>(entry.sectorCount) * image::sectorBytes;
    // Must come before the iterators are formed, as ones past the end are undefined.
    if (from + bytes > disk.dataArea.size()) throw std::runtime_error("an entry points past the disk");
    ArchiveFile file;
    file.entry = entry;
    file.data.assign(disk.dataArea.begin() + static_cast<std::ptrdiff_t>(from),
                     disk.dataArea.begin() + static_cast<std::ptrdiff_t>(from + bytes));
    files.push_back(file);
  }
  return files;
}

std::vector<uint8_t> SclBytes(const std::vector<ArchiveFile>& files, const SclOptions& options) {
  std::vector<uint8_t> bytes(options.signature.begin(), options.signature.end());
  bytes.push_back(static_cast<uint8_t>(options.countByte >= 0 ? options.countByte : static_cast<int>(files.size())));
  for (const ArchiveFile& file : files) {
    uint8_t entry[image::catalogEntryBytes];
    image::EncodeCatalogEntry(file.entry, entry);
    bytes.insert(bytes.end(), entry, entry + 14);
  }
  for (const ArchiveFile& file : files) {
    std::vector<uint8_t> data = file.data;
    // Works on a copy, so the bytes written match the header's sector count even when the caller's
    // data does not.
    data.resize(static_cast<std::size_t>(file.entry.sectorCount) * image::sectorBytes, 0);
    bytes.insert(bytes.end(), data.begin(), data.end());
  }
  uint32_t sum = 0;
  for (uint8_t byte : bytes) sum += byte;
  if (options.wrongChecksum) ++sum;
  for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<uint8_t>((sum >> shift) & 0xFF));
  bytes.insert(bytes.end(), options.trailing.begin(), options.trailing.end());
  // With 3 trailing bytes, a cut of 5 takes those and two checksum bytes. The minimum keeps the
  // subtraction from wrapping.
  bytes.resize(bytes.size() - std::min(options.cut, bytes.size()));
  return bytes;
}

}  // namespace diskbuilder

#include "extract/filedata.h"

#include <cstring>

namespace extract {

namespace {

// Bytes 0..14 of the header are summed; the checksum follows at 15.
constexpr int hobetaSummedBytes = 15;

uint8_t Low(uint16_t word) { return static_cast<uint8_t>(word & 0xFF); }
uint8_t High(uint16_t word) { return static_cast<uint8_t>(word >> 8); }

}  // namespace

HobetaHeader MakeHobetaHeader(const image::CatalogEntry& entry) {
  HobetaHeader built;
  uint8_t* header = built.bytes;
  std::memcpy(header, entry.name, sizeof entry.name);
  header[8] = entry.type;
  header[9] = Low(entry.start);
  header[10] = High(entry.start);
  header[11] = Low(entry.length);
  header[12] = High(entry.length);
  header[13] = 0;
  header[14] = entry.sectorCount;
  uint16_t checksum = 0;
  for (int i = 0; i < hobetaSummedBytes; ++i) checksum = static_cast<uint16_t>(checksum + 257 * header[i] + i);
  header[15] = Low(checksum);
  header[16] = High(checksum);
  return built;
}

FileExtent ExtentOf(const image::CatalogEntry& entry, Mode mode) {
  uint32_t sectorBytes = static_cast<uint32_t>(entry.sectorCount) * image::sectorBytes;
  uint32_t length = entry.length;
  uint32_t count = sectorBytes > length + image::sectorBytes ? sectorBytes : length;
  // TR-DOS loads and copies a program together with its variables.
  if (entry.type == 'B' && entry.start > count && entry.start <= sectorBytes) count = entry.start;
  if (mode == Mode::Hobeta) {
    count = (count + image::sectorBytes - 1) / image::sectorBytes * image::sectorBytes;
    // Readers of Hobeta take the header's sector count; a file of no bytes
    // stays one that is refused.
    if (count > 0 && count < sectorBytes) count = sectorBytes;
  }
  return FileExtent{image::DataAreaPosition(entry), count};
}

uint32_t HeldBytes(const image::Disk& disk, FileExtent extent) {
  return image::HeldRun(disk, extent.position, extent.byteCount);
}

}  // namespace extract

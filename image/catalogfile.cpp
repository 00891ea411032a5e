/*
 * Turns a catalog entry into the run of data-area bytes its file takes, and that run into a view
 * of what the disk holds. The mode decides how far past the catalog length the run goes, and
 * reading a file and listing BASIC programs both rest on that one calculation. The views point
 * into the disk's own data, so the disk must outlive them and stay unchanged.
 */
#include "image/catalogfile.h"

#include <algorithm>

namespace image {

namespace {

constexpr uint32_t autostartTailBytes = 4;  // 0x80, 0xAA, the line number

}  // namespace

FileExtent ExtentOf(const CatalogEntry& entry, FileMode mode) {
  uint32_t sectorsBytes = static_cast<uint32_t>(entry.sectorCount) * sectorBytes;
  uint32_t length = entry.length;
  // A length over one sector short of the sector count is not believed: 300 bytes in 3 sectors
  // gives 768, in 2 sectors 300.
  uint32_t count = sectorsBytes > length + sectorBytes ? sectorsBytes : length;
  // TR-DOS loads and copies a program together with its variables.
  if (entry.type == 'B' && entry.start > count && entry.start <= sectorsBytes) count = entry.start;
  if (mode == FileMode::Hobeta) {
    count = (count + sectorBytes - 1) / sectorBytes * sectorBytes;
    // Readers of Hobeta take the header's sector count; a file of no bytes
    // stays one that is refused.
    if (count > 0 && count < sectorsBytes) count = sectorsBytes;
  } else if (mode == FileMode::Viewed && entry.type == 'B') {
    // With start 300 in 2 sectors this gives 304; the cap keeps the tail inside the file's own
    // sectors.
    count = std::max(count, std::min(entry.start + autostartTailBytes, sectorsBytes));
  }
  return FileExtent{DataAreaPosition(entry), count};
}

uint32_t HeldBytes(const Disk& disk, FileExtent extent) { return HeldRun(disk, extent.position, extent.byteCount); }

HeldFile FileBytes(const Disk& disk, const CatalogEntry& entry, FileMode mode) {
  HeldFile file{ExtentOf(entry, mode), {}};
  uint32_t held = HeldBytes(disk, file.extent);
  // May be shorter than the extent, which keeps the full count.
  if (held > 0) file.bytes = std::span<const uint8_t>(disk.data.data() + file.extent.position, held);
  return file;
}

ShownName ShownNameOf(const CatalogEntry& entry) {
  ShownName shown;
  for (int i = 0; i < 8; ++i) shown.chars[i] = static_cast<char>(entry.name[i]);
  shown.chars[8] = '.';
  shown.chars[9] = static_cast<char>(entry.type);
  bool extension = ThreeLetterExtension(entry);
  shown.chars[10] = extension ? static_cast<char>(entry.start & 0xFF) : ' ';
  shown.chars[11] = extension ? static_cast<char>(entry.start >> 8) : ' ';
  return shown;
}

std::vector<std::span<const uint8_t>> BasicPrograms(const Disk& disk) {
  std::vector<std::span<const uint8_t>> programs;
  for (int i = 0; i < EntriesInUse(disk); ++i) {
    const CatalogEntry& entry = disk.catalog[static_cast<std::size_t>(i)];
    if (entry.type != 'B' || entry.name[0] == 0x01) continue;
    std::span<const uint8_t> bytes = FileBytes(disk, entry, FileMode::Viewed).bytes;
    // Drops variables and autostart tail; the minimum matters because first() past the span's end
    // is undefined.
    programs.push_back(bytes.first(std::min<std::size_t>(entry.length, bytes.size())));
  }
  return programs;
}

}  // namespace image

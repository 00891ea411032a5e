/*
 * Keeps the data area of a Disk and reads track 0 back out of it. EmptyDisk sizes data and held
 * together, PutSector fills both, and HeldRun consults held so that DecodeSystemTrack never takes
 * filler zeros for bytes of the image. PutSector must therefore have placed track 0 before
 * DecodeSystemTrack runs.
 */
#include "image/disk.h"

#include <algorithm>
#include <cstring>

namespace image {

bool IsTape(const Disk& disk) { return RowOf(disk.format).kind == tapeKind; }

Disk EmptyDisk(Format format, Geometry geometry, int tracks, Reading reading) {
  Disk disk;
  disk.format = format;
  disk.geometry = geometry;
  disk.logicalTracks = std::clamp(tracks, 0, maxLogicalTracks);
  // With 160 tracks, a catalog reading still reports 160 but gets 16 sectors, so PutSector drops
  // everything from sector 16 on.
  int held = reading == Reading::CatalogOnly ? std::min(disk.logicalTracks, 1) : disk.logicalTracks;
  std::size_t sectors = static_cast<std::size_t>(held) * sectorsPerTrack;
  disk.data.assign(sectors * sectorBytes, 0);
  disk.held.assign(sectors, 0);
  return disk;
}

void PutSector(Disk& disk, uint32_t sectorIndex, std::span<const uint8_t> bytes) {
  if (sectorIndex >= disk.held.size()) return;
  std::size_t count = std::min<std::size_t>(bytes.size(), sectorBytes);
  std::memcpy(disk.data.data() + static_cast<std::size_t>(sectorIndex) * sectorBytes, bytes.data(), count);
  // A later, shorter put lowers the count, though the older bytes stay in data.
  disk.held[sectorIndex] = static_cast<uint16_t>(count);
}

uint32_t HeldRun(const Disk& disk, uint32_t position, uint32_t count) {
  uint32_t run = 0;
  while (run < count) {
    uint32_t at = position + run;
    uint32_t sector = at / sectorBytes;
    if (sector >= disk.held.size()) break;
    uint32_t within = at % sectorBytes;
    uint32_t held = disk.held[sector];
    if (within >= held) break;
    // From position 250 for 20 bytes over full sectors, the steps are 6 and 14.
    uint32_t step = std::min(held - within, count - run);
    // A sector held only in part ends the run at its last byte: the next
    // step finds within == held.
    run += step;
  }
  return run;
}

int EntriesInUse(const Disk& disk) {
  // Deleted entries count too, as their first byte is not 0.
  int count = 0;
  while (count < catalogEntries && !IsCatalogEnd(disk.catalog[static_cast<std::size_t>(count)])) ++count;
  return count;
}

Error DecodeSystemTrack(Disk& disk) {
  // Bytes not held are 0 and would otherwise pass for the catalog's end.
  if (HeldRun(disk, 0, catalogBytes) < static_cast<uint32_t>(catalogBytes)) {
    return Error{Problem::CatalogCut, "the image ends inside the catalog (track 0, sectors 0 to 7)"};
  }
  if (HeldRun(disk, catalogBytes, sectorBytes) < static_cast<uint32_t>(sectorBytes)) {
    return Error{Problem::DiskInfoCut, "the image ends inside the disk information (track 0, sector 8)"};
  }
  for (int k = 0; k < catalogEntries; ++k) {
    disk.catalog[static_cast<std::size_t>(k)] = DecodeCatalogEntry(disk.data.data() + k * catalogEntryBytes);
  }
  disk.info = DecodeDiskInfo(disk.data.data() + diskInfoOffset);
  return Error{};
}

// The disk stays a default one without sectors.
Opened Failed(Problem what, std::string detail, int64_t offset, int errnoValue) {
  Opened opened;
  opened.error = Error{what, std::move(detail), offset, errnoValue};
  return opened;
}

}  // namespace image

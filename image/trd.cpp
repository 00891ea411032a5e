#include "image/trd.h"

#include <algorithm>

namespace image {

Geometry TrdGeometry(uint8_t diskType, int logicalTracks) {
  switch (diskType) {
    case 0x16:
      return Geometry{80, 2, sectorsPerTrack, sectorBytes};
    case 0x17:
      return Geometry{40, 2, sectorsPerTrack, sectorBytes};
    case 0x18:
      return Geometry{80, 1, sectorsPerTrack, sectorBytes};
    case 0x19:
      return Geometry{40, 1, sectorsPerTrack, sectorBytes};
    default:
      return Geometry{(logicalTracks + 1) / 2, 2, sectorsPerTrack, sectorBytes};
  }
}

Opened ReadTrd(std::span<const uint8_t> bytes) {
  constexpr std::size_t trackBytes = static_cast<std::size_t>(sectorsPerTrack) * sectorBytes;
  int tracks = static_cast<int>(std::min<std::size_t>((bytes.size() + trackBytes - 1) / trackBytes, maxLogicalTracks));
  Opened opened;
  opened.disk = EmptyDisk(Format::Trd, Geometry{}, tracks);
  Disk& disk = opened.disk;
  uint32_t sectors = static_cast<uint32_t>(disk.held.size());
  for (uint32_t sector = 0; sector < sectors; ++sector) {
    std::size_t at = static_cast<std::size_t>(sector) * sectorBytes;
    if (at >= bytes.size()) break;
    PutSector(disk, sector, bytes.subspan(at, std::min<std::size_t>(sectorBytes, bytes.size() - at)));
  }
  opened.error = DecodeSystemTrack(disk);
  if (opened.Ok()) disk.geometry = TrdGeometry(disk.info.diskType, tracks);
  return opened;
}

}  // namespace image

/*
 * Builds a Disk from the bytes of a TRD image. Both ReadTrd forms end in the vector one, which
 * pads the bytes to whole tracks, notes how much of each sector the input held, then decodes the
 * system track and derives the geometry from it. ReadTrdCatalog runs the same path on a short
 * prefix and afterwards puts in the track count of the whole file.
 */
#include "image/trd.h"

#include <algorithm>

namespace image {

Geometry TrdGeometry(uint8_t diskType, int logicalTracks) {
  switch (diskType) {
    case 0x16: return Geometry{80, 2, sectorsPerTrack, sectorBytes};
    case 0x17: return Geometry{40, 2, sectorsPerTrack, sectorBytes};
    case 0x18: return Geometry{80, 1, sectorsPerTrack, sectorBytes};
    case 0x19: return Geometry{40, 1, sectorsPerTrack, sectorBytes};
    // Rounds up, so 159 tracks give 80 cylinders.
    default: return Geometry{(logicalTracks + 1) / 2, 2, sectorsPerTrack, sectorBytes};
  }
}

namespace {

constexpr std::size_t trackBytes = static_cast<std::size_t>(sectorsPerTrack) * sectorBytes;

int TracksOf(uint64_t size) {
  // A track begun counts as a whole one; the cap is applied in 64 bits, before the narrowing to
  // int.
  return static_cast<int>(std::min<uint64_t>((size + trackBytes - 1) / trackBytes, maxLogicalTracks));
}

}  // namespace

Opened ReadTrdCatalog(std::span<const uint8_t> bytes, uint64_t fileSize) {
  constexpr std::size_t systemTrackBytes = 9 * sectorBytes;
  Opened opened = ReadTrd(bytes.first(std::min(bytes.size(), systemTrackBytes)));
  // ReadTrd counted the prefix's tracks, so count and geometry are both set again from fileSize.
  opened.disk.logicalTracks = TracksOf(fileSize);
  if (opened.Ok()) opened.disk.geometry = TrdGeometry(opened.disk.info.diskType, opened.disk.logicalTracks);
  return opened;
}

Opened ReadTrd(std::span<const uint8_t> bytes) { return ReadTrd(std::vector<uint8_t>(bytes.begin(), bytes.end())); }

Opened ReadTrd(std::vector<uint8_t>&& bytes) {
  int tracks = TracksOf(bytes.size());
  // Taken before the move below, which empties bytes.
  std::size_t size = std::min(bytes.size(), static_cast<std::size_t>(tracks) * trackBytes);
  Opened opened;
  Disk& disk = opened.disk;
  disk.format = Format::Trd;
  disk.logicalTracks = tracks;
  // The file's bytes are the data area itself: taken over, not copied.
  disk.data = std::move(bytes);
  // Fills a last partial track with zeros, or drops what lies past the track cap; held tells the
  // padding from real bytes.
  disk.data.resize(static_cast<std::size_t>(tracks) * trackBytes);
  disk.held.assign(static_cast<std::size_t>(tracks) * sectorsPerTrack, 0);
  std::fill(disk.held.begin(), disk.held.begin() + static_cast<std::ptrdiff_t>(size / sectorBytes), sectorBytes);
  // With 600 bytes, sectors 0 and 1 are full and sector 2 holds 88. The index stays in range,
  // since a size with a remainder is below the whole tracks' size.
  if (size % sectorBytes != 0) disk.held[size / sectorBytes] = static_cast<uint16_t>(size % sectorBytes);
  opened.error = DecodeSystemTrack(disk);
  if (opened.Ok()) disk.geometry = TrdGeometry(disk.info.diskType, tracks);
  return opened;
}

}  // namespace image

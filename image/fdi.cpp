#include "image/fdi.h"

#include <algorithm>
#include <string>

#include "image/trd.h"

namespace image {

namespace {

// The fixed part of the header: "FDI", write protection, cylinders (word),
// heads (word), description offset (word), data offset (word), length of the
// extra header data (word). The track headers follow the extra data.
constexpr std::size_t fixedHeaderBytes = 14;
constexpr std::size_t cylindersOffset = 4;
constexpr std::size_t headsOffset = 6;
constexpr std::size_t dataOffsetOffset = 10;
constexpr std::size_t extraLengthOffset = 12;

// A track header: offset of the track's data from the data offset (32 bits),
// two reserved bytes, the number of sectors, then one entry per sector.
constexpr std::size_t trackHeaderBytes = 7;
constexpr std::size_t trackSectorCountOffset = 6;
// A sector entry: cylinder, head, sector number, size code (128 << code
// bytes), flags, offset of the sector from the track's data (word).
constexpr std::size_t sectorEntryBytes = 7;
constexpr std::size_t sectorNumberOffset = 2;
constexpr std::size_t sectorSizeCodeOffset = 3;
constexpr std::size_t sectorDataOffset = 5;
constexpr int trdosSizeCode = 1;    // 256 bytes
constexpr int largestSizeCode = 5;  // 4096 bytes, the largest a sector's flags speak of

uint32_t Word(const uint8_t* bytes) { return static_cast<uint32_t>(bytes[0] | (bytes[1] << 8)); }
uint32_t DoubleWord(const uint8_t* bytes) { return Word(bytes) | (Word(bytes + 2) << 16); }

// The data area straight through from the fallback offset, for an image
// whose header cannot be trusted.
Opened ReadHeaderless(std::span<const uint8_t> bytes) {
  if (bytes.size() < fdiFallbackDataOffset) {
    return Failed(Problem::HeaderCut, "the image ends inside its 19328-byte header", static_cast<int64_t>(bytes.size()));
  }
  Opened opened = ReadTrd(bytes.subspan(fdiFallbackDataOffset));
  opened.disk.format = Format::Fdi;
  opened.disk.warnings.push_back(Warning{"the header is not sound: the data is read from byte 19328 on", 0});
  return opened;
}

// What one walk of the track headers found.
struct SectorTally {
  int missing = 0;         // 256-byte sectors whose data lies past the end of the file
  int otherSize = 0;       // sectors of another size than 256 bytes, skipped
  int64_t firstMissingAt = -1;
  int64_t firstOtherAt = -1;
};

}  // namespace

Opened ReadFdi(std::span<const uint8_t> bytes) {
  std::size_t fileSize = bytes.size();
  if (fileSize < fixedHeaderBytes || bytes[0] != 'F' || bytes[1] != 'D' || bytes[2] != 'I') return ReadHeaderless(bytes);
  const uint8_t* header = bytes.data();
  uint32_t cylinders = Word(header + cylindersOffset);
  uint32_t heads = Word(header + headsOffset);
  uint32_t dataOffset = Word(header + dataOffsetOffset);
  std::size_t firstTrackHeader = fixedHeaderBytes + Word(header + extraLengthOffset);
  // Each track header takes at least 7 bytes of the file: a count of tracks
  // the file cannot hold is not walked at all.
  uint64_t trackCount = static_cast<uint64_t>(cylinders) * heads;
  if (cylinders == 0 || heads == 0 || firstTrackHeader > fileSize ||
      trackCount > (fileSize - firstTrackHeader) / trackHeaderBytes) {
    return ReadHeaderless(bytes);
  }
  // Track headers come in cylinder-then-head order, so the t-th of them is
  // logical track t: cylinder t div heads, head t mod heads.
  int tracks = static_cast<int>(std::min<uint64_t>(trackCount, maxLogicalTracks));
  Opened opened;
  opened.disk = EmptyDisk(Format::Fdi, Geometry{static_cast<int>(cylinders), static_cast<int>(heads), 0, 0}, tracks);
  Disk& disk = opened.disk;
  SectorTally tally;
  std::size_t position = firstTrackHeader;
  int mostSectors = 0;
  int commonSize = 0;
  for (uint64_t track = 0; track < trackCount; ++track) {
    if (position + trackHeaderBytes > fileSize) return ReadHeaderless(bytes);
    const uint8_t* trackBytes = bytes.data() + position;
    std::size_t sectors = trackBytes[trackSectorCountOffset];
    std::size_t tableBytes = trackHeaderBytes + sectors * sectorEntryBytes;
    if (position + tableBytes > fileSize) return ReadHeaderless(bytes);
    mostSectors = std::max(mostSectors, static_cast<int>(sectors));
    uint64_t trackData = static_cast<uint64_t>(dataOffset) + DoubleWord(trackBytes);
    for (std::size_t slot = 0; slot < sectors; ++slot) {
      const uint8_t* entry = trackBytes + trackHeaderBytes + slot * sectorEntryBytes;
      int64_t entryAt = static_cast<int64_t>(position + trackHeaderBytes + slot * sectorEntryBytes);
      uint64_t at = trackData + Word(entry + sectorDataOffset);
      int sizeCode = entry[sectorSizeCodeOffset];
      if (commonSize == 0 && sizeCode <= largestSizeCode) commonSize = 128 << sizeCode;
      if (sizeCode != trdosSizeCode) {
        if (tally.otherSize++ == 0) tally.firstOtherAt = entryAt;
        continue;
      }
      int number = entry[sectorNumberOffset];
      if (track >= static_cast<uint64_t>(tracks) || number < 1 || number > sectorsPerTrack) continue;
      uint32_t index = static_cast<uint32_t>(track * sectorsPerTrack + static_cast<uint64_t>(number - 1));
      // A number listed twice: the first one is the sector a read finds.
      if (disk.held[index] != 0) continue;
      if (at >= fileSize) {
        if (tally.missing++ == 0) tally.firstMissingAt = entryAt;
        continue;
      }
      std::size_t available = std::min<std::size_t>(sectorBytes, fileSize - at);
      if (available < static_cast<std::size_t>(sectorBytes) && tally.missing++ == 0) tally.firstMissingAt = entryAt;
      PutSector(disk, index, bytes.subspan(at, available));
    }
    position += tableBytes;
  }
  disk.geometry.sectorsPerTrack = mostSectors;
  disk.geometry.sectorBytes = commonSize;
  if (tally.missing > 0) {
    disk.warnings.push_back(Warning{std::to_string(tally.missing) +
                                        " sectors the header lists lie past the end of the file, in whole or in part",
                                    tally.firstMissingAt});
  }
  if (tally.otherSize > 0) {
    disk.warnings.push_back(
        Warning{std::to_string(tally.otherSize) + " sectors are not of 256 bytes and are skipped", tally.firstOtherAt});
  }
  opened.error = DecodeSystemTrack(disk);
  return opened;
}

}  // namespace image

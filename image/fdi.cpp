#include "image/fdi.h"

#include <cerrno>
#include <unistd.h>

#include "image/records.h"
#include "platform/runtime.h"

namespace image {

namespace {

// The fixed part of the header: "FDI", write protection, cylinders (word),
// heads (word), description offset (word), data offset (word), length of the
// extra header data (word). The track headers follow the extra data.
constexpr int fixedHeaderBytes = 14;
constexpr int cylindersOffset = 4;
constexpr int headsOffset = 6;
constexpr int dataOffsetOffset = 10;
constexpr int extraLengthOffset = 12;

// A track header: offset of the track's data from the data offset (32 bits),
// two reserved bytes, the number of sectors, then one entry per sector.
constexpr int trackHeaderBytes = 7;
constexpr int trackSectorCountOffset = 6;
// A sector entry: cylinder, head, sector number, size code (128 << code
// bytes), flags, offset of the sector from the track's data (word).
constexpr int sectorEntryBytes = 7;
constexpr int sectorNumberOffset = 2;
constexpr int sectorSizeCodeOffset = 3;
constexpr int sectorDataOffset = 5;
constexpr int trdosSizeCode = 1;  // 256 bytes
constexpr int largestSizeCode = 5;  // 4096 bytes, the largest a sector's flags speak of

constexpr int maxTrackBytes = trackHeaderBytes + 255 * sectorEntryBytes;
constexpr int64_t notListed = -1;

int64_t sectorOffsets[fdiMapTracks][sectorsPerTrack];

// The track headers are read through one window of the file, so that a
// header of many small tracks costs few reads.
constexpr int windowBytes = 65536;
uint8_t window[windowBytes];
int64_t windowStart = 0;
int windowLength = 0;

uint32_t Word(const uint8_t* bytes) { return static_cast<uint32_t>(bytes[0] | (bytes[1] << 8)); }
uint32_t DoubleWord(const uint8_t* bytes) { return Word(bytes) | (Word(bytes + 2) << 16); }

void ClearMap() {
  for (auto& track : sectorOffsets) {
    for (int64_t& offset : track) offset = notListed;
  }
}

// Reads up to count bytes at offset; returns how many arrived before the end
// of the file.
int ReadAt(int file, int64_t offset, uint8_t* buffer, int count) {
  int total = 0;
  while (total < count) {
    ssize_t got = pread(file, buffer + total, static_cast<std::size_t>(count - total), offset + total);
    if (got < 0) {
      if (errno == EINTR) continue;
      platform::RunTimeError(errno);
    }
    if (got == 0) break;
    total += static_cast<int>(got);
  }
  return total;
}

// The count bytes (at most maxTrackBytes) at offset, or as many of them as
// the file holds; sets available to how many that is.
const uint8_t* HeaderBytes(int file, int64_t offset, int count, int& available) {
  if (offset < windowStart || offset + count > windowStart + windowLength) {
    windowStart = offset;
    windowLength = ReadAt(file, offset, window, windowBytes);
  }
  int64_t held = windowStart + windowLength - offset;
  available = held < count ? static_cast<int>(held) : count;
  return window + (offset - windowStart);
}

// Walks the track headers from position on; false as soon as a track header
// or a sector it lists does not lie inside the file. Fills the map with the
// first 256-byte sector of each number 1..16 of every track the map holds.
bool ReadTracks(int file, int64_t fileSize, uint64_t trackCount, int64_t position, uint32_t dataOffset) {
  for (uint64_t track = 0; track < trackCount; ++track) {
    // Each track header takes at least 7 bytes of the file, so the walk ends
    // within fileSize / 7 steps whatever the track count says.
    if (position + trackHeaderBytes > fileSize) return false;
    int got = 0;
    const uint8_t* trackBytes = HeaderBytes(file, position, maxTrackBytes, got);
    if (got < trackHeaderBytes) return false;
    int sectors = trackBytes[trackSectorCountOffset];
    int tableBytes = trackHeaderBytes + sectors * sectorEntryBytes;
    if (got < tableBytes) return false;
    uint64_t trackData = static_cast<uint64_t>(dataOffset) + DoubleWord(trackBytes);
    for (int slot = 0; slot < sectors; ++slot) {
      const uint8_t* entry = trackBytes + trackHeaderBytes + slot * sectorEntryBytes;
      uint64_t at = trackData + Word(entry + sectorDataOffset);
      int sizeCode = entry[sectorSizeCodeOffset];
      // A sector of a size no controller writes must at least begin inside.
      uint64_t size = sizeCode <= largestSizeCode ? uint64_t{128} << sizeCode : 1;
      if (at + size > static_cast<uint64_t>(fileSize)) return false;
      int number = entry[sectorNumberOffset];
      if (track < fdiMapTracks && sizeCode == trdosSizeCode && number >= 1 && number <= sectorsPerTrack) {
        int64_t& offset = sectorOffsets[track][number - 1];
        // A number listed twice: the first one is the sector a read finds.
        if (offset == notListed) offset = static_cast<int64_t>(at);
      }
    }
    position += tableBytes;
  }
  return true;
}

}  // namespace

bool ReadFdiHeader(int file, int64_t fileSize, uint16_t& headerDataOffset) {
  ClearMap();
  windowStart = 0;
  windowLength = 0;
  uint8_t header[fixedHeaderBytes];
  if (fileSize < fixedHeaderBytes || ReadAt(file, 0, header, fixedHeaderBytes) < fixedHeaderBytes) return false;
  if (header[0] != 'F' || header[1] != 'D' || header[2] != 'I') return false;
  uint32_t cylinders = Word(header + cylindersOffset);
  uint32_t heads = Word(header + headsOffset);
  uint32_t dataOffset = Word(header + dataOffsetOffset);
  if (cylinders == 0 || heads == 0 || dataOffset >= fileSize) return false;
  // Track headers come in cylinder-then-head order, so the t-th of them is
  // logical track t: cylinder t div heads, head t mod heads.
  uint64_t trackCount = static_cast<uint64_t>(cylinders) * heads;
  int64_t firstTrack = fixedHeaderBytes + static_cast<int64_t>(Word(header + extraLengthOffset));
  if (!ReadTracks(file, fileSize, trackCount, firstTrack, dataOffset)) {
    ClearMap();
    return false;
  }
  headerDataOffset = static_cast<uint16_t>(dataOffset);
  return true;
}

int64_t FdiSectorOffset(uint32_t dataAreaSector) {
  if (dataAreaSector >= fdiMapSectors) return notListed;
  return sectorOffsets[dataAreaSector / sectorsPerTrack][dataAreaSector % sectorsPerTrack];
}

}  // namespace image

#include "image/catalogreading.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "image/fdi.h"
#include "image/formattable.h"
#include "image/scl.h"
#include "image/td0.h"
#include "image/trd.h"
#include "image/udi.h"
#include "base/bytes.h"

namespace image {

namespace {

constexpr uint64_t systemTrackBytes = 9 * sectorBytes;

using base::DoubleWord;
using base::Word;

// The file fetched from its start on, in pieces that double: the track
// tables of an FDI are walked through it.
class Prefix {
 public:
  explicit Prefix(ByteSource& source) : source_(source) {}
  // Bytes 0 .. end (cut to the file) fetched.
  bool Reach(uint64_t end) {
    end = std::min(end, source_.Size());
    if (end <= reached_) return true;
    uint64_t to = std::min(source_.Size(), std::max(end, reached_ * 2));
    if (!source_.Fetch(reached_, to - reached_)) return false;
    reached_ = to;
    return true;
  }

 private:
  ByteSource& source_;
  uint64_t reached_ = 0;
};

// What ReadFdi looks at: the header and the track tables, as it walks them,
// and the 256-byte sectors numbered 1 to 16 that track 0's table lists; or,
// for a header that is not sound or a table the file cuts, the system track
// of the data area read from byte 19328.
bool FetchFdi(ByteSource& source) {
  constexpr uint64_t firstPiece = 16 * 1024;
  constexpr std::size_t trackHeaderBytes = 7;
  constexpr std::size_t sectorEntryBytes = 7;
  uint64_t size = source.Size();
  Prefix prefix(source);
  if (!prefix.Reach(firstPiece)) return false;
  const uint8_t* bytes = source.Bytes().data();
  bool sound = size >= 14 && bytes[0] == 'F' && bytes[1] == 'D' && bytes[2] == 'I';
  uint64_t trackCount = sound ? static_cast<uint64_t>(Word(bytes + 4)) * Word(bytes + 6) : 0;
  uint64_t dataOffset = sound ? Word(bytes + 10) : 0;
  uint64_t position = sound ? 14 + Word(bytes + 12) : 0;
  sound = sound && trackCount != 0 && position <= size && trackCount <= (size - position) / trackHeaderBytes;
  uint64_t low = UINT64_MAX;
  uint64_t high = 0;
  for (uint64_t track = 0; sound && track < trackCount; ++track) {
    if (position + trackHeaderBytes > size) {
      sound = false;
      break;
    }
    if (!prefix.Reach(position + trackHeaderBytes)) return false;
    std::size_t sectors = bytes[position + 6];
    uint64_t tableBytes = trackHeaderBytes + sectors * sectorEntryBytes;
    if (position + tableBytes > size) {
      sound = false;
      break;
    }
    if (!prefix.Reach(position + tableBytes)) return false;
    if (track == 0) {
      uint64_t trackData = dataOffset + DoubleWord(bytes + position);
      for (std::size_t slot = 0; slot < sectors; ++slot) {
        const uint8_t* entry = bytes + position + trackHeaderBytes + slot * sectorEntryBytes;
        if (entry[3] != 1 || entry[2] < 1 || entry[2] > sectorsPerTrack) continue;
        uint64_t at = trackData + Word(entry + 5);
        if (at >= size) continue;
        low = std::min(low, at);
        high = std::max(high, at + sectorBytes);
      }
    }
    position += tableBytes;
  }
  if (!sound) return source.Fetch(fdiFallbackDataOffset, systemTrackBytes);
  if (low >= high) return true;
  // Track 0's sectors lie together in any image a program wrote: one read.
  constexpr uint64_t oneRead = 64 * 1024;
  if (high - low <= oneRead) return source.Fetch(low, high - low);
  uint64_t trackData = dataOffset + DoubleWord(bytes + 14 + Word(bytes + 12));
  const uint8_t* table = bytes + 14 + Word(bytes + 12);
  for (std::size_t slot = 0; slot < table[6]; ++slot) {
    const uint8_t* entry = table + trackHeaderBytes + slot * sectorEntryBytes;
    if (!source.Fetch(trackData + Word(entry + 5), sectorBytes)) return false;
  }
  return true;
}

// The header and track 0's record, plain (type, length, bytes, bitmap) or
// Fuse's compressed one (F0, packed length less one, type, length, data).
bool FetchUdi(ByteSource& source) {
  constexpr uint64_t headerBytes = 16;
  uint64_t size = source.Size();
  if (!source.Fetch(0, headerBytes)) return false;
  if (size < headerBytes) return true;
  const uint8_t* bytes = source.Bytes().data();
  uint64_t first = headerBytes + DoubleWord(bytes + 12);
  if (!source.Fetch(first, 6)) return false;
  if (first + 3 > size) return true;
  uint32_t length = Word(bytes + first + 1);
  uint64_t record = bytes[first] == 0xF0 ? 6 + uint64_t{length} + 1 : 3 + uint64_t{length} + (length + 7) / 8;
  return source.Fetch(first, record);
}

Opened FetchFailed() {
  int error = errno;
  return Failed(Problem::ReadFailed, std::strerror(error), -1, error);
}

}  // namespace

Opened TrdCatalog(ByteSource& source) {
  if (!source.Fetch(0, systemTrackBytes)) return FetchFailed();
  return ReadTrdCatalog(source.Bytes(), source.Size());
}

Opened SclCatalog(ByteSource& source) {
  std::span<const uint8_t> bytes = source.Bytes();
  bool fetched = source.Fetch(0, sclHeadersOffset) &&
                 (source.Size() <= static_cast<uint64_t>(sclCountOffset) ||
                  source.Fetch(sclHeadersOffset, uint64_t{bytes[sclCountOffset]} * sclHeaderBytes));
  if (!fetched) return FetchFailed();
  return ReadScl(bytes, Reading::CatalogOnly);
}

Opened FdiCatalog(ByteSource& source) {
  if (!FetchFdi(source)) return FetchFailed();
  return ReadFdi(source.Bytes(), Reading::CatalogOnly);
}

Opened UdiCatalog(ByteSource& source) {
  if (!FetchUdi(source)) return FetchFailed();
  return ReadUdi(source.Bytes(), Reading::CatalogOnly);
}

Opened Td0Catalog(ByteSource& source) {
  if (!source.Fetch(0, source.Size())) return FetchFailed();
  return ReadTd0(source.Bytes(), Reading::CatalogOnly);
}

Opened ReadCatalog(Format format, ByteSource& source) {
  const FormatRow& row = RowOf(format);
  Opened opened;
  if (row.catalog != nullptr) {
    opened = row.catalog(source);
  } else if (!source.Fetch(0, source.Size())) {
    opened = FetchFailed();
  } else {
    opened = row.read(source.Bytes());
  }
  opened.disk.fileSize = static_cast<int64_t>(source.Size());
  return opened;
}

}  // namespace image

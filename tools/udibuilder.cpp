/*
 * Builds a UDI disk image from a TR-DOS disk. UdiBytes takes the disk's sectors as one flat area
 * and lays out each track as the bytes a controller would see, with gaps, sync marks, ID fields,
 * data fields and CRCs. PutSector writes one sector into a Track, and TrackRecord turns the
 * finished track into its record, with a bitmap of the marks and zlib packing on request. The
 * layout's faults are applied while sectors are written, so that damaged tracks are otherwise
 * formed like good ones. The file length and the checksum come last because they depend on what
 * precedes them.
 */
#include "tools/udibuilder.h"

#include <zlib.h>

#include <algorithm>
#include <stdexcept>

namespace diskbuilder {

namespace {

using Bytes = std::vector<uint8_t>;

// A track as it is written: its bytes and, per byte, whether it is a sync
// mark written with a clock bit missing.
struct Track {
  Bytes bytes;
  std::vector<bool> marks;

  // Bytes and marks grow together here, so marks[k] belongs to bytes[k]. Adding to one of them
  // elsewhere would shift the bitmap against the track.
  void Put(uint8_t byte, int count = 1, bool mark = false) {
    for (int k = 0; k < count; ++k) {
      bytes.push_back(byte);
      marks.push_back(mark);
    }
  }
  void Put(const Bytes& more) {
    for (uint8_t byte : more) Put(byte);
  }
};

// The controller's CRC-16 (polynomial 0x1021, from 0xFFFF), high byte first.
void PutCrc(Track& track, std::size_t from, int offBy) {
  uint16_t crc = 0xFFFF;
  for (std::size_t k = from; k < track.bytes.size(); ++k) {
    for (int bit = 7; bit >= 0; --bit) {
      bool top = ((crc >> 15) ^ (track.bytes[k] >> bit)) & 1;
      crc = static_cast<uint16_t>(crc << 1);
      if (top) crc ^= 0x1021;
    }
  }
  // An offBy of 1 gives a CRC that cannot match; 0 leaves it right.
  crc = static_cast<uint16_t>(crc + offBy);
  track.Put(static_cast<uint8_t>(crc >> 8));
  track.Put(static_cast<uint8_t>(crc & 0xFF));
}

struct SectorField {
  int cylinder;
  int head;
  int number;
  int sizeCode;
  // PutSector writes as many bytes as there are here, whatever sizeCode says, so the two must be
  // changed together.
  Bytes data;
  bool badIdCrc = false;
  bool badDataCrc = false;
  bool hasData = true;
  uint8_t dataMark = 0xFB;
  bool marked = true;  // the syncs written as marks, with a clock bit missing
};

void PutSector(Track& track, const SectorField& field) {
  // Gap 3 of the sector before (or the end of the index gap), then the ID.
  track.Put(0x00, 12);
  // Taken after the zeros, because the CRC starts at the first sync byte and covers all three.
  std::size_t idAt = track.bytes.size();
  // An unmarked field has the same bytes and the same CRC; just the entries in marks differ.
  track.Put(0xA1, 3, field.marked);
  track.Put(0xFE);
  track.Put(static_cast<uint8_t>(field.cylinder));
  track.Put(static_cast<uint8_t>(field.head));
  track.Put(static_cast<uint8_t>(field.number));
  track.Put(static_cast<uint8_t>(field.sizeCode));
  PutCrc(track, idAt, field.badIdCrc ? 1 : 0);
  // Gap 2, then the data field.
  track.Put(0x4E, 22);
  if (field.hasData) {
    track.Put(0x00, 12);
    std::size_t dataAt = track.bytes.size();
    track.Put(0xA1, 3, field.marked);
    track.Put(field.dataMark);
    track.Put(field.data);
    PutCrc(track, dataAt, field.badDataCrc ? 1 : 0);
  } else {
    // Gap bytes replace the zeros, syncs and mark, data and CRC one for one: 12 + 4 + 256 + 2 =
    // 274 for a sector of 256 bytes. The sectors after it stay where they would be.
    track.Put(0x4E, 12 + 4 + static_cast<int>(field.data.size()) + 2);
  }
  track.Put(0x4E, 54);
}

// Faults are looked up by sector and kind, so one sector can have several at once.
bool Has(const UdiLayout& layout, uint32_t sector, UdiFault fault) {
  return std::any_of(layout.faults.begin(), layout.faults.end(),
                     [&](const UdiSectorFault& f) { return f.sector == sector && f.fault == fault; });
}

Bytes TrackRecord(const Track& track, uint8_t type, bool clockMarks, bool compressed) {
  std::size_t length = track.bytes.size();
  // The record stores the track's length in one word.
  if (length > 0xFFFF) throw std::runtime_error("UDI track too long");
  Bytes body = track.bytes;
  Bytes bitmap((length + 7) / 8, 0);
  for (std::size_t k = 0; k < length && clockMarks; ++k) {
    // One bit stands for each track byte, lowest bit first. The index mark's C2 bytes at 92 to 94
    // set bits 4 to 6 of bitmap byte 11, which gives 0x70. With clockMarks off the bitmap keeps
    // its size but stays 0.
    if (track.marks[k]) bitmap[k / 8] = static_cast<uint8_t>(bitmap[k / 8] | (1 << (k % 8)));
  }
  body.insert(body.end(), bitmap.begin(), bitmap.end());
  Bytes record;
  if (!compressed) {
    record = {type, static_cast<uint8_t>(length & 0xFF), static_cast<uint8_t>(length >> 8)};
    record.insert(record.end(), body.begin(), body.end());
    return record;
  }
  uLongf packedLength = compressBound(static_cast<uLong>(body.size()));
  Bytes packed(packedLength);
  // compress2 replaces packedLength, at first the room available, with the size really used.
  if (compress2(packed.data(), &packedLength, body.data(), static_cast<uLong>(body.size()), 9) != Z_OK ||
      packedLength > 0x10000) {
    throw std::runtime_error("UDI track does not compress");
  }
  packed.resize(packedLength);
  // The packed size is stored less one, so that 0x10000 still fits a word as 0xFFFF.
  std::size_t stored = packedLength - 1;
  // The second length is that of the unpacked track bytes alone, without the bitmap that is packed
  // along with them.
  record = {0xF0, static_cast<uint8_t>(stored & 0xFF), static_cast<uint8_t>(stored >> 8),
            type, static_cast<uint8_t>(length & 0xFF), static_cast<uint8_t>(length >> 8)};
  record.insert(record.end(), packed.begin(), packed.end());
  return record;
}

// Overwrites four bytes that must already exist; it does not make the vector longer.
void PutLe32(Bytes& bytes, std::size_t at, uint32_t value) {
  for (int k = 0; k < 4; ++k) bytes[at + static_cast<std::size_t>(k)] = static_cast<uint8_t>(value >> (8 * k));
}

}  // namespace

std::vector<uint8_t> UdiBytes(const Disk& disk, const UdiLayout& layout) {
  Bytes area = TrdBytes(disk);
  constexpr std::size_t trackArea = static_cast<std::size_t>(image::sectorsPerTrack) * image::sectorBytes;
  int areaTracks = static_cast<int>(area.size() / trackArea);
  // A count not given is worked out from the disk, rounded up so that an odd last track gets a
  // cylinder: 161 tracks on 2 heads give 81.
  int cylinders = layout.cylinders > 0 ? layout.cylinders : (areaTracks + layout.heads - 1) / layout.heads;
  if (cylinders < 1 || cylinders > 256 || layout.heads < 1 || layout.heads > 2) {
    throw std::runtime_error("UDI geometry out of range");
  }
  // Bytes 4 to 7 stay 0 until the file's length is known; byte 8 stays 0 for good.
  Bytes file(16, 0);
  file[0] = 'U';
  file[1] = 'D';
  file[2] = 'I';
  file[3] = '!';
  file[9] = static_cast<uint8_t>(cylinders - 1);
  file[10] = static_cast<uint8_t>(layout.heads - 1);
  file[11] = layout.unusedByte;
  PutLe32(file, 12, static_cast<uint32_t>(layout.extraHeader.size()));
  file.insert(file.end(), layout.extraHeader.begin(), layout.extraHeader.end());

  static const int interleave[16] = {1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15, 8, 16};
  for (int t = 0; t < cylinders * layout.heads; ++t) {
    int cylinder = t / layout.heads;
    int head = t % layout.heads;
    Track track;
    // Gap 4a, the index mark (C2 C2 C2 FC), gap 1.
    track.Put(0x4E, 80);
    track.Put(0x00, 12);
    track.Put(0xC2, 3, true);
    track.Put(0xFC);
    track.Put(0x4E, 50);
    // A blank track still gets its index mark and gaps, but no sectors.
    bool blank = std::find(layout.blankTracks.begin(), layout.blankTracks.end(), t) != layout.blankTracks.end();
    for (int slot = 0; slot < image::sectorsPerTrack && !blank; ++slot) {
      int number = layout.interleaved ? interleave[slot] : slot + 1;
      // Sector numbers count from 1 on the track but from 0 on the disk: with 16 sectors a track,
      // number 5 of track 3 is sector 52. The faults use this disk-wide number.
      uint32_t sector = static_cast<uint32_t>(t * image::sectorsPerTrack + number - 1);
      if (Has(layout, sector, UdiFault::Missing)) continue;
      Bytes data(image::sectorBytes, 0);
      std::size_t at = static_cast<std::size_t>(sector) * image::sectorBytes;
      // Sectors beyond the disk's area keep their zeros, which lets the layout ask for more
      // cylinders than the disk fills.
      if (at + image::sectorBytes <= area.size()) {
        std::copy_n(area.begin() + static_cast<std::ptrdiff_t>(at), image::sectorBytes, data.begin());
      }
      SectorField field{cylinder, layout.headZero ? 0 : head, number, 1, data};
      Bytes decoy(data.size());
      // Inverted data differs from the real sector in every byte, so a reader that takes a decoy
      // gives visibly wrong contents.
      std::transform(data.begin(), data.end(), decoy.begin(), [](uint8_t b) { return static_cast<uint8_t>(~b); });
      // Decoys are written before the real sector and copied before its own faults are set, so
      // each carries only its own defect.
      if (Has(layout, sector, UdiFault::DecoyBadId)) {
        SectorField copy = field;
        copy.data = decoy;
        copy.badIdCrc = true;
        PutSector(track, copy);
      }
      if (Has(layout, sector, UdiFault::DecoyUnmarked)) {
        SectorField copy = field;
        copy.data = decoy;
        copy.marked = false;
        PutSector(track, copy);
      }
      if (Has(layout, sector, UdiFault::DecoyCylinder)) {
        SectorField copy = field;
        copy.data = decoy;
        copy.cylinder = cylinder + 1;
        PutSector(track, copy);
      }
      field.badIdCrc = Has(layout, sector, UdiFault::BadIdCrc);
      field.badDataCrc = Has(layout, sector, UdiFault::BadDataCrc);
      field.hasData = !Has(layout, sector, UdiFault::NoData);
      if (Has(layout, sector, UdiFault::OtherCylinder)) field.cylinder = cylinder + 1;
      if (Has(layout, sector, UdiFault::DeletedMark)) field.dataMark = 0xF8;
      // Size code 2 means 128 << 2 = 512 bytes, so a pattern is added behind the sector's own data
      // to match.
      if (Has(layout, sector, UdiFault::Size512)) {
        field.sizeCode = 2;
        for (int k = 0; k < image::sectorBytes; ++k) field.data.push_back(PatternByte(static_cast<uint32_t>(k)));
      }
      PutSector(track, field);
    }
    // A short track is filled up with gap bytes; one already longer than trackBytes is left as it
    // is, not cut.
    if (track.bytes.size() < static_cast<std::size_t>(layout.trackBytes)) {
      track.Put(0x4E, layout.trackBytes - static_cast<int>(track.bytes.size()));
    }
    uint8_t type = 0x00;
    for (const UdiTrackType& given : layout.trackTypes) {
      // When a track is listed more than once, the last entry counts.
      if (given.track == t) type = given.type;
    }
    Bytes record = TrackRecord(track, type, layout.clockMarks, layout.compressed);
    file.insert(file.end(), record.begin(), record.end());
  }
  file.insert(file.end(), layout.afterTracks.begin(), layout.afterTracks.end());
  // The length takes in everything so far, but not the checksum or the trailing bytes. It must be
  // in place before the checksum is taken, which covers it.
  PutLe32(file, 4, static_cast<uint32_t>(file.size()));
  uint32_t crc = UdiTextCrc(file) + (layout.badCrc ? 1 : 0);
  file.resize(file.size() + 4);
  PutLe32(file, file.size() - 4, crc);
  file.insert(file.end(), layout.trailing.begin(), layout.trailing.end());
  return file;
}

// The UDI 1.0 text's CRC as it is written there: signed 32-bit values and an
// arithmetic shift, the register inverted after every byte.
uint32_t UdiTextCrc(std::span<const uint8_t> bytes) {
  int32_t crc = -1;
  for (uint8_t symbol : bytes) {
    // This undoes the inversion made after the byte before and mixes in the new byte; for the
    // first byte it cancels the starting -1. No bytes at all give 0xFFFFFFFF, and so does a single
    // 0 byte.
    crc ^= -1 ^ symbol;
    for (int k = 8; k--;) {
      // The mask is all ones when the lowest bit is set, else 0, and must be taken before the
      // shift drops that bit.
      int32_t temp = -(crc & 1);
      // The sign bit is copied in from the left where the usual CRC-32 shifts in 0, so zlib's
      // crc32 cannot stand in for this loop.
      crc >>= 1;
      crc ^= static_cast<int32_t>(0xEDB88320u & static_cast<uint32_t>(temp));
    }
    crc ^= -1;
  }
  return static_cast<uint32_t>(crc);
}

}  // namespace diskbuilder

#include "image/udi.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "image/crc.h"
#include "image/tally.h"
#include "base/hex.h"

namespace image {

namespace {

using base::Hex;

constexpr std::size_t headerBytes = 16;
constexpr std::size_t sizeOffset = 4;
constexpr std::size_t lastCylinderOffset = 9;
constexpr std::size_t lastHeadOffset = 10;
constexpr std::size_t extraLengthOffset = 12;
constexpr std::size_t crcBytes = 4;

// A track record: type, length (16 bits), then the bytes and the bitmap.
constexpr std::size_t trackHeadBytes = 3;
constexpr uint8_t mfmType = 0x00;
constexpr uint8_t fmType = 0x01;  // the same layout; TR-DOS never writes FM
// Fuse's compressed record: F0, zlib length less one (16 bits), the real
// type, the track's length (16 bits), then the zlib data.
constexpr uint8_t compressedType = 0xF0;
constexpr std::size_t compressedHeadBytes = 6;

// MFM marks: three A1 syncs, then the mark byte.
constexpr uint8_t syncByte = 0xA1;
constexpr uint8_t idMark = 0xFE;
constexpr uint8_t dataMark = 0xFB;
constexpr uint8_t deletedDataMark = 0xF8;
constexpr std::size_t markBytes = 4;
// After the marks: cylinder, head, number, size code, CRC (16 bits, high first).
constexpr std::size_t idFieldBytes = markBytes + 4 + 2;
constexpr std::size_t idCylinderAt = 4;
constexpr std::size_t idNumberAt = 6;
constexpr std::size_t idSizeCodeAt = 7;
// The controller gives up on a data mark more than 43 bytes past the ID's
// last CRC byte.
constexpr std::size_t dataMarkWindow = 43;
constexpr int trdosSizeCode = 1;

uint32_t Le16(const uint8_t* bytes) { return static_cast<uint32_t>(bytes[0] | (bytes[1] << 8)); }
uint32_t Le32(const uint8_t* bytes) { return Le16(bytes) | (Le16(bytes + 2) << 16); }

// The controller's CRC of an ID or data field (CRC-16, polynomial 0x1021,
// from 0xFFFF), marks included. Every field found begins with the three
// syncs and its mark byte, so the CRC is taken on from the register they
// leave: entry b is the register after A1 A1 A1 b.
constexpr std::array<uint16_t, 256> CrcAfterMarks() {
  std::array<uint16_t, 256> registers{};
  for (uint32_t mark = 0; mark < 256; ++mark) {
    uint32_t crc = 0xFFFF;
    for (uint32_t byte : {uint32_t{syncByte}, uint32_t{syncByte}, uint32_t{syncByte}, mark}) {
      crc ^= byte << 8;
      for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x8000 ? (crc << 1) ^ 0x1021 : crc << 1) & 0xFFFF;
    }
    registers[mark] = static_cast<uint16_t>(crc);
  }
  return registers;
}

constexpr std::array<uint16_t, 256> crcAfterMarks = CrcAfterMarks();

uint16_t FieldCrc(std::span<const uint8_t> field) {
  return Crc16(field.subspan(markBytes), controllerCrcPolynomial, crcAfterMarks[field[markBytes - 1]]);
}

std::string Place(uint64_t track, uint32_t heads) {
  return "track " + std::to_string(track) + " (cylinder " + std::to_string(track / heads) + ", head " +
         std::to_string(track % heads) + ")";
}

// The tracks from track on: "10 of the 160 tracks are", "1 of the 160 tracks is".
std::string Rest(uint64_t track, uint64_t trackCount) {
  return std::to_string(trackCount - track) + " of the " + std::to_string(trackCount) + " tracks" +
         (trackCount - track == 1 ? " is" : " are");
}

struct Tallies {
  Tally badIdCrc;
  Tally badDataCrc;
  Tally noData;
  Tally otherKind;      // not a 256-byte sector numbered 1 to 16
  Tally otherCylinder;  // the ID names another cylinder than the track's
  Tally pastTrackEnd;   // the field runs past the end of the track's bytes
  Tally missing;        // numbers 1 to 16 not found on a whole track
  int tracksWithMissing = 0;
  Tally notMfm;
  uint8_t firstNotMfmType = 0;
  Tally notInflated;
};

// A track's bytes as read from the file or inflated from it.
struct TrackBytes {
  std::span<const uint8_t> data;
  std::span<const uint8_t> clocks;
  bool whole = true;     // data and bitmap both complete
  int64_t dataAt = -1;   // the file byte of data[0]; -1 when inflated
  int64_t recordAt = 0;  // the file byte of the track's record
  int64_t At(std::size_t index) const { return dataAt >= 0 ? dataAt + static_cast<int64_t>(index) : recordAt; }
};

// What the search of track 0 found, for a disk that turns out not TR-DOS.
struct TrackFindings {
  int ids = 0;
  int firstNumber = -1;
  int firstBytes = 0;
  int placed = 0;
};

class TrackScan {
 public:
  static constexpr std::size_t none = static_cast<std::size_t>(-1);

  explicit TrackScan(const TrackBytes& track) : track_(track) {
    // A bitmap that marks nothing was left empty by its writer.
    marksKnown_ = track.whole && NextMarked(0) != none;
  }

  bool IsMark(std::size_t at, uint8_t mark) const {
    const std::span<const uint8_t>& data = track_.data;
    if (at + markBytes > data.size() || data[at + 3] != mark) return false;
    for (std::size_t k = at; k < at + 3; ++k) {
      if (data[k] != syncByte) return false;
      if (marksKnown_ && !Marked(k)) return false;
    }
    return true;
  }

  // The first ID mark from from on; none when there is none.
  std::size_t NextId(std::size_t from) const {
    std::size_t end = track_.data.size();
    for (std::size_t at = NextSync(from, end); at != none; at = NextSync(at + 1, end)) {
      if (IsMark(at, idMark)) return at;
    }
    return none;
  }

  // The first data mark (normal or deleted) from from to last; none when
  // there is none or an ID mark comes first.
  std::size_t NextData(std::size_t from, std::size_t last) const {
    for (std::size_t at = NextSync(from, last + 1); at != none; at = NextSync(at + 1, last + 1)) {
      if (IsMark(at, idMark)) return none;
      if (IsMark(at, dataMark) || IsMark(at, deletedDataMark)) return at;
    }
    return none;
  }

 private:
  bool Marked(std::size_t at) const {
    std::size_t byte = at / 8;
    return byte < track_.clocks.size() && ((track_.clocks[byte] >> (at % 8)) & 1) != 0;
  }

  // Where a mark could begin from from on, before end: an A1, marked in the
  // bitmap when the bitmap is known. Only there can IsMark hold.
  std::size_t NextSync(std::size_t from, std::size_t end) const {
    const std::span<const uint8_t>& data = track_.data;
    end = std::min(end, data.size());
    while (from < end) {
      if (!marksKnown_) {
        const void* found = std::memchr(data.data() + from, syncByte, end - from);
        return found == nullptr ? none : static_cast<std::size_t>(static_cast<const uint8_t*>(found) - data.data());
      }
      std::size_t at = NextMarked(from);
      if (at >= end) return none;
      if (data[at] == syncByte) return at;
      from = at + 1;
    }
    return none;
  }

  // The first byte from from on that the bitmap marks; none when there is none.
  std::size_t NextMarked(std::size_t from) const {
    const std::span<const uint8_t>& clocks = track_.clocks;
    std::size_t byte = from / 8;
    if (byte >= clocks.size()) return none;
    unsigned bits = clocks[byte] >> (from % 8);
    if (bits != 0) return from + static_cast<std::size_t>(std::countr_zero(bits));
    // The bitmap is mostly zeros: eight bytes are tried at a time.
    for (++byte; byte + 8 <= clocks.size(); byte += 8) {
      uint64_t word;
      std::memcpy(&word, clocks.data() + byte, sizeof word);
      if (word != 0) break;
    }
    for (; byte < clocks.size(); ++byte) {
      if (clocks[byte] != 0) return byte * 8 + static_cast<std::size_t>(std::countr_zero(unsigned{clocks[byte]}));
    }
    return none;
  }

  const TrackBytes& track_;
  bool marksKnown_ = false;
};

// One sector found for a number of the track; the better ranked is kept.
struct Candidate {
  bool found = false;
  int rank = 0;             // 2 for a sound ID CRC, 1 for the track's cylinder
  std::size_t fieldAt = 0;  // the data field's first sync, in the track's bytes
  std::size_t count = 0;    // of its 256 bytes, those the track holds
  bool cut = false;         // by the track's end, so that there is no CRC to check
  bool cylinderOk = true;
  int64_t at = -1;
};

// Puts a track's sectors on the disk. The data area is written once, in
// order: the zeros of the tracks before that gave no sectors, then this
// track's 16 sectors, each padded with zeros to 256 bytes.
void PutTrack(Disk& disk, uint32_t logicalTrack, std::span<const uint8_t> data,
              const std::array<Candidate, sectorsPerTrack>& chosen) {
  std::vector<uint8_t>& area = disk.data;
  area.resize(static_cast<std::size_t>(logicalTrack) * sectorsPerTrack * sectorBytes);
  for (std::size_t k = 0; k < chosen.size(); ++k) {
    const Candidate& slot = chosen[k];
    std::size_t count = slot.found ? slot.count : 0;
    if (count > 0) {
      const uint8_t* bytes = data.data() + slot.fieldAt + markBytes;
      area.insert(area.end(), bytes, bytes + count);
    }
    area.insert(area.end(), sectorBytes - count, 0);
    disk.held[logicalTrack * sectorsPerTrack + k] = static_cast<uint16_t>(count);
  }
}

// Finds the sectors of one MFM track and puts those of TR-DOS on the disk.
// Tracks come in order of their logical track.
TrackFindings ScanTrack(const TrackBytes& track, uint32_t cylinder, uint32_t logicalTrack, Disk& disk,
                        Tallies& tallies) {
  TrackFindings findings;
  TrackScan scan(track);
  std::span<const uint8_t> data = track.data;
  std::array<Candidate, sectorsPerTrack> chosen{};
  std::size_t i = 0;
  while ((i = scan.NextId(i)) != TrackScan::none) {
    if (i + idFieldBytes > data.size()) {
      // A track cut by the end of the file is told of as such.
      if (track.whole) tallies.pastTrackEnd.Add(track.At(i));
      break;
    }
    ++findings.ids;
    const std::size_t idAt = i;
    const int64_t fileAt = track.At(idAt);
    const uint8_t* id = data.data() + idAt;
    bool idCrcOk =
        FieldCrc(data.subspan(idAt, idFieldBytes - 2)) == ((id[idFieldBytes - 2] << 8) | id[idFieldBytes - 1]);
    if (!idCrcOk) tallies.badIdCrc.Add(fileAt);
    int number = id[idNumberAt];
    int sizeCode = id[idSizeCodeAt] & 3;
    std::size_t size = static_cast<std::size_t>(128) << sizeCode;
    if (findings.firstNumber < 0) {
      findings.firstNumber = number;
      findings.firstBytes = static_cast<int>(size);
    }
    if (disk.geometry.sectorBytes == 0) disk.geometry.sectorBytes = static_cast<int>(size);
    // The data mark: after the ID, before the next ID, its last byte within
    // the window.
    std::size_t idEnd = idAt + idFieldBytes;
    std::size_t dataAt = scan.NextData(idEnd, idEnd + dataMarkWindow - markBytes);
    if (dataAt == TrackScan::none) {
      tallies.noData.Add(fileAt);
      i = idEnd;
      continue;
    }
    std::size_t bytesAt = dataAt + markBytes;
    bool cut = bytesAt + size + 2 > data.size();
    if (cut && track.whole) tallies.pastTrackEnd.Add(fileAt);
    i = cut ? data.size() : bytesAt + size + 2;
    if (sizeCode != trdosSizeCode || number < 1 || number > sectorsPerTrack) {
      tallies.otherKind.Add(fileAt);
      continue;
    }
    bool cylinderOk = id[idCylinderAt] == cylinder;
    int rank = (idCrcOk ? 2 : 0) + (cylinderOk ? 1 : 0);
    Candidate& slot = chosen[static_cast<std::size_t>(number - 1)];
    if (slot.found && slot.rank >= rank) continue;
    slot = Candidate{true, rank, dataAt, std::min(size, data.size() - bytesAt), cut, cylinderOk, fileAt};
  }
  int missing = 0;
  int64_t firstMissingAt = -1;
  for (const Candidate& slot : chosen) {
    if (!slot.found) {
      if (missing++ == 0) firstMissingAt = track.At(0);
      continue;
    }
    ++findings.placed;
    // A field cut by the track's end has no CRC to check: it counts as cut
    // only. Only the sectors kept have their CRC checked.
    std::size_t crcAt = slot.fieldAt + markBytes + sectorBytes;
    if (!slot.cut &&
        FieldCrc(data.subspan(slot.fieldAt, markBytes + sectorBytes)) != ((data[crcAt] << 8) | data[crcAt + 1])) {
      tallies.badDataCrc.Add(slot.at);
    }
    if (!slot.cylinderOk) tallies.otherCylinder.Add(slot.at);
  }
  PutTrack(disk, logicalTrack, data, chosen);
  if (track.whole && missing > 0) {
    tallies.missing.Add(firstMissingAt, missing);
    ++tallies.tracksWithMissing;
  }
  disk.geometry.sectorsPerTrack = std::max(disk.geometry.sectorsPerTrack, findings.ids);
  return findings;
}

// Inflates Fuse's compressed tracks one after another, each into the same
// buffer, which holds it until the next. Each track is a zlib stream: its
// 2-byte header is checked here as zlib checks it, and the deflate data
// after it inflated raw, for the Adler-32 at the end would cost a quarter of
// the time and decides nothing: what inflates is kept, sound or not.
class Inflater {
 public:
  Inflater() { ready_ = inflateInit2(&stream_, -MAX_WBITS) == Z_OK; }
  ~Inflater() {
    if (ready_) inflateEnd(&stream_);
  }
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;

  // Up to wanted bytes; fewer when the data ends or breaks first.
  std::span<const uint8_t> Inflate(std::span<const uint8_t> packed, std::size_t wanted) {
    if (!ready_ || !SoundHeader(packed) || inflateReset(&stream_) != Z_OK) return {};
    if (buffer_.size() < wanted) buffer_.resize(wanted);
    std::span<const uint8_t> deflated = packed.subspan(zlibHeaderBytes);
    stream_.next_in = const_cast<Bytef*>(deflated.data());
    stream_.avail_in = static_cast<uInt>(deflated.size());
    stream_.next_out = buffer_.data();
    stream_.avail_out = static_cast<uInt>(wanted);
    inflate(&stream_, Z_FINISH);
    return std::span<const uint8_t>(buffer_).first(std::min<std::size_t>(stream_.total_out, wanted));
  }

 private:
  static constexpr std::size_t zlibHeaderBytes = 2;

  // The method byte and the flags: the two as a 16-bit number a multiple of
  // 31, deflate with a window of at most 32 KB, no preset dictionary.
  static bool SoundHeader(std::span<const uint8_t> packed) {
    if (packed.size() < zlibHeaderBytes) return false;
    unsigned method = packed[0];
    unsigned flags = packed[1];
    bool presetDictionary = (flags & 0x20) != 0;
    return ((method << 8) | flags) % 31 == 0 && (method & 0x0F) == Z_DEFLATED && (method >> 4) + 8 <= MAX_WBITS &&
           !presetDictionary;
  }

  z_stream stream_{};
  bool ready_ = false;
  std::vector<uint8_t> buffer_;
};

// "1 sector has", "2 sectors have": the count and the words for it.
std::string Counted(int count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

void Warn(Disk& disk, const Tally& tally, const char* one, const char* many) {
  if (tally.count > 0) disk.warnings.push_back(Warning{Counted(tally.count, one, many), tally.firstAt});
}

// What track 0 held, for a disk with no TR-DOS sector there.
std::string Track0Text(const TrackFindings& findings) {
  if (findings.ids == 0) return "track 0 holds no sector";
  return "track 0 holds " + std::to_string(findings.ids) +
         " sector IDs and no 256-byte sector numbered 1 to 16 with its data (the first ID: sector " +
         std::to_string(findings.firstNumber) + ", " + std::to_string(findings.firstBytes) + " bytes)";
}

}  // namespace

uint32_t UdiCrc(std::span<const uint8_t> bytes) { return UdiCrc32(bytes); }

Opened ReadUdi(std::span<const uint8_t> bytes, Reading reading) {
  const std::size_t fileSize = bytes.size();
  if (fileSize < headerBytes) {
    return Failed(Problem::Malformed, "the file ends inside its 16-byte header", static_cast<int64_t>(fileSize));
  }
  const uint8_t* header = bytes.data();
  if (std::equal(header, header + 4, "udi!")) {
    return Failed(Problem::Malformed, "it begins with udi!, a UDI compressed as a whole, which is not read", 0);
  }
  if (!std::equal(header, header + 4, "UDI!")) return Failed(Problem::Malformed, "it does not begin with UDI!", 0);
  uint32_t heads = header[lastHeadOffset] + 1u;
  if (heads > 2) {
    return Failed(Problem::Malformed, "the last head is " + std::to_string(heads - 1) + ", but a disk has two at most",
                  lastHeadOffset);
  }
  uint32_t cylinders = header[lastCylinderOffset] + 1u;
  uint64_t sizeBeforeCrc = Le32(header + sizeOffset);
  if (sizeBeforeCrc < headerBytes) {
    return Failed(Problem::Malformed,
                  "the header gives the file " + std::to_string(sizeBeforeCrc) + " bytes, fewer than the header's own",
                  sizeOffset);
  }
  uint64_t firstTrack = headerBytes + static_cast<uint64_t>(Le32(header + extraLengthOffset));
  if (firstTrack > fileSize) {
    return Failed(
        Problem::Malformed,
        "the extra header data of " + std::to_string(firstTrack - headerBytes) + " bytes runs past the end of the file",
        extraLengthOffset);
  }

  uint64_t trackCount = static_cast<uint64_t>(cylinders) * heads;
  Opened opened;
  Disk& disk = opened.disk;
  disk.format = Format::Udi;
  disk.geometry = Geometry{static_cast<int>(cylinders), static_cast<int>(heads), 0, 0};
  disk.logicalTracks = static_cast<int>(std::min<uint64_t>(trackCount, maxLogicalTracks));
  // A catalog reading reads track 0 alone.
  bool catalogOnly = reading == Reading::CatalogOnly;
  std::size_t sectors = static_cast<std::size_t>(catalogOnly ? 1 : disk.logicalTracks) * sectorsPerTrack;
  disk.held.assign(sectors, 0);
  // The data area grows track by track as the tracks are searched (see
  // PutTrack), each byte written once, and is whole after the last.
  disk.data.reserve(sectors * sectorBytes);
  Inflater inflater;
  Tallies tallies;
  TrackFindings track0;
  bool track0Read = false;  // whole, MFM and searched
  bool track0Cut = true;    // by the end of the file
  Error track0Failure;      // why track 0 could not be searched at all
  std::string stopText;     // why the tracks from some track on are not read
  int64_t stopAt = -1;
  // The tracks are bounded by the file's end; the header's size says only
  // where the CRC lies. Bytes between the last track and the CRC (TRX2X
  // leaves its name there) are not part of the disk.
  std::size_t position = static_cast<std::size_t>(firstTrack);
  for (uint64_t track = 0; track < trackCount; ++track) {
    if (position + trackHeadBytes > fileSize) {
      stopText = "the file ends before " + Place(track, heads) + ": " + Rest(track, trackCount) + " missing";
      stopAt = static_cast<int64_t>(fileSize);
      break;
    }
    const uint8_t* record = bytes.data() + position;
    uint8_t type = record[0];
    TrackBytes trackBytes;
    trackBytes.recordAt = static_cast<int64_t>(position);
    std::size_t next = 0;
    bool cutByEnd = false;
    uint8_t realType = type;
    if (type == compressedType) {
      if (position + compressedHeadBytes > fileSize) {
        stopText = "the file ends inside " + Place(track, heads) + ": " + Rest(track, trackCount) +
                   " missing in whole or in part";
        stopAt = static_cast<int64_t>(fileSize);
        break;
      }
      std::size_t packedLength = Le16(record + 1) + 1u;
      realType = record[3];
      std::size_t length = Le16(record + 4);
      std::size_t packedAt = position + compressedHeadBytes;
      next = packedAt + packedLength;
      cutByEnd = next > fileSize;
      std::size_t packedHere = std::min(packedLength, fileSize - packedAt);
      std::size_t wanted = length + (length + 7) / 8;
      if (realType == mfmType) {
        std::span<const uint8_t> inflated = inflater.Inflate(bytes.subspan(packedAt, packedHere), wanted);
        trackBytes.data = inflated.first(std::min(length, inflated.size()));
        trackBytes.clocks = inflated.subspan(trackBytes.data.size());
        trackBytes.whole = inflated.size() == wanted;
        if (!trackBytes.whole && !cutByEnd) {
          tallies.notInflated.Add(trackBytes.recordAt);
          if (track == 0 && inflated.empty()) {
            track0Failure = Error{Problem::Malformed, "the compressed data of track 0 does not inflate"};
          }
        }
      }
    } else if (type == mfmType || type == fmType) {
      std::size_t length = Le16(record + 1);
      std::size_t dataAt = position + trackHeadBytes;
      next = dataAt + length + (length + 7) / 8;
      cutByEnd = next > fileSize;
      std::size_t dataHere = std::min(length, fileSize - dataAt);
      trackBytes.data = bytes.subspan(dataAt, dataHere);
      trackBytes.clocks = bytes.subspan(dataAt + dataHere, std::min(next, fileSize) - (dataAt + dataHere));
      trackBytes.whole = !cutByEnd;
      trackBytes.dataAt = static_cast<int64_t>(dataAt);
    } else {
      // No other type's length is known, so no track after it can be found.
      stopText = Place(track, heads) + " has type " + Hex(type, 2) + ", which is not read: from it on, " +
                 Rest(track, trackCount) + " missing";
      stopAt = static_cast<int64_t>(position);
      if (track == 0) {
        track0Cut = false;
        track0Failure = Error{Problem::Malformed, "track 0 has type " + Hex(type, 2) + ", which is not read"};
      }
      break;
    }
    if (realType != mfmType) {
      if (tallies.notMfm.count == 0) tallies.firstNotMfmType = realType;
      tallies.notMfm.Add(trackBytes.recordAt);
      if (track == 0 && realType == fmType) {
        track0Failure = Error{Problem::NotTrdos, "track 0 is recorded in FM, which TR-DOS does not use"};
      } else if (track == 0) {
        track0Failure = Error{Problem::Malformed,
                              "track 0 has type " + Hex(realType, 2) + " in its compressed record, which is not read"};
      }
    } else if (track < static_cast<uint64_t>(disk.logicalTracks)) {
      TrackFindings findings =
          ScanTrack(trackBytes, static_cast<uint32_t>(track / heads), static_cast<uint32_t>(track), disk, tallies);
      if (track == 0) {
        track0 = findings;
        track0Read = trackBytes.whole;
      }
    }
    if (track == 0) track0Cut = cutByEnd;
    if (cutByEnd) {
      stopText = "the file ends inside " + Place(track, heads) + ": " + Rest(track, trackCount) +
                 " missing in whole or in part";
      stopAt = static_cast<int64_t>(fileSize);
      break;
    }
    position = next;
    if (catalogOnly) break;
  }
  disk.data.resize(sectors * sectorBytes);

  if (track0Failure.what != Problem::None && track0.placed == 0) {
    return Failed(track0Failure.what, track0Failure.detail, static_cast<int64_t>(firstTrack));
  }
  if (track0Read && track0.placed == 0) {
    return Failed(Problem::NotTrdos, Track0Text(track0), static_cast<int64_t>(firstTrack));
  }

  if (sizeBeforeCrc + crcBytes < fileSize) {
    uint64_t extra = fileSize - sizeBeforeCrc - crcBytes;
    disk.warnings.push_back(Warning{std::to_string(extra) + " bytes follow the CRC at the end",
                                    static_cast<int64_t>(sizeBeforeCrc + crcBytes)});
  }
  if (sizeBeforeCrc > fileSize) {
    disk.warnings.push_back(Warning{"the header gives the file " + std::to_string(sizeBeforeCrc + crcBytes) +
                                        " bytes, it has " + std::to_string(fileSize),
                                    static_cast<int64_t>(fileSize)});
  } else if (sizeBeforeCrc + crcBytes > fileSize) {
    disk.warnings.push_back(Warning{"the file ends inside its CRC", static_cast<int64_t>(fileSize)});
  } else if (!catalogOnly) {
    uint32_t stored = Le32(bytes.data() + sizeBeforeCrc);
    uint32_t computed = UdiCrc(bytes.first(static_cast<std::size_t>(sizeBeforeCrc)));
    if (stored != computed) {
      disk.warnings.push_back(Warning{"the CRC is " + Hex(stored, 8) + ", the bytes give " + Hex(computed, 8),
                                      static_cast<int64_t>(sizeBeforeCrc)});
    }
  }
  if (!stopText.empty()) disk.warnings.push_back(Warning{stopText, stopAt});
  Warn(disk, tallies.notInflated, "compressed track does not inflate whole; sectors are missing from it",
       "compressed tracks do not inflate whole; sectors are missing from them");
  if (tallies.notMfm.count > 0) {
    std::string type = Hex(tallies.firstNotMfmType, 2);
    disk.warnings.push_back(Warning{
        tallies.notMfm.count == 1
            ? "1 track is not MFM and is not read; it has type " + type
            : std::to_string(tallies.notMfm.count) + " tracks are not MFM and are not read; the first has type " + type,
        tallies.notMfm.firstAt});
  }
  if (tallies.missing.count > 0) {
    disk.warnings.push_back(Warning{Counted(tallies.missing.count, "sector is", "sectors are") + " missing from " +
                                        Counted(tallies.tracksWithMissing, "track", "tracks"),
                                    tallies.missing.firstAt});
  }
  Warn(disk, tallies.badIdCrc, "sector ID has a bad CRC", "sector IDs have a bad CRC");
  Warn(disk, tallies.badDataCrc, "sector has a bad data CRC", "sectors have a bad data CRC");
  Warn(disk, tallies.noData, "sector ID has no data field behind it", "sector IDs have no data field behind them");
  Warn(disk, tallies.pastTrackEnd, "sector runs past the end of its track", "sectors run past the end of their track");
  Warn(disk, tallies.otherKind, "sector is not a 256-byte sector numbered 1 to 16 and is skipped",
       "sectors are not 256-byte sectors numbered 1 to 16 and are skipped");
  Warn(disk, tallies.otherCylinder, "sector names another cylinder in its ID than the one it lies on",
       "sectors name another cylinder in their ID than the one they lie on");

  opened.error = DecodeSystemTrack(disk);
  if (!opened.Ok() && !track0Cut) {
    // The whole of track 0 was there: a sector of it is missing, not cut off.
    for (int sector = 0; sector <= 8; ++sector) {
      if (disk.held[static_cast<std::size_t>(sector)] < sectorBytes) {
        opened.error.detail = "track 0 has no readable sector " + std::to_string(sector + 1) + ", part of " +
                              (sector < 8 ? "the catalog" : "the disk information");
        break;
      }
    }
  }
  return opened;
}

}  // namespace image

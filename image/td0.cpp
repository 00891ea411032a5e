#include "image/td0.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <utility>

#include "image/crc.h"
#include "image/tally.h"
#include "image/td0unpack.h"
#include "image/trd.h"
#include "base/bytes.h"
#include "base/hex.h"

namespace image {

namespace {

using base::Hex;
using base::Word;

constexpr std::size_t headerBytes = 12;
constexpr std::size_t sequenceOffset = 2;
constexpr std::size_t versionOffset = 4;
constexpr std::size_t steppingOffset = 7;
constexpr std::size_t sidesOffset = 9;
constexpr std::size_t headerCrcOffset = 10;
constexpr uint8_t commentFlag = 0x80;  // in the stepping byte
// Teledisk 1.x (versions 10 to 19) packs with LZW, 2.x with LZHUF.
constexpr uint8_t firstLzhufVersion = 20;
// More than the sectors of any floppy disk and their headers come to.
constexpr std::size_t largestUnpackedBytes = 8 * 1024 * 1024;
// What a disk can hold, beyond which an image is refused rather than read
// into memory: its cylinder byte and head bit name no more than 512 tracks;
// a track passes under the head in 200 ms, at TeleDisk's fastest rate (500
// kbit/s) 12,500 bytes, and twice the largest sector (16 KB, size code 7)
// leaves room for the long sectors over other sectors that copy-protected
// disks list.
constexpr int largestTracks = 2 * 256;
constexpr std::size_t largestTrackDataBytes = 2 * (std::size_t{128} << 7);
// What a catalog reading unpacks first, and by how much more each time
// that falls short: track 0 of a TR-DOS disk, its 16 sectors with their
// headers and blocks written raw, comes to 4244 bytes, far less when its
// empty sectors are run-length coded, as TeleDisk codes them. The
// unpacking goes on from where it stopped, so a short first piece costs
// only a second look at what was unpacked. LZHUF costs some 20 ns a byte
// unpacked.
constexpr std::size_t firstCatalogUnpackBytes = 2 * 1024;
constexpr std::size_t catalogUnpackFasterFrom = 16 * 1024;

// The comment block: CRC word (over the rest of the block and the text),
// length word of the text, then year since 1900, month from 0, day, hour,
// minute, second.
constexpr std::size_t commentHeaderBytes = 10;
constexpr std::size_t commentLengthOffset = 2;

// A track header: sectors, cylinder, head (bit 7 set for FM), low byte of
// the CRC of the three bytes before it.
constexpr std::size_t trackHeaderBytes = 4;
constexpr uint8_t endOfImage = 0xFF;
// A sector header: the ID's cylinder, head, number and size code, flags,
// low byte of the CRC of the expanded data (of the first five header bytes
// when the sector has no data block).
constexpr std::size_t sectorHeaderBytes = 6;
constexpr int largestDataSizeCode = 7;  // a larger code comes without data

// A data block: length word of what follows, then the method byte and its
// bytes.
constexpr uint8_t methodRaw = 0;
constexpr uint8_t methodPattern = 1;  // count word, then two bytes repeated count times
constexpr uint8_t methodRle = 2;      // fragments until the block ends
// An RLE fragment: 0, length, that many bytes; or n > 0, count, 2^n bytes
// repeated count times.
constexpr int largestFragmentShift = 14;

constexpr int trdosSizeCode = 1;  // 256 bytes

// CRC-16, polynomial 0xA097, from 0, as every CRC of the image is made.
uint16_t Crc(const uint8_t* bytes, std::size_t count) {
  return Crc16(std::span<const uint8_t>(bytes, count), teleDiskCrcPolynomial, 0);
}

std::string Place(const Td0Sector& sector) {
  return "cylinder " + std::to_string(sector.cylinder) + " head " + std::to_string(sector.head) + " sector " +
         std::to_string(sector.number);
}

std::string TrackPlace(int cylinder, int head) {
  return "cylinder " + std::to_string(cylinder) + " head " + std::to_string(head);
}

// "1 sector does not match its CRC, at cylinder 1 head 0 sector 4", "3
// sectors do not match their CRC, the first at ...".
void Report(const Tally& tally, std::vector<Warning>& warnings, const char* one, const char* many) {
  if (tally.count == 0) return;
  std::string text = tally.count == 1 ? "1 " + std::string(one) + ", at "
                                      : std::to_string(tally.count) + " " + many + ", the first at ";
  warnings.push_back(Warning{text + tally.firstWhere, tally.firstAt});
}

// The bytes after the header, from the file or unpacked; base is the file
// offset of the first of them, -1 when they were unpacked.
struct Stream {
  std::span<const uint8_t> bytes;
  int64_t base = -1;
  std::size_t position = 0;
  bool Has(std::size_t count) const { return bytes.size() - position >= count; }
  const uint8_t* Take(std::size_t count) {
    const uint8_t* at = bytes.data() + position;
    position += count;
    return at;
  }
  int64_t Offset(std::size_t at) const { return base < 0 ? -1 : base + static_cast<int64_t>(at); }
  int64_t Here() const { return Offset(position); }
};

// Expands a data block's bytes (method byte first) into out, at most size
// bytes; false when the block cannot be read as a whole or expands to more.
bool ExpandBlock(std::span<const uint8_t> block, std::size_t size, std::vector<uint8_t>& out) {
  out.clear();
  out.reserve(size);
  auto append = [&](const uint8_t* bytes, std::size_t count) {
    std::size_t room = size - out.size();
    out.insert(out.end(), bytes, bytes + std::min(count, room));
    return count <= room;
  };
  // times copies of the pattern, in one go: as many bytes of them as there is
  // room for; the first copy is doubled up until the run is filled.
  auto repeat = [&](const uint8_t* pattern, std::size_t length, std::size_t times) {
    std::size_t room = size - out.size();
    std::size_t wanted = length * times;
    std::size_t start = out.size();
    std::size_t run = std::min(wanted, room);
    out.resize(start + run);
    uint8_t* to = out.data() + start;
    if (length == 1) {
      std::memset(to, pattern[0], run);
    } else if (run > 0) {
      std::size_t done = std::min(length, run);
      std::memcpy(to, pattern, done);
      while (done < run) {
        std::size_t step = std::min(done, run - done);
        std::memcpy(to + done, to, step);
        done += step;
      }
    }
    return wanted <= room;
  };
  if (block.empty()) return false;
  std::span<const uint8_t> rest = block.subspan(1);
  switch (block[0]) {
    case methodRaw: return append(rest.data(), rest.size());
    case methodPattern: {
      // Bytes after the pattern are not looked at, as Teledisk does.
      if (rest.size() < 4) return false;
      return repeat(rest.data() + 2, 2, Word(rest.data()));
    }
    case methodRle: {
      std::size_t at = 0;
      while (at < rest.size()) {
        if (rest.size() - at < 2) return false;
        unsigned kind = rest[at];
        unsigned count = rest[at + 1];
        at += 2;
        if (kind == 0) {
          if (rest.size() - at < count || !append(rest.data() + at, count)) return false;
          at += count;
          continue;
        }
        if (kind > largestFragmentShift) return false;
        std::size_t fragment = std::size_t{1} << kind;
        if (rest.size() - at < fragment) return false;
        if (!repeat(rest.data() + at, fragment, count)) return false;
        at += fragment;
      }
      return true;
    }
    default: return false;
  }
}

bool TrdosSector(const Td0Sector& sector);

// Whether the sector is one TR-DOS reads as sector number of logical track 0
// (as PlaceSectors places sectors): then no later sector is read as it.
bool TrackZeroSector(const Td0Sector& sector, int heads) {
  return TrdosSector(sector) && (sector.flags & td0NoId) == 0 && sector.head < heads && sector.idCylinder == 0 &&
         sector.head == 0;
}

// The tracks after the header and the comment; when untilSystemSectors is
// set, only until a track ends with sectors 1 to 9 of logical track 0 (the
// catalog and the disk information) met, which sets systemSectorsMet.
void ReadTracks(Stream& stream, Td0Contents& contents, bool untilSystemSectors = false,
                bool* systemSectorsMet = nullptr) {
  std::array<bool, 10> met{};
  Tally trackCrcs;
  Tally sectorCrcs;
  Tally brokenBlocks;
  for (int track = 0;; ++track) {
    if (!stream.Has(1)) {
      contents.warnings.push_back(
          Warning{"the image ends before its end mark (a track of 255 sectors)", stream.Here()});
      break;
    }
    std::size_t trackAt = stream.position;
    if (stream.bytes[trackAt] == endOfImage) {
      // The end mark's other three bytes are not always written.
      std::size_t end = std::min(trackAt + trackHeaderBytes, stream.bytes.size());
      if (stream.base >= 0 && end < stream.bytes.size()) {
        contents.warnings.push_back(Warning{
            std::to_string(stream.bytes.size() - end) + " bytes follow the end of the image", stream.Offset(end)});
      }
      break;
    }
    if (!stream.Has(trackHeaderBytes)) {
      contents.warnings.push_back(Warning{"the image ends inside a track header", stream.Offset(trackAt)});
      break;
    }
    if (track == largestTracks) {
      contents.error =
          Error{Problem::Malformed,
                "the image lists more than " + std::to_string(largestTracks) + " tracks, more than a disk holds",
                stream.Offset(trackAt)};
      return;
    }
    const uint8_t* header = stream.Take(trackHeaderBytes);
    int sectors = header[0];
    int cylinder = header[1];
    int head = header[2] & 1;
    if ((Crc(header, 3) & 0xFF) != header[3])
      trackCrcs.Add(stream.Offset(trackAt), [&] { return TrackPlace(cylinder, head); });
    contents.tracks.push_back(Td0Track{cylinder, head, sectors, stream.Offset(trackAt)});
    bool cut = false;
    std::size_t trackDataBytes = 0;
    for (int slot = 0; slot < sectors; ++slot) {
      std::size_t sectorAt = stream.position;
      if (!stream.Has(sectorHeaderBytes)) {
        cut = true;
        break;
      }
      const uint8_t* id = stream.Take(sectorHeaderBytes);
      Td0Sector sector;
      sector.cylinder = cylinder;
      sector.head = head;
      sector.track = track;
      sector.idCylinder = id[0];
      sector.idHead = id[1];
      sector.number = id[2];
      sector.sizeCode = id[3];
      sector.flags = id[4];
      sector.offset = stream.Offset(sectorAt);
      bool dataBlock = (sector.flags & (td0Skipped | td0NoData)) == 0 && sector.sizeCode <= largestDataSizeCode;
      if (!dataBlock) {
        if ((Crc(id, 5) & 0xFF) != id[5]) sectorCrcs.Add(sector.offset, [&] { return Place(sector); });
        contents.sectors.push_back(std::move(sector));
        continue;
      }
      if (!stream.Has(2)) {
        cut = true;
        break;
      }
      std::size_t length = Word(stream.Take(2));
      if (!stream.Has(length)) {
        cut = true;
        break;
      }
      std::span<const uint8_t> block(stream.Take(length), length);
      std::size_t size = std::size_t{128} << sector.sizeCode;
      trackDataBytes += size;
      if (trackDataBytes > largestTrackDataBytes) {
        contents.error = Error{Problem::Malformed,
                               "the sectors of the track of " + TrackPlace(cylinder, head) + " come to more than " +
                                   std::to_string(largestTrackDataBytes) + " bytes, more than a track holds",
                               stream.Offset(trackAt)};
        return;
      }
      bool whole = ExpandBlock(block, size, sector.data);
      sector.hasData = whole && sector.data.size() == size;
      if (!sector.hasData) {
        brokenBlocks.Add(sector.offset, [&] { return Place(sector); });
      } else if ((Crc(sector.data.data(), size) & 0xFF) != id[5]) {
        sectorCrcs.Add(sector.offset, [&] { return Place(sector); });
      }
      contents.sectors.push_back(std::move(sector));
    }
    if (untilSystemSectors && !cut) {
      for (std::size_t k = contents.sectors.size() - static_cast<std::size_t>(sectors); k < contents.sectors.size();
           ++k) {
        const Td0Sector& sector = contents.sectors[k];
        if (TrackZeroSector(sector, contents.heads) && sector.number < met.size()) met[sector.number] = true;
      }
      if (std::all_of(met.begin() + 1, met.end(), [](bool one) { return one; })) {
        *systemSectorsMet = true;
        break;
      }
    }
    if (cut) {
      contents.warnings.push_back(
          Warning{"the image ends inside the track of " + TrackPlace(cylinder, head), stream.Offset(trackAt)});
      break;
    }
  }
  Report(trackCrcs, contents.warnings, "track header does not match its CRC", "track headers do not match their CRC");
  Report(sectorCrcs, contents.warnings, "sector does not match its CRC", "sectors do not match their CRC");
  Report(brokenBlocks, contents.warnings, "sector's data block does not expand to its size",
         "sectors' data blocks do not expand to their size");
}

bool TrdosSector(const Td0Sector& sector) {
  return sector.sizeCode == trdosSizeCode && sector.number >= 1 && sector.number <= sectorsPerTrack;
}

// What a disk without a single TR-DOS sector holds instead, told by its
// commonest track: "a PC disk: 9 sectors of 512 bytes a track, not TR-DOS";
// empty for a TR-DOS disk, or an image of no sectors at all.
std::string NotTrdos(const Td0Contents& contents) {
  if (contents.sectors.empty()) return {};
  if (std::any_of(contents.sectors.begin(), contents.sectors.end(), TrdosSector)) return {};
  // Each track's sector count and its first sector's size code.
  std::vector<std::pair<int, int>> layouts;
  for (const Td0Track& track : contents.tracks) layouts.emplace_back(track.sectors, -1);
  for (const Td0Sector& sector : contents.sectors) {
    int& code = layouts[static_cast<std::size_t>(sector.track)].second;
    if (code < 0) code = sector.sizeCode;
  }
  std::map<std::pair<int, int>, int> counts;
  for (const auto& layout : layouts) {
    if (layout.second >= 0) ++counts[layout];
  }
  auto commonest =
      std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
  int count = commonest->first.first;
  int code = commonest->first.second;
  std::string size =
      code <= largestDataSizeCode ? std::to_string(128 << code) + " bytes" : "size code " + std::to_string(code);
  return (code == 2 ? "a PC disk: " : "a disk of ") + std::to_string(count) + " sectors of " + size +
         " a track, not TR-DOS";
}

// An empty disk of as many logical tracks as the image's tracks and the IDs
// of its TR-DOS sectors reach.
Disk DiskFor(const Td0Contents& contents, Reading reading) {
  int heads = contents.heads;
  int lastCylinder = -1;
  int lastLogical = -1;
  int mostSectors = 0;
  for (const Td0Track& track : contents.tracks) {
    lastCylinder = std::max(lastCylinder, track.cylinder);
    mostSectors = std::max(mostSectors, track.sectors);
    if (track.head < heads) lastLogical = std::max(lastLogical, track.cylinder * heads + track.head);
  }
  std::array<int, 256> sizes{};  // sectors of each size code
  for (const Td0Sector& sector : contents.sectors) {
    ++sizes[sector.sizeCode];
    if (TrdosSector(sector) && sector.head < heads) {
      lastLogical = std::max(lastLogical, sector.idCylinder * heads + sector.head);
    }
  }
  int commonSize = 0;
  int commonCount = 0;
  for (int code = 0; code <= largestDataSizeCode; ++code) {
    int count = sizes[static_cast<std::size_t>(code)];
    if (count > commonCount) {
      commonCount = count;
      commonSize = 128 << code;
    }
  }
  return EmptyDisk(Format::Td0, Geometry{lastCylinder + 1, heads, mostSectors, commonSize}, lastLogical + 1, reading);
}

// Puts every TR-DOS sector with data where TR-DOS finds it, and tells of
// the sectors it cannot or of what it found odd.
void PlaceSectors(const Td0Contents& contents, Disk& disk) {
  int heads = contents.heads;
  Tally otherSize;
  Tally unreachable;
  Tally otherSide;
  Tally beyond;
  Tally duplicates;
  Tally otherCylinder;
  Tally withoutData;
  Tally readErrors;
  Tally deletedMarks;
  std::vector<bool> listed(static_cast<std::size_t>(disk.logicalTracks) * sectorsPerTrack, false);
  for (const Td0Sector& sector : contents.sectors) {
    auto where = [&] { return Place(sector); };
    if (sector.sizeCode != trdosSizeCode) {
      otherSize.Add(sector.offset, where);
      continue;
    }
    if (!TrdosSector(sector) || (sector.flags & td0NoId) != 0) {
      unreachable.Add(sector.offset, where);
      continue;
    }
    if (sector.head >= heads) {
      otherSide.Add(sector.offset, where);
      continue;
    }
    // TR-DOS finds a sector by its ID's cylinder on the side its head is on;
    // it writes head 0 into the IDs of both sides.
    int logical = sector.idCylinder * heads + sector.head;
    if (logical >= disk.logicalTracks) {
      beyond.Add(sector.offset, where);
      continue;
    }
    uint32_t index = static_cast<uint32_t>(logical * sectorsPerTrack + sector.number - 1);
    // A number listed twice: the first one is the sector a read finds.
    if (listed[index]) {
      duplicates.Add(sector.offset, where);
      continue;
    }
    listed[index] = true;
    if (sector.idCylinder != sector.cylinder) otherCylinder.Add(sector.offset, where);
    if ((sector.flags & (td0Skipped | td0NoData)) != 0) {
      withoutData.Add(sector.offset, where);
      continue;
    }
    // A block that would not expand was told of already.
    if (sector.data.empty()) continue;
    if ((sector.flags & td0CrcError) != 0) readErrors.Add(sector.offset, where);
    if ((sector.flags & td0Deleted) != 0) deletedMarks.Add(sector.offset, where);
    PutSector(disk, index, sector.data);
  }
  // Sectors a track of the image should have and does not list.
  Tally missing;
  for (const Td0Track& track : contents.tracks) {
    int logical = track.cylinder * heads + track.head;
    if (track.head >= heads || logical >= disk.logicalTracks) continue;
    for (int number = 1; number <= sectorsPerTrack; ++number) {
      std::size_t index = static_cast<std::size_t>(logical * sectorsPerTrack + number - 1);
      if (listed[index]) continue;
      listed[index] = true;
      missing.Add(track.offset,
                  [&] { return TrackPlace(track.cylinder, track.head) + " sector " + std::to_string(number); });
    }
  }
  std::vector<Warning>& warnings = disk.warnings;
  Report(otherSize, warnings, "sector is not of 256 bytes and is skipped",
         "sectors are not of 256 bytes and are skipped");
  Report(unreachable, warnings, "sector has no ID or a number outside 1 to 16 and is skipped",
         "sectors have no ID or a number outside 1 to 16 and are skipped");
  Report(otherSide, warnings, "sector on side 1 of a one-sided image is skipped",
         "sectors on side 1 of a one-sided image are skipped");
  Report(beyond, warnings, "sector past the last track a catalog reaches is skipped",
         "sectors past the last track a catalog reaches are skipped");
  Report(duplicates, warnings, "sector repeats a number on its track and is skipped",
         "sectors repeat a number on their track and are skipped");
  Report(otherCylinder, warnings, "sector's ID names another cylinder than its track's",
         "sectors' IDs name another cylinder than their track's");
  Report(missing, warnings, "sector of the tracks listed is missing", "sectors of the tracks listed are missing");
  Report(withoutData, warnings, "sector comes without data", "sectors come without data");
  Report(readErrors, warnings, "sector was read from the disk with a CRC error",
         "sectors were read from the disk with a CRC error");
  Report(deletedMarks, warnings, "sector has a deleted-data mark", "sectors have a deleted-data mark");
}

// The packed stream of a "td" image, unpacked as far as asked, and further
// when asked again: a catalog reading that must unpack more goes on from
// where it stopped.
class Unpacking {
 public:
  const Unpacked& UnpackTo(std::span<const uint8_t> packed, bool lzw, std::size_t limit) {
    if (lzw) {
      if (!lzw_) lzw_.emplace(packed);
      return lzw_->UnpackTo(limit);
    }
    if (!lzhuf_) lzhuf_ = std::make_unique<LzhufUnpacker>(packed);
    return lzhuf_->UnpackTo(limit);
  }

 private:
  std::unique_ptr<LzhufUnpacker> lzhuf_;
  std::optional<LzwUnpacker> lzw_;
};

// Unpacking at most unpackLimit bytes (on from where unpacking stopped,
// when given), and with untilSystemSectors only until the catalog and the
// disk information are met (see ReadTracks).
Td0Contents DecodeTd0Within(std::span<const uint8_t> bytes, std::size_t unpackLimit, bool untilSystemSectors,
                            bool* systemSectorsMet, Unpacking* resumed = nullptr) {
  Unpacking own;
  Unpacking& unpacking = resumed != nullptr ? *resumed : own;
  Td0Contents contents;
  auto fail = [&](std::string detail, int64_t offset) {
    contents.error = Error{Problem::Malformed, std::move(detail), offset};
    return contents;
  };
  if (bytes.size() < headerBytes) return fail("the image ends inside its 12-byte header", 0);
  const uint8_t* header = bytes.data();
  bool plain = header[0] == 'T' && header[1] == 'D';
  contents.advanced = header[0] == 't' && header[1] == 'd';
  if (!plain && !contents.advanced) return fail("the image does not begin with TD or td", 0);
  if (header[sequenceOffset] != 0) {
    return fail("it is volume " + std::to_string(header[sequenceOffset] + 1) +
                    " of a TeleDisk set, which is read only from its first volume on",
                static_cast<int64_t>(sequenceOffset));
  }
  contents.version = header[versionOffset];
  contents.heads = header[sidesOffset] == 1 ? 1 : 2;
  uint16_t stored = Word(header + headerCrcOffset);
  uint16_t computed = Crc(header, headerCrcOffset);
  if (stored != computed) {
    contents.warnings.push_back(Warning{"the header CRC is " + Hex(stored, 4) + ", its bytes give " + Hex(computed, 4),
                                        static_cast<int64_t>(headerCrcOffset)});
  }

  std::span<const uint8_t> after = bytes.subspan(headerBytes);
  Stream stream{after, static_cast<int64_t>(headerBytes)};
  if (contents.advanced) {
    bool lzw = contents.version < firstLzhufVersion;
    const Unpacked& unpacked = unpacking.UnpackTo(after, lzw, unpackLimit);
    stream = Stream{unpacked.bytes, -1};
    int64_t at = static_cast<int64_t>(headerBytes + unpacked.at);
    switch (unpacked.end) {
      case UnpackEnd::Whole: break;
      case UnpackEnd::Cut: contents.warnings.push_back(Warning{"the packed data ends inside a block", at}); break;
      case UnpackEnd::BadCode:
        contents.warnings.push_back(Warning{"the packed data holds a code that names no string; the rest is lost", at});
        break;
      case UnpackEnd::Limit:
        // A catalog reading unpacks more if it must; the last limit is the image's.
        if (unpackLimit < largestUnpackedBytes) break;
        contents.warnings.push_back(Warning{"the packed data unpacks to more than " +
                                                std::to_string(largestUnpackedBytes >> 20) +
                                                " MB; the rest is not read",
                                            at});
        break;
    }
  }

  if ((header[steppingOffset] & commentFlag) != 0) {
    contents.hasComment = true;
    if (!stream.Has(commentHeaderBytes)) return fail("the image ends inside its comment block", stream.Here());
    std::size_t commentAt = stream.position;
    const uint8_t* block = stream.Take(commentHeaderBytes);
    std::size_t length = Word(block + commentLengthOffset);
    if (!stream.Has(length)) return fail("the image ends inside its comment block", stream.Offset(commentAt));
    const uint8_t* text = stream.Take(length);
    std::vector<uint8_t> covered(block + 2, block + commentHeaderBytes);
    covered.insert(covered.end(), text, text + length);
    uint16_t commentStored = Word(block);
    uint16_t commentComputed = Crc(covered.data(), covered.size());
    if (commentStored != commentComputed) {
      contents.warnings.push_back(
          Warning{"the comment block's CRC is " + Hex(commentStored, 4) + ", its bytes give " + Hex(commentComputed, 4),
                  stream.Offset(commentAt)});
    }
    // Lines end in NUL bytes.
    for (std::size_t i = 0; i < length; ++i) {
      contents.comment.push_back(text[i] == 0 ? '\n' : static_cast<char>(text[i]));
    }
  }

  ReadTracks(stream, contents, untilSystemSectors, systemSectorsMet);
  return contents;
}

}  // namespace

Td0Contents DecodeTd0(std::span<const uint8_t> bytes) {
  return DecodeTd0Within(bytes, largestUnpackedBytes, false, nullptr);
}

Opened ReadTd0(std::span<const uint8_t> bytes, Reading reading) {
  Td0Contents contents;
  bool stoppedAtCatalog = false;
  if (reading == Reading::Whole) {
    contents = DecodeTd0(bytes);
  } else {
    // A catalog is in the first few kilobytes unpacked: unpacked on to a
    // limit four times further each time the bytes so far end too soon.
    Unpacking unpacking;
    for (std::size_t limit = firstCatalogUnpackBytes;;
         limit = std::min(limit < catalogUnpackFasterFrom ? limit * 3 / 2 : limit * 4, largestUnpackedBytes)) {
      contents = DecodeTd0Within(bytes, limit, true, &stoppedAtCatalog, &unpacking);
      if (stoppedAtCatalog || limit == largestUnpackedBytes || !contents.advanced) break;
    }
  }
  const Error& error = contents.error;
  if (error.what != Problem::None) return Failed(error.what, error.detail, error.offset);
  std::string refusal = NotTrdos(contents);
  if (!refusal.empty()) return Failed(Problem::NotTrdos, refusal);
  Opened opened;
  opened.disk = DiskFor(contents, reading);
  opened.disk.warnings = std::move(contents.warnings);
  PlaceSectors(contents, opened.disk);
  opened.error = DecodeSystemTrack(opened.disk);
  // The tracks after the catalog were not read: the disk type says how many
  // cylinders the disk has, when it is one TR-DOS knows.
  if (stoppedAtCatalog && opened.Ok() && opened.disk.info.diskType >= 0x16 && opened.disk.info.diskType <= 0x19) {
    opened.disk.geometry.cylinders = TrdGeometry(opened.disk.info.diskType, 0).cylinders;
  }
  return opened;
}

}  // namespace image

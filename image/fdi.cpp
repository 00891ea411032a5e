#include "image/fdi.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "image/trd.h"
#include "image/tally.h"
#include "base/bytes.h"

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
// TR-DOS's system sectors on track 0: the catalog in 1..8, the disk
// information in 9.
constexpr int systemSectors = 9;

using base::DoubleWord;
using base::Word;

// The data area straight through from the fallback offset, for an image
// whose header cannot be trusted.
Opened ReadHeaderless(std::span<const uint8_t> bytes, Reading reading) {
  if (bytes.size() < fdiFallbackDataOffset) {
    return Failed(Problem::HeaderCut, "the image ends inside its 19328-byte header",
                  static_cast<int64_t>(bytes.size()));
  }
  std::span<const uint8_t> area = bytes.subspan(fdiFallbackDataOffset);
  Opened opened = reading == Reading::Whole ? ReadTrd(area) : ReadTrdCatalog(area, area.size());
  opened.disk.format = Format::Fdi;
  opened.disk.warnings.push_back(Warning{"the header is not sound: the data is read from byte 19328 on", 0});
  return opened;
}

// What the fixed header says, once its counts are known to fit the file.
struct Header {
  uint32_t cylinders = 0;
  uint32_t heads = 0;
  uint32_t dataOffset = 0;
  std::size_t firstTrackHeader = 0;
  uint64_t trackCount = 0;
};

// The header when it is sound: the signature, cylinders and heads, and room
// in the file for the extra data and a track header of at least 7 bytes for
// each track it counts, so that a count the file cannot hold is never walked.
bool ReadHeader(std::span<const uint8_t> bytes, Header& header) {
  std::size_t fileSize = bytes.size();
  if (fileSize < fixedHeaderBytes || bytes[0] != 'F' || bytes[1] != 'D' || bytes[2] != 'I') return false;
  const uint8_t* fixed = bytes.data();
  header.cylinders = Word(fixed + cylindersOffset);
  header.heads = Word(fixed + headsOffset);
  header.dataOffset = Word(fixed + dataOffsetOffset);
  header.firstTrackHeader = fixedHeaderBytes + Word(fixed + extraLengthOffset);
  header.trackCount = static_cast<uint64_t>(header.cylinders) * header.heads;
  return header.trackCount != 0 && header.firstTrackHeader <= fileSize &&
         header.trackCount <= (fileSize - header.firstTrackHeader) / trackHeaderBytes;
}

// One sector entry of a track table.
struct ListedSector {
  int number = 0;
  int sizeCode = 0;
};

struct Walk {
  Tally missing;                         // 256-byte sectors whose data lies past the end of the file
  Tally otherSize;                       // sectors of another size than 256 bytes
  Tally outside;                         // 256-byte sectors numbered outside 1..16
  Tally repeated;                        // a number listed a second time on its track
  std::array<int, 256> tracksOfCount{};  // how many tracks list n sectors
  std::array<int, 256> sectorsOfCode{};  // how many sectors have size code n
  std::vector<ListedSector> trackZero;   // the sectors track 0 lists, in order
  std::vector<uint8_t> listed;           // per data-area sector: 1 when the header lists it
  std::vector<std::size_t> sourceAt;     // per data-area sector the file holds: where its bytes begin
};

// The data area in one pass, each byte written once: the sectors' bytes
// from the file, a run of whole sectors that lie one after another there
// copied as one, zeros where the file holds none.
void FillDataArea(Disk& disk, std::span<const uint8_t> bytes, const std::vector<std::size_t>& sourceAt) {
  std::vector<uint8_t>& area = disk.data;
  const std::vector<uint16_t>& held = disk.held;
  area.reserve(held.size() * sectorBytes);
  for (std::size_t sector = 0; sector < held.size();) {
    std::size_t end = sector + 1;
    if (held[sector] == 0) {
      while (end < held.size() && held[end] == 0) ++end;
      area.insert(area.end(), (end - sector) * sectorBytes, 0);
    } else if (held[sector] < sectorBytes) {
      const uint8_t* from = bytes.data() + sourceAt[sector];
      area.insert(area.end(), from, from + held[sector]);
      area.insert(area.end(), sectorBytes - held[sector], 0);
    } else {
      while (end < held.size() && held[end] == sectorBytes && sourceAt[end] == sourceAt[end - 1] + sectorBytes) ++end;
      const uint8_t* from = bytes.data() + sourceAt[sector];
      area.insert(area.end(), from, from + (end - sector) * sectorBytes);
    }
    sector = end;
  }
}

// The value from first on most often counted, of values counted as often the
// largest; -1 when none is counted.
int MostCommon(const std::array<int, 256>& counts, int first) {
  int best = -1;
  for (int value = first; value < 256; ++value) {
    int count = counts[static_cast<std::size_t>(value)];
    if (count > 0 && (best < 0 || count >= counts[static_cast<std::size_t>(best)])) best = value;
  }
  return best;
}

int SectorSize(int sizeCode) { return sizeCode <= largestSizeCode ? 128 << sizeCode : 0; }

// "9", "192 to 196", "1, 3, 10 to 16": the numbers in order, runs joined,
// no more than a few pieces.
std::string NumberList(std::vector<int> numbers) {
  constexpr int shownPieces = 4;
  std::sort(numbers.begin(), numbers.end());
  numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
  std::string text;
  int pieces = 0;
  for (std::size_t i = 0; i < numbers.size();) {
    std::size_t end = i;
    while (end + 1 < numbers.size() && numbers[end + 1] == numbers[end] + 1) ++end;
    if (pieces == shownPieces) return text + ", ...";
    if (pieces++ > 0) text += ", ";
    text += std::to_string(numbers[i]);
    if (end > i) text += (end == i + 1 ? ", " : " to ") + std::to_string(numbers[end]);
    i = end + 1;
  }
  return text;
}

// What a track lists, by size in the order sizes first appear: "one
// 1024-byte sector numbered 9", "5 512-byte sectors numbered 1 to 5 and 2
// sectors of size code 7 numbered 6, 7".
std::string TrackContents(const std::vector<ListedSector>& sectors) {
  std::vector<int> codes;
  for (const ListedSector& sector : sectors) {
    if (std::find(codes.begin(), codes.end(), sector.sizeCode) == codes.end()) codes.push_back(sector.sizeCode);
  }
  std::string text;
  for (std::size_t k = 0; k < codes.size(); ++k) {
    std::vector<int> numbers;
    for (const ListedSector& sector : sectors) {
      if (sector.sizeCode == codes[k]) numbers.push_back(sector.number);
    }
    if (k > 0) text += k + 1 == codes.size() ? " and " : ", ";
    text += numbers.size() == 1 ? "one" : std::to_string(numbers.size());
    int size = SectorSize(codes[k]);
    if (size != 0) text += " " + std::to_string(size) + "-byte";
    text += numbers.size() == 1 ? " sector" : " sectors";
    if (size == 0) text += " of size code " + std::to_string(codes[k]);
    text += " numbered " + NumberList(numbers);
  }
  return text;
}

// A disk is TR-DOS's when track 0 lists at least one of the system sectors
// 1..9 at 256 bytes: then a missing one is a catalog or disk information that
// is cut. A track 0 with none of them was formatted for something else.
bool HasSystemSector(const std::vector<ListedSector>& trackZero) {
  return std::any_of(trackZero.begin(), trackZero.end(), [](const ListedSector& sector) {
    return sector.sizeCode == trdosSizeCode && sector.number >= 1 && sector.number <= systemSectors;
  });
}

// The first of sectors first..last (numbered from 1) of track 0 that the
// header does not list, 0 when it lists them all.
int FirstUnlisted(const Walk& walk, int first, int last) {
  for (int number = first; number <= last; ++number) {
    if (!walk.listed[static_cast<std::size_t>(number - 1)]) return number;
  }
  return 0;
}

// "1 sector is" or "3 sectors are": the count, then one of the two forms.
std::string Counted(int count, const char* one, const char* more) {
  return std::to_string(count) + (count == 1 ? one : more);
}

void AddWarnings(const Walk& walk, Disk& disk) {
  const struct {
    const Tally& tally;
    const char* one;
    const char* more;
  } kinds[] = {
      {walk.missing, " sector the header lists lies past the end of the file, in whole or in part",
       " sectors the header lists lie past the end of the file, in whole or in part"},
      {walk.otherSize, " sector is not of 256 bytes and is skipped", " sectors are not of 256 bytes and are skipped"},
      {walk.outside, " sector is numbered outside 1 to 16 and is skipped",
       " sectors are numbered outside 1 to 16 and are skipped"},
      {walk.repeated, " sector repeats a number listed before on its track; the first is read",
       " sectors repeat a number listed before on their track; the first is read"},
  };
  for (const auto& kind : kinds) {
    if (kind.tally.count > 0) {
      disk.warnings.push_back(Warning{Counted(kind.tally.count, kind.one, kind.more), kind.tally.firstAt});
    }
  }
}

}  // namespace

Opened ReadFdi(std::span<const uint8_t> bytes, Reading reading) {
  Header header;
  if (!ReadHeader(bytes, header)) return ReadHeaderless(bytes, reading);
  std::size_t fileSize = bytes.size();
  // Track headers come in cylinder-then-head order, so the t-th of them is
  // logical track t: cylinder t div heads, head t mod heads. A sector is
  // placed by the track it is listed under: the cylinder and head of its own
  // ID are not used, as copy-protected disks carry IDs that name other
  // tracks while their data lies on this one.
  int tracks = static_cast<int>(std::min<uint64_t>(header.trackCount, maxLogicalTracks));
  Opened opened;
  Disk& disk = opened.disk;
  disk.format = Format::Fdi;
  disk.geometry = Geometry{static_cast<int>(header.cylinders), static_cast<int>(header.heads), 0, 0};
  disk.logicalTracks = tracks;
  // The walk of the tables says where each sector's bytes lie and how many
  // the file holds; the data area is filled from that afterwards.
  disk.held.assign(static_cast<std::size_t>(tracks) * sectorsPerTrack, 0);
  Walk walk;
  walk.listed.assign(disk.held.size(), 0);
  walk.sourceAt.assign(disk.held.size(), 0);
  std::size_t position = header.firstTrackHeader;
  for (uint64_t track = 0; track < header.trackCount; ++track) {
    if (position + trackHeaderBytes > fileSize) return ReadHeaderless(bytes, reading);
    const uint8_t* trackBytes = bytes.data() + position;
    std::size_t sectors = trackBytes[trackSectorCountOffset];
    std::size_t tableBytes = trackHeaderBytes + sectors * sectorEntryBytes;
    if (position + tableBytes > fileSize) return ReadHeaderless(bytes, reading);
    ++walk.tracksOfCount[sectors];
    uint64_t trackData = static_cast<uint64_t>(header.dataOffset) + DoubleWord(trackBytes);
    for (std::size_t slot = 0; slot < sectors; ++slot) {
      std::size_t entryAt = position + trackHeaderBytes + slot * sectorEntryBytes;
      const uint8_t* entry = bytes.data() + entryAt;
      int number = entry[sectorNumberOffset];
      int sizeCode = entry[sectorSizeCodeOffset];
      ++walk.sectorsOfCode[static_cast<std::size_t>(sizeCode)];
      if (track == 0) walk.trackZero.push_back(ListedSector{number, sizeCode});
      if (sizeCode != trdosSizeCode) {
        walk.otherSize.Add(static_cast<int64_t>(entryAt));
        continue;
      }
      if (number < 1 || number > sectorsPerTrack) {
        walk.outside.Add(static_cast<int64_t>(entryAt));
        continue;
      }
      if (track >= static_cast<uint64_t>(tracks)) continue;
      std::size_t index = static_cast<std::size_t>(track) * sectorsPerTrack + static_cast<std::size_t>(number - 1);
      // A number listed twice: the first one is the sector a read finds.
      if (walk.listed[index]) {
        walk.repeated.Add(static_cast<int64_t>(entryAt));
        continue;
      }
      walk.listed[index] = 1;
      uint64_t at = trackData + Word(entry + sectorDataOffset);
      if (at >= fileSize) {
        walk.missing.Add(static_cast<int64_t>(entryAt));
        continue;
      }
      std::size_t available = std::min<std::size_t>(sectorBytes, fileSize - at);
      if (available < static_cast<std::size_t>(sectorBytes)) walk.missing.Add(static_cast<int64_t>(entryAt));
      walk.sourceAt[index] = static_cast<std::size_t>(at);
      disk.held[index] = static_cast<uint16_t>(available);
    }
    position += tableBytes;
  }
  // A catalog reading keeps track 0 alone: the sectors of the others are not read.
  if (reading == Reading::CatalogOnly) disk.held.resize(std::min<std::size_t>(disk.held.size(), sectorsPerTrack));
  FillDataArea(disk, bytes, walk.sourceAt);
  // Of the tracks that list sectors at all, and of their sectors.
  disk.geometry.sectorsPerTrack = std::max(MostCommon(walk.tracksOfCount, 1), 0);
  int commonCode = MostCommon(walk.sectorsOfCode, 0);
  disk.geometry.sectorBytes = commonCode < 0 ? 0 : SectorSize(commonCode);
  AddWarnings(walk, disk);
  int64_t trackZeroAt = static_cast<int64_t>(header.firstTrackHeader);
  if (!HasSystemSector(walk.trackZero)) {
    std::string found = walk.trackZero.empty() ? "track 0 holds no sectors"
                                               : "track 0 holds no TR-DOS sectors: " + TrackContents(walk.trackZero);
    opened.error = Error{Problem::NotTrdos, found, trackZeroAt};
    return opened;
  }
  opened.error = DecodeSystemTrack(disk);
  // A system sector the header does not list is cut from the disk, not from
  // the file: say which.
  if (opened.error.what == Problem::CatalogCut) {
    if (int number = FirstUnlisted(walk, 1, systemSectors - 1); number != 0) {
      opened.error.detail = "track 0 has no 256-byte sector " + std::to_string(number) + ", part of the catalog";
      opened.error.offset = trackZeroAt;
    }
  } else if (opened.error.what == Problem::DiskInfoCut && FirstUnlisted(walk, systemSectors, systemSectors) != 0) {
    opened.error.detail = "track 0 has no 256-byte sector 9, the disk information";
    opened.error.offset = trackZeroAt;
  }
  return opened;
}

}  // namespace image

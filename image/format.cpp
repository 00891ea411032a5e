#include "image/format.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "image/fdi.h"
#include "image/freshdisk.h"

namespace image {

namespace {

constexpr std::size_t trackBytes = static_cast<std::size_t>(sectorsPerTrack) * sectorBytes;

// The FDI header fields and tables, as image/fdi.cpp reads them.
constexpr std::size_t fdiFixedBytes = 14;
constexpr std::size_t fdiDataOffsetAt = 10;
constexpr std::size_t fdiExtraLengthAt = 12;
constexpr std::size_t fdiCylindersAt = 4;
constexpr std::size_t fdiHeadsAt = 6;
constexpr std::size_t fdiTrackHeaderBytes = 7;
constexpr std::size_t fdiSectorEntryBytes = 7;
constexpr int fdiSizeCode256 = 1;
// Flags bits 0..5 say for which sector sizes the CRC is good; bit 1 is 256 bytes.
constexpr uint8_t fdiCrcBits = 0x3F;
constexpr uint8_t fdiCrcGood256 = 0x02;

uint32_t Word(const uint8_t* bytes) { return static_cast<uint32_t>(bytes[0] | (bytes[1] << 8)); }

Written Refusal(std::string why) {
  Written written;
  written.error = Error{Problem::Refused, std::move(why)};
  return written;
}

// Whether the edit changed the sector: what it holds, or how much of it.
bool SectorChanged(const Disk& edited, std::span<const uint8_t> before, const std::vector<uint16_t>& heldBefore,
                   std::size_t sector) {
  uint16_t held = sector < edited.held.size() ? edited.held[sector] : 0;
  uint16_t was = sector < heldBefore.size() ? heldBefore[sector] : 0;
  if (held != was) return true;
  if (held == 0) return false;
  return std::memcmp(edited.data.data() + sector * sectorBytes, before.data() + sector * sectorBytes, held) != 0;
}

// How a sector of the data area lies in an FDI file.
constexpr uint8_t placedNot = 0;
constexpr uint8_t placedCut = 1;           // listed, but the file ends inside it
constexpr uint8_t placedWhole = 2;         // listed, all 256 bytes in the file, flags at flagsAt
constexpr uint8_t placedWithoutFlags = 3;  // in the data area read straight through

// Where each sector of the data area lies in the file, as the reader takes
// it: the first listing of its number on its track at 256 bytes. False when
// the header is not sound (the reader then reads from the fallback offset):
// no signature, no tracks, or tables the file cannot hold.
bool PlaceFdiSectors(const std::vector<uint8_t>& bytes, std::vector<std::size_t>& at, std::vector<std::size_t>& flagsAt,
                     std::vector<uint8_t>& placed) {
  if (bytes.size() < fdiFixedBytes || bytes[0] != 'F' || bytes[1] != 'D' || bytes[2] != 'I') return false;
  uint64_t tracks = static_cast<uint64_t>(Word(bytes.data() + fdiCylindersAt)) * Word(bytes.data() + fdiHeadsAt);
  std::size_t dataOffset = Word(bytes.data() + fdiDataOffsetAt);
  std::size_t position = fdiFixedBytes + Word(bytes.data() + fdiExtraLengthAt);
  if (tracks == 0 || position > bytes.size() || tracks > (bytes.size() - position) / fdiTrackHeaderBytes) return false;
  for (uint64_t track = 0; track < tracks; ++track) {
    if (position + fdiTrackHeaderBytes > bytes.size()) return false;
    const uint8_t* header = bytes.data() + position;
    std::size_t trackData = dataOffset + (Word(header) | (static_cast<std::size_t>(Word(header + 2)) << 16));
    std::size_t count = header[6];
    if (position + fdiTrackHeaderBytes + count * fdiSectorEntryBytes > bytes.size()) return false;
    for (std::size_t slot = 0; slot < count; ++slot) {
      std::size_t entryAt = position + fdiTrackHeaderBytes + slot * fdiSectorEntryBytes;
      const uint8_t* entry = bytes.data() + entryAt;
      int number = entry[2];
      if (entry[3] != fdiSizeCode256 || number < 1 || number > sectorsPerTrack) continue;
      std::size_t index = static_cast<std::size_t>(track) * sectorsPerTrack + static_cast<std::size_t>(number - 1);
      if (index >= placed.size() || placed[index] != placedNot) continue;
      std::size_t sectorAt = trackData + Word(entry + 5);
      bool whole = sectorAt + sectorBytes <= bytes.size();
      placed[index] = whole ? placedWhole : placedCut;
      at[index] = sectorAt;
      flagsAt[index] = entryAt + 4;
    }
    position += fdiTrackHeaderBytes + count * fdiSectorEntryBytes;
  }
  return true;
}

}  // namespace

Written RewrittenTrd(const Disk& edited, std::span<const uint8_t> original) {
  Written written;
  written.bytes.assign(original.begin(), original.end());
  // A sector the edited disk holds past the end of the file makes it
  // reach to the end of that sector's track.
  std::size_t reach = 0;
  for (std::size_t sector = edited.held.size(); sector > 0; --sector) {
    std::size_t end = (sector - 1) * sectorBytes + edited.held[sector - 1];
    if (edited.held[sector - 1] == 0 || end <= original.size()) continue;
    reach = (end + trackBytes - 1) / trackBytes * trackBytes;
    break;
  }
  if (written.bytes.size() < reach) written.bytes.resize(reach, 0);
  std::size_t copied = std::min(written.bytes.size(), edited.data.size());
  std::memcpy(written.bytes.data(), edited.data.data(), copied);
  return written;
}

Written RewrittenFdi(const Disk& edited, std::span<const uint8_t> original) {
  Opened before = ReadFdi(original);
  if (!before.Ok()) return Refusal(before.error.detail);
  const Disk& old = before.disk;
  Written written;
  std::vector<uint8_t>& bytes = written.bytes;
  bytes.assign(original.begin(), original.end());
  // Where each sector of the data area lies in the file, as the reader took
  // it: the first listing of its number on its track, of 256 bytes, whole.
  std::vector<std::size_t> at(old.held.size(), 0);
  std::vector<std::size_t> flagsAt(old.held.size(), 0);
  std::vector<uint8_t> placed(old.held.size(), 0);
  if (!PlaceFdiSectors(bytes, at, flagsAt, placed)) {
    // The header is not sound: the reader took the data area straight
    // through from the fallback offset, and so is it written.
    std::fill(placed.begin(), placed.end(), 0);
    for (std::size_t index = 0; index < old.held.size(); ++index) {
      std::size_t sectorAt = fdiFallbackDataOffset + index * sectorBytes;
      if (sectorAt + sectorBytes > bytes.size()) break;
      placed[index] = placedWithoutFlags;
      at[index] = sectorAt;
    }
  }
  std::size_t sectors = std::max(edited.held.size(), old.held.size());
  for (std::size_t sector = 0; sector < sectors; ++sector) {
    if (!SectorChanged(edited, old.data, old.held, sector)) continue;
    if (sector >= placed.size() || placed[sector] < placedWhole) {
      return Refusal("the FDI image has no place for track " + std::to_string(sector / sectorsPerTrack) + " sector " +
                     std::to_string(sector % sectorsPerTrack) +
                     ", which the change writes: trovik convert makes a whole TRD or FDI of it");
    }
    uint16_t held = sector < edited.held.size() ? edited.held[sector] : 0;
    std::memset(bytes.data() + at[sector], 0, sectorBytes);
    std::memcpy(bytes.data() + at[sector], edited.data.data() + sector * sectorBytes, held);
    if (placed[sector] == placedWhole && held == sectorBytes) {
      uint8_t& flags = bytes[flagsAt[sector]];
      flags = static_cast<uint8_t>((flags & ~fdiCrcBits) | fdiCrcGood256);
    }
  }
  return written;
}

uint8_t DiskTypeOf(int cylinders, int sides) {
  if (cylinders == 80 && sides == 2) return 0x16;
  if (cylinders == 40 && sides == 2) return 0x17;
  if (cylinders == 80 && sides == 1) return 0x18;
  if (cylinders == 40 && sides == 1) return 0x19;
  return 0;
}

Disk FormattedDisk(Format format, int cylinders, int sides, std::string_view label) {
  int tracks = cylinders * sides;
  Disk disk = EmptyDisk(format, Geometry{cylinders, sides, sectorsPerTrack, sectorBytes}, tracks);
  std::fill(disk.held.begin(), disk.held.end(), static_cast<uint16_t>(sectorBytes));
  DiskInfo info = FreshDiskInfo();
  info.diskType = DiskTypeOf(cylinders, sides);
  info.freeSectors = static_cast<uint16_t>((tracks - 1) * sectorsPerTrack);
  std::memset(info.diskLabel, ' ', trdosNameBytes);
  std::memcpy(info.diskLabel, label.data(), std::min<std::size_t>(label.size(), trdosNameBytes));
  EncodeDiskInfo(info, disk.data.data() + diskInfoOffset);
  DecodeSystemTrack(disk);
  return disk;
}

std::string NotWrittenInPlace(Format format) {
  return std::string(RowOf(format).described) + " is not written in place: trovik convert makes a " +
         NameList(Listed::WrittenInPlace, " or ") + " of it, which can be changed";
}

Written ImageBytes(const Disk& disk, Format format) {
  const FormatRow& row = RowOf(format);
  if (row.rewrite == nullptr || row.write == nullptr) return Refusal(NotWrittenInPlace(format));
  return row.write(disk);
}

Written RewrittenImage(const Disk& edited, std::span<const uint8_t> original) {
  const FormatRow& row = RowOf(edited.format);
  if (row.rewrite == nullptr) return Refusal(NotWrittenInPlace(edited.format));
  return row.rewrite(edited, original);
}

}  // namespace image

/*
 * Builds an in-memory TR-DOS disk by laying files end to end from track 1. LaidDisk goes over the
 * files twice: the first pass decides how many can be kept and how many tracks they need, the
 * second writes catalog entries and sectors into a disk of that size. The disk information starts
 * from FreshDiskInfo, gathers its counts along the way and is encoded after the last file. Trouble
 * with the files themselves becomes warnings on the disk, not an error.
 */
#include "image/freshdisk.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace image {

namespace {

// The last sector a catalog entry can name as a file's first: track 255, sector 15.
constexpr uint32_t lastNamedSector = 255 * sectorsPerTrack + 15;

std::string Numbered(std::size_t number) { return std::to_string(number); }

}  // namespace

DiskInfo FreshDiskInfo() {
  DiskInfo info;
  // The deleted count and the unused bytes not set below stay 0 from here.
  std::memset(&info, 0, sizeof info);
  info.firstFreeSector = 0;
  info.firstFreeTrack = 1;
  info.diskType = freshDiskType;
  info.fileCount = 0;
  info.freeSectors = freshFreeSectors;
  // unused[0] is byte 0xE7; unused[3..11] bytes 0xEA..0xF2.
  info.unused[0] = trdosIdByte;
  std::memset(info.unused + 3, ' ', freshBlankBytes);
  std::memset(info.diskLabel, ' ', trdosNameBytes);
  return info;
}

Opened LaidDisk(Format format, std::span<const LaidFile> files, Reading reading) {
  // Where each file begins, and how many of them a catalog can name.
  uint32_t next = sectorsPerTrack;
  std::size_t kept = 0;
  uint32_t used = 0;
  // The test is on where a file begins, not where it ends: one beginning at sector 4095 is kept
  // although it runs on past track 255.
  for (const LaidFile& file : files) {
    if (kept == static_cast<std::size_t>(catalogEntries) || next > lastNamedSector) break;
    next += file.entry.sectorCount;
    used += file.entry.sectorCount;
    ++kept;
  }
  // Rounds up to whole tracks, never below 160. With next at 2561, (2561 + 15) / 16 gives 161
  // tracks, and the geometry then has 81 cylinders of two sides.
  int tracks = std::max<int>(freshTracks, static_cast<int>((next + sectorsPerTrack - 1) / sectorsPerTrack));
  Opened opened;
  opened.disk = EmptyDisk(format, Geometry{(tracks + 1) / 2, 2, sectorsPerTrack, sectorBytes}, tracks, reading);
  Disk& disk = opened.disk;
  // A formatted disk holds every sector; the files' own are held as far as
  // their bytes go.
  std::fill(disk.held.begin(), disk.held.end(), static_cast<uint16_t>(sectorBytes));

  DiskInfo info = FreshDiskInfo();
  // Retraces the sums next went through above, so the sectors written stay within the tracks
  // allotted.
  uint32_t sector = sectorsPerTrack;
  for (std::size_t k = 0; k < kept; ++k) {
    const LaidFile& file = files[k];
    CatalogEntry entry = file.entry;
    // Sector 37 of the disk is sector 5 of track 2.
    entry.firstSector = static_cast<uint8_t>(sector % sectorsPerTrack);
    entry.firstTrack = static_cast<uint8_t>(sector / sectorsPerTrack);
    EncodeCatalogEntry(entry, disk.data.data() + k * catalogEntryBytes);
    uint32_t count = entry.sectorCount;
    // Bytes beyond the entry's sector count are ignored, so a file cannot spill into the sectors
    // of the next one.
    std::size_t have = std::min<std::size_t>(file.bytes.size(), static_cast<std::size_t>(count) * sectorBytes);
    for (uint32_t s = 0; s < count; ++s) {
      std::size_t from = static_cast<std::size_t>(s) * sectorBytes;
      // 300 bytes in three sectors give parts of 256, 44 and 0. The offset below is capped at have
      // because subspan must not begin past the end of the span.
      std::size_t part = from < have ? std::min<std::size_t>(sectorBytes, have - from) : 0;
      PutSector(disk, sector + s, file.bytes.subspan(std::min(from, have), part));
    }
    if (IsDeleted(entry)) ++info.deletedCount;
    sector += count;
  }
  info.fileCount = static_cast<uint8_t>(kept);
  // Tested before subtracting, since the unsigned difference would wrap when used is above 2544.
  info.freeSectors =
      static_cast<uint16_t>(used >= static_cast<uint32_t>(freshFreeSectors) ? 0 : freshFreeSectors - used);
  // Bytes, as TR-DOS keeps them: past track 255 the track number wraps.
  info.firstFreeSector = static_cast<uint8_t>(sector % sectorsPerTrack);
  info.firstFreeTrack = static_cast<uint8_t>(sector / sectorsPerTrack);
  EncodeDiskInfo(info, disk.data.data() + diskInfoOffset);

  if (used > static_cast<uint32_t>(freshFreeSectors)) {
    disk.warnings.push_back(Warning{"the files take " + Numbered(used) + " sectors, more than the " +
                                        Numbered(freshFreeSectors) +
                                        " free on an 80-track two-sided disk: they are laid on " +
                                        Numbered(static_cast<std::size_t>(tracks)) + " tracks",
                                    -1});
  }
  if (kept < files.size()) {
    std::size_t left = files.size() - kept;
    disk.leftOff.push_back(
        Warning{(left == 1 ? "the last file would begin" : "the last " + Numbered(left) + " files would begin") +
                    std::string(" past track 255, where no catalog entry can point"),
                -1});
    disk.warnings.push_back(Warning{disk.leftOff.back().text + ": left out", -1});
  }
  // Such files are still laid and counted. One warning is enough, as the first such name hides the
  // later ones too.
  for (std::size_t k = 0; k < kept; ++k) {
    if (!IsCatalogEnd(files[k].entry)) continue;
    disk.warnings.push_back(
        Warning{"the name of file " + Numbered(k + 1) +
                    " begins with byte 0, which ends the catalog: TR-DOS lists no file from there on",
                -1});
    break;
  }
  // Comes last, when the catalog entries and the disk information are in the disk's bytes.
  opened.error = DecodeSystemTrack(disk);
  return opened;
}

}  // namespace image

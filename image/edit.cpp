#include "image/edit.h"

#include <algorithm>
#include <cstring>

namespace image {

namespace {

// The last sector a disk information can name as the first free one:
// track 255, sector 15, so that a file may end just before it.
constexpr int lastNamedSector = 255 * sectorsPerTrack + 15;

int InUse(const Disk& disk) {
  int count = 0;
  while (count < catalogEntries && !IsCatalogEnd(disk.catalog[static_cast<std::size_t>(count)])) ++count;
  return count;
}

int FirstSectorOf(const CatalogEntry& entry) { return entry.firstTrack * sectorsPerTrack + entry.firstSector; }

// Rounds up: 256 bytes take 1 sector, 257 take 2, and 0 take none.
int SectorsFor(uint32_t bytes) { return static_cast<int>((bytes + sectorBytes - 1) / sectorBytes); }

int FirstFree(const DiskInfo& info) { return info.firstFreeTrack * sectorsPerTrack + info.firstFreeSector; }

// The inverse of FirstFree: sector 100 becomes track 6, sector 4. The sector must not be over
// lastNamedSector (4095), or the track no longer fits its byte.
void SetFirstFree(DiskInfo& info, int sector) {
  info.firstFreeSector = static_cast<uint8_t>(sector % sectorsPerTrack);
  info.firstFreeTrack = static_cast<uint8_t>(sector / sectorsPerTrack);
}

Edited Refusal(std::string why) {
  Edited edited;
  edited.error = Error{Problem::Refused, std::move(why)};
  return edited;
}

std::string Quoted(const CatalogEntry& entry) { return "\"" + EntryTitle(entry) + "\""; }

// Room in the data area for sectors 0..count-1: a short image grows by
// whole tracks, the new sectors not held until written.
void MakeRoom(Disk& disk, int count) {
  if (static_cast<std::size_t>(count) <= disk.held.size()) return;
  int tracks = std::min((count + sectorsPerTrack - 1) / sectorsPerTrack, maxLogicalTracks);
  // A disk from a catalog reading holds fewer tracks than it counts, so the larger count stays.
  disk.logicalTracks = std::max(disk.logicalTracks, tracks);
  std::size_t sectors = static_cast<std::size_t>(tracks) * sectorsPerTrack;
  disk.held.resize(sectors, 0);
  disk.data.resize(sectors * sectorBytes, 0);
}

// The catalog and the disk information as values back into track 0.
void StoreSystemTrack(Disk& disk) {
  MakeRoom(disk, sectorsPerTrack);
  for (int k = 0; k < catalogEntries; ++k) {
    EncodeCatalogEntry(disk.catalog[static_cast<std::size_t>(k)], disk.data.data() + k * catalogEntryBytes);
  }
  EncodeDiskInfo(disk.info, disk.data.data() + diskInfoOffset);
  // Sectors 0 to 8 now count as held in full. Bytes of them the image never held, and which no
  // encoder wrote, become real zeros.
  for (int sector = 0; sector <= 8; ++sector) disk.held[static_cast<std::size_t>(sector)] = sectorBytes;
}

// The file's sectors from sector first on: its bytes, then 0.
void LaySectors(Disk& disk, int first, const NewFile& file) {
  // The entry's sector count decides, not the size of the bytes: 300 bytes in 3 sectors give one
  // full sector, one with 44 bytes and zeros, and one of zeros. Each is put with all its bytes, so
  // none is left partly held.
  int count = file.entry.sectorCount;
  MakeRoom(disk, first + count);
  uint8_t sector[sectorBytes];
  for (int s = 0; s < count; ++s) {
    std::memset(sector, 0, sizeof sector);
    std::size_t from = static_cast<std::size_t>(s) * sectorBytes;
    if (from < file.bytes.size()) {
      std::memcpy(sector, file.bytes.data() + from, std::min<std::size_t>(sectorBytes, file.bytes.size() - from));
    }
    PutSector(disk, static_cast<uint32_t>(first + s), sector);
  }
}

// Only the first name byte changes. Position, length and sector count stay in the entry, which is
// what lets RenameFile bring the file back. The free sector count and the first free sector stay
// too, so the space is not reused until Squeeze. The deleted count stops at 255 instead of
// wrapping to 0.
bool Erase(Disk& disk, int index) {
  CatalogEntry& entry = disk.catalog[static_cast<std::size_t>(index)];
  if (IsCatalogEnd(entry) || IsDeleted(entry)) return false;
  entry.name[0] = deletedByte;
  if (disk.info.deletedCount < 255) ++disk.info.deletedCount;
  return true;
}

// The sectors after the last live file, from the first of the data area
// on: where a file laid after it cannot fall on a file that lives.
int EndOfLiveFiles(const Disk& disk) {
  int end = sectorsPerTrack;
  for (int k = 0; k < InUse(disk); ++k) {
    const CatalogEntry& entry = disk.catalog[static_cast<std::size_t>(k)];
    if (IsDeleted(entry) || entry.sectorCount == 0) continue;
    end = std::max(end, FirstSectorOf(entry) + entry.sectorCount);
  }
  return end;
}

// The live file that the sectors first..first+count-1 would fall on, or -1.
int LiveFileUnder(const Disk& disk, int first, int count) {
  for (int k = 0; k < InUse(disk); ++k) {
    const CatalogEntry& entry = disk.catalog[static_cast<std::size_t>(k)];
    if (IsDeleted(entry) || entry.sectorCount == 0) continue;
    int from = std::max(first, FirstSectorOf(entry));
    int to = std::min(first + count, FirstSectorOf(entry) + entry.sectorCount);
    if (from < to) return k;
  }
  return -1;
}

std::string SectorsText(int count) { return std::to_string(count) + (count == 1 ? " sector" : " sectors"); }

// What a disk with too little room says: what the file needs, what is
// free, and what MOVE would free when that makes room.
std::string NoRoom(const Disk& disk, const CatalogEntry& given, int first) {
  int count = given.sectorCount;
  int diskSectors = DiskSectors(disk);
  int left = std::clamp(std::min<int>(disk.info.freeSectors, diskSectors - first), 0, 65535);
  std::string why = "no room for " + Quoted(given) + ": it needs " + SectorsText(count) + ", " + std::to_string(left) +
                    (left == 1 ? " is free" : " are free");
  // MOVE lays the live files one after another from track 1.
  int packed = sectorsPerTrack;
  for (int k = 0; k < InUse(disk); ++k) {
    const CatalogEntry& entry = disk.catalog[static_cast<std::size_t>(k)];
    if (!IsDeleted(entry)) packed += entry.sectorCount;
  }
  int afterMove = std::min(diskSectors, lastNamedSector) - packed;
  if (afterMove > left && afterMove >= count) {
    why += "; `trovik move` would free " + std::to_string(afterMove - left) + " more";
  }
  return why;
}

Edited AddOne(Edited edited, const NewFile& file, bool replace, int before) {
  Disk& disk = edited.disk;
  const CatalogEntry& given = file.entry;
  int count = given.sectorCount;
  if (file.bytes.size() > static_cast<std::size_t>(count) * sectorBytes) {
    return Refusal(Quoted(given) + " has " + std::to_string(file.bytes.size()) + " bytes, more than its " +
                   std::to_string(count) + " sectors hold");
  }
  if (IsCatalogEnd(given) || IsDeleted(given)) {
    return Refusal("the name " + Quoted(given) + " begins with byte " + (IsDeleted(given) ? "0x01" : "0x00") +
                   ", which TR-DOS reads as " + (IsDeleted(given) ? "a deleted file" : "the end of the catalog"));
  }
  if (count < SectorsFor(given.length)) {
    return Refusal(Quoted(given) + " has " + std::to_string(count) + (count == 1 ? " sector" : " sectors") +
                   ", too few for its length of " + std::to_string(given.length) + " bytes");
  }
  int inUse = InUse(disk);
  // Only the files the disk held before: the files given may share a name.
  for (int k = 0; k < before; ++k) {
    const CatalogEntry& entry = disk.catalog[static_cast<std::size_t>(k)];
    if (IsDeleted(entry) || !SameEntryName(entry, given)) continue;
    if (!replace) {
      return Refusal("a file named " + Quoted(given) + " is on the disk, entry " + std::to_string(k + 1) +
                     " (--force replaces it)");
    }
    Erase(disk, k);
  }
  if (inUse >= catalogEntries) {
    int deleted = 0;
    for (const CatalogEntry& entry : disk.catalog) deleted += IsDeleted(entry) ? 1 : 0;
    std::string why = "no entry for " + Quoted(given) + ": the catalog is full, 128 entries";
    if (deleted > 0) why += ", " + std::to_string(deleted) + " of them deleted files that trovik move clears";
    return Refusal(why);
  }
  int first = FirstFree(disk.info);
  // Track 0 holds the catalog and the disk information, which would be laid over the file.
  if (first < sectorsPerTrack) {
    return Refusal("no place for " + Quoted(given) + ": the disk information's first free sector is sector " +
                   std::to_string(first) + " of the system track");
  }
  // A disk information that names a sector inside a live file (taken with
  // --force) would have the file laid over it: it goes after the last file.
  if (LiveFileUnder(disk, first, count) >= 0) first = EndOfLiveFiles(disk);
  int end = first + count;
  int diskSectors = DiskSectors(disk);
  if (disk.info.freeSectors < count || end > diskSectors || end > lastNamedSector) {
    return Refusal(NoRoom(disk, given, first));
  }
  CatalogEntry entry = given;
  entry.firstSector = static_cast<uint8_t>(first % sectorsPerTrack);
  entry.firstTrack = static_cast<uint8_t>(first / sectorsPerTrack);
  disk.catalog[static_cast<std::size_t>(inUse)] = entry;
  LaySectors(disk, first, file);
  disk.info.fileCount = static_cast<uint8_t>(inUse + 1);
  disk.info.freeSectors = static_cast<uint16_t>(disk.info.freeSectors - count);
  SetFirstFree(disk.info, end);
  return edited;
}

// Why a deleted entry cannot be a file again, or nothing: its sectors are
// no longer where a file can be, or no longer its own, or too few for its
// length.
std::string WhyNotBack(const Disk& disk, int index) {
  const CatalogEntry& entry = disk.catalog[static_cast<std::size_t>(index)];
  int first = FirstSectorOf(entry);
  int count = entry.sectorCount;
  if (count < SectorsFor(entry.length)) {
    return "its " + std::to_string(count) + " sectors are too few for its length of " + std::to_string(entry.length) +
           " bytes";
  }
  // A file without sectors occupies no place, so its position does not matter.
  if (count == 0) return "";
  if (entry.firstSector >= sectorsPerTrack || first < sectorsPerTrack || first + count > DiskSectors(disk)) {
    return "its sectors do not lie in the data area of the disk";
  }
  uint32_t bytes = static_cast<uint32_t>(count) * sectorBytes;
  if (HeldRun(disk, DataAreaPosition(entry), bytes) < bytes) return "the image does not hold all its sectors";
  // Two files share sectors when the later start lies before the earlier end: 20 to 29 and 25 to
  // 34 give from 25 and to 30, an overlap of 5. Deleted and empty files own nothing and are passed
  // over.
  for (int k = 0; k < InUse(disk); ++k) {
    const CatalogEntry& other = disk.catalog[static_cast<std::size_t>(k)];
    if (k == index || IsDeleted(other) || other.sectorCount == 0) continue;
    int from = std::max(first, FirstSectorOf(other));
    int to = std::min(first + count, FirstSectorOf(other) + other.sectorCount);
    if (from < to) return "its sectors are now those of " + Quoted(other) + ", entry " + std::to_string(k + 1);
  }
  return "";
}

}  // namespace

int DiskSectors(const Disk& disk) {
  switch (disk.info.diskType) {
    case 0x16: return 160 * sectorsPerTrack;
    case 0x17:
    case 0x18: return 80 * sectorsPerTrack;
    case 0x19: return 40 * sectorsPerTrack;
    default: return static_cast<int>(disk.held.size());
  }
}

Edited AddFiles(const Disk& disk, std::span<const NewFile> files, bool replace) {
  Edited edited{disk, {}};
  int before = InUse(disk);
  for (const NewFile& file : files) {
    edited = AddOne(std::move(edited), file, replace, before);
    if (!edited.Ok()) return edited;
  }
  StoreSystemTrack(edited.disk);
  return edited;
}

Edited EraseFiles(const Disk& disk, std::span<const int> numbers) {
  Edited edited{disk, {}};
  int inUse = InUse(disk);
  for (int number : numbers) {
    // Numbers count from 1. A number given twice is refused, since the second Erase finds the
    // entry already deleted.
    if (number < 1 || number > inUse || !Erase(edited.disk, number - 1)) {
      return Refusal("entry " + std::to_string(number) + " is not a live file");
    }
  }
  StoreSystemTrack(edited.disk);
  return edited;
}

Edited RenameFile(const Disk& disk, int number, const EntryName& name) {
  int inUse = InUse(disk);
  if (number < 1 || number > inUse) return Refusal("entry " + std::to_string(number) + " is not in the catalog");
  Edited edited{disk, {}};
  CatalogEntry& entry = edited.disk.catalog[static_cast<std::size_t>(number - 1)];
  // Must be read before PutEntryName overwrites the first name byte, the only mark of deletion.
  bool wasDeleted = IsDeleted(entry);
  PutEntryName(name, entry);
  for (int k = 0; k < inUse; ++k) {
    const CatalogEntry& other = disk.catalog[static_cast<std::size_t>(k)];
    if (k == number - 1 || IsDeleted(other) || !SameEntryName(other, entry)) continue;
    return Refusal("a file named " + Quoted(entry) + " is on the disk, entry " + std::to_string(k + 1));
  }
  // Giving a deleted entry a name makes it a live file again, so its sectors must still be its
  // own.
  if (wasDeleted) {
    std::string why = WhyNotBack(disk, number - 1);
    if (!why.empty()) return Refusal("entry " + std::to_string(number) + " cannot come back: " + why);
    if (edited.disk.info.deletedCount > 0) --edited.disk.info.deletedCount;
  }
  StoreSystemTrack(edited.disk);
  return edited;
}

Edited Relabel(const Disk& disk, std::string_view label) {
  if (label.size() > static_cast<std::size_t>(entryNameBytes)) {
    return Refusal("the label \"" + std::string(label) + "\" is more than 8 characters");
  }
  for (char c : label) {
    // Bytes from 0x80 up are refused whether char is signed (they are negative, below 0x20) or
    // unsigned (above 0x7E).
    if (c < 0x20 || c > 0x7E) return Refusal("the label holds a byte that is not printable ASCII");
  }
  Edited edited{disk, {}};
  uint8_t* bytes = edited.disk.info.diskLabel;
  // A shorter label is padded with spaces, so nothing of the old one shows through: "GAMES" is
  // followed by three. Label bytes after these eight stay as they were.
  std::memset(bytes, ' ', entryNameBytes);
  std::memcpy(bytes, label.data(), label.size());
  StoreSystemTrack(edited.disk);
  return edited;
}

Edited Squeeze(const Disk& disk) {
  int inUse = InUse(disk);
  // The files one after another must end where an entry can still name the
  // first free sector.
  int needed = sectorsPerTrack;
  for (int k = 0; k < inUse; ++k) {
    const CatalogEntry& entry = disk.catalog[static_cast<std::size_t>(k)];
    if (!IsDeleted(entry)) needed += entry.sectorCount;
  }
  if (needed > lastNamedSector) {
    return Refusal("the files take " + std::to_string(needed - sectorsPerTrack) +
                   " sectors, more than a disk can hold from track 1 on");
  }
  Edited edited{disk, {}};
  Disk& moved = edited.disk;
  int next = sectorsPerTrack;
  int kept = 0;
  for (int k = 0; k < inUse; ++k) {
    CatalogEntry entry = disk.catalog[static_cast<std::size_t>(k)];
    if (IsDeleted(entry)) continue;
    int from = FirstSectorOf(entry);
    int count = entry.sectorCount;
    MakeRoom(moved, next + count);
    // From the disk as it was, so that a file moved never reads sectors
    // another has just been moved onto.
    for (int s = 0; s < count; ++s) {
      std::size_t source = static_cast<std::size_t>(from + s);
      std::size_t target = static_cast<std::size_t>(next + s);
      uint16_t held = source < disk.held.size() ? disk.held[source] : 0;
      std::memset(moved.data.data() + target * sectorBytes, 0, sectorBytes);
      if (held > 0)
        std::memcpy(moved.data.data() + target * sectorBytes, disk.data.data() + source * sectorBytes, held);
      moved.held[target] = held;
    }
    entry.firstSector = static_cast<uint8_t>(next % sectorsPerTrack);
    entry.firstTrack = static_cast<uint8_t>(next / sectorsPerTrack);
    moved.catalog[static_cast<std::size_t>(kept++)] = entry;
    next += count;
  }
  for (int k = kept; k < catalogEntries; ++k) moved.catalog[static_cast<std::size_t>(k)] = CatalogEntry{};
  moved.info.fileCount = static_cast<uint8_t>(kept);
  moved.info.deletedCount = 0;
  SetFirstFree(moved.info, next);
  moved.info.freeSectors = static_cast<uint16_t>(std::clamp(DiskSectors(moved) - next, 0, 65535));
  StoreSystemTrack(moved);
  return edited;
}

}  // namespace image

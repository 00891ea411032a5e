/*
 * Turns a disk held in memory into the bytes of a TRD, SCL or FDI image. Each of the three writers
 * first asks for a whole catalog and disk information sector, and on failure returns the error
 * with no bytes. TRD and FDI take their size from WrittenTracks, fill what the disk does not hold
 * with zeros and warn where a live file is touched. SCL carries the live files alone and refuses
 * the disk if one of them is not held whole.
 */
#include "image/write.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "image/scl.h"
#include "base/bytes.h"

namespace image {

namespace {

// The FDI header: "FDI", write protection, cylinders, heads, description
// offset, data offset, length of extra header data (words); then per track
// its data offset (32 bits), two reserved bytes, its sector count and per
// sector cylinder, head, number, size code, flags, offset in the track (word).
constexpr std::size_t fdiFixedBytes = 14;
constexpr std::size_t fdiTrackHeaderBytes = 7;
constexpr std::size_t fdiSectorEntryBytes = 7;
constexpr uint8_t fdiSizeCode256 = 1;
constexpr uint8_t fdiCrcGood256 = 0x02;  // bit n: the CRC holds for a sector of 128 << n bytes

using base::PutDoubleWord;
using base::PutWord;

// Counts whole sectors, not the length the entry gives: 3 sectors are 768 bytes.
uint32_t EntryBytes(const CatalogEntry& entry) { return static_cast<uint32_t>(entry.sectorCount) * sectorBytes; }

std::string FileNamed(int index, const CatalogEntry& entry) {
  return "file " + std::to_string(index + 1) + " (\"" + EntryTitle(entry) + "\")";
}

// The catalog is tested first, so a disk cut inside it is reported as CatalogCut even though
// sector 8 is gone too.
Error SystemTrackError(const Disk& disk) {
  if (HeldRun(disk, 0, catalogBytes) < static_cast<uint32_t>(catalogBytes)) {
    return Error{Problem::CatalogCut, "the disk does not hold the whole catalog (track 0, sectors 0 to 7)"};
  }
  if (HeldRun(disk, catalogBytes, sectorBytes) < static_cast<uint32_t>(sectorBytes)) {
    return Error{Problem::DiskInfoCut, "the disk does not hold the whole disk information (track 0, sector 8)"};
  }
  return Error{};
}

// A warning when the data of live files is not all held: those bytes are
// written as 0.
void WarnUnheldFiles(const Disk& disk, std::vector<Warning>& warnings) {
  int files = 0;
  int first = -1;
  for (int k = 0; k < EntriesInUse(disk); ++k) {
    const CatalogEntry& entry = disk.catalog[static_cast<std::size_t>(k)];
    if (IsDeleted(entry)) continue;
    if (HeldRun(disk, DataAreaPosition(entry), EntryBytes(entry)) == EntryBytes(entry)) continue;
    if (files++ == 0) first = k;
  }
  if (files == 0) return;
  std::string which = files == 1 ? FileNamed(first, disk.catalog[static_cast<std::size_t>(first)])
                                 : std::to_string(files) + " files, the first " +
                                       FileNamed(first, disk.catalog[static_cast<std::size_t>(first)]) + ",";
  warnings.push_back(Warning{which + " not held whole by the disk: the bytes missing are written as 0", -1});
}

// Types 0x17 and 0x18 both have 80 tracks in WrittenTracks; only this test makes them 40 cylinders
// of two heads and 80 cylinders of one in an FDI.
bool OneSided(uint8_t diskType) { return diskType == 0x18 || diskType == 0x19; }

}  // namespace

// The disk type sets the count, or the disk's own logicalTracks for a type not listed; catalog
// entries reaching further raise it. Deleted entries count here too.
int WrittenTracks(const Disk& disk) {
  int tracks = disk.logicalTracks;
  switch (disk.info.diskType) {
    case 0x16: tracks = 160; break;
    case 0x17:
    case 0x18: tracks = 80; break;
    case 0x19: tracks = 40; break;
    default: break;
  }
  for (int k = 0; k < EntriesInUse(disk); ++k) {
    const CatalogEntry& entry = disk.catalog[static_cast<std::size_t>(k)];
    uint32_t end = DataAreaPosition(entry) / sectorBytes + entry.sectorCount;
    // Rounds up to a whole track: an entry ending before sector 2570 needs (2570 + 15) / 16 = 161
    // tracks.
    tracks = std::max(tracks, static_cast<int>((end + sectorsPerTrack - 1) / sectorsPerTrack));
  }
  // An entry pointing past the largest disk cannot make the image grow beyond maxLogicalTracks.
  return std::clamp(tracks, 1, maxLogicalTracks);
}

Written TrdBytes(const Disk& disk) {
  Written written;
  written.error = SystemTrackError(disk);
  if (!written.Ok()) return written;
  std::size_t size = static_cast<std::size_t>(WrittenTracks(disk)) * sectorsPerTrack * sectorBytes;
  written.bytes.assign(size, 0);
  // Data beyond the image's size is dropped; where the data is shorter, the zeros assigned above
  // remain.
  std::memcpy(written.bytes.data(), disk.data.data(), std::min(size, disk.data.size()));
  WarnUnheldFiles(disk, written.warnings);
  return written;
}

Written SclBytes(const Disk& disk) {
  Written written;
  written.error = SystemTrackError(disk);
  if (!written.Ok()) return written;
  // Every file is checked before the first byte is written, so an error leaves the result empty.
  std::vector<int> live;
  for (int k = 0; k < EntriesInUse(disk); ++k) {
    const CatalogEntry& entry = disk.catalog[static_cast<std::size_t>(k)];
    if (IsDeleted(entry)) continue;
    uint32_t held = HeldRun(disk, DataAreaPosition(entry), EntryBytes(entry));
    if (held < EntryBytes(entry)) {
      written.error =
          Error{Problem::Malformed, FileNamed(k, entry) + " is not whole on the disk: it holds " +
                                        std::to_string(held) + " of the " + std::to_string(EntryBytes(entry)) +
                                        " bytes of its " + std::to_string(entry.sectorCount) + " sectors"};
      return written;
    }
    live.push_back(k);
  }
  std::vector<uint8_t>& bytes = written.bytes;
  constexpr char signature[] = "SINCLAIR";
  bytes.assign(signature, signature + sclSignatureBytes);
  bytes.push_back(static_cast<uint8_t>(live.size()));
  for (int k : live) {
    uint8_t entryBytes[catalogEntryBytes];
    EncodeCatalogEntry(disk.catalog[static_cast<std::size_t>(k)], entryBytes);
    // The start sector and track at the entry's end are left out: SCL finds a file's data by the
    // order of the headers, so both loops must walk live in the same order.
    bytes.insert(bytes.end(), entryBytes, entryBytes + sclHeaderBytes);
  }
  for (int k : live) {
    const CatalogEntry& entry = disk.catalog[static_cast<std::size_t>(k)];
    if (EntryBytes(entry) == 0) continue;
    const uint8_t* from = disk.data.data() + DataAreaPosition(entry);
    bytes.insert(bytes.end(), from, from + EntryBytes(entry));
  }
  // The sum covers everything so far, signature included, so it is taken before its own four bytes
  // are added, lowest first.
  uint32_t sum = SclSum(bytes);
  for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<uint8_t>((sum >> shift) & 0xFF));
  return written;
}

Written FdiBytes(const Disk& disk) {
  Written written;
  written.error = SystemTrackError(disk);
  if (!written.Ok()) return written;
  int tracks = WrittenTracks(disk);
  int heads = OneSided(disk.info.diskType) ? 1 : 2;
  // An odd track count is rounded up to a full cylinder: 161 tracks on two heads give 81
  // cylinders, so 162 tracks are listed.
  int cylinders = (tracks + heads - 1) / heads;
  int allTracks = cylinders * heads;
  std::size_t tablesBytes = 0;
  for (int track = 0; track < allTracks; ++track) {
    tablesBytes += fdiTrackHeaderBytes;
    for (int sector = 0; sector < sectorsPerTrack; ++sector) {
      std::size_t index = static_cast<std::size_t>(track) * sectorsPerTrack + static_cast<std::size_t>(sector);
      // Must pick the same sectors as the filling loop below, or the tables would not end where
      // the description begins. One full and one empty track take 14 + 7 + 16 * 7 + 7 = 140 bytes,
      // which puts the data at 141.
      if (index < disk.held.size() && disk.held[index] > 0) tablesBytes += fdiSectorEntryBytes;
    }
  }
  // No description: one byte 0 between the tables and the data.
  std::size_t descriptionOffset = fdiFixedBytes + tablesBytes;
  std::size_t dataOffset = descriptionOffset + 1;
  std::vector<uint8_t>& bytes = written.bytes;
  // The zeros also serve as the write protection, extra header length, reserved bytes and empty
  // description, which are not set later.
  bytes.assign(dataOffset, 0);
  bytes[0] = 'F';
  bytes[1] = 'D';
  bytes[2] = 'I';
  PutWord(&bytes[4], static_cast<uint32_t>(cylinders));
  PutWord(&bytes[6], static_cast<uint32_t>(heads));
  PutWord(&bytes[8], static_cast<uint32_t>(descriptionOffset));
  PutWord(&bytes[10], static_cast<uint32_t>(dataOffset));
  // An offset rather than a pointer, since appending sector data can move the buffer.
  std::size_t table = fdiFixedBytes;
  for (int track = 0; track < allTracks; ++track) {
    std::size_t trackData = bytes.size() - dataOffset;
    PutDoubleWord(&bytes[table], static_cast<uint32_t>(trackData));
    // The sector count is known only after the track's sectors are listed, so its place is kept.
    std::size_t countAt = table + 6;
    table += fdiTrackHeaderBytes;
    int listed = 0;
    for (int sector = 0; sector < sectorsPerTrack; ++sector) {
      std::size_t index = static_cast<std::size_t>(track) * sectorsPerTrack + static_cast<std::size_t>(sector);
      uint16_t held = index < disk.held.size() ? disk.held[index] : 0;
      if (held == 0) continue;
      bytes[table] = static_cast<uint8_t>(track / heads);
      bytes[table + 1] = static_cast<uint8_t>(track % heads);
      bytes[table + 2] = static_cast<uint8_t>(sector + 1);
      bytes[table + 3] = fdiSizeCode256;
      // A sector held in part is padded with zeros below and listed without the good CRC flag.
      bytes[table + 4] = held == sectorBytes ? fdiCrcGood256 : 0;
      // Counts listed sectors only: if a track holds just sectors 1 and 3, sector 3 lies at offset
      // 256.
      PutWord(&bytes[table + 5], static_cast<uint32_t>(listed) * sectorBytes);
      table += fdiSectorEntryBytes;
      const uint8_t* from = disk.data.data() + index * sectorBytes;
      bytes.insert(bytes.end(), from, from + held);
      bytes.resize(bytes.size() + (sectorBytes - held), 0);
      ++listed;
    }
    bytes[countAt] = static_cast<uint8_t>(listed);
  }
  WarnUnheldFiles(disk, written.warnings);
  return written;
}

}  // namespace image

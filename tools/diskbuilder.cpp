/*
 * Builds a disk from three parts kept in step: sector data, catalog entries and disk information.
 * EmptyDisk gives the starting state, AddFile fills sectors from the first free one and moves that
 * mark on, and DeleteFile only marks an entry. TrdBytes joins the parts, writing the catalog and
 * the information over the start of the data. Catalog indexes count from 1 throughout, while the
 * entries vector counts from 0.
 */
#include "tools/diskbuilder.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace diskbuilder {

Disk EmptyDisk(std::string_view label, int tracks) {
  Disk disk;
  disk.dataArea.assign(static_cast<std::size_t>(tracks) * image::sectorsPerTrack * image::sectorBytes, 0);
  std::memset(&disk.info, 0, sizeof disk.info);
  disk.info.firstFreeSector = 0;
  // Track 0 is kept for the catalog, so files start at track 1 and its 16 sectors are not counted
  // as free: 160 tracks give 2544.
  disk.info.firstFreeTrack = 1;
  disk.info.diskType = 0x16;  // 80 tracks, two sides
  disk.info.freeSectors = static_cast<uint16_t>(tracks * image::sectorsPerTrack - image::sectorsPerTrack);
  disk.info.unused[0] = 0x10;  // TR-DOS identification byte (sector offset 0xE7)
  std::memset(disk.info.diskLabel, ' ', sizeof disk.info.diskLabel);
  // Copied over the blanks, so a short label stays padded and a long one is cut at 11 characters.
  std::memcpy(disk.info.diskLabel, label.data(), label.size() < 11 ? label.size() : 11);
  return disk;
}

// Names longer than 8 characters are cut. The numbers are stored unchecked, so an entry may point
// anywhere.
image::CatalogEntry MakeEntry(std::string_view name, uint8_t type, uint16_t start, uint16_t length, uint8_t sectorCount,
                              uint8_t firstSector, uint8_t firstTrack) {
  image::CatalogEntry entry;
  std::memset(entry.name, ' ', sizeof entry.name);
  std::memcpy(entry.name, name.data(), name.size() < 8 ? name.size() : 8);
  entry.type = type;
  entry.start = start;
  entry.length = length;
  entry.sectorCount = sectorCount;
  entry.firstSector = firstSector;
  entry.firstTrack = firstTrack;
  return entry;
}

// The offset within the sector, XORed with a key made from the sector number: position 0 gives
// 0x5A, position 256 gives 0x7F. The sector >> 8 term shifts the key after 256 sectors, where
// sector * 37 alone would repeat in a byte.
uint8_t PatternByte(uint32_t position) {
  uint32_t sector = position / image::sectorBytes;
  return static_cast<uint8_t>((position & 0xFF) ^ (sector * 37 + (sector >> 8) * 11 + 0x5A));
}

int AddFile(Disk& disk, std::string_view name, uint8_t type, uint16_t start, uint16_t length,
            const std::vector<uint8_t>& data, int sectorCount) {
  // A negative count asks for rounding up: length 256 takes 1 sector, 300 takes 2, 0 takes none.
  if (sectorCount < 0) sectorCount = (length + image::sectorBytes - 1) / image::sectorBytes;
  image::CatalogEntry entry = MakeEntry(name, type, start, length, static_cast<uint8_t>(sectorCount),
                                        disk.info.firstFreeSector, disk.info.firstFreeTrack);
  uint32_t position = image::DataAreaPosition(entry);
  uint32_t bytes = static_cast<uint32_t>(sectorCount) * image::sectorBytes;
  // Checked before anything is changed, so a throw leaves the disk as it was.
  if (position + bytes > disk.dataArea.size()) throw std::runtime_error("disk full");
  for (uint32_t i = 0; i < bytes; ++i) {
    // Given data is cut or padded with zeros to whole sectors, not to length: bytes past length
    // survive within the last sector, and makedemo puts its autostart line there.
    disk.dataArea[position + i] = data.empty() ? PatternByte(position + i) : (i < data.size() ? data[i] : 0);
  }
  // Counted in sectors from the start of the disk, then split again: 2 sectors from track 1,
  // sector 15 give 31 + 2 = 33, that is track 2, sector 1.
  uint32_t next = position / image::sectorBytes + static_cast<uint32_t>(sectorCount);
  disk.info.firstFreeTrack = static_cast<uint8_t>(next / image::sectorsPerTrack);
  disk.info.firstFreeSector = static_cast<uint8_t>(next % image::sectorsPerTrack);
  disk.info.freeSectors = static_cast<uint16_t>(disk.info.freeSectors - sectorCount);
  disk.info.fileCount = static_cast<uint8_t>(disk.info.fileCount + 1);
  disk.entries.push_back(entry);
  return static_cast<int>(disk.entries.size());
}

// Sectors, file count and free space stay as they are, so later files still go behind the deleted
// one. An index outside the catalog makes at() throw.
void DeleteFile(Disk& disk, int catalogIndex) {
  disk.entries.at(static_cast<std::size_t>(catalogIndex - 1)).name[0] = image::deletedByte;
  disk.info.deletedCount = static_cast<uint8_t>(disk.info.deletedCount + 1);
}

int PutEntry(Disk& disk, const image::CatalogEntry& entry) {
  disk.entries.push_back(entry);
  return static_cast<int>(disk.entries.size());
}

std::vector<uint8_t> TrdBytes(const Disk& disk, std::size_t size) {
  std::vector<uint8_t> bytes = disk.dataArea;
  // A data area shorter than one track is grown, so that the catalog and the information have
  // room.
  if (bytes.size() < static_cast<std::size_t>(image::sectorsPerTrack * image::sectorBytes)) {
    bytes.resize(image::sectorsPerTrack * image::sectorBytes, 0);
  }
  std::memset(bytes.data(), 0, image::catalogBytes);
  // Entries beyond the catalog's capacity are left out of the image, though the disk keeps them.
  for (std::size_t i = 0; i < disk.entries.size() && i < image::catalogEntries; ++i) {
    image::EncodeCatalogEntry(disk.entries[i], bytes.data() + i * image::catalogEntryBytes);
  }
  image::EncodeDiskInfo(disk.info, bytes.data() + image::diskInfoOffset);
  // Resized last, so even a size smaller than the catalog simply cuts the finished image.
  if (size != 0) bytes.resize(size, 0);
  return bytes;
}

// Digits is a minimum: 7 in three digits becomes 007, but 1234 stays whole.
std::string NumberedName(std::string_view prefix, int number, int digits) {
  std::string text = std::to_string(number);
  if (static_cast<int>(text.size()) < digits) text.insert(0, static_cast<std::size_t>(digits) - text.size(), '0');
  return std::string(prefix) + text;
}

Disk DiskOfPattern(std::string_view pattern, uint16_t length) {
  Disk disk = EmptyDisk();
  for (char kind : pattern) {
    // Deleted entries stay in the vector, so the numbers follow the letters' places in the
    // pattern. Any letter but D leaves a live file.
    int index = AddFile(disk, NumberedName("FILE", static_cast<int>(disk.entries.size()) + 1), 'C', 32768, length);
    if (kind == 'D') DeleteFile(disk, index);
  }
  return disk;
}

void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) throw std::runtime_error("cannot create " + path);
  // Empty input skips the write, yet the file is still created, or emptied if it existed.
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
    std::fclose(file);
    throw std::runtime_error("cannot write " + path);
  }
  std::fclose(file);
}

// Collects blocks of up to 65536 bytes until a read returns nothing, so the size need not be known
// beforehand; an empty file gives an empty vector.
std::vector<uint8_t> ReadFileBytes(const std::string& path) {
  std::vector<uint8_t> bytes;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) throw std::runtime_error("cannot open " + path);
  uint8_t buffer[65536];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.insert(bytes.end(), buffer, buffer + got);
  std::fclose(file);
  return bytes;
}

}  // namespace diskbuilder

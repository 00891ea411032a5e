#include "tools/diskbuilder.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "image/fdi.h"

namespace diskbuilder {

namespace {
void PutWord(std::vector<uint8_t>& bytes, std::size_t at, uint32_t value) {
  bytes[at] = static_cast<uint8_t>(value & 0xFF);
  bytes[at + 1] = static_cast<uint8_t>((value >> 8) & 0xFF);
}
}  // namespace

Disk EmptyDisk(std::string_view label, int tracks) {
  Disk disk;
  disk.dataArea.assign(static_cast<std::size_t>(tracks) * image::sectorsPerTrack * image::sectorBytes, 0);
  std::memset(&disk.info, 0, sizeof disk.info);
  disk.info.firstFreeSector = 0;
  disk.info.firstFreeTrack = 1;
  disk.info.diskType = 0x16;  // 80 tracks, two sides
  disk.info.freeSectors = static_cast<uint16_t>(tracks * image::sectorsPerTrack - image::sectorsPerTrack);
  disk.info.unused[0] = 0x10;  // TR-DOS identification byte (sector offset 0xE7)
  std::memset(disk.info.diskLabel, ' ', sizeof disk.info.diskLabel);
  std::memcpy(disk.info.diskLabel, label.data(), label.size() < 11 ? label.size() : 11);
  return disk;
}

image::CatalogEntry MakeEntry(std::string_view name, uint8_t type, uint16_t start, uint16_t length,
                              uint8_t sectorCount, uint8_t firstSector, uint8_t firstTrack) {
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

uint8_t PatternByte(uint32_t position) {
  uint32_t sector = position / image::sectorBytes;
  return static_cast<uint8_t>((position & 0xFF) ^ (sector * 37 + (sector >> 8) * 11 + 0x5A));
}

int AddFile(Disk& disk, std::string_view name, uint8_t type, uint16_t start, uint16_t length,
            const std::vector<uint8_t>& data, int sectorCount) {
  if (sectorCount < 0) sectorCount = (length + image::sectorBytes - 1) / image::sectorBytes;
  image::CatalogEntry entry = MakeEntry(name, type, start, length, static_cast<uint8_t>(sectorCount),
                                        disk.info.firstFreeSector, disk.info.firstFreeTrack);
  uint32_t position = image::DataAreaPosition(entry);
  uint32_t bytes = static_cast<uint32_t>(sectorCount) * image::sectorBytes;
  if (position + bytes > disk.dataArea.size()) throw std::runtime_error("disk full");
  for (uint32_t i = 0; i < bytes; ++i) {
    disk.dataArea[position + i] = data.empty() ? PatternByte(position + i) : (i < data.size() ? data[i] : 0);
  }
  uint32_t next = position / image::sectorBytes + static_cast<uint32_t>(sectorCount);
  disk.info.firstFreeTrack = static_cast<uint8_t>(next / image::sectorsPerTrack);
  disk.info.firstFreeSector = static_cast<uint8_t>(next % image::sectorsPerTrack);
  disk.info.freeSectors = static_cast<uint16_t>(disk.info.freeSectors - sectorCount);
  disk.info.fileCount = static_cast<uint8_t>(disk.info.fileCount + 1);
  disk.entries.push_back(entry);
  return static_cast<int>(disk.entries.size());
}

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
  if (bytes.size() < static_cast<std::size_t>(image::sectorsPerTrack * image::sectorBytes)) {
    bytes.resize(image::sectorsPerTrack * image::sectorBytes, 0);
  }
  std::memset(bytes.data(), 0, image::catalogBytes);
  for (std::size_t i = 0; i < disk.entries.size() && i < image::catalogEntries; ++i) {
    image::EncodeCatalogEntry(disk.entries[i], bytes.data() + i * image::catalogEntryBytes);
  }
  image::EncodeDiskInfo(disk.info, bytes.data() + image::diskInfoOffset);
  if (size != 0) bytes.resize(size, 0);
  return bytes;
}

std::vector<uint8_t> FdiBytes(const Disk& disk, const FdiLayout& layout) {
  std::vector<uint8_t> area = TrdBytes(disk);
  int logicalTracks = static_cast<int>(area.size() / (image::sectorsPerTrack * image::sectorBytes));
  int cylinders = (logicalTracks + layout.heads - 1) / layout.heads;
  constexpr int trackHeaderBytes = 7 + 7 * image::sectorsPerTrack;
  std::size_t headerEnd = 14 + static_cast<std::size_t>(cylinders * layout.heads) * trackHeaderBytes;
  std::size_t descriptionOffset = headerEnd;
  if (descriptionOffset + layout.description.size() + 1 > layout.dataOffset) {
    throw std::runtime_error("FDI header does not fit before its data");
  }
  std::vector<uint8_t> bytes(layout.dataOffset + static_cast<std::size_t>(cylinders * layout.heads) *
                                                     image::sectorsPerTrack * image::sectorBytes,
                             0);
  bytes[0] = 'F';
  bytes[1] = 'D';
  bytes[2] = 'I';
  PutWord(bytes, 4, static_cast<uint32_t>(cylinders));
  PutWord(bytes, 6, static_cast<uint32_t>(layout.heads));
  PutWord(bytes, 8, static_cast<uint32_t>(descriptionOffset));
  PutWord(bytes, 10, layout.dataOffset);
  PutWord(bytes, 12, 0);
  std::memcpy(bytes.data() + descriptionOffset, layout.description.data(), layout.description.size());
  static const int interleave[16] = {1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15, 8, 16};
  for (int track = 0; track < cylinders * layout.heads; ++track) {
    std::size_t header = 14 + static_cast<std::size_t>(track) * trackHeaderBytes;
    uint32_t trackOffset = static_cast<uint32_t>(track) * image::sectorsPerTrack * image::sectorBytes;
    bytes[header] = static_cast<uint8_t>(trackOffset & 0xFF);
    bytes[header + 1] = static_cast<uint8_t>((trackOffset >> 8) & 0xFF);
    bytes[header + 2] = static_cast<uint8_t>((trackOffset >> 16) & 0xFF);
    bytes[header + 3] = static_cast<uint8_t>((trackOffset >> 24) & 0xFF);
    bytes[header + 6] = image::sectorsPerTrack;
    for (int slot = 0; slot < image::sectorsPerTrack; ++slot) {
      int number = layout.interleaved ? interleave[slot] : slot + 1;
      std::size_t sector = header + 7 + static_cast<std::size_t>(slot) * 7;
      bytes[sector] = static_cast<uint8_t>(track / layout.heads);
      bytes[sector + 1] = static_cast<uint8_t>(track % layout.heads);
      bytes[sector + 2] = static_cast<uint8_t>(number);
      bytes[sector + 3] = 1;  // 256 bytes
      bytes[sector + 4] = 0x02;  // CRC fine for 256-byte sectors
      PutWord(bytes, sector + 5, static_cast<uint32_t>(slot) * image::sectorBytes);
      if (track < logicalTracks) {
        std::memcpy(bytes.data() + layout.dataOffset + trackOffset + static_cast<std::size_t>(slot) * image::sectorBytes,
                    area.data() + static_cast<std::size_t>(track * image::sectorsPerTrack + number - 1) * image::sectorBytes,
                    image::sectorBytes);
      }
    }
  }
  return bytes;
}

std::vector<uint8_t> HeaderlessFdiBytes(const Disk& disk, std::size_t size) {
  std::vector<uint8_t> bytes(image::fdiFallbackDataOffset, 0xE5);
  std::vector<uint8_t> area = TrdBytes(disk);
  bytes.insert(bytes.end(), area.begin(), area.end());
  if (size != 0) bytes.resize(size, 0);
  return bytes;
}

std::string NumberedName(std::string_view prefix, int number, int digits) {
  std::string text = std::to_string(number);
  if (static_cast<int>(text.size()) < digits) text.insert(0, static_cast<std::size_t>(digits) - text.size(), '0');
  return std::string(prefix) + text;
}

Disk DiskOfPattern(std::string_view pattern, uint16_t length) {
  Disk disk = EmptyDisk();
  for (char kind : pattern) {
    int index = AddFile(disk, NumberedName("FILE", static_cast<int>(disk.entries.size()) + 1), 'C', 32768, length);
    if (kind == 'D') DeleteFile(disk, index);
  }
  return disk;
}

void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) throw std::runtime_error("cannot create " + path);
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
    std::fclose(file);
    throw std::runtime_error("cannot write " + path);
  }
  std::fclose(file);
}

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

/*
 * Builds full disks whose names, types, starts and lengths all follow from the file number, and
 * works out what extracting them must write. The expected names, Hobeta headers and sizes are put
 * together here, while the image bytes and each file's position in them come from the disk builder
 * and the image code.
 */
#include "bench/fulldisk.h"

#include <string_view>

namespace bench {

namespace {

constexpr std::string_view nameWords[16] = {"boot",  "loader", "screen", "code",  "music", "level", "data", "font",
                                            "intro", "sprite", "map",    "sound", "text",  "game",  "demo", "tiles"};
constexpr uint8_t fileTypes[4] = {'B', 'C', 'D', '#'};
constexpr int shortFiles = 16;  // the first 16 files take 19 sectors, the others 20

uint16_t StartOf(int file, uint8_t type) {
  if (type == 'B') return 10;  // the auto-start line
  return static_cast<uint16_t>(24576 + file * 64);
}

}  // namespace

diskbuilder::Disk FullDisk() {
  diskbuilder::Disk disk = diskbuilder::EmptyDisk("FULL DISK");
  for (int file = 0; file < fullDiskFiles; ++file) {
    // 16 files of 19 sectors and 112 of 20 make 304 + 2240 = 2544, the whole data area, so a
    // change to either number must keep that sum.
    int sectors = file < shortFiles ? 19 : 20;
    // Lengths that end inside their last sector, so that raw and Hobeta files differ.
    uint16_t length = static_cast<uint16_t>(sectors * 256 - 1 - (file * 37) % 200);
    // The number keeps names unique: file 17 is loader1.
    std::string name = std::string(nameWords[file % 16]) + std::to_string(file / 16);
    uint8_t type = fileTypes[file % 4];
    diskbuilder::AddFile(disk, name, type, StartOf(file, type), length, {}, sectors);
  }
  return disk;
}

diskbuilder::Disk FullDiskWithDeleted() {
  diskbuilder::Disk disk = FullDisk();
  // Deletes at 8, 24 and so on up to 120.
  for (int index = 8; index <= fullDiskFiles; index += 16) diskbuilder::DeleteFile(disk, index);
  return disk;
}

std::vector<ExpectedFile> ExpectedExtraction(const diskbuilder::Disk& disk, bool hobeta) {
  std::vector<uint8_t> image = diskbuilder::TrdBytes(disk);
  std::vector<ExpectedFile> files;
  for (const image::CatalogEntry& entry : disk.entries) {
    ExpectedFile file;
    for (uint8_t byte : entry.name) file.name.push_back(byte == ' ' ? '_' : static_cast<char>(byte));
    file.name +=
        hobeta ? std::string(".$") + static_cast<char>(entry.type) : std::string(".") + static_cast<char>(entry.type);
    uint32_t position = image::DataAreaPosition(entry);
    std::size_t count = entry.length;
    if (hobeta) {
      uint8_t header[17] = {};
      for (int i = 0; i < 8; ++i) header[i] = entry.name[i];
      header[8] = entry.type;
      header[9] = static_cast<uint8_t>(entry.start & 0xFF);
      header[10] = static_cast<uint8_t>(entry.start >> 8);
      header[11] = static_cast<uint8_t>(entry.length & 0xFF);
      header[12] = static_cast<uint8_t>(entry.length >> 8);
      header[14] = entry.sectorCount;
      unsigned sum = 0;
      // The checksum covers the first 15 bytes, byte 13 being zero, and is stored low byte first.
      for (unsigned i = 0; i < 15; ++i) sum += 257 * header[i] + i;
      header[15] = static_cast<uint8_t>(sum & 0xFF);
      header[16] = static_cast<uint8_t>((sum >> 8) & 0xFF);
      file.bytes.assign(header, header + 17);
      // Hobeta data is whole sectors: file 0's 4863 bytes grow to 4864, while its raw form stays
      // at 4863.
      count = (count + 255) / 256 * 256;
    }
    file.bytes.insert(file.bytes.end(), image.begin() + position, image.begin() + position + count);
    files.push_back(std::move(file));
  }
  return files;
}

}  // namespace bench

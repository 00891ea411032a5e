// The floor of trovik list: for each image named, open it and read the bytes
// a catalog needs and no more, then close it. A TRD: its first 2304 bytes
// (catalog and disk information). An SCL: its signature, count and entries.
// An FDI: its header, its track tables and the nine sectors track 0's table
// places. A UDI: its header and track 0's record. A TD0 (packed or not, its
// track 0 known only by decoding): the whole file. Writes nothing.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace {

constexpr std::size_t systemTrackBytes = 2304;

uint32_t Word(const uint8_t* bytes) { return static_cast<uint32_t>(bytes[0] | bytes[1] << 8); }

bool EndsWith(std::string_view name, std::string_view ending) {
  if (name.size() < ending.size()) return false;
  for (std::size_t i = 0; i < ending.size(); ++i) {
    char c = name[name.size() - ending.size() + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 0x20);
    if (c != ending[i]) return false;
  }
  return true;
}

// Room for the largest image, never cleared: only the pages a read fills are touched.
constexpr std::size_t bufferBytes = 64 * 1024 * 1024;
uint8_t* const buffer = new uint8_t[bufferBytes];

// The header and every track table in one read (they lie before the data
// offset), then the nine system sectors that track 0's table places.
void ReadFdiCatalog(int file) {
  uint8_t header[14];
  if (pread(file, header, sizeof header, 0) != static_cast<ssize_t>(sizeof header)) return;
  uint32_t dataOffset = Word(header + 10);
  uint32_t table = 14 + Word(header + 12);
  static uint8_t tables[65536 + 7 + 255 * 7];
  if (pread(file, tables, std::max<std::size_t>(dataOffset, table + 7), 0) < static_cast<ssize_t>(table + 7)) return;
  const uint8_t* track = tables + table;
  std::size_t sectors = track[6];
  uint32_t trackData = dataOffset + (Word(track) | Word(track + 2) << 16);
  for (std::size_t slot = 0; slot < sectors; ++slot) {
    const uint8_t* entry = track + 7 + slot * 7;
    if (entry[2] < 1 || entry[2] > 9) continue;
    if (pread(file, buffer + (entry[2] - 1) * 256, 256, trackData + Word(entry + 5)) < 0) return;
  }
}

void ReadSclCatalog(int file) {
  if (pread(file, buffer, 9, 0) != 9) return;
  if (pread(file, buffer + 9, static_cast<std::size_t>(buffer[8]) * 14, 9) < 0) return;
}

// The header, then track 0's record: plain (type, length, bytes, bitmap) or
// Fuse's compressed one (F0, packed length less one, type, length, zlib data).
void ReadUdiCatalog(int file) {
  uint8_t header[16];
  if (pread(file, header, sizeof header, 0) != static_cast<ssize_t>(sizeof header)) return;
  uint32_t first = 16 + (Word(header + 12) | Word(header + 14) << 16);
  uint8_t record[6];
  if (pread(file, record, sizeof record, first) != static_cast<ssize_t>(sizeof record)) return;
  std::size_t length = record[0] == 0xF0 ? 6 + Word(record + 1) + 1 : 3 + Word(record + 1) + (Word(record + 1) + 7) / 8;
  if (pread(file, buffer, std::min(length, bufferBytes), first) < 0) return;
}

void ReadWhole(int file) {
  std::size_t done = 0;
  for (ssize_t got; (got = read(file, buffer + done, bufferBytes - done)) > 0;) {
    done += static_cast<std::size_t>(got);
  }
}

}  // namespace

int main(int argumentCount, char** arguments) {
  for (int i = 1; i < argumentCount; ++i) {
    std::string_view path = arguments[i];
    int file = open(arguments[i], O_RDONLY | O_CLOEXEC);
    if (file < 0) continue;
    struct stat status;
    fstat(file, &status);
    if (EndsWith(path, ".trd")) {
      if (pread(file, buffer, systemTrackBytes, 0) < 0) return 1;
    } else if (EndsWith(path, ".fdi")) {
      ReadFdiCatalog(file);
    } else if (EndsWith(path, ".scl")) {
      ReadSclCatalog(file);
    } else if (EndsWith(path, ".udi")) {
      ReadUdiCatalog(file);
    } else {
      ReadWhole(file);
    }
    close(file);
  }
  return 0;
}

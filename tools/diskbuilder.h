// Builds TR-DOS disk images in memory: for the demo image, the tests, the
// fuzz seeds and the benchmarks. Files are laid out as TR-DOS does it, one
// after the other from track 1, sector 0.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "image/records.h"

namespace diskbuilder {

// 80 tracks on two sides: 160 logical tracks of 16 sectors.
constexpr int standardTracks = 160;
constexpr int standardSectors = standardTracks * image::sectorsPerTrack;
// Free on an empty standard disk: all but track 0.
constexpr int standardFreeSectors = standardSectors - image::sectorsPerTrack;

struct Disk {
  std::vector<image::CatalogEntry> entries;  // catalog entries 1.. in order
  image::DiskInfo info;
  std::vector<uint8_t> dataArea;  // the whole data area, sector by sector
};

// An empty formatted disk: the disk information agrees with an empty catalog.
Disk EmptyDisk(std::string_view label = "TESTDISK", int tracks = standardTracks);

// An entry as given, name padded with blanks to 8 bytes.
image::CatalogEntry MakeEntry(std::string_view name, uint8_t type, uint16_t start, uint16_t length, uint8_t sectorCount,
                              uint8_t firstSector, uint8_t firstTrack);

// The bytes a file gets when no data is given: each sector different, so that
// a sector read from the wrong place shows.
uint8_t PatternByte(uint32_t dataAreaPosition);

// Adds a live file at the first free sector with its data (the pattern when
// data is empty), its sectors = length rounded up to sectors unless given,
// and brings the disk information up to date. Returns its catalog index.
int AddFile(Disk& disk, std::string_view name, uint8_t type, uint16_t start, uint16_t length,
            const std::vector<uint8_t>& data = {}, int sectorCount = -1);

// Deletes a file the way TR-DOS does: first name byte 1, deleted count up.
void DeleteFile(Disk& disk, int catalogIndex);

// Appends an entry as given; neither the data area nor the disk information changes.
int PutEntry(Disk& disk, const image::CatalogEntry& entry);

// The data area with the catalog and disk information in place; size 0 means
// the whole data area, any other size cuts or pads (with zeros) to it.
std::vector<uint8_t> TrdBytes(const Disk& disk, std::size_t size = 0);

// prefix followed by the number in at least digits digits: FILE001, part07.
std::string NumberedName(std::string_view prefix, int number, int digits = 3);

// A disk of code files FILE001, FILE002, ... one per letter of the pattern:
// L a live file, D a deleted one; each length bytes long.
Disk DiskOfPattern(std::string_view pattern, uint16_t length = 100);

void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> ReadFileBytes(const std::string& path);

}  // namespace diskbuilder

// FDI images of a disk: FdiLayout, FdiBytes, HeaderlessFdiBytes.
#include "tools/fdibuilder.h"

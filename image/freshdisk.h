// A freshly formatted 80-track two-sided TR-DOS disk, and files copied onto
// it one after another from track 1, sector 0, in the order given: the disk
// an SCL archive or a Hobeta file becomes when its files are written out.
#pragma once
#include <cstdint>
#include <span>
#include <string>

#include "image/disk.h"

namespace image {

constexpr int freshTracks = 160;
constexpr uint8_t freshDiskType = 0x16;                                // 80 tracks, two sides
constexpr int freshFreeSectors = (freshTracks - 1) * sectorsPerTrack;  // 2544: all but track 0
constexpr uint8_t trdosIdByte = 0x10;                                  // byte 0xE7 of sector 8: the disk is TR-DOS's
// Bytes 0xEA..0xF2 of sector 8, which FORMAT fills with blanks.
constexpr int freshBlankOffset = 0xEA - 0xE1;
constexpr int freshBlankBytes = 9;
// FORMAT's name: eight characters, padded with blanks; a fresh disk here has
// the name "        ". The three bytes after it stay 0.
constexpr int trdosNameBytes = 8;

// The disk information of the fresh disk before any file is copied.
DiskInfo FreshDiskInfo();

struct LaidFile {
  CatalogEntry entry;              // name to sectorCount as the container gives them; the place is set when laid
  std::span<const uint8_t> bytes;  // what the container holds of its sectors, at most sectorCount * 256
};

// The fresh disk with the files on it: track 0 as FORMAT writes it, then
// each file's catalog entry and sectors, the disk information counting the
// files (deleted ones in the deleted count too), the sectors left free and
// the first free sector. Sectors a file's bytes do not reach are not held.
// Files that need more than the 2544 free sectors are laid all the same on
// tracks past 159 (with a warning; free sectors 0); a file that would begin
// past track 255, where no catalog entry can point, is left out (warning).
// An entry whose name begins with byte 0 ends TR-DOS's catalog (warning).
// A catalog reading lays the catalog and the disk information alone.
Opened LaidDisk(Format format, std::span<const LaidFile> files, Reading reading = Reading::Whole);

}  // namespace image

// The picture of a disk that check --map prints: one row per logical track,
// one cell per sector, each saying what holds the sector.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "image/disk.h"

namespace cli {

enum class Holder : uint8_t {
  Free,         // no file of the catalog claims it
  SystemTrack,  // track 0: the catalog and the disk information
  File,         // one live file
  Twice,        // two live files or more
  Deleted,      // a deleted file, and no live one
  Missing,      // claimed by a live file, but not in the image
};

struct MapCell {
  Holder holder = Holder::Free;
  int file = 0;  // Holder::File: the file's place in DiskMap::files
};

struct DiskMap {
  int tracks = 0;
  std::vector<MapCell> cells;  // tracks * 16
  std::vector<int> files;      // catalog numbers of the live files, in catalog order
};

// Tracks: as many as the disk type names, the image holds, or a live file reaches.
DiskMap MapDisk(const image::Disk& disk);

// The rows, then the key: a letter (two when there are more than 62 files)
// for each file with its display name, and the signs of the other holders.
// With colour, each file and holder its own SGR colour.
std::string MapText(const DiskMap& map, const image::Disk& disk, bool colour);

}  // namespace cli

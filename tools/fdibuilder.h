// FDI images of a disk, for the tests, the fuzz seeds and the benchmarks. An
// image is first a list of tracks, each a list of sectors with their own IDs
// and bytes, that a test may change before it is written: sectors of other
// sizes, a number listed twice, IDs that name another track, counts in the
// header that the file cannot hold.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/diskbuilder.h"

namespace diskbuilder {

// Options of an FDI image of the disk.
struct FdiLayout {
  uint16_t dataOffset = 19091;  // where the track data begins
  bool interleaved = true;      // sectors stored 1, 9, 2, 10, ... within a track
  int heads = 2;
  std::string description = "trovik test image";
};

struct FdiSector {
  // The sector's own ID, as a controller reads it from the disk.
  uint8_t cylinder = 0;
  uint8_t head = 0;
  uint8_t number = 1;
  uint8_t sizeCode = 1;        // 128 << sizeCode bytes
  uint8_t flags = 0x02;        // bit n: the CRC of a sector of 128 << n bytes is good
  std::vector<uint8_t> bytes;  // stored as given, whatever the size code says
};

struct FdiTrack {
  std::vector<FdiSector> sectors;  // in the order the table lists them and the data stores them
};

struct FdiImage {
  int cylinders = 0;  // as the header claims, 0..65535, whatever tracks holds
  int heads = 0;
  std::vector<FdiTrack> tracks;  // the track tables written, cylinder by cylinder, head by head
  uint16_t dataOffset = 0;       // 0: right behind the description
  std::string description;
  std::vector<uint8_t> extra;  // the extra header data before the track tables
  bool writeProtected = false;
};

// The disk's logical tracks as cylinders * heads tracks of 16 sectors of 256
// bytes, IDs as TR-DOS formats them; tracks beyond the data area hold zeros.
FdiImage FdiImageOf(const Disk& disk, const FdiLayout& layout = {});

// The file: the fixed header, the extra data, the track tables, the
// description with its terminating zero, then each track's sectors one after
// the other from the data offset. Throws when the header does not fit before
// a data offset given.
std::vector<uint8_t> FdiBytes(const FdiImage& image);
// An FDI image with its own header and per-track sector tables.
std::vector<uint8_t> FdiBytes(const Disk& disk, const FdiLayout& layout = {});

// Byte of the file where FdiBytes(image) puts the table of track track, and
// the data of its sector in slot slot.
std::size_t FdiTableAt(const FdiImage& image, int track);
std::size_t FdiSectorAt(const FdiImage& image, int track, int slot);

// The data area behind 19328 bytes of something that is not an FDI header.
std::vector<uint8_t> HeaderlessFdiBytes(const Disk& disk, std::size_t size = 0);

}  // namespace diskbuilder

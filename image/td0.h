// A TeleDisk image, plain ("TD") or with advanced compression ("td").
//
// The file: a 12-byte header (signature, volume sequence, check byte,
// version, data rate, drive type, stepping, DOS allocation flag, sides,
// CRC word), then, packed in a "td" image, an optional comment block (when
// bit 7 of the stepping byte is set) and the tracks, each a 4-byte header
// (sectors, cylinder, head, low CRC byte) and its sectors, each a 6-byte
// header (the ID's cylinder, head, number and size code, flags, low CRC
// byte) and, unless the flags or the size say there is none, a data block.
// A track of 255 sectors ends the image.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "image/disk.h"

namespace image {

// Sector flags.
constexpr uint8_t td0Duplicate = 0x01;  // the sector was met twice on its track
constexpr uint8_t td0CrcError = 0x02;   // it was read with a CRC error
constexpr uint8_t td0Deleted = 0x04;    // it has a deleted-data mark
constexpr uint8_t td0Skipped = 0x10;    // its data was skipped, the DOS saying it was unused
constexpr uint8_t td0NoData = 0x20;     // it had an ID field but no data
constexpr uint8_t td0NoId = 0x40;       // it had data but no ID field

// One sector as the image lists it.
struct Td0Sector {
  int cylinder = 0;  // of the track header: where the drive's head was
  int head = 0;      // of the track header, 0 or 1
  int track = 0;     // the track's place among the image's tracks, from 0
  uint8_t idCylinder = 0;
  uint8_t idHead = 0;
  uint8_t number = 0;
  uint8_t sizeCode = 0;  // 128 << sizeCode bytes
  uint8_t flags = 0;
  bool hasData = false;       // a data block came with it and expanded to the whole sector
  std::vector<uint8_t> data;  // as expanded: the whole sector, or less when the block fell short
  int64_t offset = -1;        // byte of the file of its header; -1 in a "td" image
};

// One track header as the image gives it.
struct Td0Track {
  int cylinder = 0;
  int head = 0;         // 0 or 1
  int sectors = 0;      // as many sectors follow, unless the image ends first
  int64_t offset = -1;  // byte of the file; -1 in a "td" image
};

// What an image holds, read as far as it goes.
struct Td0Contents {
  bool advanced = false;  // "td": packed after the header
  uint8_t version = 0;    // 11 for Teledisk 1.x, 21 for 2.x
  int heads = 0;          // 1 or 2, from the header's side count
  bool hasComment = false;
  std::string comment;             // its lines, each ended by a new line
  std::vector<Td0Track> tracks;    // in the order of the image
  std::vector<Td0Sector> sectors;  // in the order of the image
  std::vector<Warning> warnings;
  Error error;  // Malformed when the header or the comment block is broken
};

// Unpacks and walks the image: every sector of every track, with a warning
// for each kind of fault met (CRCs, blocks that do not expand to their
// sector, an image that ends early).
Td0Contents DecodeTd0(std::span<const uint8_t> bytes);

// The TR-DOS disk of an image: sectors of 256 bytes numbered 1 to 16 go to
// logical track idCylinder * heads + head (the head of their track, since
// TR-DOS writes head 0 into the IDs of both sides), the first of a number
// taken; a disk without such sectors is refused as NotTrdos.
// A catalog reading unpacks and reads the image only until sectors 1 to 9 of
// logical track 0 are met; its geometry's cylinders are then those the disk
// type byte names (as a TRD's).
Opened ReadTd0(std::span<const uint8_t> bytes, Reading reading = Reading::Whole);

}  // namespace image

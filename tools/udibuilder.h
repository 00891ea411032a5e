// Builds UDI images of a disk in memory: every track as the bytes a
// controller formats and writes (gaps, the index mark, A1 syncs, IDs and data
// fields with their CRCs) and its clock bitmap, plain or as Fuse's
// compressed tracks; and the faults a reader must cope with.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "tools/diskbuilder.h"

namespace diskbuilder {

// What is done to one sector as its track is written.
enum class UdiFault : uint8_t {
  Missing,        // neither its ID nor its data is on the track
  BadIdCrc,       // the ID's CRC is one off
  BadDataCrc,     // the data's CRC is one off
  NoData,         // the ID alone, no data field behind it
  OtherCylinder,  // the ID names the cylinder after the one it lies on
  Size512,        // size code 2: its 256 bytes and 256 of the pattern
  DeletedMark,    // data mark F8 in place of FB
  DecoyBadId,     // first a copy of other bytes whose ID CRC is wrong
  DecoyCylinder,  // first a copy of other bytes whose ID names another cylinder
  DecoyUnmarked,  // first a copy of other bytes, sound but its syncs not marks in the bitmap
};

struct UdiSectorFault {
  uint32_t sector;  // logical track * 16 + sector 0..15
  UdiFault fault;
};

struct UdiTrackType {
  int track;     // logical track
  uint8_t type;  // written in place of 0x00, the layout kept: 0x01 FM, or a type not in UDI 1.0
};

struct UdiLayout {
  int cylinders = 0;  // 0: as many as the disk's tracks fill on the heads
  int heads = 2;
  bool compressed = false;  // every track as Fuse's type 0xF0 record
  bool interleaved = true;  // sectors 1, 9, 2, 10, ... as TR-DOS formats them
  bool clockMarks = true;   // the bitmap marks the syncs; false leaves it all zeros
  bool headZero = false;    // IDs name head 0 on both sides, as TR-DOS writes them
  int trackBytes = 6250;    // a track is longer only when its sectors need it
  uint8_t unusedByte = 0;   // header byte 11; TRX2X writes 1
  std::vector<uint8_t> extraHeader{};
  std::vector<uint8_t> afterTracks{};  // after the last track, inside the size the header gives
  std::vector<UdiSectorFault> faults{};
  std::vector<UdiTrackType> trackTypes{};
  std::vector<int> blankTracks{};   // logical tracks written with no sector at all
  bool badCrc = false;              // the file's CRC one off
  std::vector<uint8_t> trailing{};  // after the CRC
};

// The UDI image of the disk's data area (catalog and disk information in
// place), one track per logical track; tracks past the data area are
// formatted and hold zeros.
std::vector<uint8_t> UdiBytes(const Disk& disk, const UdiLayout& layout = {});

// The UDI text's CRC, bit by bit: the builder's own, apart from the reader's.
uint32_t UdiTextCrc(std::span<const uint8_t> bytes);

}  // namespace diskbuilder

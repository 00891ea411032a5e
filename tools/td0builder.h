// Builds TeleDisk images in memory, for the tests and the fuzz seeds: the
// tracks of a disk of the disk builder, a PC disk, or tracks laid out by
// hand; written plain ("TD") or packed ("td": LZHUF as Teledisk 2.x does,
// LZW as 1.x does), with wrong CRCs on request.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tools/diskbuilder.h"

namespace diskbuilder {

// How a sector's data block is written.
enum class Td0Method : uint8_t {
  Raw,      // method 0: the bytes as they are
  Pattern,  // method 1: the sector's first two bytes, repeated over its size
  Rle,      // method 2: runs of 4 or more equal words as repeat fragments, the rest as literal fragments
  Best,     // as Teledisk 2.x chooses: Pattern for a sector of one repeated word, Rle unless longer than Raw
};

struct Td0SectorPlan {
  uint8_t cylinder = 0;  // of the ID
  uint8_t head = 0;      // of the ID
  uint8_t number = 1;
  uint8_t sizeCode = 1;       // 128 << sizeCode bytes
  uint8_t flags = 0;          // image::td0Duplicate ... image::td0NoId
  std::vector<uint8_t> data;  // the sector's bytes, written when the flags and size allow a data block
  Td0Method method = Td0Method::Best;
  std::optional<std::vector<uint8_t>> block;  // when given, the data block (method byte first) written as it is
  bool wrongCrc = false;
};

struct Td0TrackPlan {
  uint8_t cylinder = 0;
  uint8_t head = 0;
  std::vector<Td0SectorPlan> sectors;
  bool wrongCrc = false;
};

enum class Td0Packing : uint8_t { None, Lzhuf, Lzw };

struct Td0Layout {
  Td0Packing packing = Td0Packing::None;
  uint8_t version = 21;  // Teledisk 2.1; 11 for 1.1 (packing Lzw needs a version below 20)
  uint8_t sides = 2;     // the header's side count: 1 for one side, anything else two
  bool withComment = false;
  std::string comment;                 // lines ended by new lines, each written ended by a NUL
  Td0Method method = Td0Method::Best;  // for the sectors of a disk
  bool sideIdsZero = true;             // the IDs of side 1 say head 0, as TR-DOS formats them
  bool wrongHeaderCrc = false;
  bool wrongCommentCrc = false;
  bool wrongTrackCrcs = false;
  bool wrongSectorCrcs = false;
  bool endMark = true;  // the track of 255 sectors at the end
};

// The logical tracks of a TR-DOS disk (catalog and disk information in
// place), track t as cylinder t / heads, head t % heads, sectors 1 to 16 in
// order.
std::vector<Td0TrackPlan> Td0TracksOf(const Disk& disk, const Td0Layout& layout = {});

// A PC disk: 9 sectors of 512 bytes a track, numbered 1 to 9, of bytes that
// differ from sector to sector.
std::vector<Td0TrackPlan> PcTracks(int cylinders = 41, int heads = 2);

std::vector<uint8_t> Td0Bytes(const std::vector<Td0TrackPlan>& tracks, const Td0Layout& layout = {});
std::vector<uint8_t> Td0Bytes(const Disk& disk, const Td0Layout& layout = {});

// The data block of a sector's bytes, method byte first.
std::vector<uint8_t> Td0Block(std::span<const uint8_t> data, Td0Method method);

// TeleDisk's CRC: CRC-16, polynomial 0xA097, start 0.
uint16_t Td0Crc(std::span<const uint8_t> bytes);

// The packings of a "td" image's bytes after its header. Each unpacks to
// exactly the bytes given: the padding of LZHUF's last byte is no symbol.
std::vector<uint8_t> PackLzhuf(std::span<const uint8_t> bytes);
std::vector<uint8_t> PackLzw(std::span<const uint8_t> bytes);
// One LZW block of the codes as given: its header word, then the codes two
// to three bytes.
std::vector<uint8_t> LzwBlock(const std::vector<uint16_t>& codes);

}  // namespace diskbuilder

// A disk as TR-DOS sees it, whatever container it came in: the data area as
// 256-byte sectors, 16 to a logical track (logical track = cylinder * heads +
// head), the catalog and disk information read from it, and what the
// container itself said. Values only: a reader returns a Disk or an Error,
// never prints, never exits.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "image/formattable.h"
#include "image/records.h"
#include "image/tapeblocks.h"

namespace image {

// How much of an image a reader reads.
enum class Reading : uint8_t {
  Whole,        // every byte, every sum checked: for browsing, extracting and checking
  CatalogOnly,  // the catalog, the disk information and the container's own description, no sums:
                // the data area holds track 0 only (logicalTracks still counts every track)
};

enum class Problem : uint8_t {
  None,
  CannotOpen,        // the path cannot be opened, or names no regular file or block device; errnoValue
  ReadFailed,        // the system failed a read; errnoValue
  UnknownExtension,  // the name ends in no extension of a known format
  ContentMismatch,   // the bytes are of another format than the extension names
  CatalogCut,        // the image ends before the 2048 catalog bytes of track 0
  DiskInfoCut,       // the image ends inside sector 8 of track 0, before the disk information ends
  HeaderCut,         // an FDI image without a sound header ends inside its first 19328 bytes
  Malformed,         // the container's own structure is broken; detail says how
  NotTrdos,          // a disk, but not a TR-DOS one; detail says what was found
  Refused,           // a change the disk cannot take: detail says why
};

struct Error {
  Problem what = Problem::None;
  std::string detail;   // one clause for the user: "the file count 200 is over 128"
  int64_t offset = -1;  // byte of the file where it went wrong; -1 when none applies
  int errnoValue = 0;   // the system's error number, where the system gave one
};

// Something the container got wrong that did not stop the disk from opening:
// a checksum that does not match, sectors missing or of another size, bytes
// after the end.
struct Warning {
  std::string text;     // one clause: "the checksum is 0x1234, the bytes sum to 0x1235"
  int64_t offset = -1;  // byte of the file it concerns; -1 when none applies
};

struct Geometry {
  int cylinders = 0;
  int heads = 0;
  int sectorsPerTrack = 0;  // of the tracks as the container lists them
  int sectorBytes = 0;      // of the sectors as the container lists them
};

// The largest data area a catalog entry can reach: it starts at most at track
// 255, sector 255 and runs for at most 256 sectors. Nothing beyond is kept.
constexpr uint32_t maxDataAreaSectors = 255 * sectorsPerTrack + 255 + 256;
constexpr int maxLogicalTracks = (maxDataAreaSectors + sectorsPerTrack - 1) / sectorsPerTrack;

// A file of a tape (image/tap.h) as its header block tells it.
enum class TapeType : uint8_t { Program = 0, NumberArray = 1, CharacterArray = 2, Bytes = 3 };

struct TapeFacts {
  TapeType type = TapeType::Bytes;
  uint8_t name[10] = {};
  uint16_t length = 0;  // as the header declares it
  uint16_t param1 = 0;  // autostart line, start address, or the array's name in the high byte
  uint16_t param2 = 0;  // a program's length without variables
  bool headerless = false;
  uint8_t flag = 0xFF;                       // of the data block: 0xFF as the ROM saves data, another a loader's own
  BlockKind dataKind = BlockKind::Standard;  // of the data block
  int headerBlock = 0;                       // blocks are numbered from 1; 0: none
  int dataBlock = 0;
};

struct Disk {
  Format format = Format::Trd;
  Geometry geometry;
  int64_t fileSize = 0;     // bytes of the container file
  uint64_t fileDevice = 0;  // st_dev and st_ino of the file opened, 0 for bytes given
  uint64_t fileInode = 0;
  int logicalTracks = 0;       // tracks the container holds or describes
  std::vector<uint8_t> data;   // logicalTracks * 16 sectors * 256 bytes (track 0's alone from a
                               // catalog reading); 0 where not held
  std::vector<uint16_t> held;  // per sector of data: how many of its bytes the container holds, 0..256
  std::vector<Warning> warnings;
  // What the container holds that a disk has no place for (a tape's block too
  // long for a TR-DOS file, the files past the catalog's 128), one clause
  // each naming it: a command that writes from this disk writes without them
  // only when asked to. Each is among the warnings as well.
  std::vector<Warning> leftOff;
  std::array<CatalogEntry, catalogEntries> catalog{};  // track 0, sectors 0..7, all 128 entries
  DiskInfo info{};                                     // track 0, sector 8, bytes 0xE1..0xFF
  std::vector<TapeFacts> tapeFiles;  // of a tape: catalog entries 1, 2, ... as the tape has them; else empty
  // Of a tape: every block as its container lists it, its archive texts, the
  // file as read (what a conversion that keeps the blocks copies), how many
  // of its files the disk left off, and whether the tape ends inside a block.
  std::vector<TapeBlock> tapeBlocks;
  TapeInfo tapeInfo;
  std::shared_ptr<const std::vector<uint8_t>> tapeBytes;
  int tapeFilesLeftOff = 0;
  bool tapeCut = false;
};

// Whether the disk was read from a tape (TAP, TZX, PZX).
bool IsTape(const Disk& disk);

// A disk of tracks logical tracks, no sector held yet, with room for all of
// them, or for track 0 alone for a catalog reading.
Disk EmptyDisk(Format format, Geometry geometry, int tracks, Reading reading = Reading::Whole);

// Puts the count bytes (at most 256) of logical sector sectorIndex (track *
// 16 + sector 0..15); a sector beyond the disk's tracks is ignored.
void PutSector(Disk& disk, uint32_t sectorIndex, std::span<const uint8_t> bytes);

// Reads the catalog and the disk information from the data area. Fails with
// CatalogCut when a byte of sectors 0..7 is not held, DiskInfoCut when a byte
// of sector 8 up to 0xFF is not.
Error DecodeSystemTrack(Disk& disk);

// How many of the count bytes from data-area byte position on the disk holds
// without a gap: the bytes that can be copied from disk.data + position.
uint32_t HeldRun(const Disk& disk, uint32_t position, uint32_t count);

// How many catalog entries come before the end marker, 0..128: TR-DOS reads
// the catalog up to the first entry whose first name byte is 0.
int EntriesInUse(const Disk& disk);

// What a reader gives: the disk when error.what is None.
struct Opened {
  Disk disk;
  Error error;
  bool Ok() const { return error.what == Problem::None; }
};

Opened Failed(Problem what, std::string detail, int64_t offset = -1, int errnoValue = 0);

}  // namespace image

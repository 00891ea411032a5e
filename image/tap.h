// A TAP tape image: blocks one after another, each a little-endian length
// word and that many bytes: a flag (0x00 a header, 0xFF data, as the ROM
// saves them), the bytes, and a checksum, the XOR of the flag and every byte.
// A header's 17 bytes: the type (0 program, 1 number array, 2 character
// array, 3 bytes), the name in 10 bytes, the data's length, then two
// parameters: a program's autostart line and the length of the program
// without its variables; the start address of bytes; an array's name.
//
// Read, a tape becomes its files, and the disk they make laid one after
// another as an SCL's are; written, a tape holds a disk's files.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "image/disk.h"
#include "image/tapeblocks.h"
#include "image/write.h"

namespace image {

constexpr int tapHeaderBytes = 17;
constexpr uint8_t tapHeaderFlag = 0x00;
constexpr uint8_t tapDataFlag = 0xFF;
// A parameter at or above this is no line: a program saved without LINE.
constexpr uint16_t tapNoAutostart = 32768;
// The most a TR-DOS file holds: 255 sectors.
constexpr uint32_t trdosFileMaxBytes = 255 * sectorBytes;

// "Program", "Number array", "Character array", "Bytes".
std::string_view TapeTypeName(TapeType type);

// One file of a tape: its header's facts (made-up ones for a data block
// without a header: Bytes, named "block" and its number, start 0) and data.
struct TapeFile {
  TapeFacts facts;
  std::vector<uint8_t> data;  // the data block's bytes between flag and checksum, as far as the tape holds them
};

struct Tape {
  std::vector<TapeFile> files;
  std::vector<Warning> warnings;  // a bad checksum, a block cut short, a header without data; each names the block
  int blocks = 0;                 // every block, a run of like ones counted one by one
  std::vector<TapeBlock> list;    // the blocks as listed
  TapeInfo info;
  bool cut = false;  // the tape ends inside a block
};

// The warnings of a tape being read: of each kind the first few kept, the
// rest counted and said in one "and N more like it".
class TapeWarnings {
 public:
  void Add(std::string_view kind, Warning warning);
  // The same, the text made only when it is kept: a file of zeros makes
  // millions of warnings of one kind.
  template <typename Make>
  void AddMade(std::string_view kind, int64_t offset, Make make) {
    if (Keeps(kind, offset)) kept_.push_back(Warning{make(), offset});
  }
  // The warnings kept, then one line for each kind that had more.
  std::vector<Warning> Take();

 private:
  // Counts one of the kind; whether it is among the first few, to be kept.
  bool Keeps(std::string_view kind, int64_t offset);
  std::vector<Warning> kept_;
  struct Count {
    std::string kind;
    int seen = 0;
    int64_t firstLeft = -1;
  };
  std::vector<Count> counts_;
};

// Never fails: what is wrong with a block is a warning naming it, and the
// files that can be read are read.
Tape ReadTape(std::span<const uint8_t> bytes);

// The files the tape's blocks that carry bytes make (bytes: the tape's file):
// a 17-byte header and the next block with bytes after it, unless that is a
// header too, make one file; a data block alone is the code file "blockN".
void AddTapeFiles(Tape& tape, std::span<const uint8_t> bytes, TapeWarnings& warnings);

// The bytes of a block that carries them: flag, body and checksum, as far
// as the tape's file holds them.
std::span<const uint8_t> BlockBytes(const TapeBlock& block, std::span<const uint8_t> bytes);

// Sets the block's checksumOk (the XOR of flag, body and checksum is 0),
// with a warning naming the block when it fails.
// Whether a tape's list already holds the most blocks it keeps
// (maxTapeBlocks); then the warning that the rest, from byte at, is not read
// is given, and the reading stops there.
bool BlockListFull(std::size_t blocks, std::size_t at, TapeWarnings& warnings);

void CheckBlockSum(TapeBlock& block, std::span<const uint8_t> bytes, TapeWarnings& warnings);

// The tape as a disk, as ReadTap makes it, for a tape of any container.
Opened DiskOfTape(Format format, Tape tape, std::span<const uint8_t> bytes);

// Whether the bytes look like a tape: the first block is whole, its checksum
// holds, and it is a 17-byte header or a data block.
bool LooksLikeTape(std::span<const uint8_t> bytes);

// The catalog entry of a tape file on a TR-DOS disk: the first 8 bytes of
// its name (a first byte 0x01, which marks a deleted file on a disk, as
// '_'); a program as type B with the length of program and variables in
// start and the program's own in length; bytes as C with their start
// address; an array as D with the tape's parameter (its name) in start.
CatalogEntry TrdosEntryOf(const TapeFile& file);

// What the file's sectors hold on a TR-DOS disk: its data, and after a
// program with an autostart line 0x80, 0xAA and the line, as TR-DOS saves it.
std::vector<uint8_t> TrdosBytesOf(const TapeFile& file);

// The tape as a disk: its files laid from track 1 (format Tap), each catalog
// entry's tape facts in tapeFiles. A file too long for TR-DOS, and the files
// past the catalog's 128, are left off with a warning.
Opened ReadTap(std::span<const uint8_t> bytes);

// A TR-DOS file as a tape file: B as a program (the autostart line from the
// 0x80 0xAA marker after program and variables in sectors, none without it),
// D as a number or character array by bit 6 of the high byte of start, any
// other type as bytes from start. data: the file's bytes as extract --raw
// writes them; sectors: all its sectors as the disk holds them.
TapeFile TapeFileOf(const CatalogEntry& entry, std::span<const uint8_t> data, std::span<const uint8_t> sectors);

// The tape's bytes: for each file a header block (none for a headerless
// file) and a data block with the file's flag.
std::vector<uint8_t> TapBytes(std::span<const TapeFile> files);

// What a disk made of a tape does not keep of it, one clause each naming the
// block: blocks without a file, timings, flags, a name's first byte 0x01, the
// files left off. Empty for a disk of no tape. With numbers (catalog
// numbers, 1..), only what concerns those files.
std::vector<std::string> LeftOnDisk(const Disk& disk, std::span<const int> numbers = {});

// The disk's files of the catalog numbers given (1..128), in that order, as
// a tape. A file of length 0 is a header and a data block of no bytes. A
// file the disk holds in part is written with what it holds, one it holds
// none of left out; each with a warning naming it (offset -1). A disk read
// from a tape gives its files as the tape has them: the whole name, the flag.
Written TapOfFiles(const Disk& disk, std::span<const int> numbers);

}  // namespace image

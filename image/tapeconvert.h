// A tape converted to another tape, block by block: to a TAP, which keeps a
// data block's bytes and nothing of how they sound, or to a TZX, which keeps
// a TZX's blocks as they are and gives a TAP's or a PZX's blocks their TZX
// form. What the target cannot keep is said, block by block, so that a
// conversion that would lose a timing or a tone is refused unless asked
// for.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "image/disk.h"

namespace image {

struct TapeConversion {
  std::vector<uint8_t> bytes;
  // What the target cannot keep of a block that matters to loading it (a
  // timing, a tone, a block too long), one clause each naming the block, and
  // the tape cut short: written only when lossy is asked for.
  std::vector<std::string> losses;
  // Blocks the target has no place for that a loader does not need (texts,
  // pauses, groups, archive information): their count, said in one note.
  int droppedWithoutBytes = 0;
};

// A disk read from a tape (IsTape) as a TAP: every data block's bytes as a
// TAP block, flags and checksums as they are. A tape of standard blocks
// converts whole; a TAP's own empty blocks are kept.
TapeConversion TapOfTape(const Disk& disk);

// A disk read from a tape as a TZX 1.20: a TZX's blocks as they were, a
// TAP's blocks as standard speed blocks with a pause of 1000 ms, a PZX's as
// the TZX blocks that play alike (its ROM blocks as standard speed blocks,
// pulses as tones and pulse lists, other data as pure data, pauses, browse
// texts, stops and its info as archive information).
TapeConversion TzxOfTape(const Disk& disk);

// The chosen files of a tape, in the order given (numbers of the disk's
// catalog, 1..), as a TZX: each file's blocks and the blocks without bytes
// between the file before it on the tape and it (the tones and pulses a
// pure data block loads after, a group's start).
TapeConversion TzxOfTapeFiles(const Disk& disk, std::span<const int> numbers);

// The one note of blocks without bytes left out: "N blocks ... are not kept".
std::string DroppedNote(int count, std::string_view target);

}  // namespace image

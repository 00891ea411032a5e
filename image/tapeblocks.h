// The blocks of a tape as its container lists them: a TAP's length-word
// blocks, a TZX's numbered blocks, a PZX's tagged ones. Each is described,
// never played: a loop, a jump or a call is listed and never followed, so
// no tape can make a reader go round.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace image {

enum class BlockKind : uint8_t {
  Standard,         // TZX 0x10, every TAP block
  Turbo,            // 0x11
  PureTone,         // 0x12
  Pulses,           // 0x13, PZX PULS
  PureData,         // 0x14
  DirectRecording,  // 0x15
  Csw,              // 0x18
  Generalized,      // 0x19
  Pause,            // 0x20, PZX PAUS
  GroupStart,       // 0x21
  GroupEnd,         // 0x22
  Jump,             // 0x23
  LoopStart,        // 0x24
  LoopEnd,          // 0x25
  Call,             // 0x26
  Return,           // 0x27
  Select,           // 0x28
  StopIf48K,        // 0x2A
  SetLevel,         // 0x2B
  Text,             // 0x30
  Message,          // 0x31
  ArchiveInfo,      // 0x32
  Hardware,         // 0x33
  Custom,           // 0x35
  Glue,             // 0x5A
  C64Rom,           // 0x16, of TZX 1.13 and before
  C64Turbo,         // 0x17, of TZX 1.13 and before
  EmulationInfo,    // 0x34, of TZX 1.13 and before
  Snapshot,         // 0x40, of TZX 1.13 and before
  Unknown,          // an ID or a tag this reader does not know
  Info,             // PZX PZXT: the header and its texts
  Data,             // PZX DATA
  Browse,           // PZX BRWS
  Stop,             // PZX STOP
};

// "standard", "turbo", "pure tone", ...: the words list --json gives.
std::string_view BlockKindName(BlockKind kind);

// The pulse lengths (in T-states of the 3.5 MHz clock) a data block is saved
// with, and how many bits of its last byte are used.
struct BlockTiming {
  int pilot = 0;
  int pilotPulses = 0;
  int sync1 = 0;
  int sync2 = 0;
  int zero = 0;
  int one = 0;
  int usedBits = 8;
  bool pulsesOnly = false;  // a pure data block: no pilot and no sync of its own
};

// The ROM's timings (the 48K ROM's SA-BYTES at 0x04C2: a pilot pulse of
// 2168 T-states, 8063 of them before a header and 3223 before data, syncs
// of 667 and 735, bits of 855 and 1710).
constexpr int romPilot = 2168;
constexpr int romHeaderPilotPulses = 8063;
constexpr int romDataPilotPulses = 3223;
constexpr int romSync1 = 667;
constexpr int romSync2 = 735;
constexpr int romZero = 855;
constexpr int romOne = 1710;

// Whether the timing is the ROM's for a block of that flag.
bool IsRomTiming(const BlockTiming& timing, uint8_t flag);

struct TapeBlock {
  int number = 0;       // from 1, in the order of the tape
  uint32_t id = 0;      // the TZX ID (0x10 for a TAP block); a PZX tag's four letters, first in the low byte
  bool tagged = false;  // a PZX block: id is a tag
  BlockKind kind = BlockKind::Unknown;
  int64_t offset = 0;        // of its first byte (the ID, the length word, the tag) in the file
  uint64_t size = 0;         // its bytes in the file, ID or tag included
  std::optional<int> pause;  // ms after the block, where it has one
  // A block that carries bytes: the offset and count of its flag, body and
  // checksum in the file, as far as the file holds them.
  bool carriesBytes = false;
  int64_t dataOffset = 0;
  uint32_t dataLength = 0;  // as the block declares them
  uint32_t dataHeld = 0;    // as the file holds them
  bool checksumOk = false;
  std::optional<BlockTiming> timing;  // a turbo or pure data block's, a PZX data block's
  // Whether a TAP keeps all the block says: a data block saved as the ROM
  // saves (a TAP block, a standard one, a turbo one of the ROM's timings),
  // or a PZX pulse block that is the ROM's pilot and sync of such a block.
  bool romTiming = false;
  // What else the block says, as one clause: "3223 pulses of 2168", "repeat
  // 3 times", "jump to block 7"; and its text (a text, message, group name,
  // select or browse text) with its bytes as the tape holds them.
  std::string detail;
  std::string text;
  bool hasText = false;
  int repeats = 1;  // a run of like blocks without bytes listed once (a TAP of zeros)
};

// The archive information of a TZX (0x32) or a PZX's PZXT texts: each field
// the tape holds, its name (title, publisher, authors, year, language, type,
// price, loader, origin, comment) and its bytes.
using TapeInfo = std::vector<std::pair<std::string, std::string>>;

// The most blocks a tape's list keeps: real tapes have a few hundred. A tape
// of more is read up to there, with a warning.
constexpr int maxTapeBlocks = 100000;

// Warnings of one kind after the first few are counted, not kept: a file of
// zeros read as a tape makes one for every two bytes.
constexpr int warningsOfAKind = 5;

}  // namespace image

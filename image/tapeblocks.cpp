/*
 * Names the kinds of tape block in words and tells whether a block's pulse lengths are the ones
 * the ROM saves with; both functions work from their arguments and constants alone.
 */
#include "image/tapeblocks.h"

namespace image {

std::string_view BlockKindName(BlockKind kind) {
  switch (kind) {
    case BlockKind::Standard: return "standard";
    case BlockKind::Turbo: return "turbo";
    case BlockKind::PureTone: return "pure tone";
    case BlockKind::Pulses: return "pulses";
    case BlockKind::PureData: return "pure data";
    case BlockKind::DirectRecording: return "direct recording";
    case BlockKind::Csw: return "csw";
    case BlockKind::Generalized: return "generalized";
    case BlockKind::Pause: return "pause";
    case BlockKind::GroupStart: return "group start";
    case BlockKind::GroupEnd: return "group end";
    case BlockKind::Jump: return "jump";
    case BlockKind::LoopStart: return "loop start";
    case BlockKind::LoopEnd: return "loop end";
    case BlockKind::Call: return "call";
    case BlockKind::Return: return "return";
    case BlockKind::Select: return "select";
    case BlockKind::StopIf48K: return "stop if 48K";
    case BlockKind::SetLevel: return "set level";
    case BlockKind::Text: return "text";
    case BlockKind::Message: return "message";
    case BlockKind::ArchiveInfo: return "archive info";
    case BlockKind::Hardware: return "hardware";
    case BlockKind::Custom: return "custom";
    case BlockKind::Glue: return "glue";
    case BlockKind::C64Rom: return "c64 rom";
    case BlockKind::C64Turbo: return "c64 turbo";
    case BlockKind::EmulationInfo: return "emulation info";
    case BlockKind::Snapshot: return "snapshot";
    case BlockKind::Unknown: return "unknown";
    case BlockKind::Info: return "info";
    case BlockKind::Data: return "data";
    case BlockKind::Browse: return "browse";
    case BlockKind::Stop: return "stop";
  }
  // Each enumerator has its case above, so only a value cast from outside the enumeration gets
  // here. Without a default, a compiler can warn of a new kind left unnamed.
  return "unknown";
}

bool IsRomTiming(const BlockTiming& timing, uint8_t flag) {
  // A flag of 0x7F still expects the 8063 pulses of a header, one of 0x80 the 3223 of data.
  int pulses = flag < 0x80 ? romHeaderPilotPulses : romDataPilotPulses;
  // The match is exact, without tolerance: a pilot of 2167 T-states, or 7 used bits in the last
  // byte, is already another timing.
  return !timing.pulsesOnly && timing.pilot == romPilot && timing.pilotPulses == pulses && timing.sync1 == romSync1 &&
         timing.sync2 == romSync2 && timing.zero == romZero && timing.one == romOne && timing.usedBits == 8;
}

}  // namespace image

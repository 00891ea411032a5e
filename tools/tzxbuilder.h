// TZX tapes for the tests, the fuzz seeds and the benchmarks: the header and
// each block of the format's revision 1.20 laid out here, byte by byte, from
// the format's description, without the program's own reader or writer.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace diskbuilder {

using TzxBytes = std::vector<uint8_t>;

// "ZXTape!" 0x1A and the version.
TzxBytes TzxHeader(uint8_t major = 1, uint8_t minor = 20);

// A block of an ID and the bytes after it, as given (old or unknown IDs).
TzxBytes TzxRaw(uint8_t id, const TzxBytes& body);

// 0x10: a TAP block's bytes (flag, body, checksum) and the pause after it.
TzxBytes TzxStandard(const TzxBytes& content, uint16_t pause = 1000);

struct TzxTiming {
  uint16_t pilot = 2168, sync1 = 667, sync2 = 735, zero = 855, one = 1710, pilotPulses = 3223;
  uint8_t usedBits = 8;
};

// 0x11 turbo speed data, 0x14 pure data.
TzxBytes TzxTurbo(const TzxBytes& content, const TzxTiming& timing, uint16_t pause = 1000);
TzxBytes TzxPureData(const TzxBytes& content, uint16_t zero, uint16_t one, uint8_t usedBits, uint16_t pause);

// 0x12 a pure tone, 0x13 pulses of the lengths given.
TzxBytes TzxPureTone(uint16_t pulse, uint16_t count);
TzxBytes TzxPulses(const std::vector<uint16_t>& pulses);

// 0x15 a direct recording, 0x18 a CSW recording (its bytes as given).
TzxBytes TzxDirect(uint16_t tstatesPerSample, uint16_t pause, uint8_t usedBits, const TzxBytes& samples);
TzxBytes TzxCsw(uint16_t pause, uint32_t sampleRate, uint8_t compression, uint32_t pulses, const TzxBytes& data);

// 0x19 generalized data: no pilot, or pilotCount of one pilot symbol of one
// pulse; data symbols of the pulses given (as many symbols as lists),
// totd symbols in the stream given.
TzxBytes TzxGeneralized(uint16_t pause, uint16_t pilotPulse, uint32_t pilotCount,
                        const std::vector<std::vector<uint16_t>>& dataSymbols, uint32_t totd, const TzxBytes& stream);

TzxBytes TzxPause(uint16_t ms);                                                   // 0x20
TzxBytes TzxGroupStart(const std::string& name);                                  // 0x21
TzxBytes TzxGroupEnd();                                                           // 0x22
TzxBytes TzxJump(int16_t relative);                                               // 0x23
TzxBytes TzxLoopStart(uint16_t repetitions);                                      // 0x24
TzxBytes TzxLoopEnd();                                                            // 0x25
TzxBytes TzxCall(const std::vector<int16_t>& relatives);                          // 0x26
TzxBytes TzxReturn();                                                             // 0x27
TzxBytes TzxSelect(const std::vector<std::pair<int16_t, std::string>>& choices);  // 0x28
TzxBytes TzxStopIf48K();                                                          // 0x2A
TzxBytes TzxSetLevel(uint8_t level);                                              // 0x2B
TzxBytes TzxText(const std::string& text);                                        // 0x30
TzxBytes TzxMessage(uint8_t seconds, const std::string& text);                    // 0x31
// 0x32: text IDs 0x00 title .. 0x08 origin, 0xFF comment.
TzxBytes TzxArchiveInfo(const std::vector<std::pair<uint8_t, std::string>>& texts);
TzxBytes TzxHardware(const std::vector<std::vector<uint8_t>>& entries);  // 0x33, three bytes each
TzxBytes TzxCustom(const std::string& id, const TzxBytes& data);         // 0x35, id padded to 16
TzxBytes TzxGlue();                                                      // 0x5A

// A TAP's blocks as tapeconv lays them: 0x10 blocks with a pause of 1000 ms.
TzxBytes TzxOfTapBlocks(const TzxBytes& tap);

}  // namespace diskbuilder

// PZX tapes for the tests and the fuzz seeds: each block's tag, length and
// bytes laid out here from the format's description (version 1.0), without
// the program's own reader.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace diskbuilder {

using PzxBytes = std::vector<uint8_t>;

// A block of a tag and the bytes given.
PzxBytes PzxBlock(const std::string& tag, const PzxBytes& body);

// PZXT: version 1.0, the title, then pairs of a key ("Publisher", "Author",
// ...) and its text.
PzxBytes PzxHeader(const std::string& title, const std::vector<std::pair<std::string, std::string>>& info = {});

// PULS: runs of a count and a duration in T-states.
PzxBytes PzxPulses(const std::vector<std::pair<uint16_t, uint32_t>>& runs);

// DATA: the bits of the bytes (bits of them, at most 8 per byte), each bit
// a sequence of pulses: zero's for 0, one's for 1; then a tail pulse.
PzxBytes PzxData(const PzxBytes& bytes, uint32_t bits, const std::vector<uint16_t>& zero,
                 const std::vector<uint16_t>& one, uint16_t tail = 945);

// A TAP block's bytes (flag, body, checksum) as the ROM saves them: the
// pilot (8063 pulses before a header, 3223 before data) and syncs as PULS,
// the bits of 855 and 1710 as DATA, then a pause of pauseMs.
PzxBytes PzxRomBlock(const PzxBytes& content, uint32_t pauseMs = 1000);

PzxBytes PzxPause(uint32_t tstates);
PzxBytes PzxBrowse(const std::string& text);
PzxBytes PzxStop(uint16_t flags);

}  // namespace diskbuilder

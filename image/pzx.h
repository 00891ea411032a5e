// A PZX tape (Patrik Rak's pulse format, version 1.0): blocks of a 4-letter
// tag, a 4-byte length and that many bytes. PZXT (first: the version and the
// info texts), PULS (pulses), DATA (bits, each a sequence of pulses), PAUS,
// BRWS (a text to find a place by) and STOP. DATA carries the bytes of a
// tape's files as a TAP block does.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "image/disk.h"
#include "image/tap.h"

namespace image {

// Whether the bytes begin with the tag "PZXT".
bool IsPzx(std::span<const uint8_t> bytes);

// Never fails: a block cut short ends the reading with a warning, an
// unknown tag is skipped by its length with a warning naming it.
Tape ReadPzxTape(std::span<const uint8_t> bytes);

// The tape as a disk (format Pzx), as ReadTap makes one.
Opened ReadPzx(std::span<const uint8_t> bytes);

}  // namespace image

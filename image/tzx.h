// A TZX tape (revisions 1.00 to 1.20 of the format): the 10 bytes
// "ZXTape!", 0x1A, the major and the minor version, then blocks, each an ID
// byte and a body whose length the ID's layout gives. The blocks that carry
// bytes (0x10 standard, 0x11 turbo, 0x14 pure data, 0x19 generalized data of
// two one-bit data symbols) give a tape's files as TAP blocks do; every other
// block is listed and described, and a loop, jump or call is never followed.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "image/disk.h"
#include "image/tap.h"

namespace image {

constexpr uint8_t tzxMajor = 1;
constexpr uint8_t tzxMinor = 20;
constexpr std::size_t tzxHeaderBytes = 10;
// tapeconv writes a pause of a second after each block, as a tape recorder
// left running between files does.
constexpr uint16_t tzxPauseAfterBlock = 1000;

// Whether the bytes begin with the TZX signature "ZXTape!" 0x1A.
bool IsTzx(std::span<const uint8_t> bytes);

// Never fails: a block cut short ends the reading there with a warning (the
// blocks before it kept), an unknown ID is skipped by the 4-byte length every
// later block has, with a warning naming it.
Tape ReadTzxTape(std::span<const uint8_t> bytes);

// The tape as a disk (format Tzx), as ReadTap makes one.
Opened ReadTzx(std::span<const uint8_t> bytes);

// The 10-byte header of a TZX 1.20.
std::vector<uint8_t> TzxHeader();

// A TAP's blocks as standard speed blocks (0x10), each with a pause of
// 1000 ms after it, behind the header.
std::vector<uint8_t> TzxOfTap(std::span<const uint8_t> tap);

}  // namespace image

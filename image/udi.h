// A UDI image: raw MFM tracks with their clock bitmaps, plain or as the
// zlib-compressed tracks the Fuse emulator writes.
//
// The header: "UDI!", the file size less the 4-byte CRC at the end (32 bits),
// the version, the last cylinder, the last head, a byte of no use, the length
// of the extra header data (32 bits). Then the extra data, then the tracks,
// cylinder after cylinder, head after head: a type byte (0 MFM, 1 FM), the
// track's length in bytes (16 bits), its bytes as the controller sees them
// and a bitmap of (length + 7) / 8 bytes, bit k of byte k / 8 (lowest first)
// set where byte k is a mark written with a clock bit missing (the A1 and C2
// syncs). Fuse's type 0xF0 wraps a track in zlib: F0, the zlib data's length
// less one (16 bits), the real type, the track's length (16 bits), then the
// zlib data of the track's bytes and bitmap.
//
// Sectors are found as the controller finds them: an ID (A1 A1 A1 FE, then
// cylinder, head, number, size code and a CRC), then within 43 bytes of the
// ID's end the data (A1 A1 A1 FB or F8, 128 << (size code & 3) bytes, a CRC).
// The A1s must be marks in the bitmap; a track whose bitmap marks nothing, or
// is not whole, is searched by the byte values alone. The 256-byte sectors
// numbered 1 to 16 land on logical track cylinder * heads + head of the
// track they lie on, whatever cylinder and head their ID names: TR-DOS
// writes head 0 on both sides, and a cylinder that differs is warned of.
// Where a number is found twice, the first ID with a sound CRC and the
// track's cylinder wins, as a controller would find it.
#pragma once
#include <cstdint>
#include <span>

#include "image/disk.h"

namespace image {

// Never fails on the CRC, trailing bytes or missing and damaged sectors:
// those are warnings. Malformed when the header or the run of tracks cannot
// be followed before track 0 is read; NotTrdos when track 0 holds no 256-byte
// sector numbered 1 to 16.
// A catalog reading looks at the header and track 0 alone (inflating only
// that track): no CRC, and warnings of what track 0 and the lengths show.
Opened ReadUdi(std::span<const uint8_t> bytes, Reading reading = Reading::Whole);

// The CRC at the end of a UDI file, over every byte before it, as the UDI 1.0
// text computes it: with 32-bit signed values, start at -1, and for each byte
// b: CRC ^= -1 ^ b; eight times t = -(CRC & 1), CRC >>= 1 (the sign bit
// kept), CRC ^= 0xEDB88320 & t; then CRC ^= -1. Not zlib's crc32.
uint32_t UdiCrc(std::span<const uint8_t> bytes);

}  // namespace image

// An SCL archive: "SINCLAIR", the file count, 14-byte headers, the data in
// whole sectors and a 4-byte sum; shown as the disk it becomes when its files
// are laid from track 1, sector 0 of a freshly formatted 80-track two-sided disk.
#pragma once
#include <cstdint>
#include <span>

#include "image/disk.h"

namespace image {

constexpr int sclSignatureBytes = 8;  // "SINCLAIR"
constexpr int sclCountOffset = 8;
constexpr int sclHeadersOffset = 9;
constexpr int sclHeaderBytes = 14;   // name 8, type, start (word), length (word), sector count
constexpr int sclChecksumBytes = 4;  // little-endian sum of every byte before it

// The sum the checksum holds: every byte, each as 0..255, modulo 2^32.
uint32_t SclSum(std::span<const uint8_t> bytes);

// Fails (Malformed) when the signature is not there, the count is over 128,
// the headers are cut, or the data ends before the last file that has
// sectors. Warnings, the disk still opening: the checksum does not match,
// is cut or missing; bytes follow it; the data ends inside the last file
// (its sectors from there on not held).
// A catalog reading looks at the signature, the count and the headers only
// (the length of the bytes stands for the file's): no file's data, no sum.
Opened ReadScl(std::span<const uint8_t> bytes, Reading reading = Reading::Whole);

}  // namespace image

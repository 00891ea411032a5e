// A Hobeta file: a 17-byte header and one file's data; shown as a disk
// holding that one file, laid as an SCL's files are.
#pragma once
#include <cstdint>
#include <span>

#include "image/disk.h"

namespace image {

// The header: name 8, type, start (word), length (word), a byte 0, the
// sector count, and the checksum (word) over the 15 bytes before it.
constexpr int hobetaHeaderBytes = 17;
constexpr int hobetaSectorCountOffset = 14;
constexpr int hobetaChecksumOffset = 15;

// The checksum: the sum of 257 * byte[i] + i over bytes 0..14, modulo 65536.
uint16_t HobetaChecksum(std::span<const uint8_t> header);

// The header written before a file taken out of an image, little-endian
// words: name 0..7 and type 8 as stored in the catalog, start 9..10, length
// 11..12 (the catalog's, not the bytes copied), 0 at 13, sectors 14, then
// the checksum at 15..16.
struct HobetaHeader {
  uint8_t bytes[hobetaHeaderBytes];
};

HobetaHeader MakeHobetaHeader(const CatalogEntry& entry);

// Fails (Malformed) only when the header is cut. Warnings, the disk still
// opening: the checksum does not match; bytes follow the file's sectors; the
// body is shorter than its sectors, its sectors then held only as far as the
// body goes. A body of at least the file's length, when the sectors are just
// what that length needs (mctrd writes no more), is the whole file: the rest
// of its last sector is 0, as when the file is copied onto a disk. A sector
// count too small for the length is taken as what the length needs, with a
// warning: the body holds the file, or says by its size what it lacks.
Opened ReadHobeta(std::span<const uint8_t> bytes);

}  // namespace image

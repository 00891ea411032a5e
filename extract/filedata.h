// What a file taken out of an image holds: which bytes of the data area, how
// many, and the Hobeta header that goes before them. Values only: the
// viewer's F4 and the command line's extract both take their bytes from here.
#pragma once
#include <cstdint>

#include "image/disk.h"
#include "image/records.h"

namespace extract {

enum class Mode : uint8_t { Raw, Hobeta };

constexpr int hobetaHeaderBytes = 17;

// The header of a Hobeta file, little-endian words: name 0..7 and type 8 as
// stored in the catalog, start 9..10, length 11..12 (the catalog's, not the
// bytes copied), 0 at 13, sectors 14, then at 15..16 the sum over bytes
// i = 0..14 of 257 * byte + i, kept to 16 bits.
struct HobetaHeader {
  uint8_t bytes[hobetaHeaderBytes];
};

HobetaHeader MakeHobetaHeader(const image::CatalogEntry& entry);

// The bytes of the data area a file is made of.
struct FileExtent {
  uint32_t position;   // data-area byte of its first sector
  uint32_t byteCount;  // bytes the file's body should hold
};

// Raw: an entry whose sectors hold more than one sector beyond its length is
// taken whole, otherwise its length decides; a BASIC program whose start
// field (program and variables) is larger than its length and lies within
// its sectors keeps its variables. Hobeta: that count made up to whole
// sectors, and never fewer than the sector count the header declares.
FileExtent ExtentOf(const image::CatalogEntry& entry, Mode mode);

// How many of the extent's bytes the disk holds without a gap: fewer when
// the image ends, or lacks a sector, inside the file.
uint32_t HeldBytes(const image::Disk& disk, FileExtent extent);

}  // namespace extract

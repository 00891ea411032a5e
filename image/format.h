// A freshly formatted TR-DOS disk of any of its four shapes, as FORMAT
// leaves it, and the image bytes of a disk in a format written in place.
#pragma once
#include <cstdint>
#include <string_view>

#include "image/disk.h"
#include "image/write.h"

namespace image {

// TR-DOS's disk type byte: 0x16 80 tracks two sides, 0x17 40 two, 0x18 80
// one, 0x19 40 one; 0 for any other shape.
uint8_t DiskTypeOf(int cylinders, int sides);

// Every sector held and 0, track 0 with an empty catalog and the disk
// information: first free track 1 sector 0, the disk type, free sectors
// (cylinders * sides - 1) * 16, 0x10 at byte 0xE7, bytes 0xEA..0xF2 blank
// as FORMAT leaves them, the label padded with blanks to eight bytes.
// cylinders is 40 or 80, sides 1 or 2; the label at most eight printable
// ASCII characters (the caller has checked them).
Disk FormattedDisk(Format format, int cylinders, int sides, std::string_view label);

// The bytes of the disk as a fresh file of format: TRD, SCL or FDI; any
// other format fails with Refused.
Written ImageBytes(const Disk& disk, Format format);

// Whether images of the format are written in place: TRD, SCL, FDI.
bool WrittenInPlace(Format format);

// The image file's bytes after an edit, from the bytes it held before:
// a TRD keeps its length (longer when a file now reaches past its end) and
// every byte the edit did not change; an SCL is the archive of the live
// files; an FDI keeps its header, description and tables as they are and
// takes the new bytes into the sectors they list, a sector changed marked
// as read with a good CRC. Fails (Refused) for an FDI that lists no place
// for a sector the edit changed, and for TD0, UDI and Hobeta, which are not
// written in place.
Written RewrittenImage(const Disk& edited, std::span<const uint8_t> original);

}  // namespace image

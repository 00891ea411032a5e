// A freshly formatted TR-DOS disk of any of its four shapes, as FORMAT
// leaves it, and the image bytes of a disk in a format written in place.
#pragma once
#include <cstdint>
#include <span>
#include <string>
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

// The bytes of the disk as a fresh file of a format written in place (its
// row's writer); any other format fails with Refused.
Written ImageBytes(const Disk& disk, Format format);

// A TRD's bytes after an edit: the length it had (longer when a file now
// reaches past its end) and every byte the edit did not change.
Written RewrittenTrd(const Disk& edited, std::span<const uint8_t> original);

// An FDI's bytes after an edit: its header, description and tables as they
// are, the new bytes in the sectors they list, a sector changed marked as
// read with a good CRC. Fails (Refused) when it lists no place for a
// sector the edit changed.
Written RewrittenFdi(const Disk& edited, std::span<const uint8_t> original);

// The refusal of a format not written in place, naming the formats convert
// makes that are.
std::string NotWrittenInPlace(Format format);

// The image file's bytes after an edit, from the bytes it held before, as
// its format's row rewrites them (an SCL is the archive of the live files).
// Fails (Refused) for a format not written in place.
Written RewrittenImage(const Disk& edited, std::span<const uint8_t> original);

}  // namespace image

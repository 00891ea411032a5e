// An FDI image: a header that says where each sector of each track lies in
// the file. Writers put the track data wherever their header ends and often
// store a track's sectors interleaved, so the header's own tables are the
// only reliable guide.
#pragma once
#include <cstdint>
#include <span>

#include "image/disk.h"

namespace image {

// An FDI header's data offset when the header cannot be trusted: the data
// area is then read straight through from this byte.
constexpr uint32_t fdiFallbackDataOffset = 19328;

// Reads the image by its header when the header is sound: "FDI", cylinders
// and heads not 0, and the extra data and track tables inside the file (the
// counts are checked against the file's size before any table is walked).
// Otherwise the data area is read from byte 19328 on, with a warning, and an
// image shorter than that fails with HeaderCut.
//
// By the header: the t-th track table is logical track t; its 256-byte
// sectors numbered 1..16 are placed by the number, whatever cylinder and head
// their IDs name. Sectors of other sizes, other numbers, numbers listed a
// second time on a track, and sectors whose data the file does not hold (in
// whole or in part) are warnings. A track 0 listing none of the system
// sectors 1..9 at 256 bytes fails with NotTrdos, its detail saying what track
// 0 holds; one lacking only some of them fails with CatalogCut or DiskInfoCut
// naming the first one missing. The geometry is the header's cylinders and
// heads, the sector count most tracks list and the size most sectors have.
//
// A catalog reading looks at the header, every track table and track 0's
// sectors only; the warnings are the same, told from the tables and the
// file's length.
Opened ReadFdi(std::span<const uint8_t> bytes, Reading reading = Reading::Whole);

}  // namespace image

// A TRD image: the data area itself, logical track after logical track.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "image/disk.h"

namespace image {

// Any size: a file that ends inside a sector holds that sector in part, and
// the sectors after it not at all. Fails only when the system track is cut.
Opened ReadTrd(std::span<const uint8_t> bytes);
// The same, taking the bytes over as the data area instead of copying them.
Opened ReadTrd(std::vector<uint8_t>&& bytes);

// A catalog reading of a TRD of fileSize bytes from its first bytes (its
// system track, 2304 bytes, is all it looks at): the tracks and the geometry
// are those of the whole file, as ReadTrd of every byte gives them.
Opened ReadTrdCatalog(std::span<const uint8_t> bytes, uint64_t fileSize);

// The geometry the disk type byte names (0x16 80x2, 0x17 40x2, 0x18 80x1,
// 0x19 40x1); any other byte: two sides, as many cylinders as tracks need.
Geometry TrdGeometry(uint8_t diskType, int logicalTracks);

}  // namespace image

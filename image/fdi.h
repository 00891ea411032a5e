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

Opened ReadFdi(std::span<const uint8_t> bytes);

}  // namespace image

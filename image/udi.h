// A UDI image: raw MFM tracks with their clock bitmaps, plain or as the
// zlib-compressed tracks the Fuse emulator writes.
#pragma once
#include <cstdint>
#include <span>

#include "image/disk.h"

namespace image {

Opened ReadUdi(std::span<const uint8_t> bytes);

}  // namespace image

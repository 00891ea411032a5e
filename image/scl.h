// An SCL archive: "SINCLAIR", the file count, 14-byte headers, the data in
// whole sectors and a 4-byte sum; shown as the disk it becomes when its files
// are laid from track 1, sector 0 of a freshly formatted 80-track two-sided disk.
#pragma once
#include <cstdint>
#include <span>

#include "image/disk.h"

namespace image {

Opened ReadScl(std::span<const uint8_t> bytes);

}  // namespace image

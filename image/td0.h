// A TeleDisk image, plain ("TD") or with advanced compression ("td").
#pragma once
#include <cstdint>
#include <span>

#include "image/disk.h"

namespace image {

Opened ReadTd0(std::span<const uint8_t> bytes);

}  // namespace image

// A Hobeta file: a 17-byte header and one file's data; shown as a disk
// holding that one file, laid as an SCL's files are.
#pragma once
#include <cstdint>
#include <span>

#include "image/disk.h"

namespace image {

Opened ReadHobeta(std::span<const uint8_t> bytes);

}  // namespace image

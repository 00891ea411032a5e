// A picture as the bytes of a PNG file (8-bit RGB, no interlacing, no time
// or text chunks, so the same picture always gives the same bytes). Nothing
// is written anywhere: the caller puts the bytes into a file.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "views/screenpixels.h"

namespace views {

struct PngBytes {
  std::vector<uint8_t> bytes;  // the whole PNG file; empty when error is set
  std::string error;           // empty on success; otherwise what went wrong
};

// Fails for a picture whose rgb does not hold width * height * 3 bytes, an
// empty one, one of more than 65535 pixels a side, and when libpng reports an
// error (its message is kept).
PngBytes EncodePng(const Picture& picture);

}  // namespace views

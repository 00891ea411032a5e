#include "image/td0.h"

namespace image {

Opened ReadTd0(std::span<const uint8_t>) { return Failed(Problem::Malformed, "TD0 images are not read yet"); }

}  // namespace image

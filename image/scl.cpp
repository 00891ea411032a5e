#include "image/scl.h"

namespace image {

Opened ReadScl(std::span<const uint8_t>) { return Failed(Problem::Malformed, "SCL images are not read yet"); }

}  // namespace image

#include "image/udi.h"

namespace image {

Opened ReadUdi(std::span<const uint8_t>) { return Failed(Problem::Malformed, "UDI images are not read yet"); }

}  // namespace image

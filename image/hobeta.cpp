#include "image/hobeta.h"

namespace image {

Opened ReadHobeta(std::span<const uint8_t>) { return Failed(Problem::Malformed, "HOBETA images are not read yet"); }

}  // namespace image

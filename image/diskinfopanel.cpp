#include "image/diskinfopanel.h"

namespace image {

void ShowDiskInfo() {}

}  // namespace image

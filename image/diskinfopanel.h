// The values of the two information panels on the right of the screen.
#pragma once

namespace image {

void ShowDiskInfo();

}  // namespace image

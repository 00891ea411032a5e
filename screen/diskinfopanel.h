// The values of the two information panels on the right of the screen: the
// image's name and size, and the figures of the disk information.
#pragma once
#include <cstdint>
#include <string_view>

namespace screen {

struct PanelFigures {
  std::string_view imageName;  // name part, at most 8 characters
  std::string_view imageExt;   // extension with its dot, at most 4 characters
  int64_t imageBytes;          // size of the image file
  const uint8_t* diskLabel;    // 11 bytes from the image, shown as glyphs
  uint8_t fileCount;
  uint8_t deletedCount;
  uint16_t freeSectors;
  uint8_t firstFreeSector;
  uint8_t firstFreeTrack;
};

// A number wider than the room its field has before the panel's right frame
// is shown as stars of that width, so the frame stays whole.
void ShowDiskInfo(const PanelFigures& figures);

}  // namespace screen

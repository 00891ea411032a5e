// The fixed picture every other screen part writes into.
#pragma once
#include <cstdint>

namespace screen {

// A rectangle of the screen, columns and rows inclusive, 1-based.
struct ScreenArea {
  uint8_t left, top, right, bottom;
};

constexpr ScreenArea TitleRow{1, 1, 80, 1};
constexpr ScreenArea ColumnHeadings{2, 3, 51, 4};
constexpr ScreenArea ListWindow{2, 6, 51, 19};     // the 14 file rows
constexpr ScreenArea ScrollColumn{52, 6, 52, 19};  // arrows at rows 6 and 19, the track between
constexpr ScreenArea ImageInfoPanel{54, 3, 78, 6};
constexpr ScreenArea DiskInfoPanel{54, 7, 78, 23};
constexpr ScreenArea MessageArea{2, 21, 51, 23};
constexpr ScreenArea KeyLine{1, 25, 80, 25};

// Row 1: "Trovik v0.03beta ", then the credit, blank-filled to exactly 80 characters.
extern const char* const titleText;

void DrawScreenFrame();

}  // namespace screen

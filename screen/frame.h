// The fixed picture every other screen part writes into.
#pragma once

namespace screen {

// Screen areas, columns and rows inclusive, 1-based.
constexpr int listWindowLeft = 2, listWindowRight = 51, listWindowTop = 6, listWindowBottom = 19;
constexpr int scrollColumn = 52;
constexpr int messageAreaLeft = 2, messageAreaRight = 51, messageAreaTop = 21, messageAreaBottom = 23;
constexpr int keyLineRow = 25;

// Row 1: "Trovik v0.03beta ", then the credit, blank-filled to exactly 80 characters.
extern const char* const titleText;

void DrawScreenFrame();

}  // namespace screen

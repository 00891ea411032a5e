// KeyCodes of the keyboard BIOS: scan code in the high byte, character code
// in the low byte.
#pragma once
#include <cstdint>

namespace platform {

constexpr uint16_t keyEsc = 0x011B;
constexpr uint16_t keyAltX = 0x2D00;
constexpr uint16_t keyPageUp = 0x4900;
constexpr uint16_t keyPageDown = 0x5100;
constexpr uint16_t keyLeft = 0x4B00;
constexpr uint16_t keyRight = 0x4D00;
constexpr uint16_t keyHome = 0x4700;
constexpr uint16_t keyEnd = 0x4F00;
constexpr uint16_t keyAltD = 0x2000;
constexpr uint16_t keyUp = 0x4800;
constexpr uint16_t keyDown = 0x5000;
constexpr uint16_t keyAltF4 = 0x6B00;
constexpr uint16_t keyF4 = 0x3E00;
// The file view: F3 opens it; Esc, F3 and F10 close it; Tab and Shift+Tab
// step through its views.
constexpr uint16_t keyF3 = 0x3D00;
constexpr uint16_t keyF10 = 0x4400;
constexpr uint16_t keyTab = 0x0F09;
constexpr uint16_t keyShiftTab = 0x0F00;
constexpr uint16_t keyInsert = 0x5200;
constexpr uint16_t keySpace = 0x3920;
constexpr uint16_t keyF8 = 0x4200;
constexpr uint16_t keyDelete = 0x5300;
constexpr uint16_t keyF9 = 0x4300;
constexpr uint16_t keyCtrlR = 0x1312;
constexpr uint16_t keyAltR = 0x1300;
constexpr uint16_t keyPadMinus = 0x4A2D;
constexpr uint16_t keyPadPlus = 0x4E2B;
constexpr uint16_t keyPadAsterisk = 0x372A;

// Other keys a user may press; they run nothing.
constexpr uint16_t keyEnter = 0x1C0D;
constexpr uint16_t keyBackspace = 0x0E08;
constexpr uint16_t keyF1 = 0x3B00;

// No key of the keyboard's: the window now shows another number of the
// screen's rows (platform/terminal.h, ScreenRowsShown). It runs nothing in the
// list; a view over the whole screen draws itself anew for it.
constexpr uint16_t keyRowsShownChanged = 0x0000;

// The keys that end the program's key loops; while the window is too small to
// show the screen they are the only ones delivered.
constexpr bool IsQuitKey(uint16_t keyCode) { return keyCode == keyEsc || keyCode == keyAltX; }

}  // namespace platform

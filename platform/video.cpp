/*
 * Holds the globals that the console draws into and the terminal layer renders; cells are zero,
 * not blanks, until ResetVideo runs.
 */
#include "platform/video.h"

namespace platform {

uint8_t videoMemory[videoBytes];
bool cursorShown = true;
uint8_t cursorColumn = 1;
uint8_t cursorRow = 1;
bool blinkMode = true;
bool headless = false;

void ResetVideo() {
  for (int i = 0; i < videoBytes; i += 2) {
    videoMemory[i] = ' ';
    videoMemory[i + 1] = 0x07;
  }
  cursorShown = true;
  cursorColumn = 1;
  cursorRow = 1;
  blinkMode = true;
}

}  // namespace platform

#include "screen/frame.h"

#include "screen/console.h"

namespace screen {

const char* const titleText = "Trovik v0.03beta ";

void DrawScreenFrame() {
  ClearScreen();
  SetTextMode();
}

}  // namespace screen

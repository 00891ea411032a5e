#include "screen/message.h"

#include "screen/cells.h"
#include "screen/console.h"
#include "screen/frame.h"

namespace screen {

uint8_t messageColumn = 3;
uint8_t messageRow = 20;

void ShowMessage(std::string_view text) {
  // Neither cut nor wrapped: a text that does not fit is not shown at all.
  if (text.size() > static_cast<std::size_t>(messageWidth)) return;
  if (messageRow < MessageArea.bottom) {
    ++messageRow;
  } else {
    // The oldest line goes; the bottom row is overwritten below.
    ScrollRegionUp(MessageArea.left, MessageArea.top, MessageArea.right, MessageArea.bottom);
  }
  MoveCursor(messageColumn, messageRow);
  // Messages carry names from the image: their bytes are shown, never obeyed.
  WriteGlyphs(text, 0);
  messageColumn = 3;
  for (std::size_t i = text.size(); i < static_cast<std::size_t>(messageWidth); ++i) WriteText(" ", 0);
}

}  // namespace screen

/*
 * Setting empties the text and then appends, so one bounded copy does the cutting for both.
 */
#include "screen/text.h"

#include <cstring>

namespace screen {

void SetText(Text& text, std::string_view value) {
  text.length = 0;
  AppendText(text, value);
}

void AppendText(Text& text, std::string_view value) {
  std::size_t room = static_cast<std::size_t>(textCapacity - text.length);
  // With 250 characters held, room is 5: of 10 more, 5 are copied.
  std::size_t count = value.size() < room ? value.size() : room;
  std::memcpy(text.chars + text.length, value.data(), count);
  text.length = static_cast<uint8_t>(text.length + count);
}

}  // namespace screen

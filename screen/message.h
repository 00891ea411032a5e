// One-line messages in the three rows under the file list.
#pragma once
#include <cstdint>
#include <string_view>

namespace screen {

constexpr int messageWidth = 48;

extern uint8_t messageColumn;  // column where a message begins: 3
extern uint8_t messageRow;     // row of the latest message: 20 before the first, then 21..23

// A text longer than 48 characters is dropped whole.
void ShowMessage(std::string_view text);

}  // namespace screen

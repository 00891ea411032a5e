#include "screen/message.h"

namespace screen {

uint8_t messageColumn = 3;
uint8_t messageRow = 20;

void ShowMessage(std::string_view) {}

}  // namespace screen

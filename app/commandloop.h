// The key command loop and the commands it owns.
#pragma once
#include <cstdint>

#include "platform/keycodes.h"

namespace app {

// Runs until Esc or Alt+X.
void CommandLoop();
void Refresh();

}  // namespace app

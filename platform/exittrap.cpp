/*
 * Defines the shared jump target, initially null, and its status, initially 0.
 */
#include "platform/runtime.h"

namespace platform {

std::jmp_buf* exitTrap = nullptr;
int trappedStatus = 0;

}  // namespace platform

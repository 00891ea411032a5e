// Placeholder until the terminal layer lands: headless only.
#include "platform/terminal.h"

namespace platform {

void TakeOverTerminal() {}
void GiveBackTerminal() {}
bool TerminalTaken() { return false; }
void FlushScreen() {}
void WaitForTerminalKeys() {}
void Beep() {}

}  // namespace platform

// The program's outer sequence: banner, command line, start-up, the wait of
// an empty disk, and the exits.
#pragma once
#include <string_view>

namespace app {

void ShowBanner(int argumentCount, char** arguments);
[[noreturn]] void UsageExit();
[[noreturn]] void FatalError(std::string_view message);
void Initialise(int argumentCount, char** arguments);
void EmptyDiskWait();
[[noreturn]] void NormalExit();
// The whole program: what main() runs.
[[noreturn]] void MainSequence(int argumentCount, char** arguments);

}  // namespace app

// The program's outer sequence: banner, command line, start-up, the wait of
// an empty disk, and the exits.
#pragma once
#include <string_view>

namespace app {

void ShowBanner(int argumentCount, char** arguments);
// One line on standard error naming the arguments after the image, which
// the viewer leaves alone.
void ReportIgnoredArguments(int argumentCount, char** arguments);
[[noreturn]] void UsageExit();
[[noreturn]] void FatalError(std::string_view message);
// "ERROR: " then the message, the path as typed and, when there is one, the
// reason, on standard error; then the usage line and status 1.
[[noreturn]] void FatalErrorOn(std::string_view message, std::string_view path, std::string_view reason);
// Opens the image named by the argument, or ends the program saying why.
void LoadImage();
void Initialise(int argumentCount, char** arguments);
void EmptyDiskWait();
[[noreturn]] void NormalExit();
// The whole program: what main() runs.
[[noreturn]] void MainSequence(int argumentCount, char** arguments);

}  // namespace app

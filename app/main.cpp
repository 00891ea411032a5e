#include <unistd.h>

#include <new>
#include <string_view>

#include "app/startup.h"
#include "cli/commandline.h"
#include "platform/runtime.h"
#include "platform/terminal.h"
#include "screen/console.h"

int main(int argumentCount, char** arguments) {
  try {
    // A subcommand or --help: the command line, which never takes the terminal.
    if (cli::IsCommandLine(argumentCount, arguments)) return cli::RunCommandLine(argumentCount, arguments);
    // trovik -- -x.trd: what follows -- is the image, whatever it begins with.
    if (argumentCount > 1 && std::string_view(arguments[1]) == "--") {
      arguments[1] = arguments[0];
      ++arguments;
      --argumentCount;
    }
    platform::PrepareRuntime();
    screen::PrepareConsole();
    app::MainSequence(argumentCount, arguments);
  } catch (const std::bad_alloc&) {
    // The readers refuse what no disk can hold before they hold it; should
    // memory still run out, the terminal is given back and the status says
    // so, rather than an abort.
    if (platform::TerminalTaken()) platform::GiveBackTerminal();
    static const char message[] = "trovik: out of memory\n";
    [[maybe_unused]] ssize_t written = write(STDERR_FILENO, message, sizeof message - 1);
    return 1;
  }
}

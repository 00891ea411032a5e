#include "app/startup.h"
#include "cli/commandline.h"
#include "platform/runtime.h"
#include "screen/console.h"

int main(int argumentCount, char** arguments) {
  // A subcommand or --help: the command line, which never takes the terminal.
  if (cli::IsCommandLine(argumentCount, arguments)) return cli::RunCommandLine(argumentCount, arguments);
  platform::PrepareRuntime();
  screen::PrepareConsole();
  app::MainSequence(argumentCount, arguments);
}

// `trovik view` for the tests that need it on a terminal of its own, with
// its options given as the command line will give them:
//   viewdriver [--as KIND] [--png OUT] [--force] [--query-ms N] IMAGE NAME
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "cli/viewcommand.h"

int main(int argumentCount, char** arguments) {
  cli::ViewOptions options;
  int positional = 0;
  for (int i = 1; i < argumentCount; ++i) {
    std::string_view argument = arguments[i];
    bool hasValue = i + 1 < argumentCount;
    if (argument == "--as" && hasValue) {
      options.as = views::ParseViewKind(arguments[++i]);
      if (!options.as) return cli::viewUsage;
    } else if (argument == "--png" && hasValue) {
      options.png = arguments[++i];
    } else if (argument == "--force") {
      options.force = true;
    } else if (argument == "--query-ms" && hasValue) {
      options.queryTimeoutMs = std::atoi(arguments[++i]);
    } else if (positional == 0) {
      options.image = arguments[i];
      ++positional;
    } else if (positional == 1) {
      options.name = arguments[i];
      ++positional;
    } else {
      return cli::viewUsage;
    }
  }
  if (positional != 2) {
    std::fputs("usage: viewdriver [--as KIND] [--png OUT] [--force] [--query-ms N] IMAGE NAME\n", stderr);
    return cli::viewUsage;
  }
  return cli::ViewCommand(options);
}

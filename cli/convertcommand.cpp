#include "cli/commands.h"
#include "cli/output.h"

namespace cli {

int RunConvert(const ConvertOptions& options) {
  Complain("trovik: " + options.output + ": no image writer in this build\n");
  return statusFailed;
}

}  // namespace cli

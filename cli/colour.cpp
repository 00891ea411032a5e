/*
 * Decides on colour in a fixed order: an explicit always or never settles it, then NO_COLOR, and
 * last the terminal itself.
 */
#include "cli/colour.h"

#include <unistd.h>

#include <cstdlib>
#include <string_view>

namespace cli {

ColourWhen ParseColourWhen(std::string_view word) {
  if (word == "always") return ColourWhen::always;
  if (word == "never") return ColourWhen::never;
  // Any other word means auto; AddColourOption's check lets no fourth word through.
  return ColourWhen::automatic;
}

bool PlainTerminal() {
  const char* term = std::getenv("TERM");
  return term == nullptr || *term == '\0' || std::string_view(term) == "dumb";
}

bool UseColour(ColourWhen when, int file) {
  if (when != ColourWhen::automatic) return when == ColourWhen::always;
  const char* noColour = std::getenv("NO_COLOR");
  if (noColour != nullptr && *noColour != '\0') return false;
  return isatty(file) == 1 && !PlainTerminal();
}

}  // namespace cli

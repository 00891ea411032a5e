/*
 * Turns the list of things left off an image into complaints and one yes or no for the calling
 * command.
 */
#include "cli/leftoff.h"

#include "cli/output.h"
#include "platform/printable.h"

namespace cli {

bool RefusedForLeftOff(const image::Disk& disk, const std::string& shownName, bool lossy) {
  for (const image::Warning& left : disk.leftOff) {
    Complain("trovik: " + shownName + ": " + platform::TerminalSafe(left.text) +
             (lossy ? ": left out\n" : ": nothing written (--lossy writes what can be written without it)\n"));
  }
  // An image with nothing left off passes, lossy or not.
  return !lossy && !disk.leftOff.empty();
}

}  // namespace cli

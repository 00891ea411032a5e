// What an image read holds that a command writing from it cannot write: a
// tape's block too long for a TR-DOS file, the files past a catalog's 128
// (image::Disk's leftOff). Refused unless --lossy asks for the rest.
#pragma once
#include <string>

#include "image/disk.h"

namespace cli {

// One line on standard error for each thing left off, naming the image
// (shownName, as a terminal may show it). Without lossy each line says
// nothing is written and the answer is true: the command refuses (status 1).
// With lossy (--lossy) each says the thing is left out, and the answer is
// false: the rest is written.
bool RefusedForLeftOff(const image::Disk& disk, const std::string& shownName, bool lossy);

}  // namespace cli

// Writing catalog files out of the image into the current directory, as raw
// files or as Hobeta files: the viewer's F4 and Alt+F4.
#pragma once
#include <cstdint>

#include "image/outputname.h"
#include "screen/text.h"

namespace browser {

extern uint8_t hobetaMode;            // 1: Hobeta file, 0: raw file; set before every request
extern screen::Text modeWord;         // "" or " hobeta", between the count and " files extracted."
extern image::OutputName outputName;  // of the file being written
extern image::StoredName storedName;  // the name the directory gets for it

// What one file of a request came to.
enum class Outcome : uint8_t {
  Written,  // whole
  InPart,   // written with what the image holds of it; a message says how much is missing
  Refused,  // nothing written; a message says why
};

// One request: the marked files in list order, or the file under the bar when
// none is marked. Posts the summary line and ends with all marks cleared.
void ExtractFiles();

// Writes one live entry (catalog index 1..128) in the mode of hobetaMode. A
// failing file operation ends the program with the run-time error report,
// naming the file and the reason; an existing file of the same name is then
// left as it was.
Outcome ExtractOne(int entryIndex);

}  // namespace browser

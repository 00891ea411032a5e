// Writing catalog files out of the image into the current directory, as raw
// files or as Hobeta files.
#pragma once
#include <cstdint>

#include "screen/text.h"

namespace extract {

constexpr int hobetaHeaderBytes = 17;
constexpr int outputNameLength = 12;
constexpr int outputExtensionStart = 9;  // after the 8 name characters and the full stop

extern uint8_t hobetaMode;                 // 1: Hobeta file, 0: raw file; set before every request
extern screen::Text modeWord;              // "" or " hobeta", between the count and " files extracted."
extern char outputName[outputNameLength];  // 8 name bytes, a full stop, a 3-byte extension, blanks kept

// One request: the marked files in list order, or the file under the bar when
// none is marked. Posts the summary line and ends with all marks cleared.
void ExtractFiles();

// Writes one live entry (catalog index 1..128) in the mode of hobetaMode.
// false when the entry was refused and nothing was written. A failing file
// operation ends the program with the run-time error report; an existing file
// of the same name is then left as it was.
bool ExtractOne(int entryIndex);

// "_" for the bytes a file name cannot hold (> < . \ : * ? | " / + = blank,
// and 0); every other byte unchanged.
uint8_t SanitizeNameChar(uint8_t byte);

// The header of a Hobeta file, little-endian words: name 0..7 and type 8 as
// stored in the catalog, start 9..10, length 11..12 (the catalog's, not the
// bytes copied), 0 at 13, sectors 14, then at 15..16 the sum over bytes
// i = 0..14 of 257 * byte + i, kept to 16 bits.
struct HobetaHeader {
  uint8_t bytes[hobetaHeaderBytes];
};

HobetaHeader BuildHobetaHeader(int entryIndex);

}  // namespace extract

// Writing catalog files out of the image into the current directory, as raw
// files or as Hobeta files.
#pragma once
#include <cstdint>

#include "screen/text.h"

namespace extract {

constexpr int hobetaHeaderBytes = 17;

extern uint8_t hobetaMode;      // 1: Hobeta file, 0: raw file; set before every request
extern screen::Text modeWord;   // "" or " hobeta", between the count and " files extracted."
extern char outputName[12];     // 8 name bytes, a full stop, a 3-byte extension, blanks kept

void ExtractFiles();
bool ExtractOne(int entryIndex);
uint8_t SanitizeNameChar(uint8_t byte);

// The 17 header bytes of an entry: name, type, start, length, 0, sectors, checksum.
void BuildHobetaHeader(int entryIndex, uint8_t* header);

}  // namespace extract

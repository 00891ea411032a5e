// Opens the image named on the command line and reads its catalog and disk
// information; reads the data area for the rest of the run.
#pragma once
#include <cstdint>

#include "screen/text.h"

namespace image {

extern screen::Text imagePath;  // the argument, upper-cased: for the messages and the panel
extern screen::Text imageName;  // name part, at most 8 characters
extern screen::Text imageExt;   // extension part with its dot, at most 4 characters
// Where the data area starts in the file: 0 TRD; for FDI the offset its header
// gives when the header holds together, 19328 otherwise.
extern uint16_t dataOffset;
extern int imageFile;           // file descriptor, open for the whole run

// The path as typed, by which the image is opened; sets imagePath (upper-cased),
// imageName and imageExt. The argument must stay valid for LoadImage.
void SetImageArgument(const char* argument);

// Ends the program through FatalError or a run-time error when the image
// cannot be used.
void LoadImage();

// Size of the image file in bytes; a failure ends the program with the
// run-time error report.
int64_t ImageFileSize();

// Positions the reading of the data area at a byte of the data area.
void SeekDataArea(uint32_t dataAreaPosition);
// Reads up to count bytes from the position on, in data-area order, and moves
// the position past them; returns how many were read (fewer or none at the
// end of the image, or at a sector an FDI header does not list), or -1 with
// errno set on a failure.
int ReadDataArea(uint8_t* buffer, int count);

}  // namespace image

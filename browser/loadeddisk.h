// The image the viewer shows: the disk read at start, the catalog and disk
// information the list works on, and the names the panel and the messages
// show. Set once at start; the catalog's file count may be cut by the list.
#pragma once
#include <cstdint>

#include "image/disk.h"
#include "image/records.h"
#include "screen/text.h"

namespace browser {

// Entries 1..128; slot 0 is not used.
extern image::CatalogEntry catalog[image::catalogEntries + 1];
extern image::DiskInfo diskInfo;

extern const char* typedPath;   // the argument as typed: the image is opened by it
extern screen::Text imageName;  // name part, at most 8 characters, upper-cased
extern screen::Text imageExt;   // extension part with its dot, at most 4 characters, upper-cased

// Sets typedPath, imageName and imageExt from the argument, which must stay
// valid for the run. The name part runs from the last slash, backslash or
// colon to the last dot; the extension from that dot on.
void SetImageArgument(const char* argument);

// Keeps the disk for the run and takes its catalog and disk information.
void TakeDisk(image::Disk&& disk);
const image::Disk& LoadedDisk();

// Paints both information panels from the loaded disk.
void ShowDiskInfo();

}  // namespace browser

// Whether a name leads to the file an image was read from: a write must never
// go over the image being read, under its own name or another hard link.
#pragma once
#include <sys/stat.h>

#include "image/disk.h"

namespace image {

// Whether status (from stat, lstat or fstatat) is that of the file disk was
// read from; never for a disk read from bytes given.
bool IsImageFile(const Disk& disk, const struct stat& status);

// Whether name in directory (a directory file descriptor, AT_FDCWD for the
// current one) is that file. A symbolic link is not followed: writing to its
// name replaces the link, not the file it leads to.
bool NamesImageFile(const Disk& disk, int directory, const char* name);

}  // namespace image

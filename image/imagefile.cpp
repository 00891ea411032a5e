/*
 * Tells whether a file is the one a disk was read from by comparing device and inode numbers, so
 * another hard link matches too; a recorded inode of 0 matches nothing.
 */
#include "image/imagefile.h"

#include <fcntl.h>

namespace image {

bool IsImageFile(const Disk& disk, const struct stat& status) {
  return disk.fileInode != 0 && static_cast<uint64_t>(status.st_dev) == disk.fileDevice &&
         static_cast<uint64_t>(status.st_ino) == disk.fileInode;
}

bool NamesImageFile(const Disk& disk, int directory, const char* name) {
  struct stat status;
  if (disk.fileInode == 0 || fstatat(directory, name, &status, AT_SYMLINK_NOFOLLOW) != 0) return false;
  return IsImageFile(disk, status);
}

}  // namespace image

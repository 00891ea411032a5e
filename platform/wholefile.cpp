/*
 * Turns what stat says of a file into a FileStamp and reads files to their end. Reading by path
 * opens the file and passes the descriptor on, so stamp and bytes belong to one open file even if
 * the path is replaced meanwhile. Failures are returned, as an empty optional or as an errno with
 * its operation.
 */
#include "platform/wholefile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

FileStamp StampFrom(const struct stat& status) {
  FileStamp stamp;
  stamp.device = static_cast<uint64_t>(status.st_dev);
  stamp.inode = static_cast<uint64_t>(status.st_ino);
  stamp.size = static_cast<int64_t>(status.st_size);
  stamp.modifiedSeconds = static_cast<int64_t>(status.st_mtim.tv_sec);
  stamp.modifiedNanoseconds = static_cast<int64_t>(status.st_mtim.tv_nsec);
  stamp.mode = static_cast<uint32_t>(status.st_mode);
  stamp.owner = static_cast<uint32_t>(status.st_uid);
  stamp.group = static_cast<uint32_t>(status.st_gid);
  stamp.links = static_cast<uint64_t>(status.st_nlink);
  return stamp;
}

}  // namespace

// Mode, owner, group and links are not compared: after a chmod or a new hard link the stamps still
// match.
bool FileStamp::Same(const FileStamp& other) const {
  return SameFile(other) && size == other.size && modifiedSeconds == other.modifiedSeconds &&
         modifiedNanoseconds == other.modifiedNanoseconds;
}

std::optional<FileStamp> StampOf(const char* path) {
  struct stat status;
  if (stat(path, &status) != 0) return std::nullopt;
  return StampFrom(status);
}

std::optional<FileStamp> StampOf(int descriptor) {
  struct stat status;
  if (fstat(descriptor, &status) != 0) return std::nullopt;
  return StampFrom(status);
}

std::optional<FileStamp> StampOf(int directory, const char* name) {
  struct stat status;
  if (fstatat(directory, name, &status, 0) != 0) return std::nullopt;
  return StampFrom(status);
}

WholeFile ReadWholeFile(int descriptor) {
  WholeFile whole;
  struct stat status;
  // The stamp is taken before the first byte, so a write during the read can show as a difference
  // later.
  if (fstat(descriptor, &status) == 0) {
    whole.stamp = StampFrom(status);
    // The size only spares reallocations; the loop reads until read() returns 0, even for a file
    // that reports 0 bytes.
    if (S_ISREG(status.st_mode) && status.st_size > 0) whole.bytes.reserve(static_cast<std::size_t>(status.st_size));
  }
  uint8_t buffer[65536];
  for (;;) {
    ssize_t got = read(descriptor, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      // Bytes read before the failure stay, so Ok() must be checked before they are taken as the
      // whole file.
      whole.errnoValue = errno;
      whole.operation = "reading";
      break;
    }
    if (got == 0) break;
    whole.bytes.insert(whole.bytes.end(), buffer, buffer + got);
  }
  return whole;
}

WholeFile ReadWholeFile(const char* path) {
  int file = open(path, O_RDONLY | O_CLOEXEC);
  if (file < 0) {
    WholeFile whole;
    whole.errnoValue = errno;
    whole.operation = "opening";
    return whole;
  }
  WholeFile whole = ReadWholeFile(file);
  close(file);
  return whole;
}

}  // namespace platform

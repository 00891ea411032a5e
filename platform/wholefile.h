// Reading a file whole with what its inode said when it was read: the
// stamp that a later write compares with the file then there, to replace
// only the file that was read.
#pragma once
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace platform {

// What the inode of a file said: which file it is, how long, when last
// changed, its mode, owner and number of names.
struct FileStamp {
  uint64_t device = 0;
  uint64_t inode = 0;
  int64_t size = 0;
  int64_t modifiedSeconds = 0;
  int64_t modifiedNanoseconds = 0;
  uint32_t mode = 0;  // st_mode
  uint32_t owner = 0;
  uint32_t group = 0;
  uint64_t links = 0;  // st_nlink: the names (hard links) the file has
  // The same file, of the same size, not modified since.
  bool Same(const FileStamp& other) const;
  // The same file (device and inode), whatever it holds now.
  bool SameFile(const FileStamp& other) const { return device == other.device && inode == other.inode; }
};

// The stamp of the file the path names (symbolic links followed), or of an
// open descriptor, or of the name in a directory; none when there is none.
std::optional<FileStamp> StampOf(const char* path);
std::optional<FileStamp> StampOf(int descriptor);
std::optional<FileStamp> StampOf(int directory, const char* name);

struct WholeFile {
  std::vector<uint8_t> bytes;
  FileStamp stamp;             // from the descriptor the bytes were read through
  int errnoValue = 0;          // 0: read
  std::string_view operation;  // "opening", "reading" when it failed
  bool Ok() const { return errnoValue == 0; }
};

// Every byte of a regular file, a pipe or a device, read through one descriptor.
WholeFile ReadWholeFile(const char* path);

// Every byte from where the descriptor stands to the end; the descriptor
// stays open.
WholeFile ReadWholeFile(int descriptor);

}  // namespace platform

// Reading a file whole with what its inode said when it was read, and
// writing a file's new bytes so that the name holds either the old file or
// the new one, never part of one: the bytes go to a hidden temporary file
// beside it, which is flushed to the disk and renamed over the name, after a
// last look that nobody else changed the file meanwhile.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// What the inode of a file said: which file it is, how long, when last
// changed, its mode and owner.
struct FileStamp {
  uint64_t device = 0;
  uint64_t inode = 0;
  int64_t size = 0;
  int64_t modifiedSeconds = 0;
  int64_t modifiedNanoseconds = 0;
  uint32_t mode = 0;  // st_mode
  uint32_t owner = 0;
  uint32_t group = 0;
  // The same file, of the same size, not modified since.
  bool Same(const FileStamp& other) const;
};

// The stamp of the file the path names (symbolic links followed); none
// when there is none.
std::optional<FileStamp> StampOf(const char* path);

struct WholeFile {
  std::vector<uint8_t> bytes;
  FileStamp stamp;             // from the descriptor the bytes were read through
  int errnoValue = 0;          // 0: read
  std::string_view operation;  // "opening", "reading" when it failed
  bool Ok() const { return errnoValue == 0; }
};

// Every byte of a regular file, a pipe or a device, read through one descriptor.
WholeFile ReadWholeFile(const char* path);

struct Replaced {
  int errnoValue = 0;             // the system's error, 0 when none
  std::string_view operation;     // "creating", "writing", "flushing", "closing", "renaming"
  bool changedMeanwhile = false;  // the file is no longer the one stamped: nothing written
  bool Ok() const { return errnoValue == 0 && !changedMeanwhile; }
};

// Puts bytes in place as path. With before, the file there is replaced
// only if it still is the file before describes (same inode, size and
// modification time); the new file takes its mode, and its owner where the
// system allows. Without before, a new file is made (mode 0666 less the
// umask) and an existing one is kept (EEXIST). The temporary file is
// flushed with fsync before the rename and the directory after it.
// Every signal but the faults waits while the temporary file exists; a
// failure removes it.
Replaced ReplaceFileAtomically(const std::string& path, std::span<const uint8_t> bytes,
                               const std::optional<FileStamp>& before);

}  // namespace platform

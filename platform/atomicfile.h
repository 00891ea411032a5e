// Writing one output file so that a failure never leaves a half-written file
// behind nor destroys the file it was to replace: the bytes go to a hidden
// temporary file made exclusively beside it (never through an existing name
// or a symbolic link), which is renamed over the name once it is complete
// and closed.
#pragma once
#include <span>
#include <string_view>

namespace platform {

struct WriteError {
  int errnoValue = 0;          // 0: written
  std::string_view operation;  // "creating", "writing", "closing", "renaming"
  bool Ok() const { return errnoValue == 0; }
};

// Writes head then body as the file name in directory (a directory file
// descriptor, AT_FDCWD for the current one). replace false keeps an existing
// file of that name and fails with EEXIST, before anything is written. A
// write the file system takes in part is tried again for the rest, so the
// error reported is the system's own (EFBIG under a size limit, ENOSPC on a
// full disk). Every signal but the faults (SIGSEGV, SIGBUS, SIGILL, SIGFPE,
// SIGTRAP, SIGSYS, SIGABRT) waits while the temporary file exists.
WriteError WriteFileAtomically(int directory, const char* name, std::span<const uint8_t> head,
                               std::span<const uint8_t> body, bool replace);

}  // namespace platform

// The one way Trovik writes a file, whichever command or key writes it: the
// bytes go to a hidden temporary file made exclusively beside the name
// (never through an existing name or a symbolic link), which is put in place
// by a rename once it is complete and closed. A failure never leaves a
// half-written file behind nor destroys the file it was to replace; a
// failed write removes the temporary file.
//
// - Signals: every signal whose default action ends the program, but the
//   faults of its own doing (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP,
//   SIGSYS, SIGABRT), waits while the temporary file exists; whichever came
//   then ends the program once the file is in place or gone. (SIGKILL
//   cannot wait.)
// - A size limit (RLIMIT_FSIZE, ulimit -f) is an error of the write, EFBIG,
//   "File too large": the SIGXFSZ the kernel raises for it is taken here and
//   never reaches the program, which would otherwise end by it.
// - Durability: an image (whatever command writes it: new, the commands
//   that change one, convert, extract --tap) is flushed to the disk (fsync)
//   before the rename, and its directory after it, so that once the command
//   says it is written it survives a crash or a power cut, old or new, never
//   empty. A file taken out of an image (extract, the viewer's extraction, a
//   PNG) is not flushed: waiting for the disk made extraction ten times
//   slower than cp, which does not wait either, and the image it came from
//   still holds it, so a crash loses nothing that cannot be taken out again.
// - The name may hold a path (relative to the directory given): the
//   temporary file is made in the folder the name ends in.
// Nothing here allocates: the viewer writes through it while browsing.
#pragma once
#include <cstdint>
#include <fcntl.h>
#include <span>
#include <string_view>

#include "platform/wholefile.h"

namespace platform {

// What is written, which decides whether it is flushed to the disk.
enum class Content {
  Image,     // a disk or tape image: flushed with its directory
  HostFile,  // a file taken out of an image, or a picture: not flushed
};

// What becomes of a file already there under the name.
enum class Existing {
  Keep,                // it stays, and the write fails with EEXIST before anything is written
  Replace,             // it is replaced, whatever it is
  ReplaceIfUnchanged,  // it is replaced only while it is the file unchanged stamps (same inode, size and
                       // modification time); the new file takes its mode, and its owner where the system allows
};

// Keep, or with force Replace: what --force means for a command's output.
constexpr Existing OnExisting(bool force) { return force ? Existing::Replace : Existing::Keep; }

struct FileToWrite {
  int directory = AT_FDCWD;  // the directory the name is in, or from which a path in it starts
  const char* name = nullptr;
  std::span<const uint8_t> head;  // written first (a Hobeta header), then body
  std::span<const uint8_t> body;
  Content content = Content::HostFile;
  Existing existing = Existing::Keep;
  const FileStamp* unchanged = nullptr;  // for ReplaceIfUnchanged
};

struct WriteOutcome {
  int errnoValue = 0;  // the system's error, 0 when none; EFBIG under a size limit, ENOSPC on a full disk
  // "opening the directory", "creating", "writing", "flushing", "closing", "renaming"
  std::string_view operation;
  bool changedMeanwhile = false;  // ReplaceIfUnchanged: the file there is no longer the one stamped; nothing written
  bool Ok() const { return errnoValue == 0 && !changedMeanwhile; }
};

// Writes the file as FileToWrite says. A directory under the name fails with
// EISDIR before anything is written, whatever existing says. A write the file system takes in
// part is tried again for the rest, so the error reported is the system's
// own. Under ReplaceIfUnchanged the caller holds the file's lock
// (platform/filelock.h) from before it read the file until this returns.
WriteOutcome WriteFile(const FileToWrite& file);

// The two kinds by name: an image (flushed), and a file taken out of one.
WriteOutcome WriteImage(int directory, const char* name, std::span<const uint8_t> bytes, Existing existing,
                        const FileStamp* unchanged = nullptr);
WriteOutcome WriteHostFile(int directory, const char* name, std::span<const uint8_t> head,
                           std::span<const uint8_t> body, Existing existing);

}  // namespace platform

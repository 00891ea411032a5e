#include "platform/atomicfile.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Tries before giving up on finding an unused temporary name.
constexpr int temporaryAttempts = 100;

// The faults the program's own doing raises. They stay open: one held
// while it happens ends the program all the same, and without the handler
// that gives the terminal back.
constexpr int faultSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP, SIGSYS, SIGABRT};

// Every other signal waits while the temporary file exists, until it is
// renamed or removed: whichever of them would end the program (SIGTERM,
// SIGUSR1, SIGALRM, SIGXCPU, the real-time ones, ...) then ends it with the
// file whole or absent. (SIGKILL cannot wait.)
sigset_t HoldSignals() {
  sigset_t held;
  sigset_t before;
  sigfillset(&held);
  for (int signal : faultSignals) sigdelset(&held, signal);
  sigprocmask(SIG_BLOCK, &held, &before);
  return before;
}

void ReleaseSignals(const sigset_t& before) { sigprocmask(SIG_SETMASK, &before, nullptr); }

// Until the whole span is taken; false with errno set by the write that failed.
bool WriteAll(int file, std::span<const uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t written = write(file, bytes.data() + done, bytes.size() - done);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (written == 0) {
      errno = ENOSPC;
      return false;
    }
    done += static_cast<std::size_t>(written);
  }
  return true;
}

// Puts the temporary file in place under name without replacing a file that
// is there: atomically where the file system allows it.
int PutInPlaceKeeping(int directory, const char* temporary, const char* name) {
  if (renameat2(directory, temporary, directory, name, RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return errno;
  if (linkat(directory, temporary, directory, name, 0) == 0) {
    unlinkat(directory, temporary, 0);
    return 0;
  }
  if (errno != EPERM && errno != ENOTSUP) return errno;
  // A file system without hard links (vfat): looked at, then renamed.
  struct stat status;
  if (fstatat(directory, name, &status, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
  return renameat(directory, temporary, directory, name) == 0 ? 0 : errno;
}

}  // namespace

WriteError WriteFileAtomically(int directory, const char* name, std::span<const uint8_t> head,
                               std::span<const uint8_t> body, bool replace) {
  sigset_t before = HoldSignals();
  // A file that is to be kept is kept before a byte is written: on a full
  // disk it is still named as kept, not as a failed write.
  struct stat existing;
  if (!replace && fstatat(directory, name, &existing, AT_SYMLINK_NOFOLLOW) == 0) {
    ReleaseSignals(before);
    return WriteError{EEXIST, "creating"};
  }

  // ".trovik-" + process id + "-" + attempt + ".tmp"; hidden, so that a
  // directory listing taken meanwhile does not show it as a written file.
  char temporary[48];
  int file = -1;
  for (int attempt = 0; attempt < temporaryAttempts && file < 0; ++attempt) {
    std::snprintf(temporary, sizeof temporary, ".trovik-%ld-%d.tmp", static_cast<long>(getpid()), attempt);
    file = openat(directory, temporary, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (file < 0 && errno != EEXIST) break;
  }
  WriteError result;
  if (file < 0) {
    result = WriteError{errno, "creating"};
  } else if (!WriteAll(file, head) || !WriteAll(file, body)) {
    result = WriteError{errno, "writing"};
    close(file);
  } else if (close(file) != 0 && errno != EINTR) {
    // A failed close may mean that written data never reached the disk.
    result = WriteError{errno, "closing"};
  } else {
    // There is no fsync: waiting for the disk made extraction ten times
    // slower than cp, which does not wait either.
    int error = replace ? (renameat(directory, temporary, directory, name) == 0 ? 0 : errno)
                        : PutInPlaceKeeping(directory, temporary, name);
    if (error != 0) result = WriteError{error, "renaming"};
  }
  if (file >= 0 && !result.Ok()) unlinkat(directory, temporary, 0);
  ReleaseSignals(before);
  return result;
}

}  // namespace platform

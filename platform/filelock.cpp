#include "platform/filelock.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace platform {

namespace {

// How long to sleep between tries: short at first, as a writer holds the
// lock for a few milliseconds, then longer.
constexpr auto firstPause = std::chrono::milliseconds(1);
constexpr auto longestPause = std::chrono::milliseconds(20);

// A wait longer than this is said, so that a command that seems to hang is
// known to be waiting.
constexpr auto waitSaidAfter = std::chrono::seconds(1);

void Pause(std::chrono::milliseconds pause) {
  timespec rest{static_cast<time_t>(pause.count() / 1000), static_cast<long>(pause.count() % 1000) * 1000000L};
  while (nanosleep(&rest, &rest) != 0 && errno == EINTR) {
  }
}

// Open for writing where it can be: a file system that makes flock of
// byte-range locks (NFS, CIFS) grants an exclusive one only on a file open
// for writing. Nothing is written through it; anything but a regular file
// (a pipe, where a reader that is its own writer would wait forever) and a
// file that cannot be written are opened to read.
int OpenToLock(const char* path) {
  struct stat status;
  if (stat(path, &status) == 0 && S_ISREG(status.st_mode)) {
    int file = open(path, O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (file >= 0 || (errno != EACCES && errno != EROFS && errno != EPERM && errno != ETXTBSY)) return file;
  }
  return open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY);
}

// A file system that keeps no flock locks at all.
bool KeepsNoLocks(int error) { return error == ENOLCK || error == EOPNOTSUPP || error == EINVAL; }

}  // namespace

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    Release();
    descriptor_ = other.descriptor_;
    other.descriptor_ = -1;
  }
  return *this;
}

void FileLock::Release() {
  if (descriptor_ >= 0) close(descriptor_);
  descriptor_ = -1;
}

Locked LockFile(const char* path, std::chrono::milliseconds wait, void (*waiting)()) {
  const auto start = std::chrono::steady_clock::now();
  const auto until = start + wait;
  auto pause = firstPause;
  bool toldWaiting = false;
  for (;;) {
    int file = OpenToLock(path);
    if (file < 0) return Locked{FileLock(), errno, "opening", false};
    bool locked = false;
    for (;;) {
      if (flock(file, LOCK_EX | LOCK_NB) == 0) {
        locked = true;
        break;
      }
      if (errno == EINTR) continue;
      // Without locks the stamp check is all there is, as for a program
      // that takes none.
      if (KeepsNoLocks(errno)) return Locked{FileLock(file), 0, {}, false, true};
      if (errno != EWOULDBLOCK) {
        int error = errno;
        close(file);
        return Locked{FileLock(), error, "locking", false};
      }
      auto now = std::chrono::steady_clock::now();
      if (now >= until) break;
      if (!toldWaiting && waiting != nullptr && now - start >= waitSaidAfter) {
        waiting();
        toldWaiting = true;
      }
      Pause(pause);
      pause = std::min(pause * 2, longestPause);
    }
    if (!locked) {
      close(file);
      return Locked{FileLock(), EWOULDBLOCK, "locking", true};
    }
    // The name may by now lead to the file another writer put in its place.
    struct stat held;
    struct stat named;
    if (fstat(file, &held) == 0 && stat(path, &named) == 0 && held.st_dev == named.st_dev &&
        held.st_ino == named.st_ino) {
      return Locked{FileLock(file), 0, {}, false};
    }
    close(file);
    if (std::chrono::steady_clock::now() >= until) return Locked{FileLock(), EWOULDBLOCK, "locking", true};
  }
}

}  // namespace platform

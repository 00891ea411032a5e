#include "platform/filewriter.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/signals.h"

namespace platform {

namespace {

// Tries before giving up on finding an unused temporary name.
constexpr int temporaryAttempts = 100;

// The ending signals but the program's own faults: one held while it
// happens would end the program all the same, and without the handler that
// gives the terminal back. SIGXCPU, a fault by its list, comes from a limit
// or from outside and can wait.
sigset_t HoldEndingSignals() {
  sigset_t held;
  sigemptyset(&held);
  EachEndingSignal([&held](int signalNumber) { sigaddset(&held, signalNumber); });
  for (int signalNumber : faultSignals) sigdelset(&held, signalNumber);
  sigaddset(&held, SIGXCPU);
  sigset_t before;
  sigprocmask(SIG_BLOCK, &held, &before);
  return before;
}

// A write past the size limit fails with EFBIG and makes the kernel raise
// SIGXFSZ, held here until now: taken, so that it is the error it reports
// and not the end of the program. (A SIGXFSZ another process sent at the
// same moment is one with it, as two of a signal that waits always are.)
void TakeOwnFileSizeSignal() {
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, SIGXFSZ);
  const timespec now{0, 0};
  while (sigtimedwait(&only, nullptr, &now) < 0 && errno == EINTR) {
  }
}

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

// Where the file goes: the directory its name ends in, opened when the name
// holds a path, and the last part of the name.
struct Place {
  int directory = AT_FDCWD;
  bool opened = false;
  const char* leaf = nullptr;
};

int OpenPlace(int directory, const char* name, Place& place) {
  place.directory = directory;
  place.leaf = name;
  const char* slash = std::strrchr(name, '/');
  if (slash == nullptr) return 0;
  char folder[PATH_MAX];
  std::size_t length = slash == name ? 1 : static_cast<std::size_t>(slash - name);
  if (length >= sizeof folder) return ENAMETOOLONG;
  std::memcpy(folder, name, length);
  folder[length] = 0;
  int opened = openat(directory, folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (opened < 0) return errno;
  place = Place{opened, true, slash + 1};
  return 0;
}

// The rename itself on the disk: the directory flushed.
void FlushDirectory(const Place& place) {
  if (place.opened) {
    fsync(place.directory);
    return;
  }
  int directory = openat(place.directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directory < 0) return;
  fsync(directory);
  close(directory);
}

WriteOutcome WriteInPlace(const FileToWrite& file, const Place& place) {
  const int directory = place.directory;
  const char* name = place.leaf;
  // A file that is to be kept is kept before a byte is written: on a full
  // disk it is still named as kept, not as a failed write.
  // A directory under the name is neither kept as a file nor replaced.
  struct stat existing;
  if (fstatat(directory, name, &existing, AT_SYMLINK_NOFOLLOW) == 0) {
    if (S_ISDIR(existing.st_mode)) return WriteOutcome{EISDIR, "creating"};
    if (file.existing == Existing::Keep) return WriteOutcome{EEXIST, "creating"};
  }
  const bool keepsMode = file.existing == Existing::ReplaceIfUnchanged && file.unchanged != nullptr;

  // ".trovik-" + process id + "-" + attempt + ".tmp"; hidden, so that a
  // directory listing taken meanwhile does not show it as a written file.
  char temporary[48];
  int out = -1;
  for (int attempt = 0; attempt < temporaryAttempts && out < 0; ++attempt) {
    std::snprintf(temporary, sizeof temporary, ".trovik-%ld-%d.tmp", static_cast<long>(getpid()), attempt);
    out = openat(directory, temporary, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, keepsMode ? 0600 : 0666);
    if (out < 0 && errno != EEXIST) break;
  }
  if (out < 0) return WriteOutcome{errno, "creating"};

  if (keepsMode) {
    // The owner first: a change of owner may clear set-id bits the mode
    // then puts back. Only root may give a file away; anyone else's new
    // file stays theirs.
    int owned = fchown(out, file.unchanged->owner, file.unchanged->group);
    (void)owned;
    fchmod(out, static_cast<mode_t>(file.unchanged->mode & 07777));
  }
  WriteOutcome outcome;
  const bool durable = file.content == Content::Image;
  if (!WriteAll(out, file.head) || !WriteAll(out, file.body)) {
    outcome = WriteOutcome{errno, "writing"};
    close(out);
  } else if (durable && fsync(out) != 0) {
    outcome = WriteOutcome{errno, "flushing"};
    close(out);
  } else if (close(out) != 0 && errno != EINTR) {
    // A failed close may mean that written data never reached the disk.
    outcome = WriteOutcome{errno, "closing"};
  } else if (file.existing == Existing::Keep) {
    if (int error = PutInPlaceKeeping(directory, temporary, name); error != 0)
      outcome = WriteOutcome{error, "renaming"};
  } else {
    // The last look: a program that takes no lock may have changed the file
    // since it was read.
    bool changed = false;
    if (file.existing == Existing::ReplaceIfUnchanged && file.unchanged != nullptr) {
      std::optional<FileStamp> now = StampOf(directory, name);
      changed = !now || !now->Same(*file.unchanged);
    }
    if (changed) {
      outcome.changedMeanwhile = true;
    } else if (renameat(directory, temporary, directory, name) != 0) {
      outcome = WriteOutcome{errno, "renaming"};
    }
  }
  if (!outcome.Ok()) {
    unlinkat(directory, temporary, 0);
  } else if (durable) {
    FlushDirectory(place);
  }
  return outcome;
}

}  // namespace

WriteOutcome WriteFile(const FileToWrite& file) {
  sigset_t before = HoldEndingSignals();
  Place place;
  WriteOutcome outcome;
  if (int error = OpenPlace(file.directory, file.name, place); error != 0) {
    outcome = WriteOutcome{error, "opening the directory"};
  } else {
    outcome = WriteInPlace(file, place);
    if (place.opened) close(place.directory);
  }
  if (outcome.errnoValue == EFBIG) TakeOwnFileSizeSignal();
  sigprocmask(SIG_SETMASK, &before, nullptr);
  return outcome;
}

WriteOutcome WriteImage(int directory, const char* name, std::span<const uint8_t> bytes, Existing existing,
                        const FileStamp* unchanged) {
  FileToWrite file;
  file.directory = directory;
  file.name = name;
  file.body = bytes;
  file.content = Content::Image;
  file.existing = existing;
  file.unchanged = unchanged;
  return WriteFile(file);
}

WriteOutcome WriteHostFile(int directory, const char* name, std::span<const uint8_t> head,
                           std::span<const uint8_t> body, Existing existing) {
  FileToWrite file;
  file.directory = directory;
  file.name = name;
  file.head = head;
  file.body = body;
  file.existing = existing;
  return WriteFile(file);
}

}  // namespace platform

#include "platform/replacefile.h"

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
  return stamp;
}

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

// The directory part of path ("." when none) and the name in it.
std::pair<std::string, std::string> Split(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {".", path};
  return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

// The temporary file in place under name, without replacing a file there:
// atomically where the file system allows it.
int PutInPlaceKeeping(int directory, const char* temporary, const char* name) {
  if (renameat2(directory, temporary, directory, name, RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return errno;
  if (linkat(directory, temporary, directory, name, 0) == 0) {
    unlinkat(directory, temporary, 0);
    return 0;
  }
  if (errno != EPERM && errno != ENOTSUP) return errno;
  struct stat status;
  if (fstatat(directory, name, &status, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
  return renameat(directory, temporary, directory, name) == 0 ? 0 : errno;
}

}  // namespace

bool FileStamp::Same(const FileStamp& other) const {
  return device == other.device && inode == other.inode && size == other.size &&
         modifiedSeconds == other.modifiedSeconds && modifiedNanoseconds == other.modifiedNanoseconds;
}

std::optional<FileStamp> StampOf(const char* path) {
  struct stat status;
  if (stat(path, &status) != 0) return std::nullopt;
  return StampFrom(status);
}

WholeFile ReadWholeFile(const char* path) {
  WholeFile whole;
  int file = open(path, O_RDONLY | O_CLOEXEC);
  if (file < 0) {
    whole.errnoValue = errno;
    whole.operation = "opening";
    return whole;
  }
  struct stat status;
  if (fstat(file, &status) == 0) {
    whole.stamp = StampFrom(status);
    if (S_ISREG(status.st_mode) && status.st_size > 0) whole.bytes.reserve(static_cast<std::size_t>(status.st_size));
  }
  uint8_t buffer[65536];
  for (;;) {
    ssize_t got = read(file, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      whole.errnoValue = errno;
      whole.operation = "reading";
      break;
    }
    if (got == 0) break;
    whole.bytes.insert(whole.bytes.end(), buffer, buffer + got);
  }
  close(file);
  return whole;
}

Replaced ReplaceFileAtomically(const std::string& path, std::span<const uint8_t> bytes,
                               const std::optional<FileStamp>& before) {
  // Every signal but the faults waits while the temporary file exists, as
  // for the files extract writes: whichever would end the program ends it
  // with the image old or new, never half written.
  sigset_t held;
  sigset_t previous;
  sigfillset(&held);
  for (int signal : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP, SIGSYS, SIGABRT}) sigdelset(&held, signal);
  sigprocmask(SIG_BLOCK, &held, &previous);

  auto [directoryPath, name] = Split(path);
  Replaced result;
  int directory = open(directoryPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directory < 0) {
    result = Replaced{errno, "opening the directory"};
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    return result;
  }
  // ".trovik-" + process id + "-" + attempt + ".tmp": hidden, so that a
  // listing taken meanwhile does not show it as a file written.
  char temporary[48];
  int file = -1;
  for (int attempt = 0; attempt < temporaryAttempts && file < 0; ++attempt) {
    std::snprintf(temporary, sizeof temporary, ".trovik-%ld-%d.tmp", static_cast<long>(getpid()), attempt);
    file = openat(directory, temporary, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, before ? 0600 : 0666);
    if (file < 0 && errno != EEXIST) break;
  }
  if (file < 0) {
    result = Replaced{errno, "creating"};
  } else {
    if (before) {
      // The owner first: a change of owner may clear set-id bits the mode
      // then puts back. Only root may give a file away; anyone else's new
      // file stays theirs.
      int owned = fchown(file, before->owner, before->group);
      (void)owned;
      fchmod(file, static_cast<mode_t>(before->mode & 07777));
    }
    if (!WriteAll(file, bytes)) {
      result = Replaced{errno, "writing"};
      close(file);
    } else if (fsync(file) != 0) {
      result = Replaced{errno, "flushing"};
      close(file);
    } else if (close(file) != 0 && errno != EINTR) {
      result = Replaced{errno, "closing"};
    } else if (before) {
      struct stat now;
      if (fstatat(directory, name.c_str(), &now, 0) != 0 || !StampFrom(now).Same(*before)) {
        result.changedMeanwhile = true;
      } else if (renameat(directory, temporary, directory, name.c_str()) != 0) {
        result = Replaced{errno, "renaming"};
      }
    } else if (int error = PutInPlaceKeeping(directory, temporary, name.c_str()); error != 0) {
      result = Replaced{error, "renaming"};
    }
    if (!result.Ok()) {
      unlinkat(directory, temporary, 0);
    } else {
      // The rename itself on the disk.
      fsync(directory);
    }
  }
  close(directory);
  sigprocmask(SIG_SETMASK, &previous, nullptr);
  return result;
}

}  // namespace platform

// The lock that serialises the writers of one image: an exclusive flock on
// the image file, taken before the image is read and held until its new
// bytes are renamed into place (platform/filewriter.h). The kernel drops it
// when the process ends, however it ends, where a lock file would outlive a
// kill -9. A program that takes no lock is still caught by the writer's
// last look at the file's stamp.
#pragma once
#include <chrono>
#include <string_view>

namespace platform {

// An open descriptor on the locked file; the lock goes when it is closed.
class FileLock {
 public:
  FileLock() = default;
  explicit FileLock(int descriptor) : descriptor_(descriptor) {}
  FileLock(FileLock&& other) noexcept : descriptor_(other.descriptor_) { other.descriptor_ = -1; }
  FileLock& operator=(FileLock&& other) noexcept;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock() { Release(); }

  int Descriptor() const { return descriptor_; }
  bool Held() const { return descriptor_ >= 0; }
  void Release();

 private:
  int descriptor_ = -1;
};

struct Locked {
  FileLock lock;
  int errnoValue = 0;          // 0: locked
  std::string_view operation;  // "opening", "locking" when it failed
  bool busy = false;           // another process held the lock for the whole wait
  bool unlocked = false;       // the file system keeps no locks: the file is open, and not locked
  bool Ok() const { return lock.Held(); }
};

// Opens the file at path (for writing where it can, as NFS needs for an
// exclusive lock, though nothing is written through it) and locks it,
// waiting up to wait for a writer that holds it; waiting, when given, is
// called once when the wait has lasted a second. Once locked, the path must
// still name the locked file (same device and inode): a writer that held
// the lock may have renamed a new image over the name, and then the new
// file is opened and locked in its turn. On a file system that keeps no
// locks the file is given open and unlocked. The descriptor reads the file
// from its start.
Locked LockFile(const char* path, std::chrono::milliseconds wait, void (*waiting)() = nullptr);

}  // namespace platform

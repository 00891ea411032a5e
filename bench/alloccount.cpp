// Linked into a copy of the program for the benchmarks only: counts its heap
// allocations, and the calls it makes to the terminal and the file system.
//
// malloc and its kin are taken over here and handed on to the C library's own
// (operator new comes through malloc). The program's calls of ppoll, write,
// read and fsync reach the __wrap_ functions below through the linker's
// --wrap. Start-up ends at the first key wait, the first ppoll; from then on
// allocations count as "after start-up". At every key wait the figures so far
// are written, as one text line, over the start of the file that
// TROVIK_BENCH_REPORT names.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* block);

int __real_ppoll(struct pollfd* fds, nfds_t count, const struct timespec* timeout, const sigset_t* mask);
ssize_t __real_write(int fd, const void* bytes, std::size_t count);
ssize_t __real_read(int fd, void* bytes, std::size_t count);
int __real_fsync(int fd);
}

namespace {

struct Figures {
  unsigned long allocations;
  unsigned long allocatedBytes;
  unsigned long startupAllocations;  // made before the first key wait
  unsigned long startupBytes;
  unsigned long keyWaits;
  unsigned long terminalWrites;  // to standard output
  unsigned long terminalBytes;
  unsigned long fileWrites;  // to any other descriptor
  unsigned long fileBytes;
  unsigned long reads;
  unsigned long fsyncs;
  unsigned long fsyncNanoseconds;
};

Figures figures;
bool startupOver = false;
bool reporting = false;  // the report's own formatting is not counted
int reportFile = -2;     // -2: not opened yet, -1: no report wanted

void Note(std::size_t size) {
  if (reporting) return;
  ++figures.allocations;
  figures.allocatedBytes += size;
}

long long Nanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000000000LL + now.tv_nsec;
}

void Report() {
  reporting = true;
  if (reportFile == -2) {
    const char* path = std::getenv("TROVIK_BENCH_REPORT");
    reportFile = path == nullptr ? -1 : open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  }
  if (reportFile >= 0) {
    char line[512];
    int length = std::snprintf(
        line, sizeof line,
        "startupAllocations %lu startupBytes %lu allocationsAfter %lu bytesAfter %lu keyWaits %lu "
        "terminalWrites %lu terminalBytes %lu fileWrites %lu fileBytes %lu reads %lu fsyncs %lu fsyncNs %lu\n",
        figures.startupAllocations, figures.startupBytes, figures.allocations - figures.startupAllocations,
        figures.allocatedBytes - figures.startupBytes, figures.keyWaits, figures.terminalWrites, figures.terminalBytes,
        figures.fileWrites, figures.fileBytes, figures.reads, figures.fsyncs, figures.fsyncNanoseconds);
    if (length > 0 && pwrite(reportFile, line, static_cast<std::size_t>(length), 0) < 0) {
      // the bench will see that the report is missing
    }
  }
  reporting = false;
}

}  // namespace

extern "C" {

void* malloc(std::size_t size) noexcept {
  Note(size);
  return __libc_malloc(size);
}

void* calloc(std::size_t count, std::size_t size) noexcept {
  Note(count * size);
  return __libc_calloc(count, size);
}

void* realloc(void* block, std::size_t size) noexcept {
  Note(size);
  return __libc_realloc(block, size);
}

void free(void* block) noexcept { __libc_free(block); }

void* memalign(std::size_t alignment, std::size_t size) noexcept {
  Note(size);
  return __libc_memalign(alignment, size);
}

void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept {
  Note(size);
  return __libc_memalign(alignment, size);
}

int posix_memalign(void** block, std::size_t alignment, std::size_t size) noexcept {
  Note(size);
  void* got = __libc_memalign(alignment, size);
  if (got == nullptr) return ENOMEM;
  *block = got;
  return 0;
}

void* valloc(std::size_t size) noexcept {
  Note(size);
  return __libc_memalign(static_cast<std::size_t>(sysconf(_SC_PAGESIZE)), size);
}

int __wrap_ppoll(struct pollfd* fds, nfds_t count, const struct timespec* timeout, const sigset_t* mask) {
  if (!startupOver) {
    startupOver = true;
    figures.startupAllocations = figures.allocations;
    figures.startupBytes = figures.allocatedBytes;
  }
  ++figures.keyWaits;
  Report();
  return __real_ppoll(fds, count, timeout, mask);
}

ssize_t __wrap_write(int fd, const void* bytes, std::size_t count) {
  ssize_t written = __real_write(fd, bytes, count);
  if (fd == STDOUT_FILENO) {
    ++figures.terminalWrites;
    if (written > 0) figures.terminalBytes += static_cast<unsigned long>(written);
  } else {
    ++figures.fileWrites;
    if (written > 0) figures.fileBytes += static_cast<unsigned long>(written);
  }
  return written;
}

ssize_t __wrap_read(int fd, void* bytes, std::size_t count) {
  ++figures.reads;
  return __real_read(fd, bytes, count);
}

int __wrap_fsync(int fd) {
  long long start = Nanoseconds();
  int result = __real_fsync(fd);
  int error = errno;
  ++figures.fsyncs;
  figures.fsyncNanoseconds += static_cast<unsigned long>(Nanoseconds() - start);
  errno = error;
  return result;
}

}  // extern "C"

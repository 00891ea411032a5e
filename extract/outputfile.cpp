#include "extract/outputfile.h"

#include <cerrno>
#include <cstdio>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

#include "platform/runtime.h"

namespace extract {

namespace {

int outputFile = -1;
bool temporaryOnDisk = false;  // created and not yet renamed
// ".trovik-" + process id + "-" + sequence number + ".tmp"; hidden, so that a
// directory listing taken meanwhile does not show it as an extracted file.
char temporaryName[48];
unsigned temporarySequence = 0;
// Tries before giving up on finding an unused temporary name.
constexpr int temporaryAttempts = 100;

// One write, repeated only when a signal came before anything was taken;
// returns the number of bytes taken, or -1 with errno set.
int WriteSome(const uint8_t* bytes, int count) {
  for (;;) {
    ssize_t written = write(outputFile, bytes, static_cast<std::size_t>(count));
    if (written >= 0) return static_cast<int>(written);
    if (errno != EINTR) return -1;
  }
}

void WriteOrStop(const uint8_t* bytes, int count, int shortWriteError) {
  if (count <= 0) return;
  int written = WriteSome(bytes, count);
  if (written < 0) AbandonOutputFile(errno);
  if (written < count) AbandonOutputFile(shortWriteError);
}

// While a temporary file exists, the signals that would end the program at
// once wait; they arrive once it is renamed or removed, so that none leaves
// it behind.
sigset_t waitingSignals;
sigset_t maskBefore;

void HoldEndingSignals() {
  sigemptyset(&waitingSignals);
  sigaddset(&waitingSignals, SIGTERM);
  sigaddset(&waitingSignals, SIGHUP);
  sigaddset(&waitingSignals, SIGQUIT);
  sigprocmask(SIG_BLOCK, &waitingSignals, &maskBefore);
}

void ReleaseEndingSignals() { sigprocmask(SIG_SETMASK, &maskBefore, nullptr); }

}  // namespace

void CreateOutputFile() {
  HoldEndingSignals();
  for (int attempt = 0; attempt < temporaryAttempts; ++attempt) {
    std::snprintf(temporaryName, sizeof temporaryName, ".trovik-%ld-%u.tmp", static_cast<long>(getpid()),
                  temporarySequence++);
    int file = open(temporaryName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (file >= 0) {
      outputFile = file;
      temporaryOnDisk = true;
      return;
    }
    if (errno != EEXIST) {
      int error = errno;
      ReleaseEndingSignals();
      platform::RunTimeError(error);
    }
  }
  ReleaseEndingSignals();
  platform::RunTimeError(EEXIST);
}

void WriteOutputHeader(const uint8_t* bytes, int count) { WriteOrStop(bytes, count, platform::errorShortWrite); }

void WriteOutputBlock(const uint8_t* bytes, int count) { WriteOrStop(bytes, count, ENOSPC); }

void CommitOutputFile(const char* storedName) {
  // A full disk or a size limit shows at write(), and the rename comes only
  // after the whole file was written and closed. There is no fsync: waiting
  // for the disk itself made extraction ten times slower than copying the same
  // bytes with cp, which does not wait either.
  int file = outputFile;
  outputFile = -1;
  // A failed close may mean that written data never reached the disk.
  if (close(file) != 0 && errno != EINTR) AbandonOutputFile(errno);
  if (rename(temporaryName, storedName) != 0) AbandonOutputFile(errno);
  temporaryOnDisk = false;
  ReleaseEndingSignals();
}

void AbandonOutputFile(int errorNumber) {
  if (outputFile >= 0) {
    close(outputFile);
    outputFile = -1;
  }
  if (temporaryOnDisk) {
    unlink(temporaryName);
    temporaryOnDisk = false;
  }
  ReleaseEndingSignals();
  platform::RunTimeError(errorNumber);
}

}  // namespace extract

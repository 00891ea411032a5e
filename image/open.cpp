#include "image/open.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "image/catalogreading.h"
#include "image/formattable.h"

namespace image {

namespace {

std::string MismatchText(Format named, Format found) {
  return "the name says " + std::string(FormatName(named)) + " but the content is " +
         std::string(RowOf(found).described);
}

// The format bytes of a file named as named says (none: no format) are read
// as, by the table's rule, or why they are not read.
struct Decision {
  std::optional<Format> format;
  std::optional<Opened> refusal;
};

Decision Decide(std::optional<Format> named, std::span<const uint8_t> leading) {
  std::optional<Format> found = FormatOf(named, leading);
  if (!found) return {std::nullopt, NoImageError()};
  if (named && *found != *named)
    return {std::nullopt, Failed(Problem::ContentMismatch, MismatchText(*named, *found), 0)};
  return {found, std::nullopt};
}

// Reads until count bytes arrived or the file ended.
ssize_t ReadFully(int file, uint8_t* buffer, std::size_t count) {
  std::size_t total = 0;
  while (total < count) {
    ssize_t got = read(file, buffer + total, count - total);
    if (got < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (got == 0) break;
    total += static_cast<std::size_t>(got);
  }
  return static_cast<ssize_t>(total);
}

Opened SystemFailure(Problem what, int error) { return Failed(what, std::strerror(error), -1, error); }

Opened UnknownExtensionError() {
  return Failed(Problem::UnknownExtension,
                "the name ends in no extension of a disk image or a tape (" + ExtensionList(Listed::Read) + ")");
}

// The file's kind, when it is neither a regular file nor a block device.
const char* NotAFile(mode_t mode) {
  if (S_ISREG(mode) || S_ISBLK(mode)) return nullptr;
  return S_ISDIR(mode)    ? "it is a directory"
         : S_ISCHR(mode)  ? "it is a character device, not a file"
         : S_ISFIFO(mode) ? "it is a named pipe, not a file"
         : S_ISSOCK(mode) ? "it is a socket, not a file"
                          : "it is not a regular file";
}

// Reads an open file of size bytes as the table's rule says, after the
// leading bytes were fetched into a source over the file.
Opened ReadOpenFile(int file, std::optional<Format> named, int64_t size, Reading reading, FetchBuffer* fetchBuffer) {
  // The leading bytes every content test needs, fetched once.
  FetchBuffer own;
  std::size_t probe = static_cast<std::size_t>(std::min<int64_t>(size, static_cast<int64_t>(ContentProbeBytes())));
  std::vector<uint8_t> leading(probe);
  ssize_t got = probe == 0 ? 0 : pread(file, leading.data(), probe, 0);
  if (got < 0) return SystemFailure(Problem::ReadFailed, errno);
  leading.resize(static_cast<std::size_t>(got));
  Decision decision = Decide(named, leading);
  if (decision.refusal) return std::move(*decision.refusal);
  const FormatRow& row = RowOf(*decision.format);
  // A file is fetched from where it lies, so it may reach past its format's
  // bound (which is for what is held in memory from an archive or a pipe),
  // up to the largest.
  if (row.reach == 0 && size > static_cast<int64_t>(LargestBound())) {
    return Failed(Problem::Malformed,
                  "the file is larger than any " + std::string(row.kind) + " (" + std::to_string(size) + " bytes)");
  }
  // A format whose reading reaches only so far is read that far.
  uint64_t wanted =
      row.reach != 0 ? std::min<uint64_t>(static_cast<uint64_t>(size), row.reach) : static_cast<uint64_t>(size);
  if (reading == Reading::CatalogOnly) {
    FileSource source(file, wanted, fetchBuffer != nullptr ? *fetchBuffer : own);
    return ReadCatalog(row.format, source);
  }
  // A format that takes its bytes over (a TRD's become its data area) is
  // read into a vector; any other into a buffer that is not cleared first.
  std::vector<uint8_t> taken;
  std::unique_ptr<uint8_t[]> buffer;
  uint8_t* into = nullptr;
  if (row.readTaking != nullptr) {
    taken.resize(wanted);
    into = taken.data();
  } else {
    buffer.reset(new uint8_t[wanted == 0 ? 1 : wanted]);
    into = buffer.get();
  }
  lseek(file, 0, SEEK_SET);
  got = ReadFully(file, into, wanted);
  if (got < 0) return SystemFailure(Problem::ReadFailed, errno);
  if (row.readTaking != nullptr) {
    taken.resize(static_cast<std::size_t>(got));
    return row.readTaking(std::move(taken));
  }
  return row.read(std::span<const uint8_t>(into, static_cast<std::size_t>(got)));
}

}  // namespace

std::optional<Format> FormatByContent(std::span<const uint8_t> bytes) { return FormatOf(std::nullopt, bytes); }

Opened NoImageError() {
  return Failed(Problem::UnknownExtension,
                "neither its name (" + ExtensionList(Listed::Read) + ") nor its content is of a disk image or a tape");
}

Opened ReadImage(std::span<const uint8_t> bytes, std::string_view name) {
  Decision decision = Decide(FormatFromExtension(name), bytes);
  if (decision.refusal) return std::move(*decision.refusal);
  Opened opened = RowOf(*decision.format).read(bytes);
  opened.disk.fileSize = static_cast<int64_t>(bytes.size());
  return opened;
}

Opened ReadImageCatalog(ByteSource& source, std::string_view name) {
  if (!source.Fetch(0, ContentProbeBytes())) return SystemFailure(Problem::ReadFailed, errno);
  std::span<const uint8_t> leading = source.Bytes().first(std::min<uint64_t>(source.Size(), ContentProbeBytes()));
  Decision decision = Decide(FormatFromExtension(name), leading);
  if (decision.refusal) return std::move(*decision.refusal);
  return ReadCatalog(*decision.format, source);
}

Opened OpenImage(const char* path, Reading reading, FetchBuffer* fetchBuffer, bool byContent) {
  std::optional<Format> named = FormatFromExtension(path);
  if (!named && !byContent) return UnknownExtensionError();
  // Opened without waiting, so that a named pipe with no writer cannot hang
  // the start; it is refused below.
  int file = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (file < 0) return SystemFailure(Problem::CannotOpen, errno);
  struct stat status;
  if (fstat(file, &status) != 0) {
    int error = errno;
    close(file);
    return SystemFailure(Problem::CannotOpen, error);
  }
  if (const char* kind = NotAFile(status.st_mode)) {
    close(file);
    return Failed(Problem::CannotOpen, kind, -1, S_ISDIR(status.st_mode) ? EISDIR : 0);
  }
  fcntl(file, F_SETFL, fcntl(file, F_GETFL) & ~O_NONBLOCK);
  int64_t size = status.st_size;
  if (S_ISBLK(status.st_mode)) {
    off_t end = lseek(file, 0, SEEK_END);
    size = end < 0 ? 0 : end;
    lseek(file, 0, SEEK_SET);
  }
  Opened opened = ReadOpenFile(file, named, size, reading, fetchBuffer);
  close(file);
  // A file read in part (a TRD to what a catalog entry reaches) still has
  // the size of the whole file.
  opened.disk.fileSize = size;
  opened.disk.fileDevice = static_cast<uint64_t>(status.st_dev);
  opened.disk.fileInode = static_cast<uint64_t>(status.st_ino);
  return opened;
}

}  // namespace image

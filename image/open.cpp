#include "image/open.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "image/catalogreading.h"
#include "image/crc.h"
#include "image/fdi.h"
#include "image/freshdisk.h"
#include "image/hobeta.h"
#include "image/scl.h"
#include "image/pzx.h"
#include "image/tap.h"
#include "image/td0.h"
#include "image/trd.h"
#include "image/tzx.h"
#include "image/udi.h"
#include "base/bytes.h"

namespace image {

namespace {

// A TRD beyond this holds nothing a catalog entry can reach.
constexpr std::size_t trdReachBytes = static_cast<std::size_t>(maxDataAreaSectors) * sectorBytes;
// Larger than any container of a TR-DOS disk: 128 files of 255 sectors in an
// SCL come to 8 MB, an uncompressed UDI of 86 two-sided cylinders to under 2 MB.
constexpr int64_t largestImageBytes = 64 * 1024 * 1024;

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 0x20) : c; }

bool StartsWith(std::span<const uint8_t> bytes, std::string_view signature) {
  return bytes.size() >= signature.size() && std::memcmp(bytes.data(), signature.data(), signature.size()) == 0;
}

using base::Word;

// TeleDisk's header CRC: CRC-16, polynomial 0xA097, start 0, over bytes 0..9.
uint16_t Td0HeaderCrc(const uint8_t* bytes) {
  return Crc16(std::span<const uint8_t>(bytes, 10), teleDiskCrcPolynomial, 0);
}

// "an SCL archive", "a UDI image", "a Hobeta file".
std::string Described(Format format) {
  switch (format) {
    case Format::Scl: return "an SCL archive";
    case Format::Hobeta: return "a Hobeta file";
    case Format::Fdi: return "an FDI image";
    case Format::Tap: return "a TAP tape";
    case Format::Tzx: return "a TZX tape";
    case Format::Pzx: return "a PZX tape";
    default: return "a " + std::string(FormatName(format)) + " image";
  }
}

std::string MismatchText(Format named, Format found) {
  return "the name says " + std::string(FormatName(named)) + " but the content is " + Described(found);
}

Opened ReadAs(Format format, std::span<const uint8_t> bytes) {
  switch (format) {
    case Format::Trd: return ReadTrd(bytes.first(std::min(bytes.size(), trdReachBytes)));
    case Format::Fdi: return ReadFdi(bytes);
    case Format::Scl: return ReadScl(bytes);
    case Format::Hobeta: return ReadHobeta(bytes);
    case Format::Td0: return ReadTd0(bytes);
    case Format::Udi: return ReadUdi(bytes);
    case Format::Tap: return ReadTap(bytes);
    case Format::Tzx: return ReadTzx(bytes);
    case Format::Pzx: return ReadPzx(bytes);
  }
  return Failed(Problem::UnknownExtension, "no format");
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

Opened UnknownExtensionError() {
  return Failed(Problem::UnknownExtension,
                "the name ends in no extension of a disk image (.trd, .fdi, .scl, .td0, .udi, .$ and a letter)");
}

// A TRD's disk information sector (track 0, sector 8) as TR-DOS writes it:
// 0x10 at byte 0xE7, a disk type 0x16..0x19, at most 128 files and 2544 free
// sectors. A TRD has no signature; this is what tells one.
bool TrdInfoHolds(std::span<const uint8_t> bytes) {
  constexpr std::size_t info = 8 * sectorBytes;
  return bytes.size() >= trdSystemTrackBytes && bytes[info + 0xE7] == trdosIdByte && bytes[info + 0xE3] >= 0x16 &&
         bytes[info + 0xE3] <= 0x19 && bytes[info + 0xE4] <= catalogEntries && Word(bytes.data() + info + 0xE5) <= 2544;
}

// An SCL by more than its eight letters: a TRD whose first file is named
// SINCLAIR starts with them too. The count is at most 128 and its 14-byte
// entries lie inside the file.
bool SclHeaderHolds(std::span<const uint8_t> bytes) {
  constexpr std::size_t countAt = sclCountOffset;
  if (!StartsWith(bytes, "SINCLAIR") || bytes.size() <= countAt) return false;
  std::size_t count = bytes[countAt];
  return count <= static_cast<std::size_t>(catalogEntries) &&
         bytes.size() >= std::size_t{sclHeadersOffset} + count * std::size_t{sclHeaderBytes};
}

// The format a signature at the start announces: an SCL's header, "UDI!",
// "FDI", "TD"/"td" with a sound header CRC.
std::optional<Format> FormatFromSignature(std::span<const uint8_t> bytes) {
  if (SclHeaderHolds(bytes)) return Format::Scl;
  if (StartsWith(bytes, "UDI!")) return Format::Udi;
  if (StartsWith(bytes, "FDI")) return Format::Fdi;
  if (IsTzx(bytes)) return Format::Tzx;
  if (IsPzx(bytes)) return Format::Pzx;
  if ((StartsWith(bytes, "TD") || StartsWith(bytes, "td")) && bytes.size() >= 12 &&
      Td0HeaderCrc(bytes.data()) == Word(bytes.data() + 10)) {
    return Format::Td0;
  }
  return std::nullopt;
}

// The refusal of bytes whose content is of another format than the name
// says; none when they may be of the format named.
std::optional<Opened> Contradiction(Format named, std::span<const uint8_t> bytes) {
  std::optional<Format> found = OtherFormatByContent(named, bytes);
  if (found) return Failed(Problem::ContentMismatch, MismatchText(named, *found), 0);
  return std::nullopt;
}

// Reads the bytes as the format the name says, or says that their content
// is of another. A TRD's bytes, when given as owned, become its data area.
Opened ReadNamed(Format named, std::span<const uint8_t> bytes, std::vector<uint8_t>* owned) {
  if (std::optional<Opened> refused = Contradiction(named, bytes)) return std::move(*refused);
  if (named == Format::Trd && owned != nullptr) {
    owned->resize(bytes.size());
    return ReadTrd(std::move(*owned));
  }
  Opened opened = ReadAs(named, bytes);
  opened.disk.fileSize = static_cast<int64_t>(bytes.size());
  return opened;
}

}  // namespace

std::optional<Format> FormatFromExtension(std::string_view path) {
  std::size_t slash = path.rfind('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return std::nullopt;
  std::string_view cut = name.substr(dot, 4);
  char ext[4] = {0, 0, 0, 0};
  for (std::size_t i = 0; i < cut.size() && i < sizeof ext; ++i) ext[i] = Upper(cut[i]);
  std::string_view e(ext, cut.size());
  if (e == ".TRD") return Format::Trd;
  if (e == ".FDI") return Format::Fdi;
  if (e == ".SCL") return Format::Scl;
  if (e == ".TD0") return Format::Td0;
  if (e == ".UDI") return Format::Udi;
  if (e == ".TAP") return Format::Tap;
  if (e == ".TZX") return Format::Tzx;
  if (e == ".PZX") return Format::Pzx;
  if (e.size() == 3 && e[1] == '$') return Format::Hobeta;
  return std::nullopt;
}

std::optional<Format> FormatFromContent(std::span<const uint8_t> bytes) {
  if (std::optional<Format> bySignature = FormatFromSignature(bytes)) return bySignature;
  // A Hobeta header: byte 13 is 0 and the checksum holds.
  if (bytes.size() >= static_cast<std::size_t>(hobetaHeaderBytes) && bytes[13] == 0 &&
      HobetaChecksum(bytes.first(hobetaChecksumOffset)) == Word(bytes.data() + hobetaChecksumOffset)) {
    return Format::Hobeta;
  }
  return std::nullopt;
}

std::optional<Format> OtherFormatByContent(Format named, std::span<const uint8_t> bytes) {
  // When the content passes the named format's own test as well, the name
  // wins: a TRD whose first file is named SINCLAIR, UDI! or FDI is a TRD.
  if (named == Format::Trd && TrdInfoHolds(bytes)) return std::nullopt;
  std::optional<Format> found = FormatFromSignature(bytes);
  if (found && *found != named) return found;
  return std::nullopt;
}

std::optional<Format> FormatByContent(std::span<const uint8_t> bytes) {
  // A sound disk information sector comes first: without a name to choose,
  // a TRD wins over a signature its first catalog entry may spell.
  if (TrdInfoHolds(bytes)) return Format::Trd;
  if (std::optional<Format> signed_ = FormatFromContent(bytes)) return signed_;
  // An SCL whose header is cut or wrong, so that its reader names the fault.
  if (StartsWith(bytes, "SINCLAIR")) return Format::Scl;
  if (LooksLikeTape(bytes)) return Format::Tap;
  return std::nullopt;
}

Opened NoImageError() {
  return Failed(
      Problem::UnknownExtension,
      "neither its name (.trd, .fdi, .scl, .td0, .udi, .tap, .tzx, .pzx, .$ and a letter) nor its content is of a disk image or a tape");
}

Opened ReadImage(std::span<const uint8_t> bytes, std::string_view name) {
  std::optional<Format> named = FormatFromExtension(name);
  if (!named) {
    std::optional<Format> found = FormatByContent(bytes);
    if (!found) return NoImageError();
    Opened opened = ReadAs(*found, bytes);
    opened.disk.fileSize = static_cast<int64_t>(bytes.size());
    return opened;
  }
  return ReadNamed(*named, bytes, nullptr);
}

Opened ReadCatalogNamed(Format named, ByteSource& source) {
  // The content tests look as far as a TRD's disk information sector, which
  // also holds every entry an SCL's header can have.
  if (!source.Fetch(0, trdSystemTrackBytes)) {
    int error = errno;
    return Failed(Problem::ReadFailed, std::strerror(error), -1, error);
  }
  std::span<const uint8_t> first = source.Bytes().first(std::min<uint64_t>(source.Size(), trdSystemTrackBytes));
  if (std::optional<Opened> refused = Contradiction(named, first)) return std::move(*refused);
  return ReadCatalog(named, source);
}

// The catalog reading of an open file of size bytes: the pieces it needs
// fetched into buffer (or a buffer of its own).
Opened OpenCatalog(Format named, int file, uint64_t size, FetchBuffer* buffer) {
  FetchBuffer own;
  FileSource source(file, size, buffer != nullptr ? *buffer : own);
  return ReadCatalogNamed(named, source);
}

Opened OpenImage(const char* path, Reading reading, FetchBuffer* fetchBuffer, bool byContent) {
  std::optional<Format> named = FormatFromExtension(path);
  if (!named && !byContent) return UnknownExtensionError();
  // Opened without waiting, so that a named pipe with no writer cannot hang
  // the start; it is refused below.
  int file = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (file < 0) return Failed(Problem::CannotOpen, std::strerror(errno), -1, errno);
  struct stat status;
  if (fstat(file, &status) != 0) {
    int error = errno;
    close(file);
    return Failed(Problem::CannotOpen, std::strerror(error), -1, error);
  }
  if (!S_ISREG(status.st_mode) && !S_ISBLK(status.st_mode)) {
    close(file);
    const char* kind = S_ISDIR(status.st_mode)    ? "it is a directory"
                       : S_ISCHR(status.st_mode)  ? "it is a character device, not a file"
                       : S_ISFIFO(status.st_mode) ? "it is a named pipe, not a file"
                       : S_ISSOCK(status.st_mode) ? "it is a socket, not a file"
                                                  : "it is not a regular file";
    return Failed(Problem::CannotOpen, kind, -1, S_ISDIR(status.st_mode) ? EISDIR : 0);
  }
  fcntl(file, F_SETFL, fcntl(file, F_GETFL) & ~O_NONBLOCK);
  int64_t size = status.st_size;
  if (S_ISBLK(status.st_mode)) {
    off_t end = lseek(file, 0, SEEK_END);
    size = end < 0 ? 0 : end;
    lseek(file, 0, SEEK_SET);
  }
  std::size_t wanted = static_cast<std::size_t>(std::min<int64_t>(size, largestImageBytes));
  if (named == Format::Trd) {
    wanted = std::min(wanted, trdReachBytes);
  } else if (size > largestImageBytes) {
    close(file);
    return Failed(Problem::Malformed, "the file is larger than any disk image (" + std::to_string(size) + " bytes)");
  }
  if (reading == Reading::CatalogOnly && named) {
    Opened opened = OpenCatalog(*named, file, wanted, fetchBuffer);
    close(file);
    opened.disk.fileSize = size;
    opened.disk.fileDevice = static_cast<uint64_t>(status.st_dev);
    opened.disk.fileInode = static_cast<uint64_t>(status.st_ino);
    return opened;
  }
  // A TRD's bytes become its data area; any other container is read into a
  // buffer that is not cleared first, and decoded from there.
  std::vector<uint8_t> trdBytes;
  std::unique_ptr<uint8_t[]> buffer;
  uint8_t* into = nullptr;
  if (named == Format::Trd) {
    trdBytes.resize(wanted);
    into = trdBytes.data();
  } else {
    buffer.reset(new uint8_t[wanted == 0 ? 1 : wanted]);
    into = buffer.get();
  }
  ssize_t got = ReadFully(file, into, wanted);
  int error = errno;
  close(file);
  if (got < 0) return Failed(Problem::ReadFailed, std::strerror(error), -1, error);
  std::span<const uint8_t> bytes(into, static_cast<std::size_t>(got));
  Opened opened = named ? ReadNamed(*named, bytes, named == Format::Trd ? &trdBytes : nullptr) : ReadImage(bytes, "");
  // A TRD read in part (to what a catalog entry reaches) still has the size
  // of the whole file.
  opened.disk.fileSize = size;
  opened.disk.fileDevice = static_cast<uint64_t>(status.st_dev);
  opened.disk.fileInode = static_cast<uint64_t>(status.st_ino);
  return opened;
}

}  // namespace image

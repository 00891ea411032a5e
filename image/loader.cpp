#include "image/loader.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/startup.h"
#include "image/fdi.h"
#include "image/records.h"
#include "platform/runtime.h"

namespace image {

screen::Text imagePath;
screen::Text imageName;
screen::Text imageExt;
uint16_t dataOffset = 0;
int imageFile = -1;

namespace {

const char* typedPath = "";

// An FDI image whose header holds together is read sector by sector where
// its header puts them; every other image is the data area from dataOffset
// on, read straight through.
bool sectorMapped = false;
// The next data-area byte to read from a mapped image.
uint64_t readPosition = 0;

// The bytes before the data area of an FDI image whose header cannot be trusted.
uint8_t skippedHeader[fdiDataOffset];

// Reads until count bytes arrived or the file ended; a failure of the
// system call ends the program.
int ReadFully(uint8_t* buffer, int count) {
  int total = 0;
  while (total < count) {
    ssize_t got = read(imageFile, buffer + total, static_cast<std::size_t>(count - total));
    if (got < 0) {
      if (errno == EINTR) continue;
      platform::RunTimeError(errno);
    }
    if (got == 0) break;
    total += static_cast<int>(got);
  }
  return total;
}

// Reads count bytes of the data area from the current position on, or as
// many as there are; a failing read ends the program.
int ReadDataAreaFully(uint8_t* buffer, int count) {
  int total = 0;
  while (total < count) {
    int got = ReadDataArea(buffer + total, count - total);
    if (got < 0) platform::RunTimeError(errno);
    if (got == 0) break;
    total += got;
  }
  return total;
}

void ReadDataAreaExactly(uint8_t* buffer, int count) {
  if (ReadDataAreaFully(buffer, count) < count) platform::RunTimeError(platform::errorShortRead);
}

uint8_t UpperCase(uint8_t byte) { return byte >= 'a' && byte <= 'z' ? static_cast<uint8_t>(byte - 0x20) : byte; }

void UpperCaseText(screen::Text& text) {
  for (int i = 0; i < text.length; ++i) {
    text.chars[i] = static_cast<char>(UpperCase(static_cast<uint8_t>(text.chars[i])));
  }
}

// The directory part ends at the last backslash, colon or slash; the name
// runs to the first dot after it, the extension from that dot on. They are
// taken from the whole argument: imagePath keeps its first 255 characters
// only, and the name of a longer path lies beyond them.
void SplitPath() {
  std::string_view path = typedPath;
  std::size_t nameStart = 0;
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (path[i] == '\\' || path[i] == ':' || path[i] == '/') nameStart = i + 1;
  }
  std::size_t dot = path.find('.', nameStart);
  // Cut by hand rather than with substr, whose range check is the only thing
  // that would tie the program to the C++ library's run-time.
  std::size_t nameEnd = dot == std::string_view::npos ? path.size() : dot;
  std::size_t nameLength = nameEnd - nameStart < 8 ? nameEnd - nameStart : 8;
  screen::SetText(imageName, std::string_view(path.data() + nameStart, nameLength));
  if (dot == std::string_view::npos) {
    screen::SetText(imageExt, "");
  } else {
    std::size_t extLength = path.size() - dot < 4 ? path.size() - dot : 4;
    screen::SetText(imageExt, std::string_view(path.data() + dot, extLength));
  }
  UpperCaseText(imageName);
  UpperCaseText(imageExt);
}

[[noreturn]] void FileError(std::string_view what) {
  screen::Text message;
  screen::SetText(message, what);
  screen::AppendText(message, screen::View(imagePath));
  app::FatalError(screen::View(message));
}

// Reads from a mapped image, sector after sector in data-area order, 16 to a
// logical track; stops at the first sector the header does not list, as a
// read stops at the end of a file.
int ReadMappedSectors(uint8_t* buffer, int count) {
  int total = 0;
  while (total < count) {
    uint64_t sector = readPosition / sectorBytes;
    if (sector >= fdiMapSectors) break;
    int64_t at = FdiSectorOffset(static_cast<uint32_t>(sector));
    if (at < 0) break;
    int within = static_cast<int>(readPosition % sectorBytes);
    int wanted = sectorBytes - within < count - total ? sectorBytes - within : count - total;
    ssize_t got = pread(imageFile, buffer + total, static_cast<std::size_t>(wanted), at + within);
    if (got < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    total += static_cast<int>(got);
    readPosition += static_cast<uint64_t>(got);
    // The file got shorter since its header was read.
    if (got < wanted) break;
  }
  return total;
}

}  // namespace

void SetImageArgument(const char* argument) {
  typedPath = argument;
  screen::SetText(imagePath, argument);
  UpperCaseText(imagePath);
  SplitPath();
}

void LoadImage() {
  std::string_view ext = screen::View(imageExt);
  if (ext != ".TRD" && ext != ".FDI") app::FatalError("Wrong file!");

  // Opened read-only: nothing is ever written to the image, and a read-only
  // image must load.
  // Opened without waiting, so that a named pipe with no writer cannot hang
  // the start; an image must be a file that can be read at any place.
  int file = open(typedPath, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (file < 0) FileError("Can't open file ");
  struct stat status;
  if (fstat(file, &status) != 0 || S_ISDIR(status.st_mode) || S_ISFIFO(status.st_mode) ||
      S_ISSOCK(status.st_mode) || fcntl(file, F_SETFL, fcntl(file, F_GETFL) & ~O_NONBLOCK) != 0) {
    close(file);
    FileError("Can't open file ");
  }
  // A test may load several images in one process; the program loads one.
  if (imageFile >= 0) close(imageFile);
  imageFile = file;

  sectorMapped = false;
  readPosition = 0;
  if (ext == ".TRD") {
    dataOffset = 0;
  } else {
    uint16_t headerDataOffset = 0;
    // Only a regular file is read at random places; anything else is read
    // straight through from its first byte.
    if (S_ISREG(status.st_mode) && ReadFdiHeader(imageFile, status.st_size, headerDataOffset)) {
      sectorMapped = true;
      dataOffset = headerDataOffset;
    } else {
      dataOffset = fdiDataOffset;
      if (ReadFully(skippedHeader, fdiDataOffset) < fdiDataOffset) platform::RunTimeError(platform::errorShortRead);
    }
  }
  uint8_t catalogBytes[image::catalogBytes];
  if (ReadDataAreaFully(catalogBytes, sizeof catalogBytes) < static_cast<int>(sizeof catalogBytes)) {
    FileError("Can't read file ");
  }
  for (int k = 1; k <= catalogEntries; ++k) {
    catalog[k] = DecodeCatalogEntry(catalogBytes + (k - 1) * catalogEntryBytes);
  }
  // The start of sector 8, before the disk information.
  uint8_t skipped[diskInfoOffset - image::catalogBytes];
  ReadDataAreaExactly(skipped, sizeof skipped);
  uint8_t infoBytes[diskInfoBytes];
  ReadDataAreaExactly(infoBytes, diskInfoBytes);
  diskInfo = DecodeDiskInfo(infoBytes);
}

int64_t ImageFileSize() {
  struct stat status;
  if (fstat(imageFile, &status) != 0) platform::RunTimeError(errno);
  return status.st_size;
}

void SeekDataArea(uint32_t dataAreaPosition) {
  if (sectorMapped) {
    readPosition = dataAreaPosition;
    return;
  }
  off_t position = static_cast<off_t>(dataOffset) + static_cast<off_t>(dataAreaPosition);
  if (lseek(imageFile, position, SEEK_SET) < 0) platform::RunTimeError(errno);
}

int ReadDataArea(uint8_t* buffer, int count) {
  if (count <= 0) return 0;
  if (sectorMapped) return ReadMappedSectors(buffer, count);
  for (;;) {
    ssize_t got = read(imageFile, buffer, static_cast<std::size_t>(count));
    if (got >= 0 || errno != EINTR) return static_cast<int>(got);
  }
}

}  // namespace image

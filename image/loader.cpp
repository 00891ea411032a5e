#include "image/loader.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/startup.h"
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

void ReadExactly(uint8_t* buffer, int count) {
  if (ReadFully(buffer, count) < count) platform::RunTimeError(platform::errorShortRead);
}

uint8_t UpperCase(uint8_t byte) { return byte >= 'a' && byte <= 'z' ? static_cast<uint8_t>(byte - 0x20) : byte; }

void SplitPath() {
  std::string_view path = screen::View(imagePath);
  std::size_t nameStart = 0;
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (path[i] == '\\' || path[i] == ':' || path[i] == '/') nameStart = i + 1;
  }
  std::size_t dot = path.find('.', nameStart);
  std::string_view name = path.substr(nameStart, dot == std::string_view::npos ? std::string_view::npos : dot - nameStart);
  screen::SetText(imageName, name.substr(0, 8));
  if (dot == std::string_view::npos) {
    screen::SetText(imageExt, "");
  } else {
    screen::SetText(imageExt, path.substr(dot, 4));
  }
}

[[noreturn]] void FileError(std::string_view what) {
  screen::Text message;
  screen::SetText(message, what);
  screen::AppendText(message, screen::View(imagePath));
  app::FatalError(screen::View(message));
}

}  // namespace

void SetImageArgument(const char* argument) {
  typedPath = argument;
  screen::SetText(imagePath, argument);
  for (int i = 0; i < imagePath.length; ++i) {
    imagePath.chars[i] = static_cast<char>(UpperCase(static_cast<uint8_t>(imagePath.chars[i])));
  }
}

void LoadImage() {
  SplitPath();
  std::string_view ext = screen::View(imageExt);
  if (ext != ".TRD" && ext != ".FDI") app::FatalError("Wrong file!");

  // Opened read-only: nothing is ever written to the image, and a read-only
  // image must load.
  int file = open(typedPath, O_RDONLY | O_CLOEXEC);
  if (file < 0) FileError("Can't open file ");
  struct stat status;
  if (fstat(file, &status) != 0 || S_ISDIR(status.st_mode)) {
    close(file);
    FileError("Can't open file ");
  }
  // A test may load several images in one process; the program loads one.
  if (imageFile >= 0) close(imageFile);
  imageFile = file;

  uint8_t skipped[fdiDataOffset];
  if (ext == ".TRD") {
    dataOffset = 0;
  } else {
    dataOffset = fdiDataOffset;
    ReadExactly(skipped, fdiDataOffset);
  }
  uint8_t catalogBytes[image::catalogBytes];
  if (ReadFully(catalogBytes, sizeof catalogBytes) < static_cast<int>(sizeof catalogBytes)) {
    FileError("Can't read file ");
  }
  for (int k = 1; k <= catalogEntries; ++k) {
    catalog[k] = DecodeCatalogEntry(catalogBytes + (k - 1) * catalogEntryBytes);
  }
  ReadExactly(skipped, diskInfoOffset - image::catalogBytes);
  uint8_t infoBytes[diskInfoBytes];
  ReadExactly(infoBytes, diskInfoBytes);
  diskInfo = DecodeDiskInfo(infoBytes);
}

int64_t ImageFileSize() {
  struct stat status;
  if (fstat(imageFile, &status) != 0) platform::RunTimeError(errno);
  return status.st_size;
}

void SeekDataArea(uint32_t dataAreaPosition) {
  off_t position = static_cast<off_t>(dataOffset) + static_cast<off_t>(dataAreaPosition);
  if (lseek(imageFile, position, SEEK_SET) < 0) platform::RunTimeError(errno);
}

int ReadDataArea(uint8_t* buffer, int count) {
  for (;;) {
    ssize_t got = read(imageFile, buffer, static_cast<std::size_t>(count));
    if (got >= 0 || errno != EINTR) return static_cast<int>(got);
  }
}

}  // namespace image

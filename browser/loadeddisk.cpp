#include "browser/loadeddisk.h"

#include <string_view>
#include <sys/stat.h>
#include <utility>

#include "image/imagefile.h"
#include "screen/diskinfopanel.h"

namespace browser {

image::CatalogEntry catalog[image::catalogEntries + 1];
image::DiskInfo diskInfo;
const char* typedPath = "";
screen::Text imageName;
screen::Text imageExt;

namespace {

image::Disk loadedDisk;

uint8_t UpperCase(uint8_t byte) { return byte >= 'a' && byte <= 'z' ? static_cast<uint8_t>(byte - 0x20) : byte; }

void UpperCaseText(screen::Text& text) {
  for (int i = 0; i < text.length; ++i) {
    text.chars[i] = static_cast<char>(UpperCase(static_cast<uint8_t>(text.chars[i])));
  }
}

}  // namespace

void SetImageArgument(const char* argument) {
  typedPath = argument;
  std::string_view path = argument;
  std::size_t nameStart = 0;
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (path[i] == '\\' || path[i] == ':' || path[i] == '/') nameStart = i + 1;
  }
  // game.v2.trd is a TRD named GAME.V2: the extension follows the last dot.
  std::size_t dot = path.rfind('.');
  if (dot != std::string_view::npos && dot < nameStart) dot = std::string_view::npos;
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

void TakeDisk(image::Disk&& disk) {
  loadedDisk = std::move(disk);
  for (int k = 1; k <= image::catalogEntries; ++k) catalog[k] = loadedDisk.catalog[static_cast<std::size_t>(k - 1)];
  diskInfo = loadedDisk.info;
}

const image::Disk& LoadedDisk() { return loadedDisk; }

void ShowDiskInfo() {
  // The size as the file has it now: an image that shrank since it was read
  // shows its new size after Ctrl+R.
  struct stat status;
  int64_t size = loadedDisk.fileSize;
  // Only while the name still leads to the file that was read.
  if (loadedDisk.fileInode != 0 && stat(typedPath, &status) == 0 && S_ISREG(status.st_mode) &&
      image::IsImageFile(loadedDisk, status)) {
    size = status.st_size;
  }
  screen::ShowDiskInfo(screen::PanelFigures{screen::View(imageName), screen::View(imageExt), size, diskInfo.diskLabel,
                                            diskInfo.fileCount, diskInfo.deletedCount, diskInfo.freeSectors,
                                            diskInfo.firstFreeSector, diskInfo.firstFreeTrack});
}

}  // namespace browser

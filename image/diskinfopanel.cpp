#include "image/diskinfopanel.h"

#include "image/loader.h"
#include "image/records.h"
#include "screen/cells.h"
#include "screen/console.h"
#include "screen/text.h"

namespace image {

namespace {

constexpr uint8_t green = 2, lightGrey = 7;

void WriteNumber(uint8_t column, uint8_t row, int32_t value, int width) {
  screen::MoveCursor(column, row);
  screen::WriteText(screen::View(screen::IntToText(value)), width);
}

// The decimal text of a file size; sizes beyond 32 bits are shown whole too.
screen::Text SizeText(int64_t size) {
  char digits[20];
  int count = 0;
  uint64_t rest = size < 0 ? 0 : static_cast<uint64_t>(size);
  do {
    digits[count++] = static_cast<char>('0' + rest % 10);
    rest /= 10;
  } while (rest > 0);
  screen::Text text{};
  while (count > 0) text.chars[text.length++] = digits[--count];
  return text;
}

// Four 256-byte sectors to a kilobyte: the quarters give exactly two decimals.
screen::Text FreeKilobytesText(uint16_t freeSectors) {
  static const char* const quarters[] = {".00", ".25", ".50", ".75"};
  screen::Text text = screen::IntToText(freeSectors / 4);
  screen::AppendText(text, quarters[freeSectors % 4]);
  return text;
}

}  // namespace

void ShowDiskInfo() {
  // The image's name and size, in the colour the caller left current.
  screen::MoveCursor(65, 4);
  screen::WriteGlyphs(screen::View(imageName), 0);
  screen::WriteGlyphs(screen::View(imageExt), 0);
  screen::MoveCursor(65, 5);
  screen::WriteText(screen::View(SizeText(ImageFileSize())), 0);
  // A size shorter than the one shown before (the image shrank, then Ctrl+R)
  // must not leave the old digits behind it, up to the blank before "bytes".
  while (screen::consoleRow == 5 && screen::consoleColumn <= 71) screen::WriteText(" ", 0);

  // The label is 11 bytes from the image, whatever they hold: shown, never obeyed.
  screen::SetForeground(green);
  screen::MoveCursor(64, 8);
  screen::WriteGlyphs(std::string_view(reinterpret_cast<const char*>(diskInfo.diskLabel), diskLabelBytes), 11);

  screen::SetForeground(lightGrey);
  WriteNumber(73, 10, diskInfo.fileCount, 3);
  WriteNumber(73, 11, diskInfo.deletedCount, 3);
  WriteNumber(72, 15, diskInfo.freeSectors, 4);
  WriteNumber(74, 19, diskInfo.firstFreeSector, 2);
  WriteNumber(73, 20, diskInfo.firstFreeTrack, 3);

  // Track 0 holds the catalog and the disk information, not files: its 16
  // sectors are not counted as used, which makes an all-zero block show -16.
  int16_t usedSectors =
      static_cast<int16_t>(diskInfo.firstFreeTrack * sectorsPerTrack + diskInfo.firstFreeSector - sectorsPerTrack);
  int16_t sectorsOnDisk = static_cast<int16_t>(diskInfo.freeSectors + usedSectors);
  WriteNumber(72, 14, usedSectors, 4);
  WriteNumber(72, 18, sectorsOnDisk, 4);

  screen::MoveCursor(70, 21);
  screen::WriteText(screen::View(FreeKilobytesText(diskInfo.freeSectors)), 3);
}

}  // namespace image

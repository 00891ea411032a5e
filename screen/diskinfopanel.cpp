#include "screen/diskinfopanel.h"

#include "screen/cells.h"
#include "screen/console.h"
#include "screen/text.h"

namespace screen {

namespace {

constexpr uint8_t green = 2, lightGrey = 7;
constexpr int sectorsPerTrack = 16;
constexpr int diskLabelBytes = 11;
// The column of the boxes' right frame line, and of "bytes" after the size.
constexpr int frameColumn = 77;
constexpr int bytesWordColumn = 72;

// The text itself when it fits the room, else stars that fill it.
Text Fitted(const Text& text, int room) {
  if (text.length <= room) return text;
  Text stars{};
  while (stars.length < room) stars.chars[stars.length++] = '*';
  return stars;
}

void WriteFitted(uint8_t column, uint8_t row, const Text& text, int width) {
  MoveCursor(column, row);
  WriteText(View(Fitted(text, frameColumn - column)), width);
}

void WriteNumber(uint8_t column, uint8_t row, int32_t value, int width) {
  WriteFitted(column, row, IntToText(value), width);
}

// The decimal text of a file size; sizes beyond 32 bits are shown whole too.
Text SizeText(int64_t size) {
  char digits[20];
  int count = 0;
  uint64_t rest = size < 0 ? 0 : static_cast<uint64_t>(size);
  do {
    digits[count++] = static_cast<char>('0' + rest % 10);
    rest /= 10;
  } while (rest > 0);
  Text text{};
  while (count > 0) text.chars[text.length++] = digits[--count];
  return text;
}

// Four 256-byte sectors to a kilobyte: the quarters give exactly two decimals.
Text FreeKilobytesText(uint16_t freeSectors) {
  static const char* const quarters[] = {".00", ".25", ".50", ".75"};
  Text text = IntToText(freeSectors / 4);
  AppendText(text, quarters[freeSectors % 4]);
  return text;
}

}  // namespace

void ShowDiskInfo(const PanelFigures& figures) {
  // The image's name and size, in the colour the caller left current.
  MoveCursor(65, 4);
  WriteGlyphs(figures.imageName, 0);
  WriteGlyphs(figures.imageExt, 0);
  MoveCursor(65, 5);
  WriteText(View(Fitted(SizeText(figures.imageBytes), bytesWordColumn - 65)), 0);
  // A size shorter than the one shown before (the image shrank, then Ctrl+R)
  // must not leave the old digits behind it, up to the blank before "bytes".
  while (consoleRow == 5 && consoleColumn <= 71) WriteText(" ", 0);

  // The label is 11 bytes from the image, whatever they hold: shown, never obeyed.
  SetForeground(green);
  MoveCursor(64, 8);
  WriteGlyphs(std::string_view(reinterpret_cast<const char*>(figures.diskLabel), diskLabelBytes), 11);

  SetForeground(lightGrey);
  WriteNumber(73, 10, figures.fileCount, 3);
  WriteNumber(73, 11, figures.deletedCount, 3);
  WriteNumber(72, 15, figures.freeSectors, 4);
  WriteNumber(74, 19, figures.firstFreeSector, 2);
  WriteNumber(73, 20, figures.firstFreeTrack, 3);

  // Track 0 holds the catalog and the disk information, not files: its 16
  // sectors are not counted as used. A first free sector inside track 0 (a
  // block TR-DOS never wrote) uses none; no figure goes below 0 or wraps.
  int32_t usedSectors = figures.firstFreeTrack * sectorsPerTrack + figures.firstFreeSector - sectorsPerTrack;
  if (usedSectors < 0) usedSectors = 0;
  int32_t sectorsOnDisk = figures.freeSectors + usedSectors;
  WriteNumber(72, 14, usedSectors, 4);
  WriteNumber(72, 18, sectorsOnDisk, 4);

  WriteFitted(70, 21, FreeKilobytesText(figures.freeSectors), 3);
}

}  // namespace screen

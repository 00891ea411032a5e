#include "extract/extract.h"

#include <cerrno>
#include <cstring>

#include "browser/marks.h"
#include "browser/rows.h"
#include "browser/visiblelist.h"
#include "extract/outputfile.h"
#include "extract/storednames.h"
#include "browser/loadeddisk.h"
#include "image/records.h"
#include "screen/cells.h"
#include "screen/message.h"

namespace extract {

uint8_t hobetaMode = 0;
screen::Text modeWord;
char outputName[outputNameLength];

namespace {

// Bytes 0..14 of the header are summed; the checksum follows at 15.
constexpr int hobetaSummedBytes = 15;

// Extension bytes are kept as they are, blanks included, apart from those
// that would lead out of the current directory or cut the name short.
uint8_t ExtensionChar(uint8_t byte) {
  return byte == '/' || byte == '\\' || byte == ':' || byte == 0 ? static_cast<uint8_t>('_') : byte;
}

void BuildOutputName(const image::CatalogEntry& entry) {
  for (int i = 0; i < 8; ++i) outputName[i] = static_cast<char>(SanitizeNameChar(entry.name[i]));
  outputName[8] = '.';
  uint8_t extension[3];
  if (hobetaMode == 1) {
    extension[0] = '$';
    extension[1] = entry.type;
    extension[2] = ' ';
  } else if (image::ThreeLetterExtension(entry)) {
    extension[0] = entry.type;
    extension[1] = screen::LowByte(entry.start);
    extension[2] = screen::HighByte(entry.start);
  } else {
    extension[0] = entry.type;
    extension[1] = ' ';
    extension[2] = ' ';
  }
  for (int i = 0; i < 3; ++i) outputName[outputExtensionStart + i] = static_cast<char>(ExtensionChar(extension[i]));
}

// An entry whose sectors hold more than one sector beyond its length is taken
// whole; otherwise its length decides.
int32_t ByteCount(const image::CatalogEntry& entry) {
  int32_t sectorBytes = static_cast<int32_t>(entry.sectorCount) * image::sectorBytes;
  int32_t length = entry.length;
  return sectorBytes > length + image::sectorBytes ? sectorBytes : length;
}

void CopyData(uint32_t dataAreaPosition, int32_t byteCount, const uint8_t* header) {
  const image::Disk& disk = browser::LoadedDisk();
  CreateOutputFile();
  if (header != nullptr) WriteOutputHeader(header, hobetaHeaderBytes);
  // The sectors follow one another in the image, track after track; the file
  // ends where the image stops holding them.
  uint32_t held = image::HeldRun(disk, dataAreaPosition, static_cast<uint32_t>(byteCount));
  uint32_t written = 0;
  while (written < held) {
    uint32_t step = held - written < static_cast<uint32_t>(image::sectorBytes) ? held - written : image::sectorBytes;
    WriteOutputBlock(disk.data.data() + dataAreaPosition + written, static_cast<int>(step));
    written += step;
  }
  CommitOutputFile(storedName);
}

// The line of a request made with nothing marked: the catalog name and the
// name it was written to, both 12 characters with their blanks.
void PostSingleFileLine(int entryIndex) {
  browser::FormatRow(entryIndex);
  screen::Text line;
  screen::SetText(line, "File ");
  screen::AppendText(line, std::string_view(browser::displayName, sizeof browser::displayName));
  screen::AppendText(line, " extracted to ");
  screen::AppendText(line, std::string_view(outputName, sizeof outputName));
  screen::ShowMessage(screen::View(line));
}

}  // namespace

uint8_t SanitizeNameChar(uint8_t byte) {
  switch (byte) {
    case '>':
    case '<':
    case '.':
    case '\\':
    case ':':
    case '*':
    case '?':
    case '|':
    case '"':
    case '/':
    case '+':
    case '=':
    case ' ':
    case 0:
      return '_';
    default:
      return byte;
  }
}

HobetaHeader BuildHobetaHeader(int entryIndex) {
  HobetaHeader built;
  uint8_t* header = built.bytes;
  const image::CatalogEntry& entry = browser::catalog[entryIndex];
  std::memcpy(header, entry.name, sizeof entry.name);
  header[8] = entry.type;
  header[9] = screen::LowByte(entry.start);
  header[10] = screen::HighByte(entry.start);
  header[11] = screen::LowByte(entry.length);
  header[12] = screen::HighByte(entry.length);
  header[13] = 0;
  header[14] = entry.sectorCount;
  uint16_t checksum = 0;
  for (int i = 0; i < hobetaSummedBytes; ++i) checksum = static_cast<uint16_t>(checksum + 257 * header[i] + i);
  header[15] = screen::LowByte(checksum);
  header[16] = screen::HighByte(checksum);
  return built;
}

bool ExtractOne(int entryIndex) {
  const image::CatalogEntry& entry = browser::catalog[entryIndex];
  uint32_t position = image::DataAreaPosition(entry);
  int32_t byteCount = ByteCount(entry);
  BuildOutputName(entry);
  HobetaHeader header;
  if (hobetaMode == 1) {
    header = BuildHobetaHeader(entryIndex);
    screen::SetText(modeWord, " hobeta");
    // Made up to whole sectors: the next multiple of 256.
    byteCount = (byteCount + image::sectorBytes - 1) / image::sectorBytes * image::sectorBytes;
  }
  if (byteCount == 0) {
    screen::ShowMessage("Incorrect File Length");
    return false;
  }
  BuildStoredName();
  if (StoredNameIsImage()) {
    screen::ShowMessage("Skipped: would overwrite the disk image");
    return false;
  }
  CopyData(position, byteCount, hobetaMode == 1 ? header.bytes : nullptr);
  TakeStoredName();
  return true;
}

void ExtractFiles() {
  screen::SetText(modeWord, "");
  int count = browser::markedCount;
  bool allWritten = true;
  bool anyMarked = browser::markedCount > 0;
  // Nothing marked: the file under the bar, when the list has one.
  int current = anyMarked ? 0 : browser::CurrentPosition();
  ForgetTakenNames();
  for (int position = 1; position <= browser::visibleCount; ++position) {
    if (anyMarked ? !browser::visibleList[position].marked : position != current) continue;
    int entryIndex = browser::visibleList[position].catalogIndex;
    bool written = entryIndex >= 1 && entryIndex <= image::catalogEntries &&
                   !image::IsDeleted(browser::catalog[entryIndex]) && ExtractOne(entryIndex);
    if (!written) {
      allWritten = false;
      if (count > 0) --count;
    }
  }
  if (count > 0) {
    screen::Text line = screen::IntToText(count);
    screen::AppendText(line, screen::View(modeWord));
    screen::AppendText(line, " files extracted.");
    screen::ShowMessage(screen::View(line));
  } else if (!anyMarked && current != 0 && allWritten) {
    PostSingleFileLine(browser::visibleList[current].catalogIndex);
  }
  browser::UnmarkAll();
}

}  // namespace extract

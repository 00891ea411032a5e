/*
 * Converts catalog entries and the disk information between their on-disk bytes and structs, and
 * derives an entry's data position and printable title from the decoded fields. Each decoder and
 * its encoder use the same offsets and cover every byte of the record, so decoding and encoding
 * again gives identical bytes. Nothing is validated: callers supply a full-size buffer and judge
 * the values themselves.
 */
#include "image/records.h"

#include <cstdio>
#include <cstring>

#include "base/bytes.h"

namespace image {

namespace {
using base::PutWord;
using base::Word;
bool LowerCaseLetter(uint8_t byte) { return byte >= 0x61 && byte <= 0x7A; }
}  // namespace

CatalogEntry DecodeCatalogEntry(const uint8_t* bytes) {
  CatalogEntry entry;
  std::memcpy(entry.name, bytes + entryNameOffset, sizeof entry.name);
  entry.type = bytes[entryTypeOffset];
  entry.start = Word(bytes + entryStartOffset);
  entry.length = Word(bytes + entryLengthOffset);
  entry.sectorCount = bytes[entrySectorCountOffset];
  entry.firstSector = bytes[entryFirstSectorOffset];
  entry.firstTrack = bytes[entryFirstTrackOffset];
  return entry;
}

void EncodeCatalogEntry(const CatalogEntry& entry, uint8_t* bytes) {
  std::memcpy(bytes + entryNameOffset, entry.name, sizeof entry.name);
  bytes[entryTypeOffset] = entry.type;
  PutWord(bytes + entryStartOffset, entry.start);
  PutWord(bytes + entryLengthOffset, entry.length);
  bytes[entrySectorCountOffset] = entry.sectorCount;
  bytes[entryFirstSectorOffset] = entry.firstSector;
  bytes[entryFirstTrackOffset] = entry.firstTrack;
}

// bytes points at the block itself, diskInfoOffset into the data area, not at the start of sector
// 8.
DiskInfo DecodeDiskInfo(const uint8_t* bytes) {
  DiskInfo info;
  info.firstFreeSector = bytes[infoFirstFreeSectorOffset];
  info.firstFreeTrack = bytes[infoFirstFreeTrackOffset];
  info.diskType = bytes[infoDiskTypeOffset];
  info.fileCount = bytes[infoFileCountOffset];
  info.freeSectors = Word(bytes + infoFreeSectorsOffset);
  // The 13 bytes at offsets 6 to 18, between the free-sector word and the deleted count, are
  // carried along so that encoding can put them back.
  std::memcpy(info.unused, bytes + infoFreeSectorsOffset + 2, sizeof info.unused);
  info.deletedCount = bytes[infoDeletedCountOffset];
  std::memcpy(info.diskLabel, bytes + infoLabelOffset, sizeof info.diskLabel);
  return info;
}

void EncodeDiskInfo(const DiskInfo& info, uint8_t* bytes) {
  bytes[infoFirstFreeSectorOffset] = info.firstFreeSector;
  bytes[infoFirstFreeTrackOffset] = info.firstFreeTrack;
  bytes[infoDiskTypeOffset] = info.diskType;
  bytes[infoFileCountOffset] = info.fileCount;
  PutWord(bytes + infoFreeSectorsOffset, info.freeSectors);
  std::memcpy(bytes + infoFreeSectorsOffset + 2, info.unused, sizeof info.unused);
  bytes[infoDeletedCountOffset] = info.deletedCount;
  std::memcpy(bytes + infoLabelOffset, info.diskLabel, sizeof info.diskLabel);
}

bool ThreeLetterExtension(const CatalogEntry& entry) {
  // Type 't' with start 0x7478 gives "txt": the low byte 0x78 is 'x', the high byte 0x74 is 't'.
  return LowerCaseLetter(entry.type) && LowerCaseLetter(static_cast<uint8_t>(entry.start & 0xFF)) &&
         LowerCaseLetter(static_cast<uint8_t>(entry.start >> 8));
}

uint32_t DataAreaPosition(const CatalogEntry& entry) {
  // Track 1, sector 2 gives (16 + 2) * 256 = 4608; the largest fields, 255 and 255, give 1109760,
  // so the sum cannot overflow.
  return (static_cast<uint32_t>(entry.firstTrack) * sectorsPerTrack + entry.firstSector) * sectorBytes;
}

namespace {
void AppendShown(std::string& text, uint8_t byte) {
  // The backslash is escaped too, so a name containing the text \x41 cannot be mistaken for an
  // escaped byte.
  if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
    text += static_cast<char>(byte);
    return;
  }
  char escaped[5];
  std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
  text += escaped;
}
}  // namespace

std::string EntryTitle(const CatalogEntry& entry) {
  // Only trailing blanks go: a zero shows as \x00, and an all-blank name leaves just the full stop
  // and type.
  std::size_t end = sizeof entry.name;
  while (end > 0 && entry.name[end - 1] == ' ') --end;
  std::string text;
  for (std::size_t i = 0; i < end; ++i) AppendShown(text, entry.name[i]);
  text += '.';
  AppendShown(text, entry.type);
  return text;
}

}  // namespace image

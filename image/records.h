// TR-DOS on-disk records: the catalog entry and the disk-information block,
// and the rules that read them.
#pragma once
#include <cstdint>
#include <string>

namespace image {

// The data area is 256-byte sectors, 16 to a logical track, numbered from 0.
constexpr int sectorBytes = 256;
constexpr int sectorsPerTrack = 16;
constexpr int catalogEntries = 128;
constexpr int catalogEntryBytes = 16;
constexpr int catalogBytes = catalogEntries * catalogEntryBytes;  // track 0, sectors 0..7
// The disk information: bytes 0xE1..0xFF of track 0, sector 8.
constexpr int diskInfoOffset = 8 * sectorBytes + 0xE1;
constexpr int diskInfoBytes = 31;

// First name byte values.
constexpr uint8_t catalogEndByte = 0;  // this entry and all after it are unused
constexpr uint8_t deletedByte = 1;     // a deleted file; the other fields keep its values

// Offsets within one 16-byte catalog entry.
constexpr int entryNameOffset = 0;
constexpr int entryTypeOffset = 8;
constexpr int entryStartOffset = 9;    // little-endian word
constexpr int entryLengthOffset = 11;  // little-endian word
constexpr int entrySectorCountOffset = 13;
constexpr int entryFirstSectorOffset = 14;
constexpr int entryFirstTrackOffset = 15;

struct CatalogEntry {
  uint8_t name[8];      // blank padded; first byte 0 = end of catalog, 1 = deleted
  uint8_t type;         // one character: B basic, C code, D data array, # stream...
  uint16_t start;       // start address or first parameter, 0..65535
  uint16_t length;      // bytes, 0..65535
  uint8_t sectorCount;  // whole sectors, 0..255
  uint8_t firstSector;  // sector within the track, 0..15 on a sound disk (not limited)
  uint8_t firstTrack;   // logical track, 0..255
};

// Offsets within the 31 disk-information bytes.
constexpr int infoFirstFreeSectorOffset = 0;
constexpr int infoFirstFreeTrackOffset = 1;
constexpr int infoDiskTypeOffset = 2;
constexpr int infoFileCountOffset = 3;
constexpr int infoFreeSectorsOffset = 4;  // little-endian word
constexpr int infoDeletedCountOffset = 19;
constexpr int infoLabelOffset = 20;
constexpr int diskLabelBytes = 11;

struct DiskInfo {
  uint8_t firstFreeSector;  // sector 0..15 of the first free sector
  uint8_t firstFreeTrack;   // logical track of the first free sector
  uint8_t diskType;         // kept, not interpreted
  uint8_t fileCount;        // entries in use, deleted ones included, 0..255
  uint16_t freeSectors;     // free sectors on the disk
  uint8_t unused[13];       // kept, not interpreted
  uint8_t deletedCount;     // deleted files among the entries in use
  uint8_t diskLabel[diskLabelBytes];
};

CatalogEntry DecodeCatalogEntry(const uint8_t* bytes);
void EncodeCatalogEntry(const CatalogEntry& entry, uint8_t* bytes);
DiskInfo DecodeDiskInfo(const uint8_t* bytes);
void EncodeDiskInfo(const DiskInfo& info, uint8_t* bytes);

inline bool IsCatalogEnd(const CatalogEntry& entry) { return entry.name[0] == catalogEndByte; }
inline bool IsDeleted(const CatalogEntry& entry) { return entry.name[0] == deletedByte; }

// true when type, the low and the high byte of start are each a-z: then they
// are the file's three-letter extension and start carries no number.
bool ThreeLetterExtension(const CatalogEntry& entry);

// Where the entry's data begins in the data area, in bytes:
// (firstTrack * 16 + firstSector) * 256, no bound applied.
uint32_t DataAreaPosition(const CatalogEntry& entry);

// The entry's name and type as a message names the file: "boot.B", the
// blanks after the name cut, a byte that is not printable ASCII as \xNN.
std::string EntryTitle(const CatalogEntry& entry);

}  // namespace image

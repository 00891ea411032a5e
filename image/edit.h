// Changing a disk as TR-DOS's own commands change it: SAVE puts a file at
// the first free sector and counts it in the disk information, ERASE marks
// an entry deleted, MOVE closes the gaps deleted files leave, and a file can
// be renamed, undeleted or the disk relabelled. Values only: each edit takes
// a disk and gives the changed disk or an Error saying why it cannot be made
// (Problem::Refused), the disk given unchanged either way.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "image/disk.h"
#include "image/entryname.h"

namespace image {

// A file to be written: its header fields (name, type, start, length, sector
// count; the place is set when it is laid) and the bytes of its sectors, at
// most sectorCount * 256; the rest of its last sector is 0.
struct NewFile {
  CatalogEntry entry{};
  std::vector<uint8_t> bytes;
};

struct Edited {
  Disk disk;
  Error error;
  bool Ok() const { return error.what == Problem::None; }
};

// Sectors of the disk, track 0 included: as many as its type byte says (0x16
// 2560, 0x17 and 0x18 1280, 0x19 640), for another type byte as many as the
// image holds.
int DiskSectors(const Disk& disk);

// Entry numbers are 1..128, as list shows them.

// SAVE for each file in turn: the entry after the last in use, the data
// from the disk information's first free sector, then file count, free
// sectors and first free sector brought up to date. A live file of the same
// name that the disk held before is refused, or with replace erased first
// as EraseFiles does; the files given may share a name with one another (a
// disk may hold two files of one name), and none of them replaces another.
// A first free sector that falls inside a live file (a damaged disk
// information) lays the file after the last live file instead, so that no
// file is written over. Refused when the catalog has 128 entries or the
// free sectors are too few: then the reason says how many are free and how
// many more MOVE would free, when that would make room.
Edited AddFiles(const Disk& disk, std::span<const NewFile> files, bool replace);

// ERASE: first name byte 0x01, the deleted count one up; the sectors stay.
// Each number names a live file.
Edited EraseFiles(const Disk& disk, std::span<const int> numbers);

// A new name for entry number, which may be a deleted one: then it is
// undeleted, the deleted count one down. Refused when a live file other than
// this one has the name.
Edited RenameFile(const Disk& disk, int number, const EntryName& name);

// The label: eight bytes, the text padded with blanks; the three bytes after
// it are kept. Refused for more than eight characters or one that is not
// printable ASCII.
Edited Relabel(const Disk& disk, std::string_view label);

// MOVE: the deleted entries leave the catalog, the live files' sectors
// follow one another from track 1 sector 0 in catalog order, and the disk
// information says so: no deleted files, the first free sector after the
// last file, the free sectors what the disk has left. Sectors past the last
// file keep what they held.
Edited Squeeze(const Disk& disk);

}  // namespace image

// What every front end needs of one file of the catalog: which bytes of the
// data area it is made of, how many of them the image holds, and the name
// the list shows for it. Values only: the viewer's F3 and F4 and the command
// line's view and extract all take a file's bytes from here.
#pragma once
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "image/disk.h"
#include "image/records.h"

namespace image {

enum class FileMode : uint8_t {
  Raw,     // the file's own bytes, as an extraction writes them
  Hobeta,  // whole sectors, to follow a Hobeta header
  Viewed,  // Raw, and for a BASIC program the autostart line after it
};

// The bytes of the data area a file is made of.
struct FileExtent {
  uint32_t position;   // data-area byte of its first sector
  uint32_t byteCount;  // bytes the file's body should hold
};

// Raw: an entry whose sectors hold more than one sector beyond its length is
// taken whole, otherwise its length decides; a BASIC program whose start
// field (program and variables) is larger than its length and lies within
// its sectors keeps its variables. Hobeta: that count made up to whole
// sectors, and never fewer than the sector count the header declares.
// Viewed: of a BASIC program TR-DOS keeps the autostart line in the four
// bytes after program and variables (0x80, 0xAA, the line number), so those
// too while the file's sectors hold them; other files as Raw.
FileExtent ExtentOf(const CatalogEntry& entry, FileMode mode);

// How many of the extent's bytes the disk holds without a gap: fewer when
// the image ends, or lacks a sector, inside the file.
uint32_t HeldBytes(const Disk& disk, FileExtent extent);

// A file's bytes as the disk holds them.
struct HeldFile {
  FileExtent extent;
  std::span<const uint8_t> bytes;  // the first HeldBytes of the extent, inside disk.data
  uint32_t Missing() const { return extent.byteCount - static_cast<uint32_t>(bytes.size()); }
};

HeldFile FileBytes(const Disk& disk, const CatalogEntry& entry, FileMode mode);

// The program part (the catalog's length, as far as the image holds it) of
// every BASIC file (type B) of the disk that is not deleted, in catalog order.
std::vector<std::span<const uint8_t>> BasicPrograms(const Disk& disk);

// The name as the list shows it: 8 name bytes, a full stop, the three-letter
// extension or the type and two blanks; bytes from the image, blanks kept.
struct ShownName {
  char chars[12];
  std::string_view View() const { return std::string_view(chars, sizeof chars); }
};

ShownName ShownNameOf(const CatalogEntry& entry);

}  // namespace image

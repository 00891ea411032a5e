// Writing a disk in another container format: the bytes of a TRD, an SCL or
// an FDI image of the disk as read. Values only: each writer takes a Disk and
// gives the bytes or an Error, never touching a file.
#pragma once
#include <cstdint>
#include <vector>

#include "image/disk.h"

namespace image {

// What a writer gives: the bytes when error.what is None, and what the
// writing had to make up.
struct Written {
  std::vector<uint8_t> bytes;
  Error error;
  std::vector<Warning> warnings;  // offsets are bytes of the image written
  bool Ok() const { return error.what == Problem::None; }
};

// The logical tracks an image of the disk holds: as many as the disk type
// says (0x16 160, 0x17 and 0x18 80, 0x19 40; any other type as many as the
// disk has), and at least as many as any catalog entry in use reaches.
int WrittenTracks(const Disk& disk);

// The data area as a TRD, WrittenTracks tracks. Bytes the disk does not
// hold are written as 0; a warning tells when some are a file's. Fails
// (CatalogCut, DiskInfoCut) only when the disk holds no whole system track.
Written TrdBytes(const Disk& disk);

// An SCL archive of the disk's live files, in catalog order up to the
// entry that ends the catalog: each header, each file's sectors, the sum.
// Deleted entries are not kept: an archive carries files, and a deleted
// file's sectors may already hold another file's bytes. Fails (Malformed,
// the detail naming the file) when the disk does not hold every byte of a
// live file's sectors.
Written SclBytes(const Disk& disk);

// An FDI image of WrittenTracks tracks, two sides (one for types 0x18 and
// 0x19), sectors 1..16 in order, each track's table listing only the sectors
// the disk holds; a sector held in part is filled up with 0 and marked as
// read with a CRC error. Fails as TrdBytes does.
Written FdiBytes(const Disk& disk);

}  // namespace image

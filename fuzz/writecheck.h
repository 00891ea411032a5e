// What every disk a reader gives must stand: its sizes agree, and its
// TRD, SCL and FDI bytes read back to the same files.
#pragma once
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "image/disk.h"
#include "image/fdi.h"
#include "image/scl.h"
#include "image/trd.h"
#include "image/write.h"

namespace fuzzcheck {

inline void Check(bool condition) {
  if (!condition) std::abort();
}

inline void CheckDisk(const image::Disk& disk) {
  std::size_t sectors = static_cast<std::size_t>(disk.logicalTracks) * image::sectorsPerTrack;
  Check(disk.data.size() == sectors * image::sectorBytes);
  Check(disk.held.size() == sectors);
  for (uint16_t held : disk.held) Check(held <= image::sectorBytes);
  for (const image::Warning& warning : disk.warnings) Check(!warning.text.empty());
}

// The live files of one disk, in order, are the files of the other.
inline void CheckLiveFiles(const image::Disk& from, const image::Disk& to) {
  std::size_t next = 0;
  for (const image::CatalogEntry& entry : from.catalog) {
    if (image::IsCatalogEnd(entry)) break;
    if (image::IsDeleted(entry)) continue;
    Check(next < to.catalog.size());
    const image::CatalogEntry& copy = to.catalog[next++];
    Check(copy.sectorCount == entry.sectorCount && copy.length == entry.length && copy.start == entry.start);
    uint32_t bytes = entry.sectorCount * 256u;
    Check(image::HeldRun(to, image::DataAreaPosition(copy), bytes) == bytes);
    Check(std::equal(from.data.begin() + image::DataAreaPosition(entry),
                     from.data.begin() + image::DataAreaPosition(entry) + bytes,
                     to.data.begin() + image::DataAreaPosition(copy)));
  }
}

inline void CheckWriters(const image::Disk& disk) {
  CheckDisk(disk);
  image::Written trd = image::TrdBytes(disk);
  Check(trd.Ok());
  Check(trd.bytes.size() == static_cast<std::size_t>(image::WrittenTracks(disk)) * 4096);
  image::Opened trdBack = image::ReadTrd(trd.bytes);
  Check(trdBack.Ok());
  Check(std::equal(trd.bytes.begin(), trd.bytes.begin() + image::catalogBytes, trdBack.disk.data.begin()));

  image::Written scl = image::SclBytes(disk);
  if (scl.Ok()) {
    image::Opened sclBack = image::ReadScl(scl.bytes);
    Check(sclBack.Ok());
    CheckDisk(sclBack.disk);
    CheckLiveFiles(disk, sclBack.disk);
  } else {
    Check(scl.error.what == image::Problem::Malformed && !scl.error.detail.empty());
  }

  image::Written fdi = image::FdiBytes(disk);
  Check(fdi.Ok());
  image::Opened fdiBack = image::ReadFdi(fdi.bytes);
  Check(fdiBack.Ok());
  image::Written again = image::TrdBytes(fdiBack.disk);
  Check(again.Ok());
  // Sectors held in part come back filled up with 0, as TrdBytes writes them.
  Check(again.bytes == trd.bytes);
}

}  // namespace fuzzcheck

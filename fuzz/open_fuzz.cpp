// Arbitrary bytes through the format dispatcher under every name a user may
// give them: the first byte chooses the extension, the rest is the file. The
// answer must be a disk whose parts agree with each other or an error that
// says what is wrong, the same answer every time, and no byte read outside
// the input. The catalog reading of the same bytes, fetching only the pieces
// it needs (the rest junk), gives the same catalog, disk information and
// geometry, or the same error. With TROVIK_OPEN_SEEDS set to a directory it writes its seed
// images there, one of each format the builders make, and exits.
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "fuzz/seeds.h"
#include "image/catalogreading.h"
#include "image/open.h"
#include "tools/diskbuilder.h"
#include "tools/hobetabuilder.h"
#include "tools/sclbuilder.h"
#include "tools/td0builder.h"
#include "tools/udibuilder.h"

namespace {

constexpr const char* names[] = {"f.trd", "f.fdi", "f.scl", "f.$c", "f.td0", "f.udi", "f.TRD", "f", "f.trd.gz"};
constexpr std::size_t nameCount = sizeof names / sizeof names[0];

void Check(bool condition) {
  if (!condition) std::abort();
}

void CheckOpened(const image::Opened& opened, std::size_t size) {
  const image::Disk& disk = opened.disk;
  Check(disk.logicalTracks >= 0 && disk.logicalTracks <= image::maxLogicalTracks);
  std::size_t sectors = static_cast<std::size_t>(disk.logicalTracks) * image::sectorsPerTrack;
  Check(disk.held.size() == sectors && disk.data.size() == sectors * image::sectorBytes);
  for (uint16_t held : disk.held) Check(held <= image::sectorBytes);
  for (const image::Warning& warning : disk.warnings) {
    Check(!warning.text.empty() && warning.offset >= -1 && warning.offset <= static_cast<int64_t>(size));
  }
  if (opened.Ok()) {
    Check(opened.error.detail.empty());
    Check(disk.fileSize == static_cast<int64_t>(size));
    // A disk that opens holds its catalog and disk information, and shows
    // what its data area holds.
    Check(image::HeldRun(disk, 0, image::catalogBytes + image::sectorBytes) ==
          static_cast<uint32_t>(image::catalogBytes + image::sectorBytes));
    for (int k = 0; k < image::catalogEntries; ++k) {
      uint8_t encoded[image::catalogEntryBytes];
      image::EncodeCatalogEntry(disk.catalog[static_cast<std::size_t>(k)], encoded);
      for (int i = 0; i < image::catalogEntryBytes; ++i) {
        Check(encoded[i] == disk.data[static_cast<std::size_t>(k * image::catalogEntryBytes + i)]);
      }
    }
  } else {
    Check(!opened.error.detail.empty());
    Check(opened.error.offset >= -1 && opened.error.offset <= static_cast<int64_t>(size));
  }
}

// The catalog reading against the whole one.
void CheckCatalog(const image::Opened& whole, std::span<const uint8_t> bytes, image::Format format) {
  image::SpanSource source(bytes);
  image::Opened catalog = image::ReadCatalog(format, source);
  // A TD0 listing more tracks or longer ones than a disk holds is refused by
  // the whole reading, which counts them all; the catalog reading stops at
  // track 0 and may find it whole or find it cut short.
  if (format == image::Format::Td0 && whole.error.what == image::Problem::Malformed) return;
  Check(catalog.error.what == whole.error.what);
  if (!whole.Ok()) return;
  const image::Disk& a = whole.disk;
  const image::Disk& b = catalog.disk;
  Check(b.held.size() <= static_cast<std::size_t>(b.logicalTracks) * image::sectorsPerTrack &&
        b.data.size() == b.held.size() * image::sectorBytes);
  Check(a.format == b.format && a.geometry.heads == b.geometry.heads && b.fileSize == a.fileSize);
  // A TD0 read to its catalog has the cylinders its disk type names.
  if (format != image::Format::Td0) {
    Check(a.geometry.cylinders == b.geometry.cylinders && a.logicalTracks == b.logicalTracks);
  }
  uint8_t encodedA[image::sectorBytes] = {};
  uint8_t encodedB[image::sectorBytes] = {};
  image::EncodeDiskInfo(a.info, encodedA);
  image::EncodeDiskInfo(b.info, encodedB);
  for (int k = 0; k < image::catalogEntries; ++k) {
    image::EncodeCatalogEntry(a.catalog[static_cast<std::size_t>(k)], encodedA);
    image::EncodeCatalogEntry(b.catalog[static_cast<std::size_t>(k)], encodedB);
    for (int i = 0; i < image::sectorBytes; ++i) Check(encodedA[i] == encodedB[i]);
  }
}

void WriteSeeds(const std::string& dir) {
  diskbuilder::Disk disk = diskbuilder::EmptyDisk("SEEDS", 4);
  diskbuilder::AddFile(disk, "boot", 'B', 10, 300);
  diskbuilder::AddFile(disk, "code", 'C', 32768, 700);
  diskbuilder::DeleteFile(disk, 2);
  fuzzseeds::WriteNamedSeed(dir, 0, "small.trd", diskbuilder::TrdBytes(disk));
  fuzzseeds::WriteNamedSeed(dir, 1, "small.fdi", diskbuilder::FdiBytes(disk));
  std::vector<diskbuilder::ArchiveFile> files = diskbuilder::ArchiveFilesOf(disk);
  fuzzseeds::WriteNamedSeed(dir, 2, "small.scl", diskbuilder::SclBytes(files));
  fuzzseeds::WriteNamedSeed(dir, 3, "boot.hobeta", diskbuilder::HobetaBytes(files[0]));
  diskbuilder::Td0Layout packed;
  packed.packing = diskbuilder::Td0Packing::Lzhuf;
  fuzzseeds::WriteNamedSeed(dir, 4, "small.td0", diskbuilder::Td0Bytes(disk));
  fuzzseeds::WriteNamedSeed(dir, 4, "packed.td0", diskbuilder::Td0Bytes(disk, packed));
  fuzzseeds::WriteNamedSeed(dir, 5, "small.udi", diskbuilder::UdiBytes(disk));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzseeds::WriteWhenAsked(WriteSeeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const char* name = names[data[0] % nameCount];
  std::span<const uint8_t> bytes(data + 1, size - 1);
  image::Opened opened = image::ReadImage(bytes, name);
  CheckOpened(opened, bytes.size());
  std::optional<image::Format> format = image::FormatFromExtension(name);
  if (format && opened.error.what != image::Problem::ContentMismatch) CheckCatalog(opened, bytes, *format);
  image::Opened again = image::ReadImage(bytes, name);
  Check(again.error.what == opened.error.what && again.error.detail == opened.error.detail);
  Check(again.disk.data == opened.disk.data && again.disk.held == opened.disk.held);
  return 0;
}

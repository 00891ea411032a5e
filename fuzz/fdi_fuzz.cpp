// Arbitrary bytes through the FDI reader: it must give a disk or an error of
// the kinds an FDI can have, read no byte outside the input, and return a
// disk whose parts agree with each other. With TROVIK_FDI_SEEDS set to a
// directory it writes its seed images there and exits.
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "fuzz/seeds.h"
#include "image/fdi.h"
#include "image/open.h"
#include "tools/fdibuilder.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

void CheckDisk(const image::Opened& opened, std::size_t size) {
  const image::Disk& disk = opened.disk;
  Check(disk.logicalTracks >= 0 && disk.logicalTracks <= image::maxLogicalTracks);
  std::size_t sectors = static_cast<std::size_t>(disk.logicalTracks) * image::sectorsPerTrack;
  Check(disk.held.size() == sectors && disk.data.size() == sectors * image::sectorBytes);
  for (uint16_t held : disk.held) Check(held <= image::sectorBytes);
  const image::Geometry& g = disk.geometry;
  Check(g.cylinders >= 0 && g.cylinders <= 65535 && g.heads >= 0 && g.heads <= 65535);
  Check(g.sectorsPerTrack >= 0 && g.sectorsPerTrack <= 255);
  Check(g.sectorBytes == 0 ||
        (g.sectorBytes >= 128 && g.sectorBytes <= 4096 && (g.sectorBytes & (g.sectorBytes - 1)) == 0));
  for (const image::Warning& warning : disk.warnings) {
    Check(!warning.text.empty() && warning.offset >= -1 && warning.offset < static_cast<int64_t>(size));
  }
  switch (opened.error.what) {
    case image::Problem::None:
      Check(opened.error.detail.empty());
      // A disk that opens holds its whole catalog and disk information.
      Check(image::HeldRun(disk, 0, image::catalogBytes + image::sectorBytes) ==
            static_cast<uint32_t>(image::catalogBytes + image::sectorBytes));
      Check(disk.format == image::Format::Fdi);
      break;
    case image::Problem::HeaderCut: Check(size < image::fdiFallbackDataOffset); break;
    case image::Problem::CatalogCut:
    case image::Problem::DiskInfoCut:
    case image::Problem::NotTrdos:
      Check(!opened.error.detail.empty() && opened.error.offset < static_cast<int64_t>(size));
      break;
    default: Check(false);
  }
}

void WriteSeed(const std::string& dir, const char* name, const std::vector<uint8_t>& bytes) {
  diskbuilder::WriteFileBytes(dir + "/" + name, bytes);
}

// Small images, so that the fuzzer stays fast: a few tracks each.
void WriteSeeds(const std::string& dir) {
  diskbuilder::Disk disk = diskbuilder::EmptyDisk("SEED", 4);
  diskbuilder::AddFile(disk, "boot", 'B', 10, 300);
  diskbuilder::AddFile(disk, "code", 'C', 32768, 3000);
  diskbuilder::FdiLayout layout;
  layout.dataOffset = 0;
  WriteSeed(dir, "interleaved.fdi", diskbuilder::FdiBytes(disk, layout));
  layout.interleaved = false;
  layout.heads = 1;
  WriteSeed(dir, "single-sided.fdi", diskbuilder::FdiBytes(disk, layout));

  // Sectors of other sizes, a number twice, IDs of another track, a file cut short.
  diskbuilder::FdiImage odd = diskbuilder::FdiImageOf(disk, layout);
  diskbuilder::FdiSector big;
  big.number = 17;
  big.sizeCode = 3;
  big.bytes.assign(1024, 0x77);
  odd.tracks[1].sectors.push_back(big);
  odd.tracks[2].sectors.push_back(odd.tracks[2].sectors[0]);
  for (diskbuilder::FdiSector& sector : odd.tracks[3].sectors) sector.cylinder = 0x50;
  std::vector<uint8_t> oddBytes = diskbuilder::FdiBytes(odd);
  oddBytes.resize(oddBytes.size() - 300);
  WriteSeed(dir, "odd.fdi", oddBytes);

  // Track 0 as a copy-protected disk has it: one 1024-byte sector numbered 9.
  diskbuilder::FdiImage guarded = diskbuilder::FdiImageOf(disk, layout);
  big.number = 9;
  guarded.tracks[0].sectors = {big};
  WriteSeed(dir, "protected.fdi", diskbuilder::FdiBytes(guarded));

  WriteSeed(dir, "headerless.fdi", diskbuilder::HeaderlessFdiBytes(disk, image::fdiFallbackDataOffset + 2304));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzseeds::WriteWhenAsked(WriteSeeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::span<const uint8_t> bytes(data, size);
  image::Opened opened = image::ReadFdi(bytes);
  CheckDisk(opened, size);
  // Through the dispatcher the same bytes give the same answer, unless their
  // content names another format.
  image::Opened named = image::ReadImage(bytes, "fuzz.fdi");
  if (named.error.what != image::Problem::ContentMismatch) {
    Check(named.error.what == opened.error.what && named.error.detail == opened.error.detail);
    Check(named.disk.data == opened.disk.data && named.disk.held == opened.disk.held);
  }
  return 0;
}

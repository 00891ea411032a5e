// Arbitrary bytes read as an SCL archive; every disk it gives written as a
// TRD, an SCL and an FDI and read back. TROVIK_SCL_SEEDS=DIR writes seeds
// there and exits.
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "fuzz/seeds.h"
#include "image/scl.h"
#include "tools/diskbuilder.h"
#include "tools/sclbuilder.h"
#include "writecheck.h"

namespace {

// Each seed starts the fuzzer from a different shape of archive: several files, none at all, one
// with damaged options, one cut short.
void WriteSeeds(const std::string& dir) {
  using diskbuilder::AddFile;
  diskbuilder::Disk disk = diskbuilder::EmptyDisk();
  AddFile(disk, "boot", 'B', 10, 300);
  AddFile(disk, "screen", 'C', 16384, 6912);
  AddFile(disk, "gone", 'C', 0, 256);
  // A file of length 0 puts the empty case among the seeds.
  AddFile(disk, "none", 'C', 0, 0);
  // The start value is 0x7478, 'x' in the low byte and 't' in the high one, so stored low byte
  // first after the type it spells "txt".
  AddFile(disk, "readme", 't', static_cast<uint16_t>('x' | ('t' << 8)), 700);
  diskbuilder::DeleteFile(disk, 3);
  std::vector<diskbuilder::ArchiveFile> files = diskbuilder::ArchiveFilesOf(disk);
  diskbuilder::WriteFileBytes(dir + "/files.scl", diskbuilder::SclBytes(files));
  diskbuilder::WriteFileBytes(dir + "/empty.scl", diskbuilder::SclBytes({}));
  diskbuilder::SclOptions options;
  options.wrongChecksum = true;
  options.trailing = {1, 2, 3};
  diskbuilder::WriteFileBytes(dir + "/trailing.scl", diskbuilder::SclBytes(files, options));
  // Resetting drops the wrong checksum and the trailing bytes, so the next seed differs from
  // files.scl only by its cut.
  options = {};
  options.cut = 100;
  diskbuilder::WriteFileBytes(dir + "/cut.scl", diskbuilder::SclBytes(files, options));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzseeds::WriteWhenAsked(WriteSeeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  image::Opened opened = image::ReadScl(std::span<const uint8_t>(data, size));
  // A refusal must be Malformed and carry a detail text; it ends the run here, because the writers
  // are checked only on a disk that opened.
  if (!opened.Ok()) {
    fuzzcheck::Check(opened.error.what == image::Problem::Malformed && !opened.error.detail.empty());
    return 0;
  }
  // The track count has only a lower bound here, so a larger disk passes too.
  fuzzcheck::Check(opened.disk.logicalTracks >= 160 && opened.disk.info.fileCount <= 128);
  fuzzcheck::CheckWriters(opened.disk);
  return 0;
}

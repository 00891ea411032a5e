// Arbitrary bytes read as a Hobeta file; every disk it gives written as a
// TRD, an SCL and an FDI and read back. TROVIK_HOBETA_SEEDS=DIR writes seeds
// there and exits.
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "fuzz/seeds.h"
#include "image/hobeta.h"
#include "tools/diskbuilder.h"
#include "tools/hobetabuilder.h"
#include "writecheck.h"

namespace {

void WriteSeeds(const std::string& dir) {
  diskbuilder::ArchiveFile code = diskbuilder::MakeArchiveFile("code", 'C', 32768, 700);
  diskbuilder::WriteFileBytes(dir + "/code.hobeta", diskbuilder::HobetaBytes(code));
  diskbuilder::HobetaOptions options;
  options.bodyBytes = 700;
  diskbuilder::WriteFileBytes(dir + "/length.hobeta", diskbuilder::HobetaBytes(code, options));
  options.bodyBytes = 300;
  options.wrongChecksum = true;
  diskbuilder::WriteFileBytes(dir + "/short.hobeta", diskbuilder::HobetaBytes(code, options));
  diskbuilder::ArchiveFile none = diskbuilder::MakeArchiveFile("none", 'B', 0, 0, 0);
  diskbuilder::WriteFileBytes(dir + "/none.hobeta", diskbuilder::HobetaBytes(none));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzseeds::WriteWhenAsked(WriteSeeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  image::Opened opened = image::ReadHobeta(std::span<const uint8_t>(data, size));
  if (!opened.Ok()) {
    fuzzcheck::Check(opened.error.what == image::Problem::Malformed && size < 17);
    return 0;
  }
  fuzzcheck::Check(opened.disk.logicalTracks == 160 && opened.disk.info.fileCount == 1);
  fuzzcheck::CheckWriters(opened.disk);
  return 0;
}

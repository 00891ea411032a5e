// Arbitrary bytes as an image, through everything the command line makes of
// a disk: the listing as lines, as JSON and as extfs lines, the findings of
// check and the map, the selection and plan of extract, the files a name
// given to view picks. Nothing may read outside the disk, and the JSON must
// be one line with its strings closed.
// With TROVIK_FUZZ_SEEDS set to a directory it writes its seed images there
// and exits.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "cli/diskmap.h"
#include "cli/findings.h"
#include "cli/listing.h"
#include "cli/selection.h"
#include "fuzz/seeds.h"
#include "image/open.h"
#include "tools/diskbuilder.h"
#include "tools/fdibuilder.h"
#include "tools/hobetabuilder.h"
#include "tools/sclbuilder.h"
#include "tools/td0builder.h"
#include "tools/udibuilder.h"

namespace {

constexpr const char* names[] = {"f.trd", "f.fdi", "f.scl", "f.$c", "f.td0", "f.udi"};

void Check(bool condition) {
  if (!condition) std::abort();
}

// One line, and every quote outside a string opens one that closes.
void CheckJsonLine(const std::string& json) {
  Check(!json.empty() && json.back() == '\n' && json.find('\n') == json.size() - 1);
  bool inString = false;
  int depth = 0;
  for (std::size_t i = 0; i + 1 < json.size(); ++i) {
    char c = json[i];
    if (inString) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        inString = false;
      } else {
        Check(static_cast<unsigned char>(c) >= 0x20);
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '{' || c == '[') {
      ++depth;
    } else if (c == '}' || c == ']') {
      --depth;
      Check(depth >= 0);
    }
  }
  Check(!inString && depth == 0);
}

// Small disks with what check looks for: a deleted file, two files over one
// another, a BASIC program with variables, an entry after the end marker.
void WriteSeeds(const std::string& dir) {
  diskbuilder::Disk disk = diskbuilder::EmptyDisk("SEEDS", 4);
  diskbuilder::AddFile(disk, "boot", 'B', 300, 200, {}, 2);
  diskbuilder::AddFile(disk, "code", 'C', 32768, 700);
  diskbuilder::DeleteFile(disk, 2);
  diskbuilder::AddFile(disk, "text", 't', 'x' | 't' << 8, 90);
  diskbuilder::PutEntry(disk, diskbuilder::MakeEntry("over", 'C', 0, 512, 2, 1, 1));
  std::vector<uint8_t> trd = diskbuilder::TrdBytes(disk);
  fuzzseeds::WriteNamedSeed(dir, 0, "small.trd", trd);
  fuzzseeds::WriteNamedSeed(dir, 0, "cut.trd", diskbuilder::TrdBytes(disk, 4096 + 600));
  fuzzseeds::WriteNamedSeed(dir, 1, "small.fdi", diskbuilder::FdiBytes(disk));
  fuzzseeds::WriteNamedSeed(dir, 5, "small.udi", diskbuilder::UdiBytes(disk));
  std::vector<diskbuilder::ArchiveFile> files = diskbuilder::ArchiveFilesOf(disk);
  fuzzseeds::WriteNamedSeed(dir, 2, "small.scl", diskbuilder::SclBytes(files));
  fuzzseeds::WriteNamedSeed(dir, 3, "boot.hobeta", diskbuilder::HobetaBytes(files[0]));
  fuzzseeds::WriteNamedSeed(dir, 4, "small.td0", diskbuilder::Td0Bytes(disk));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzseeds::WriteWhenAsked(WriteSeeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::span<const uint8_t> bytes(data + 1, size - 1);
  image::Opened opened = image::ReadImage(bytes, names[data[0] % (sizeof names / sizeof names[0])]);
  if (!opened.Ok()) return 0;
  const image::Disk& disk = opened.disk;
  Check(!cli::ListingText("f", disk, true).empty());
  CheckJsonLine(cli::ListingJson("f", disk, data[0] & 0x80));
  cli::ExtfsListing(disk);
  std::vector<cli::Finding> findings = cli::CheckDisk(disk);
  for (const cli::Finding& finding : findings) Check(!finding.text.empty());
  cli::DiskMap map = cli::MapDisk(disk);
  Check(map.cells.size() == static_cast<std::size_t>(map.tracks) * image::sectorsPerTrack);
  cli::MapText(map, disk, data[0] & 0x40);
  cli::Selection selection = cli::SelectFiles(disk, {"*.B", "?*", "[a-z]*"}, true);
  for (const cli::PlannedFile& file : cli::PlanFiles(disk, selection.numbers, image::FileMode::Hobeta)) {
    Check(file.held <= file.extent.byteCount);
  }
  // The names view takes: live files only, in catalog order.
  for (const char* name : {"*", "?*.B", "* .?  ", "#1"}) {
    std::vector<int> named = cli::SelectFiles(disk, {name}, false).numbers;
    for (std::size_t k = 0; k < named.size(); ++k) {
      Check(named[k] >= 1 && named[k] <= image::catalogEntries && (k == 0 || named[k] > named[k - 1]));
      Check(!image::IsDeleted(disk.catalog[static_cast<std::size_t>(named[k] - 1)]));
    }
  }
  return 0;
}

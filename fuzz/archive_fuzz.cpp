// Arbitrary bytes read as an archive, whole and for the catalogs: every
// member found is an image whose disk holds together, or is refused with a
// reason; what is unpacked stays
// within the bounds of a member. TROVIK_FUZZ_SEEDS=DIR writes seeds there
// and exits.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "archive/members.h"
#include "fuzz/seeds.h"
#include "tools/archivebuilder.h"
#include "tools/diskbuilder.h"
#include "tools/tapbuilder.h"
#include "writecheck.h"

// libarchive sizes some buffers by what a hostile header declares and, when
// malloc returns NULL as it does outside the sanitizer, refuses the archive;
// the sanitizer's own abort on such a request would hide every other fault.
// operator new is not affected: a huge new of ours is still reported.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }

namespace {

void WriteSeeds(const std::string& dir) {
  diskbuilder::Disk disk = diskbuilder::EmptyDisk("FUZZ", 4);
  diskbuilder::AddFile(disk, "boot", 'B', 10, 300);
  std::vector<uint8_t> trd = diskbuilder::TrdBytes(disk);
  std::vector<uint8_t> tap = diskbuilder::TapFile(3, "code", {1, 2, 3}, 32768, 32768);
  std::vector<diskbuilder::ArchiveMember> members = {{"a.trd", trd}, {"t.tap", tap}, {"n.txt", {'x'}}};
  for (diskbuilder::ArchiveKind kind : {diskbuilder::ArchiveKind::Zip, diskbuilder::ArchiveKind::TarGz,
                                        diskbuilder::ArchiveKind::SevenZip, diskbuilder::ArchiveKind::Gz}) {
    diskbuilder::WriteFileBytes(dir + "/seed." + diskbuilder::ArchiveExtension(kind),
                                diskbuilder::ArchiveBytes(kind, members));
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzseeds::WriteWhenAsked(WriteSeeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::span<const uint8_t> bytes(data, size);
  // Read whole, and only as far as each member's catalog: a zip's members are
  // then unpacked in pieces as the catalog readings fetch them.
  for (image::Reading reading : {image::Reading::Whole, image::Reading::CatalogOnly}) {
    int found = 0;
    archives::ArchiveSummary summary =
        archives::EachMember(nullptr, bytes, "fuzz.zip", "", reading, [&](archives::Member&& member) {
          ++found;
          if (member.opened.Ok()) {
            if (reading == image::Reading::Whole) fuzzcheck::CheckDisk(member.opened.disk);
            fuzzcheck::Check(member.opened.disk.fileSize <=
                             static_cast<int64_t>(image::RowOf(member.opened.disk.format).bound));
          } else {
            fuzzcheck::Check(!member.opened.error.detail.empty());
          }
        });
    fuzzcheck::Check(found == summary.images + summary.refused);
  }
  return 0;
}

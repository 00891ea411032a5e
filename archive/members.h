// The disk images inside an archive (zip, 7z, rar, tar, cpio, each maybe
// compressed) or inside one compressed file (.gz, .bz2, .xz, .zst, .lz4,
// .lzma), read through libarchive, member after member, into memory alone:
// nothing is unpacked to disk. What is unpacked is bounded by the member's
// format (image/formattable.h: a disk image 8 MB, a tape 64 MB): a member
// that declares more, or inflates past that or past what it declares, is
// refused after at most that much, and the archive goes on with the next
// member. Archives inside an archive are not opened: one level is.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "image/disk.h"
#include "image/open.h"
#include "image/sha256.h"

namespace archives {

// Whether the bytes begin as an archive or a compressed file does: the
// signatures of zip, 7z, rar, gzip, bzip2, xz, zstd, lz4, lzma, and tar's
// "ustar" at byte 257. An image is never taken for one: none of them begins
// so.
bool LooksLikeArchive(std::span<const uint8_t> bytes);

// What an archive member came to.
struct Member {
  std::string name;                           // its path inside the archive
  bool compressedFile = false;                // the one member of a compressed file (.gz, .xz ...)
  image::Opened opened;                       // the image, or why the member is refused
  std::optional<image::Sha256Digest> sha256;  // of the member's bytes, when asked for
};

struct ArchiveSummary {
  int images = 0;   // members read as images
  int refused = 0;  // members refused: too large, encrypted, broken, an archive themselves
  int skipped = 0;  // regular members that are neither images nor archives
  // The archive itself broken (no member can be read from there on), or
  // cannot be opened; Problem::None when it was read to its end.
  image::Error error;
};

// Reads the archive from the file at path, or from bytes when path is null.
// found is called for every member that is an image and every member refused.
// only, when not empty, names the one member read (found once, or not at all
// when the archive holds none of that name). A member is read as its name's
// extension says, and by its content when the name says nothing; with
// Reading::CatalogOnly a member of a declared size is unpacked only as far
// as its format's catalog reading fetches (a TRD's system track). A
// single compressed file has one member, named as the file without the
// extension of its compression.
// With hash set every image member is read whole and its SHA-256 given.
ArchiveSummary EachMember(const char* path, std::span<const uint8_t> bytes, std::string_view archiveName,
                          std::string_view only, image::Reading reading, const std::function<void(Member&&)>& found,
                          bool hash = false);

}  // namespace archives

// (The namespace is archives: libarchive declares struct archive.)
// What an IMAGE argument of the command line names: a disk image or a tape
// (by its extension, or by its content when the extension names no format),
// an archive and the images inside it, ARCHIVE//MEMBER for one of them, or
// "-" for standard input, which may hold any of these.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "image/disk.h"
#include "image/open.h"
#include "image/sha256.h"

namespace archives {

// The argument that names standard input.
constexpr std::string_view standardInput = "-";

struct Source {
  std::string path;    // the argument, or the archive's path in ARCHIVE//MEMBER
  std::string member;  // the member of the archive; empty for a file of its own
  bool inArchive = false;
  image::Opened opened;
  std::optional<image::Sha256Digest> sha256;  // of the image's whole file, when asked for
  // How every output names it: the path ("standard input" for "-"), or
  // ARCHIVE//MEMBER.
  std::string Name() const;
};

// What one argument came to, beside the sources found.
struct Outcome {
  bool archive = false;  // an archive was read
  int images = 0;        // sources found that are images
  int failed = 0;        // sources found that failed, and the argument's own failure
  int skipped = 0;       // members that are neither images nor archives
};

// Calls found for every image the argument names, and for every one that
// fails (the source's opened then holds the error): one call for a plain
// file, or for an argument that cannot be read at all; one per image and per
// refused member for an archive, and one more when the archive breaks off or
// holds no image.
// With hash set each image's SHA-256 is taken over its whole file.
// A plain image's pieces are fetched into buffer when one is given.
Outcome EachImage(const std::string& argument, image::Reading reading, const std::function<void(Source&&)>& found,
                  bool hash = false, image::FetchBuffer* buffer = nullptr);

// The one image an argument names, or an error: an archive must hold exactly
// one (the error lists them and how to name one). byContent false keeps the
// viewer's rule: a plain file is read as its extension says.
Source OneImage(const std::string& argument, image::Reading reading = image::Reading::Whole, bool byContent = true);

// The bytes of standard input, read to its end (at most limit): an error,
// naming no file, when it is a terminal or holds more.
struct StandardInput {
  std::vector<uint8_t> bytes;
  image::Error error;
};
StandardInput ReadStandardInput(std::size_t limit);

// The bytes of standard input as an image or an archive of images: an
// archive (by its leading bytes, or when archive is set) read to its end,
// at most 1 GB; an image at most as far as its format's bound (a disk image
// 8 MB, a tape 64 MB), which the error names when it holds more.
StandardInput ReadStandardInputImage(bool archive);

}  // namespace archives

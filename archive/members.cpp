#include "archive/members.h"

#include "archive/libarchive.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace archives {

namespace {

// What is read of a member before its kind is known: enough for every
// signature and a TRD's system track.
constexpr std::size_t probeBytes = 4096;
constexpr std::size_t readBlockBytes = 64 * 1024;
// Skipping a member of a tar, cpio or 7z archive, or of a compressed file,
// means unpacking it; past this it is not done, and the archive ends there.
constexpr int64_t streamedSkipLimit = 64 << 20;

bool StartsWith(std::span<const uint8_t> bytes, std::string_view signature, std::size_t at = 0) {
  return bytes.size() >= at + signature.size() &&
         std::memcmp(bytes.data() + at, signature.data(), signature.size()) == 0;
}

// libarchive's calls; EachMember makes sure it is loaded before any.
const LibArchive& Lib() { return *LoadLibArchive(nullptr); }

struct ArchiveFree {
  void operator()(struct archive* handle) const { Lib().read_free(handle); }
};
using Handle = std::unique_ptr<struct archive, ArchiveFree>;

std::string ErrorText(struct archive* handle, const char* fallback) {
  const char* text = Lib().error_string(handle);
  return text != nullptr && *text != 0 ? text : fallback;
}

image::Error Broken(std::string detail, int errnoValue = 0) {
  return image::Error{image::Problem::Malformed, std::move(detail), -1, errnoValue};
}

// The name of the one member of a compressed file: the file's own without
// the compression's extension.
std::string CompressedMemberName(std::string_view archiveName) {
  std::size_t slash = archiveName.rfind('/');
  std::string_view name = slash == std::string_view::npos ? archiveName : archiveName.substr(slash + 1);
  std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::string(name);
  std::string ext(name.substr(dot + 1));
  for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 0x20 : c);
  for (const char* known : {"gz", "bz2", "xz", "zst", "lz4", "lzma", "z", "lz"}) {
    if (ext == known) return std::string(name.substr(0, dot));
  }
  return std::string(name);
}

bool SkipsCheaply(struct archive* handle) {
  int format = Lib().format(handle) & ARCHIVE_FORMAT_BASE_MASK;
  return format == ARCHIVE_FORMAT_ZIP && Lib().filter_code(handle, 0) == ARCHIVE_FILTER_NONE;
}

// Reads on into bytes until limit + 1 bytes or the member's end. false and
// the reason when libarchive fails.
bool ReadOn(struct archive* handle, std::vector<uint8_t>& bytes, std::size_t limit, std::string& reason) {
  while (bytes.size() <= limit) {
    std::size_t at = bytes.size();
    std::size_t step = std::min(readBlockBytes, limit + 1 - at);
    bytes.resize(at + step);
    la_ssize_t got = Lib().read_data(handle, bytes.data() + at, step);
    if (got < 0) {
      bytes.resize(at);
      reason = ErrorText(handle, "the member cannot be unpacked");
      return false;
    }
    bytes.resize(at + static_cast<std::size_t>(got));
    if (got == 0) break;
  }
  return true;
}

std::string MegaBytes(std::size_t bytes) { return std::to_string(bytes >> 20) + " MB"; }

}  // namespace

bool LooksLikeArchive(std::span<const uint8_t> bytes) {
  return StartsWith(bytes, "PK\x03\x04") || StartsWith(bytes, "PK\x05\x06") ||
         StartsWith(bytes, "7z\xBC\xAF\x27\x1C") || StartsWith(bytes, "Rar!\x1A\x07") ||
         StartsWith(bytes, "\x1F\x8B") || StartsWith(bytes, "BZh") ||
         StartsWith(bytes,
                    "\xFD"
                    "7zXZ") ||
         StartsWith(bytes, "\x28\xB5\x2F\xFD") || StartsWith(bytes, "\x04\x22\x4D\x18") ||
         StartsWith(bytes, "\x5D\x00\x00") || StartsWith(bytes, "ustar", 257) || StartsWith(bytes, "070701") ||
         StartsWith(bytes, "070707");
}

ArchiveSummary EachMember(const char* path, std::span<const uint8_t> bytes, std::string_view archiveName,
                          std::string_view only, image::Reading reading, const std::function<void(Member&&)>& found,
                          bool hash) {
  ArchiveSummary summary;
  std::string unavailable;
  if (LoadLibArchive(&unavailable) == nullptr) {
    summary.error = Broken("archives cannot be read: " + unavailable);
    return summary;
  }
  Handle handle(Lib().read_new());
  struct archive* a = handle.get();
  Lib().read_support_filter_all(a);
  Lib().read_support_format_zip(a);
  Lib().read_support_format_7zip(a);
  Lib().read_support_format_rar(a);
  Lib().read_support_format_rar5(a);
  Lib().read_support_format_tar(a);
  Lib().read_support_format_cpio(a);
  Lib().read_support_format_raw(a);
  int status = path != nullptr ? Lib().read_open_filename(a, path, readBlockBytes)
                               : Lib().read_open_memory(a, bytes.data(), bytes.size());
  if (status != ARCHIVE_OK) {
    summary.error = Broken(ErrorText(a, "the archive cannot be opened"), Lib().errno_(a) > 0 ? Lib().errno_(a) : 0);
    return summary;
  }
  std::vector<uint8_t> content;
  content.reserve(probeBytes);
  for (;;) {
    struct archive_entry* entry = nullptr;
    status = Lib().read_next_header(a, &entry);
    if (status == ARCHIVE_EOF) break;
    if (status == ARCHIVE_FATAL || status == ARCHIVE_RETRY) {
      summary.error = Broken(ErrorText(a, "the archive is broken"));
      break;
    }
    bool compressedFile = (Lib().format(a) & ARCHIVE_FORMAT_BASE_MASK) == ARCHIVE_FORMAT_RAW;
    if (compressedFile && Lib().filter_code(a, 0) == ARCHIVE_FILTER_NONE) {
      summary.error = Broken("the file is not an archive libarchive reads");
      break;
    }
    if (!compressedFile && Lib().entry_filetype(entry) != AE_IFREG) continue;
    const char* utf8 = Lib().entry_pathname_utf8(entry);
    const char* raw = Lib().entry_pathname(entry);
    std::string name = compressedFile    ? CompressedMemberName(archiveName)
                       : utf8 != nullptr ? utf8
                       : raw != nullptr  ? raw
                                         : "";
    if (!only.empty() && name != only) continue;

    Member member;
    member.name = name;
    auto refuse = [&](std::string reason) {
      ++summary.refused;
      member.opened = image::Failed(image::Problem::Malformed, std::move(reason));
      found(std::move(member));
    };
    bool declared = Lib().entry_size_is_set(entry) != 0;
    int64_t size = declared ? Lib().entry_size(entry) : -1;
    if (Lib().entry_is_encrypted(entry)) {
      refuse("the member is encrypted; Trovik reads no passwords");
    } else if (declared && size > static_cast<int64_t>(memberLimitBytes)) {
      refuse("the member declares " + std::to_string(size) + " bytes, more than any disk image (at most " +
             MegaBytes(memberLimitBytes) + " are read)");
      if (size > streamedSkipLimit && !SkipsCheaply(a)) {
        summary.error =
            Broken("the rest of the archive lies behind a member of " + std::to_string(size) + " bytes: not read");
        break;
      }
    } else {
      std::size_t limit = declared ? static_cast<std::size_t>(size) : memberLimitBytes;
      content.clear();
      std::string reason;
      bool read = ReadOn(a, content, std::min(limit, probeBytes - 1), reason);
      std::span<const uint8_t> probe(content);
      std::optional<image::Format> format = image::FormatFromExtension(name);
      if (!read) {
        refuse(reason);
      } else if (!format && LooksLikeArchive(probe)) {
        refuse("an archive inside the archive: one level is opened; unpack this one first");
      } else if (!format && !(format = image::FormatByContent(probe))) {
        // A member too short for its kind to show is of none.
        ++summary.skipped;
      } else {
        bool catalogOnly = !hash && reading == image::Reading::CatalogOnly && format == image::Format::Trd &&
                           content.size() >= image::trdSystemTrackBytes && declared;
        if (!catalogOnly) read = ReadOn(a, content, limit, reason);
        if (!read) {
          refuse(reason);
        } else if (content.size() > limit) {
          refuse(declared ? "the member inflates past the " + std::to_string(size) + " bytes it declares"
                          : "the member inflates past " + MegaBytes(memberLimitBytes) + ", more than any disk image");
        } else {
          ++summary.images;
          member.opened = image::ReadImage(content, name);
          if (hash) member.sha256 = image::Sha256Of(content);
          if (catalogOnly) member.opened.disk.fileSize = size;
          found(std::move(member));
        }
      }
    }
    if (!only.empty()) break;
  }
  return summary;
}

}  // namespace archives

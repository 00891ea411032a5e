#include "archive/members.h"

#include "archive/libarchive.h"

#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "archive/memberstream.h"
#include "archive/zip.h"
#include "image/catalogreading.h"

namespace archives {

namespace {

// Enough for every archive signature, tar's at 257 included.
constexpr std::size_t archiveSignatureBytes = 512;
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

// Frees the handle on every way out of EachMember, early returns included.
struct ArchiveFree {
  void operator()(struct archive* handle) const { Lib().read_free(handle); }
};
using Handle = std::unique_ptr<struct archive, ArchiveFree>;

// libarchive may have no text for an error. The result is a copy, so it outlives the handle that
// owned the text.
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
  // A name without a dot, or with its only dot in front such as ".gz", stays whole; cutting the
  // latter would leave nothing.
  if (dot == std::string_view::npos || dot == 0) return std::string(name);
  std::string ext(name.substr(dot + 1));
  // Only the extension is lowered for the comparison, so "dir/GAME.TRD.GZ" gives "GAME.TRD" with
  // its case kept.
  for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 0x20 : c);
  for (const char* known : {"gz", "bz2", "xz", "zst", "lz4", "lzma", "z", "lz"}) {
    if (ext == known) return std::string(name.substr(0, dot));
  }
  return std::string(name);
}

// Whether a member stored under the name is the one asked for: tar stores
// "./dir/x.trd" when the archive was made of ".", and either may be named.
bool SameMember(std::string_view stored, std::string_view asked) {
  auto bare = [](std::string_view name) {
    while (name.starts_with("./")) name.remove_prefix(2);
    return name;
  };
  return bare(stored) == bare(asked);
}

bool SkipsCheaply(struct archive* handle) {
  // The low bits of the format tell variants of one family apart; the mask leaves the family. A
  // zip wrapped in another compression does not count, as passing over its members means unpacking
  // the wrapper.
  int format = Lib().format(handle) & ARCHIVE_FORMAT_BASE_MASK;
  return format == ARCHIVE_FORMAT_ZIP && Lib().filter_code(handle, 0) == ARCHIVE_FILTER_NONE;
}

// A member's bytes as libarchive unpacks them.
class LibArchiveStream : public MemberStream {
 public:
  explicit LibArchiveStream(struct archive* handle) : handle_(handle) {}
  int64_t Read(uint8_t* to, std::size_t count) override {
    la_ssize_t got = Lib().read_data(handle_, to, count);
    if (got < 0) why_ = ErrorText(handle_, "the member cannot be unpacked");
    return got;
  }
  const std::string& Why() const override { return why_; }

 private:
  struct archive* handle_;
  std::string why_;
};

// Reads on into bytes until limit + 1 bytes or the member's end. false when
// the member cannot be unpacked (the stream says why).
bool ReadOn(MemberStream& stream, std::vector<uint8_t>& bytes, std::size_t limit) {
  while (bytes.size() <= limit) {
    std::size_t at = bytes.size();
    std::size_t step = std::min(readBlockBytes, limit + 1 - at);
    bytes.resize(at + step);
    int64_t got = stream.Read(bytes.data() + at, step);
    if (got < 0) {
      bytes.resize(at);
      return false;
    }
    bytes.resize(at + static_cast<std::size_t>(got));
    if (got == 0) break;
  }
  return true;
}

std::string MegaBytes(std::size_t bytes) { return std::to_string(bytes >> 20) + " MB"; }

// What is read of a member before its kind is known: enough for every
// content test and every archive signature.
std::size_t ProbeBytes() { return std::max(image::ContentProbeBytes(), archiveSignatureBytes); }

// The most a member of the format is read to (image/formattable.h), or,
// before its format is known, the largest bound of any.
std::size_t BoundOf(std::optional<image::Format> format) {
  return format ? image::RowOf(*format).bound : image::LargestBound();
}

std::string KindOf(std::optional<image::Format> format) {
  return format ? std::string(image::RowOf(*format).kind) : "disk image or tape";
}

// Whether a member of the name and the declared size is refused unread.
bool DeclaredTooLarge(const std::string& name, uint64_t size) {
  return size > BoundOf(image::FormatFromExtension(name));
}

std::string DeclaresTooMuch(int64_t size, std::optional<image::Format> format) {
  return "the member declares " + std::to_string(size) + " bytes, more than any " + KindOf(format) + " (at most " +
         MegaBytes(BoundOf(format)) + " are read)";
}

// What EachMember does with the members, whichever reader found them.
struct Walk {
  std::string_view only;
  image::Reading reading;
  bool hash;
  const std::function<void(Member&&)>& found;
  ArchiveSummary summary;
  bool compressedFile = false;   // the member read is the one of a compressed file
  std::vector<uint8_t> content;  // a member read whole; kept for the next
  image::FetchBuffer buffer;     // a member read for its catalog; kept for the next
};

void Refuse(Walk& walk, std::string name, std::string reason) {
  ++walk.summary.refused;
  Member member;
  member.name = std::move(name);
  member.opened = image::Failed(image::Problem::Malformed, std::move(reason));
  walk.found(std::move(member));
}

// Reads one member of an archive from stream: size its declared length (-1
// when none is; at most the largest bound), crc its CRC-32 when the archive
// gives one that its reader does not check.
void ReadMember(Walk& walk, std::string name, MemberStream& stream, int64_t size, const uint32_t* crc) {
  bool declared = size >= 0;
  std::size_t limit = declared ? static_cast<std::size_t>(size) : image::LargestBound();
  std::optional<image::Format> format = image::FormatFromExtension(name);
  const std::size_t probeBytes = ProbeBytes();
  // Enough for every signature and a TRD's disk information: read first,
  // into the buffer of a catalog reading when that is what follows.
  bool catalogOnly = declared && !walk.hash && walk.reading == image::Reading::CatalogOnly;
  std::optional<StreamSource> source;
  std::span<const uint8_t> probe;
  if (catalogOnly) {
    // A name that gives the format leaves the catalog reading to fetch what
    // it needs and no more: a TRD's 2304 bytes.
    source.emplace(stream, static_cast<uint64_t>(size), walk.buffer);
    if (!source->Fetch(0, format ? 0 : probeBytes)) return Refuse(walk, std::move(name), stream.Why());
    probe = source->Bytes().first(static_cast<std::size_t>(std::min<uint64_t>(source->Reached(), probeBytes)));
  } else {
    walk.content.clear();
    if (!ReadOn(stream, walk.content, std::min(limit, probeBytes - 1))) {
      return Refuse(walk, std::move(name), stream.Why());
    }
    probe = walk.content;
  }
  if (!format && LooksLikeArchive(probe)) {
    return Refuse(walk, std::move(name), "an archive inside the archive: one level is opened; unpack this one first");
  }
  // A member too short for its kind to show is of none.
  if (!format && !(format = image::FormatByContent(probe))) {
    ++walk.summary.skipped;
    return;
  }
  // Bounded by its format, once that is known.
  if (declared && static_cast<std::size_t>(size) > BoundOf(format)) {
    return Refuse(walk, std::move(name), DeclaresTooMuch(size, format));
  }
  if (!declared) limit = BoundOf(format);
  Member member;
  if (catalogOnly) {
    member.opened = image::ReadImageCatalog(*source, name);
    if (source->Failed()) return Refuse(walk, std::move(name), stream.Why());
    if (source->Short()) {
      return Refuse(walk, std::move(name), "the member ends before the " + std::to_string(size) + " bytes it declares");
    }
    member.opened.disk.fileSize = size;
  } else {
    if (!ReadOn(stream, walk.content, limit)) return Refuse(walk, std::move(name), stream.Why());
    std::vector<uint8_t>& content = walk.content;
    if (content.size() > limit) {
      return Refuse(walk, std::move(name),
                    declared ? "the member inflates past the " + std::to_string(size) + " bytes it declares"
                             : "the member inflates past " + MegaBytes(limit) + ", more than any " + KindOf(format));
    }
    if (declared && content.size() < limit) {
      return Refuse(walk, std::move(name), "the member ends before the " + std::to_string(size) + " bytes it declares");
    }
    if (crc != nullptr && crc32(0, content.data(), static_cast<uInt>(content.size())) != *crc) {
      return Refuse(walk, std::move(name), "the member's bytes do not match its CRC-32");
    }
    member.opened = image::ReadImage(content, name);
    if (walk.hash) member.sha256 = image::Sha256Of(content);
  }
  ++walk.summary.images;
  member.name = std::move(name);
  member.compressedFile = walk.compressedFile;
  walk.found(std::move(member));
}

// A zip's members through its central directory: false, before any member
// is found, when the bytes are no zip this reader takes (packed by a method
// other than store and deflate, say), and libarchive is to read them.
bool EachZipMember(ZipFile& zip, Walk& walk) {
  std::string why;
  if (!zip.Open(why) || !zip.OnlyStoredOrDeflated()) return false;
  bool walked = zip.EachEntry(
      [&](const ZipEntry& entry) {
        if (!entry.regular) return true;
        if (!walk.only.empty() && !SameMember(entry.name, walk.only)) return true;
        if (entry.encrypted) {
          Refuse(walk, entry.name, "the member is encrypted; Trovik reads no passwords");
        } else if (DeclaredTooLarge(entry.name, entry.size)) {
          Refuse(walk, entry.name,
                 DeclaresTooMuch(static_cast<int64_t>(entry.size), image::FormatFromExtension(entry.name)));
        } else {
          ZipMemberReader reader(zip, entry);
          ReadMember(walk, entry.name, reader, static_cast<int64_t>(entry.size), &entry.crc);
        }
        return walk.only.empty();
      },
      why);
  if (!walked) walk.summary.error = Broken(why);
  return true;
}

bool BeginsAsZip(std::span<const uint8_t> bytes) {
  return StartsWith(bytes, "PK\x03\x04") || StartsWith(bytes, "PK\x05\x06");
}

// Names read as UTF-8 whatever the program's locale: libarchive converts a
// 7z's UTF-16 names, and a pax header's, through the locale's character set.
class Utf8Names {
 public:
  Utf8Names() : utf8_(newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0))) {
    if (utf8_ != static_cast<locale_t>(0)) before_ = uselocale(utf8_);
  }
  ~Utf8Names() {
    if (utf8_ == static_cast<locale_t>(0)) return;
    uselocale(before_);
    freelocale(utf8_);
  }
  Utf8Names(const Utf8Names&) = delete;
  Utf8Names& operator=(const Utf8Names&) = delete;

 private:
  locale_t utf8_;
  locale_t before_ = static_cast<locale_t>(0);
};

void EachLibArchiveMember(const char* path, std::span<const uint8_t> bytes, std::string_view archiveName, Walk& walk) {
  ArchiveSummary& summary = walk.summary;
  std::string unavailable;
  if (LoadLibArchive(&unavailable) == nullptr) {
    summary.error = Broken("archives cannot be read: " + unavailable);
    return;
  }
  Utf8Names utf8Names;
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
    return;
  }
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
    if (!walk.only.empty() && !SameMember(name, walk.only)) continue;
    walk.compressedFile = compressedFile;
    bool declared = Lib().entry_size_is_set(entry) != 0;
    int64_t size = declared ? Lib().entry_size(entry) : -1;
    if (Lib().entry_is_encrypted(entry)) {
      Refuse(walk, std::move(name), "the member is encrypted; Trovik reads no passwords");
    } else if (declared && DeclaredTooLarge(name, static_cast<uint64_t>(size))) {
      Refuse(walk, name, DeclaresTooMuch(size, image::FormatFromExtension(name)));
      if (size > streamedSkipLimit && !SkipsCheaply(a)) {
        summary.error =
            Broken("the rest of the archive lies behind a member of " + std::to_string(size) + " bytes: not read");
        break;
      }
    } else {
      LibArchiveStream stream(a);
      ReadMember(walk, std::move(name), stream, size, nullptr);
    }
    if (!walk.only.empty()) break;
  }
}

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
  Walk walk{only, reading, hash, found, {}, false, {}, {}};
  walk.content.reserve(ProbeBytes());
  // A zip through its central directory, each member only as far as it is
  // read; one that begins with anything else (a self-extracting stub) is
  // left to libarchive, as is one whose end a tar's last member may hold.
  if (path == nullptr) {
    ZipFile zip(bytes);
    if (BeginsAsZip(bytes) && EachZipMember(zip, walk)) return walk.summary;
  } else if (int file = open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY); file >= 0) {
    struct stat status;
    uint8_t head[4];
    bool zipped = false;
    if (fstat(file, &status) == 0 && S_ISREG(status.st_mode) && pread(file, head, sizeof head, 0) == sizeof head &&
        BeginsAsZip(head)) {
      ZipFile zip(file, static_cast<uint64_t>(status.st_size));
      zipped = EachZipMember(zip, walk);
    }
    close(file);
    if (zipped) return walk.summary;
  }
  EachLibArchiveMember(path, bytes, archiveName, walk);
  return walk.summary;
}

}  // namespace archives

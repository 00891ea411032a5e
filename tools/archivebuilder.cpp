/*
 * Makes archives in memory by two routes. ArchiveBytes drives libarchive, whose output reaches a
 * growing vector through the Append callback; RepeatedZip writes the zip records itself around one
 * deflated copy of the data. On the libarchive route the order matters: format and filter, then
 * options and passphrase, then open, members and close. Check turns a failed status into an
 * exception, and Utf8Locale holds the thread's locale for the length of one call.
 */
#include "tools/archivebuilder.h"

#include <archive.h>
#include <archive_entry.h>

#include <locale.h>
#include <zlib.h>

#include <stdexcept>

namespace diskbuilder {

namespace {

// libarchive's write callback: sink is the vector handed to archive_write_open. Returning the full
// count tells libarchive that nothing is left to offer again.
la_ssize_t Append(struct archive*, void* sink, const void* bytes, size_t count) {
  auto* out = static_cast<std::vector<uint8_t>*>(sink);
  const auto* from = static_cast<const uint8_t*>(bytes);
  out->insert(out->end(), from, from + count);
  return static_cast<la_ssize_t>(count);
}

// Warnings pass, since libarchive's codes fall as they get worse: ARCHIVE_WARN (-20) is let
// through, ARCHIVE_FAILED (-25) throws.
void Check(struct archive* writer, int status) {
  if (status < ARCHIVE_WARN) throw std::runtime_error(archive_error_string(writer));
}

// The names are UTF-8: libarchive takes them in the locale's character
// set, made UTF-8 for this thread while an archive is written.
class Utf8Locale {
 public:
  // Only the character type is changed. Where the system has no such locale newlocale gives zero,
  // and the thread keeps the locale it had.
  Utf8Locale() : utf8_(newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0))) {
    if (utf8_ != static_cast<locale_t>(0)) before_ = uselocale(utf8_);
  }
  ~Utf8Locale() {
    if (utf8_ == static_cast<locale_t>(0)) return;
    // The thread must leave the locale before it is freed: freeing one still in use is undefined.
    uselocale(before_);
    freelocale(utf8_);
  }
  // A copy would restore and free the same locale a second time.
  Utf8Locale(const Utf8Locale&) = delete;
  Utf8Locale& operator=(const Utf8Locale&) = delete;

 private:
  locale_t utf8_;
  locale_t before_ = static_cast<locale_t>(0);
};

// Low byte first, as zip stores numbers: 0x04034B50 in 4 bytes becomes 50 4B 03 04. Bits above the
// given width are dropped.
void PutWord(std::vector<uint8_t>& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

}  // namespace

std::vector<uint8_t> RepeatedZip(const std::vector<uint8_t>& bytes, int count, const std::string& prefix,
                                 const std::string& extension) {
  // Raw deflate (no zlib header), as a zip's method 8 holds it.
  z_stream stream{};
  if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("deflateInit2 failed");
  }
  // deflateBound needs the initialised stream. Its upper limit lets the single Z_FINISH call below
  // run to the end without more output space.
  std::vector<uint8_t> packed(deflateBound(&stream, bytes.size()));
  stream.next_in = const_cast<Bytef*>(bytes.data());
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = packed.data();
  stream.avail_out = static_cast<uInt>(packed.size());
  if (deflate(&stream, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("deflate failed");
  // From the bound down to the real length, which every header then states as the compressed size.
  packed.resize(stream.total_out);
  deflateEnd(&stream);
  // Zip wants the checksum of the bytes before compression, so one value serves all members.
  uint32_t crc = static_cast<uint32_t>(crc32(0, bytes.data(), static_cast<uInt>(bytes.size())));
  // Both record kinds share the fields from the version needed to the extra length, hence one
  // writer. Without the name a local header takes 30 bytes and a central one 46; offset is used
  // only in the latter.
  auto header = [&](std::vector<uint8_t>& out, bool central, const std::string& name, uint32_t offset) {
    PutWord(out, central ? 0x02014B50 : 0x04034B50, 4);
    if (central) PutWord(out, 20, 2);  // made by: version 2.0
    PutWord(out, 20, 2);               // needed: version 2.0
    PutWord(out, 0, 2);                // flags
    PutWord(out, 8, 2);                // deflated
    PutWord(out, 0, 4);                // time and date
    PutWord(out, crc, 4);
    PutWord(out, static_cast<uint32_t>(packed.size()), 4);
    PutWord(out, static_cast<uint32_t>(bytes.size()), 4);
    PutWord(out, static_cast<uint32_t>(name.size()), 2);
    PutWord(out, 0, 2);  // extra
    if (central) {
      PutWord(out, 0, 2);  // comment
      PutWord(out, 0, 2);  // disk
      PutWord(out, 0, 2);  // internal attributes
      PutWord(out, 0, 4);  // external attributes
      PutWord(out, offset, 4);
    }
    out.insert(out.end(), name.begin(), name.end());
  };
  std::vector<uint8_t> out;
  std::vector<uint8_t> directory;
  for (int i = 0; i < count; ++i) {
    std::string name = prefix + std::to_string(i) + extension;
    // Taken before the local header is appended, because the directory points at that header. With
    // 100 packed bytes and 6-byte names the members start at 0, 136, 272.
    uint32_t offset = static_cast<uint32_t>(out.size());
    header(out, false, name, 0);
    out.insert(out.end(), packed.begin(), packed.end());
    header(directory, true, name, offset);
  }
  uint32_t directoryAt = static_cast<uint32_t>(out.size());
  out.insert(out.end(), directory.begin(), directory.end());
  PutWord(out, 0x06054B50, 4);
  PutWord(out, 0, 4);  // this disk, the directory's disk
  // Entries on this disk, then entries in all: the same number, as there is one disk. Both fields
  // have 16 bits, which limits count.
  PutWord(out, static_cast<uint32_t>(count), 2);
  PutWord(out, static_cast<uint32_t>(count), 2);
  PutWord(out, static_cast<uint32_t>(directory.size()), 4);
  PutWord(out, directoryAt, 4);
  PutWord(out, 0, 2);  // comment
  return out;
}

// No leading dot. The switch has no default, so a compiler can warn when a new kind is not
// handled.
const char* ArchiveExtension(ArchiveKind kind) {
  switch (kind) {
    case ArchiveKind::Zip: return "zip";
    case ArchiveKind::SevenZip: return "7z";
    case ArchiveKind::TarGz: return "tar.gz";
    case ArchiveKind::TarBz2: return "tar.bz2";
    case ArchiveKind::TarXz: return "tar.xz";
    case ArchiveKind::TarZstd: return "tar.zst";
    case ArchiveKind::Gz: return "gz";
  }
  return "";
}

std::vector<uint8_t> ArchiveBytes(ArchiveKind kind, const std::vector<ArchiveMember>& members,
                                  const std::string& passphrase) {
  // Must live until the last header is written; its destructor restores the locale on a throw as
  // well.
  Utf8Locale utf8;
  std::vector<uint8_t> out;
  struct archive* writer = archive_write_new();
  switch (kind) {
    case ArchiveKind::Zip: Check(writer, archive_write_set_format_zip(writer)); break;
    case ArchiveKind::SevenZip: Check(writer, archive_write_set_format_7zip(writer)); break;
    case ArchiveKind::Gz:
      // The raw format adds no container, so the gzip filter alone shapes the file.
      Check(writer, archive_write_set_format_raw(writer));
      Check(writer, archive_write_add_filter_gzip(writer));
      break;
    // The tar kinds. The last arm of the choice takes whatever is not named before it, so a kind
    // added to the enum would come out as zstd until it gets its own case.
    default:
      Check(writer, archive_write_set_format_pax_restricted(writer));
      Check(writer, kind == ArchiveKind::TarGz    ? archive_write_add_filter_gzip(writer)
                    : kind == ArchiveKind::TarBz2 ? archive_write_add_filter_bzip2(writer)
                    : kind == ArchiveKind::TarXz  ? archive_write_add_filter_xz(writer)
                                                  : archive_write_add_filter_zstd(writer));
      break;
  }
  if (!passphrase.empty()) {
    // The prefix addresses the zip writer, so the format has to be set by now.
    Check(writer, archive_write_set_options(writer, "zip:encryption=zipcrypt"));
    Check(writer, archive_write_set_passphrase(writer, passphrase.c_str()));
  }
  // Written as they come, not padded to tar's 10240-byte blocks.
  archive_write_set_bytes_in_last_block(writer, 1);
  // A vector needs no opening or closing, hence the null callbacks. libarchive keeps the pointer
  // to out until the close.
  Check(writer, archive_write_open(writer, &out, nullptr, Append, nullptr));
  for (const ArchiveMember& member : members) {
    struct archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, member.name.c_str());
    // The size goes in ahead of the header, since tar records it there, before the data.
    archive_entry_set_size(entry, static_cast<la_int64_t>(member.bytes.size()));
    archive_entry_set_filetype(entry, AE_IFREG);
    archive_entry_set_perm(entry, 0644);
    // A fixed time rather than the clock keeps the headers the same from run to run.
    archive_entry_set_mtime(entry, 1700000000, 0);
    Check(writer, archive_write_header(writer, entry));
    if (!member.bytes.empty()) archive_write_data(writer, member.bytes.data(), member.bytes.size());
    archive_entry_free(entry);
    if (kind == ArchiveKind::Gz) break;
  }
  // Closing flushes the compressor and writes the trailing records, such as a zip's directory; out
  // is complete only after it.
  Check(writer, archive_write_close(writer));
  archive_write_free(writer);
  return out;
}

}  // namespace diskbuilder

#include "tools/archivebuilder.h"

#include <archive.h>
#include <archive_entry.h>

#include <stdexcept>

namespace diskbuilder {

namespace {

la_ssize_t Append(struct archive*, void* sink, const void* bytes, size_t count) {
  auto* out = static_cast<std::vector<uint8_t>*>(sink);
  const auto* from = static_cast<const uint8_t*>(bytes);
  out->insert(out->end(), from, from + count);
  return static_cast<la_ssize_t>(count);
}

void Check(struct archive* writer, int status) {
  if (status < ARCHIVE_WARN) throw std::runtime_error(archive_error_string(writer));
}

}  // namespace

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
  std::vector<uint8_t> out;
  struct archive* writer = archive_write_new();
  switch (kind) {
    case ArchiveKind::Zip: Check(writer, archive_write_set_format_zip(writer)); break;
    case ArchiveKind::SevenZip: Check(writer, archive_write_set_format_7zip(writer)); break;
    case ArchiveKind::Gz:
      Check(writer, archive_write_set_format_raw(writer));
      Check(writer, archive_write_add_filter_gzip(writer));
      break;
    default:
      Check(writer, archive_write_set_format_pax_restricted(writer));
      Check(writer, kind == ArchiveKind::TarGz    ? archive_write_add_filter_gzip(writer)
                    : kind == ArchiveKind::TarBz2 ? archive_write_add_filter_bzip2(writer)
                    : kind == ArchiveKind::TarXz  ? archive_write_add_filter_xz(writer)
                                                  : archive_write_add_filter_zstd(writer));
      break;
  }
  if (!passphrase.empty()) {
    Check(writer, archive_write_set_options(writer, "zip:encryption=zipcrypt"));
    Check(writer, archive_write_set_passphrase(writer, passphrase.c_str()));
  }
  // Written as they come, not padded to tar's 10240-byte blocks.
  archive_write_set_bytes_in_last_block(writer, 1);
  Check(writer, archive_write_open(writer, &out, nullptr, Append, nullptr));
  for (const ArchiveMember& member : members) {
    struct archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, member.name.c_str());
    archive_entry_set_size(entry, static_cast<la_int64_t>(member.bytes.size()));
    archive_entry_set_filetype(entry, AE_IFREG);
    archive_entry_set_perm(entry, 0644);
    archive_entry_set_mtime(entry, 1700000000, 0);
    Check(writer, archive_write_header(writer, entry));
    if (!member.bytes.empty()) archive_write_data(writer, member.bytes.data(), member.bytes.size());
    archive_entry_free(entry);
    if (kind == ArchiveKind::Gz) break;
  }
  Check(writer, archive_write_close(writer));
  archive_write_free(writer);
  return out;
}

}  // namespace diskbuilder

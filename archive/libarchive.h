// libarchive, loaded the first time an archive is read: it binds libxml2,
// ICU, nettle and five decompressors, which a run that meets no archive
// (every plain image, the viewer) has no use for. The calls members.cpp
// makes go through a table of them.
#pragma once
#include <archive.h>
#include <archive_entry.h>

#include <string>

namespace archives {

// The calls members.cpp makes, one row each: the member of the table and the
// name libarchive exports it by. A call added here is looked up and typed
// from its row alone.
#define TROVIK_LIBARCHIVE_CALLS(CALL)                              \
  CALL(read_new, archive_read_new)                                 \
  CALL(read_free, archive_read_free)                               \
  CALL(read_support_filter_all, archive_read_support_filter_all)   \
  CALL(read_support_format_zip, archive_read_support_format_zip)   \
  CALL(read_support_format_7zip, archive_read_support_format_7zip) \
  CALL(read_support_format_rar, archive_read_support_format_rar)   \
  CALL(read_support_format_rar5, archive_read_support_format_rar5) \
  CALL(read_support_format_tar, archive_read_support_format_tar)   \
  CALL(read_support_format_cpio, archive_read_support_format_cpio) \
  CALL(read_support_format_raw, archive_read_support_format_raw)   \
  CALL(read_open_filename, archive_read_open_filename)             \
  CALL(read_open_memory, archive_read_open_memory)                 \
  CALL(read_next_header, archive_read_next_header)                 \
  CALL(read_data, archive_read_data)                               \
  CALL(error_string, archive_error_string)                         \
  CALL(errno_, archive_errno)                                      \
  CALL(format, archive_format)                                     \
  CALL(filter_code, archive_filter_code)                           \
  CALL(entry_filetype, archive_entry_filetype)                     \
  CALL(entry_pathname, archive_entry_pathname)                     \
  CALL(entry_pathname_utf8, archive_entry_pathname_utf8)           \
  CALL(entry_size, archive_entry_size)                             \
  CALL(entry_size_is_set, archive_entry_size_is_set)               \
  CALL(entry_is_encrypted, archive_entry_is_encrypted)

struct LibArchive {
#define TROVIK_LIBARCHIVE_MEMBER(member, name) decltype(&::name) member;
  TROVIK_LIBARCHIVE_CALLS(TROVIK_LIBARCHIVE_MEMBER)
#undef TROVIK_LIBARCHIVE_MEMBER
};

// The table, loaded once (libarchive.so.13); null when it cannot be, why
// then in *why.
const LibArchive* LoadLibArchive(std::string* why);

}  // namespace archives

// libarchive, loaded the first time an archive is read: it binds libxml2,
// ICU, nettle and five decompressors, which a run that meets no archive
// (every plain image, the viewer) has no use for. The calls members.cpp
// makes, through this table.
#pragma once
#include <archive.h>
#include <archive_entry.h>

#include <string>

namespace archives {

struct LibArchive {
  decltype(&::archive_read_new) read_new;
  decltype(&::archive_read_free) read_free;
  decltype(&::archive_read_support_filter_all) read_support_filter_all;
  decltype(&::archive_read_support_format_zip) read_support_format_zip;
  decltype(&::archive_read_support_format_7zip) read_support_format_7zip;
  decltype(&::archive_read_support_format_rar) read_support_format_rar;
  decltype(&::archive_read_support_format_rar5) read_support_format_rar5;
  decltype(&::archive_read_support_format_tar) read_support_format_tar;
  decltype(&::archive_read_support_format_cpio) read_support_format_cpio;
  decltype(&::archive_read_support_format_raw) read_support_format_raw;
  decltype(&::archive_read_open_filename) read_open_filename;
  decltype(&::archive_read_open_memory) read_open_memory;
  decltype(&::archive_read_next_header) read_next_header;
  decltype(&::archive_read_data) read_data;
  decltype(&::archive_error_string) error_string;
  decltype(&::archive_errno) errno_;
  decltype(&::archive_format) format;
  decltype(&::archive_filter_code) filter_code;
  decltype(&::archive_entry_filetype) entry_filetype;
  decltype(&::archive_entry_pathname) entry_pathname;
  decltype(&::archive_entry_pathname_utf8) entry_pathname_utf8;
  decltype(&::archive_entry_size) entry_size;
  decltype(&::archive_entry_size_is_set) entry_size_is_set;
  decltype(&::archive_entry_is_encrypted) entry_is_encrypted;
};

// The table, loaded once (libarchive.so.13); null when it cannot be, why
// then in *why.
const LibArchive* LoadLibArchive(std::string* why);

}  // namespace archives

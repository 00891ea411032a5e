#include "archive/libarchive.h"

#include <dlfcn.h>

namespace archives {

namespace {

struct Loaded {
  LibArchive calls{};
  bool ok = false;
  std::string why;
};

template <typename Pointer>
bool Find(void* library, const char* name, Pointer& into) {
  into = reinterpret_cast<Pointer>(dlsym(library, name));
  return into != nullptr;
}

Loaded Load() {
  Loaded loaded;
  void* library = dlopen("libarchive.so.13", RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* error = dlerror();
    loaded.why = error != nullptr ? error : "libarchive.so.13 cannot be loaded";
    return loaded;
  }
  LibArchive& c = loaded.calls;
  loaded.ok = Find(library, "archive_read_new", c.read_new) && Find(library, "archive_read_free", c.read_free) &&
              Find(library, "archive_read_support_filter_all", c.read_support_filter_all) &&
              Find(library, "archive_read_support_format_zip", c.read_support_format_zip) &&
              Find(library, "archive_read_support_format_7zip", c.read_support_format_7zip) &&
              Find(library, "archive_read_support_format_rar", c.read_support_format_rar) &&
              Find(library, "archive_read_support_format_rar5", c.read_support_format_rar5) &&
              Find(library, "archive_read_support_format_tar", c.read_support_format_tar) &&
              Find(library, "archive_read_support_format_cpio", c.read_support_format_cpio) &&
              Find(library, "archive_read_support_format_raw", c.read_support_format_raw) &&
              Find(library, "archive_read_open_filename", c.read_open_filename) &&
              Find(library, "archive_read_open_memory", c.read_open_memory) &&
              Find(library, "archive_read_next_header", c.read_next_header) &&
              Find(library, "archive_read_data", c.read_data) &&
              Find(library, "archive_error_string", c.error_string) && Find(library, "archive_errno", c.errno_) &&
              Find(library, "archive_format", c.format) && Find(library, "archive_filter_code", c.filter_code) &&
              Find(library, "archive_entry_filetype", c.entry_filetype) &&
              Find(library, "archive_entry_pathname", c.entry_pathname) &&
              Find(library, "archive_entry_pathname_utf8", c.entry_pathname_utf8) &&
              Find(library, "archive_entry_size", c.entry_size) &&
              Find(library, "archive_entry_size_is_set", c.entry_size_is_set) &&
              Find(library, "archive_entry_is_encrypted", c.entry_is_encrypted);
  if (!loaded.ok) loaded.why = "libarchive.so.13 lacks a function Trovik calls";
  return loaded;
}

}  // namespace

const LibArchive* LoadLibArchive(std::string* why) {
  static const Loaded loaded = Load();
  if (!loaded.ok && why != nullptr) *why = loaded.why;
  return loaded.ok ? &loaded.calls : nullptr;
}

}  // namespace archives

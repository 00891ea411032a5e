/*
 * Binds libarchive at run time and hands out one table of its functions. The first LoadLibArchive
 * call opens the library and resolves the names; later calls reuse that result, so a failed load
 * is not retried. The library stays open because the table points into it.
 */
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
  // Every row of the table, found by its name.
  LibArchive& calls = loaded.calls;
  loaded.ok = true;
// After one failed lookup && skips the rest, whose pointers stay null.
#define TROVIK_LIBARCHIVE_FIND(member, name) loaded.ok = loaded.ok && Find(library, #name, calls.member);
  TROVIK_LIBARCHIVE_CALLS(TROVIK_LIBARCHIVE_FIND)
#undef TROVIK_LIBARCHIVE_FIND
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

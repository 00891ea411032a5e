// The program's side of the picture module (see views/pictures.h): the
// picture calls, each loading the module the first time and calling into it.
#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <string>

#include "views/pictures.h"

#ifndef TROVIK_PICTURES_DIR
#error "TROVIK_PICTURES_DIR comes from CMakeLists.txt: the module's directory relative to the program's"
#endif

namespace views {

namespace {

struct Loaded {
  const PictureCalls* calls = nullptr;
  std::string why;  // when calls is null
};

// The directory of the running program, from /proc/self/exe.
std::string ProgramDirectory() {
  char path[PATH_MAX];
  ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return ".";
  std::string program(path, static_cast<std::size_t>(length));
  std::size_t slash = program.rfind('/');
  return slash == std::string::npos ? "." : program.substr(0, slash == 0 ? 1 : slash);
}

// Looked for beside the program (a build tree: the program and the module
// in one directory, the tests one below), then where it is installed
// relative to the program (../lib/trovik/modules from bin/).
Loaded Load() {
  Loaded loaded;
  std::string directory = ProgramDirectory();
  for (const std::string& candidate : {directory + "/" + pictureModuleName, directory + "/../" + pictureModuleName,
                                       directory + "/" TROVIK_PICTURES_DIR "/" + pictureModuleName}) {
    void* module = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
      if (access(candidate.c_str(), F_OK) == 0) loaded.why = dlerror();
      continue;
    }
    using Entry = const PictureCalls* (*)();
    auto entry = reinterpret_cast<Entry>(dlsym(module, pictureEntryName));
    if (entry != nullptr) {
      loaded.calls = entry();
      return loaded;
    }
    loaded.why = candidate + " is a picture module of another version";
    dlclose(module);
  }
  if (loaded.why.empty()) {
    loaded.why = std::string("the picture module ") + pictureModuleName + " is not installed beside the program";
  }
  return loaded;
}

// Loaded once, on the first call, and kept for the rest of the run.
const Loaded& Module() {
  static const Loaded loaded = Load();
  return loaded;
}

}  // namespace

std::string PicturesUnavailable() { return Module().calls == nullptr ? Module().why : ""; }

Art ScreenArt(const Picture& picture, int columns, int rows, ArtMode mode, CellPixels cell) {
  const PictureCalls* calls = Module().calls;
  return calls == nullptr ? Art{} : calls->screenArt(picture, columns, rows, mode, cell);
}

ArtGrid ScreenArtCells(const Picture& picture, int columns, int rows) {
  const PictureCalls* calls = Module().calls;
  return calls == nullptr ? ArtGrid{} : calls->screenArtCells(picture, columns, rows);
}

CellArea SymbolArtArea(int width, int height, int columns, int rows) {
  const PictureCalls* calls = Module().calls;
  return calls == nullptr ? CellArea{} : calls->symbolArtArea(width, height, columns, rows);
}

PngBytes EncodePng(const Picture& picture) {
  const PictureCalls* calls = Module().calls;
  return calls == nullptr ? PngBytes{{}, Module().why} : calls->encodePng(picture);
}

}  // namespace views

// The entry of the picture module (see views/pictures.h): built into
// trovik-pictures.so with screenart.cpp, screenpng.cpp and screenpixels.cpp,
// everything else hidden.
#include "views/pictures.h"

extern "C" __attribute__((visibility("default"))) const views::PictureCalls* trovik_pictures_1() {
  static const views::PictureCalls calls{&views::ScreenArt, &views::ScreenArtCells, &views::SymbolArtArea,
                                         &views::EncodePng};
  return &calls;
}

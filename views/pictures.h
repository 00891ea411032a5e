// The picture code (views/screenart.cpp through libchafa and GLib,
// views/screenpng.cpp through libpng) lives in a module of its own,
// trovik-pictures.so, loaded the first time a picture is made: a run that
// makes none (every list, check, extract, convert, the viewer until F3 on a
// SCREEN$) never binds those libraries. ScreenArt, ScreenArtCells,
// SymbolArtArea and EncodePng call into it; this is the table they call
// through.
#pragma once
#include <string>

#include "views/screenart.h"
#include "views/screenpng.h"

namespace views {

struct PictureCalls {
  decltype(&ScreenArt) screenArt;
  decltype(&ScreenArtCells) screenArtCells;
  decltype(&SymbolArtArea) symbolArtArea;
  decltype(&EncodePng) encodePng;
};

// The module's one exported name: a function returning its table. The
// number changes whenever the table or a type passed through it does.
constexpr const char* pictureEntryName = "trovik_pictures_1";
constexpr const char* pictureModuleName = "trovik-pictures.so";

// Why the module could not be loaded ("" once it is): the pictures are then
// empty, and a PNG fails with this text.
std::string PicturesUnavailable();

}  // namespace views

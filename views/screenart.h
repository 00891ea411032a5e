// A picture as character art for a terminal, made by libchafa: block symbols
// in the 16 standard terminal colours, or the picture itself as sixels or in
// the kitty graphics protocol. Pure: the bytes are returned, nothing is
// written and no terminal is asked anything (see screenquery.h for that).
//
// Scaling. Symbols: the picture fills as much of the given cell area as it
// can while keeping its shape, taking a cell to be twice as tall as it is
// wide; a 256 x 192 screen takes 8/3 columns per row (32 x 12 cells, 67 x 25
// of an 80 x 25 area). No area beyond largestArtColumns x largestArtRows is
// filled: a larger one shows nothing more of a screen. Sixels: the picture is
// drawn at the largest whole multiple of its size (2x: 512 x 384 pixels)
// that fits the area's pixels and largestSixelPixels a side, from the top
// left corner of the area, pixel for pixel; when even 1x does not fit, it is
// shrunk to fit, keeping its shape (to a whole number of bands of six rows).
// Kitty: the picture itself is sent once, as PNG, and the terminal scales it
// over the cells that multiple (or the shrunk size) covers, each way rounded
// to the nearest whole cell. When the size of a cell in pixels is not known,
// the picture is planned at 1x whatever the area, and its cells are counted
// as 8 x 16 pixels each (the VGA text cell): 32 x 12 for a screen.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "views/screenpixels.h"

namespace views {

enum class ArtMode : uint8_t {
  symbols16,     // block symbols, SGR 30-37/90-97 and 40-47/100-107
  symbolsPlain,  // block symbols alone, in the terminal's own two colours: no escape sequence
  sixel,         // one DCS sixel image: ESC P ... q ... ESC backslash
  kitty          // kitty graphics: ESC _ G a=T,f=100 ... ESC backslash, the PNG in chunks (views/kittyimage.h)
};

// The size of one terminal cell in pixels; 0 where unknown.
struct CellPixels {
  int width = 0;
  int height = 0;
};

constexpr int assumedCellWidth = 8;
constexpr int assumedCellHeight = 16;
constexpr int largestArtPixels = 8192;
constexpr int largestSixelPixels = 2048;  // 8x a screen's width
constexpr int largestArtColumns = 512;    // 2 columns to a screen pixel
constexpr int largestArtRows = 192;       // a row to a screen pixel row

struct Art {
  std::string bytes;  // UTF-8 text and escape sequences; empty when nothing fits
  int columns = 0;    // the cells the art covers, from where the cursor stands
  int rows = 0;
  int scale = 0;  // sixel and kitty: the whole multiple drawn, 0 when shrunk; symbols: 0
};

// Symbols: rows joined by line feeds (none after the last), the colours reset
// at the end of every row; a colour is sent only where it changes, and no REP
// (repeat) sequence is used. The symbols are the blank and Block Elements
// (U+2580..U+259F) but the three shades. Sixels: one image, its transparent
// margin (less than a cell) left clear. Kitty: the screen's PNG (EncodePng). A picture whose rgb does
// not hold width * height * 3 bytes, or an area without cells, gives an empty
// Art.
Art ScreenArt(const Picture& picture, int columns, int rows, ArtMode mode, CellPixels cell = {});

// One cell of the viewer's own screen. The colours are the numbers of the
// viewer's cell attributes: 0 black, 1 blue, 2 green, 3 cyan, 4 red,
// 5 magenta, 6 brown, 7 light grey, and 8..15 the bright forms of the same.
// A normal Spectrum colour lands on 1..7, a BRIGHT one on 9..15, black on 0.
struct ArtCell {
  char32_t codePoint = U' ';
  uint8_t foreground = 0;
  uint8_t background = 0;
};

struct ArtGrid {
  int columns = 0;
  int rows = 0;
  std::vector<ArtCell> cells;  // row by row, columns * rows of them
};

// Symbols again, as cells, scaled as above within columns x rows. Only
// symbols that code page 437 has are used: the blank, the full block and the
// four half blocks (U+2580, U+2584, U+2588, U+258C, U+2590).
ArtGrid ScreenArtCells(const Picture& picture, int columns, int rows);

// The cells symbol art of a width x height picture covers in a columns x rows
// area (what ScreenArt and ScreenArtCells use); 0 x 0 when nothing fits.
struct CellArea {
  int columns = 0;
  int rows = 0;
};
CellArea SymbolArtArea(int width, int height, int columns, int rows);

}  // namespace views

#include "views/screenart.h"

#include <chafa.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <memory>

#include "views/kittyimage.h"
#include "views/screenpng.h"

namespace views {

namespace {

// ---------------------------------------------------------------- chafa objects

struct ConfigUnref {
  void operator()(ChafaCanvasConfig* config) const { chafa_canvas_config_unref(config); }
};
struct CanvasUnref {
  void operator()(ChafaCanvas* canvas) const { chafa_canvas_unref(canvas); }
};
struct SymbolMapUnref {
  void operator()(ChafaSymbolMap* map) const { chafa_symbol_map_unref(map); }
};
struct TermDbUnref {
  void operator()(ChafaTermDb* db) const { chafa_term_db_unref(db); }
};
struct TermInfoUnref {
  void operator()(ChafaTermInfo* info) const { chafa_term_info_unref(info); }
};
struct StringFree {
  void operator()(GString* text) const { g_string_free(text, TRUE); }
};
using Config = std::unique_ptr<ChafaCanvasConfig, ConfigUnref>;
using Canvas = std::unique_ptr<ChafaCanvas, CanvasUnref>;
using SymbolMap = std::unique_ptr<ChafaSymbolMap, SymbolMapUnref>;
using TermDb = std::unique_ptr<ChafaTermDb, TermDbUnref>;
using TermInfo = std::unique_ptr<ChafaTermInfo, TermInfoUnref>;
using ChafaText = std::unique_ptr<GString, StringFree>;

// The pictures are small: chafa draws them in the calling thread. Worker
// threads of its own would each keep a cache of GLib's slices past their end,
// which a leak check at exit reports.
void OneThread() {
  static const bool set = [] {
    chafa_set_n_threads(1);
    return true;
  }();
  (void)set;
}

// chafa's own description of a terminal that has every sequence, not the one
// it would guess from the environment: the output must not depend on where
// the program runs.
std::string Print(ChafaCanvas* canvas) {
  TermDb db(chafa_term_db_new());
  TermInfo info(chafa_term_db_get_fallback_info(db.get()));
  ChafaText text(chafa_canvas_print(canvas, info.get()));
  if (!text) return {};
  return std::string(text->str, text->len);
}

bool UsablePicture(const Picture& picture) {
  return picture.width > 0 && picture.height > 0 && picture.width <= largestArtPixels &&
         picture.height <= largestArtPixels &&
         picture.rgb.size() == static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height) * 3;
}

// ---------------------------------------------------------------- symbols

// chafa picks each cell's colours as the nearest of its own 16-colour
// palette, which need not put the Spectrum's normal level nearer the normal
// colours than the bright ones. It is given these stand-ins instead, its own values
// of the terminal colours each Spectrum colour stands for; any other colour
// goes to chafa as it is.
constexpr uint8_t standInNormal = 0x70;
constexpr uint8_t standInNormalWhite = 0xC0;

std::array<uint8_t, 3> StandIn(int colour, bool bright) {
  uint8_t level = bright ? 0xFF : (colour == 7 ? standInNormalWhite : standInNormal);
  return {static_cast<uint8_t>((colour & 2) ? level : 0), static_cast<uint8_t>((colour & 4) ? level : 0),
          static_cast<uint8_t>((colour & 1) ? level : 0)};
}

std::vector<uint8_t> StandInPixels(const Picture& picture) {
  std::vector<uint8_t> rgb = picture.rgb;
  for (std::size_t at = 0; at + 2 < rgb.size(); at += 3) {
    const std::array<uint8_t, 3> pixel = {rgb[at], rgb[at + 1], rgb[at + 2]};
    for (int colour = 1; colour < 8; ++colour) {
      for (bool bright : {false, true}) {
        if (pixel == SpectrumRgb(colour, bright)) {
          const std::array<uint8_t, 3> standIn = StandIn(colour, bright);
          std::copy(standIn.begin(), standIn.end(), rgb.begin() + static_cast<std::ptrdiff_t>(at));
        }
      }
    }
  }
  return rgb;
}

enum class SymbolSet : uint8_t { blocks, codePage437 };

Canvas SymbolCanvas(const Picture& picture, CellArea area, SymbolSet symbols, bool coloured = true) {
  OneThread();
  SymbolMap map(chafa_symbol_map_new());
  chafa_symbol_map_add_by_range(map.get(), U' ', U' ');
  if (symbols == SymbolSet::blocks) {
    // All of Block Elements but the three shades, which stand for mixed colours.
    chafa_symbol_map_add_by_range(map.get(), 0x2580, 0x2590);
    chafa_symbol_map_add_by_range(map.get(), 0x2594, 0x259F);
  } else {
    for (gunichar block : {0x2580u, 0x2584u, 0x2588u, 0x258Cu, 0x2590u}) {
      chafa_symbol_map_add_by_range(map.get(), block, block);
    }
  }
  Config config(chafa_canvas_config_new());
  chafa_canvas_config_set_geometry(config.get(), area.columns, area.rows);
  // Without colours a symbol's ink is the terminal's foreground: the lighter
  // part of its cell.
  chafa_canvas_config_set_canvas_mode(config.get(), coloured ? CHAFA_CANVAS_MODE_INDEXED_16 : CHAFA_CANVAS_MODE_FGBG);
  chafa_canvas_config_set_pixel_mode(config.get(), CHAFA_PIXEL_MODE_SYMBOLS);
  chafa_canvas_config_set_symbol_map(config.get(), map.get());
  chafa_canvas_config_set_color_space(config.get(), CHAFA_COLOR_SPACE_RGB);
  chafa_canvas_config_set_color_extractor(config.get(), CHAFA_COLOR_EXTRACTOR_MEDIAN);
  chafa_canvas_config_set_dither_mode(config.get(), CHAFA_DITHER_MODE_NONE);
  chafa_canvas_config_set_preprocessing_enabled(config.get(), FALSE);
  chafa_canvas_config_set_work_factor(config.get(), 1.0f);
  chafa_canvas_config_set_optimizations(config.get(), CHAFA_OPTIMIZATION_REUSE_ATTRIBUTES);
  Canvas canvas(chafa_canvas_new(config.get()));
  if (!canvas) return canvas;
  const std::vector<uint8_t> rgb = StandInPixels(picture);
  chafa_canvas_draw_all_pixels(canvas.get(), CHAFA_PIXEL_RGB8, rgb.data(), picture.width, picture.height,
                               picture.width * 3);
  return canvas;
}

// chafa's 16 colours are the terminal's: 1 red, 2 green, 4 blue; the viewer's
// cell attributes have 1 blue, 2 green, 4 red.
uint8_t ViewerColour(int terminalColour) {
  constexpr uint8_t swapRedBlue[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  if (terminalColour < 0 || terminalColour > 15) return 0;
  return static_cast<uint8_t>((terminalColour & 8) | swapRedBlue[terminalColour & 7]);
}

// ---------------------------------------------------------------- sixels and kitty

struct PixelPlan {
  int scale;          // whole multiple drawn, 0 when shrunk
  int width, height;  // the picture's size on the terminal, in pixels
  int columns, rows;  // the cells that covers
  int cellWidth, cellHeight;
};

int CeilDivide(long long value, long long by) { return static_cast<int>((value + by - 1) / by); }

PixelPlan PlanPixels(const Picture& picture, int columns, int rows, CellPixels cell, int largest) {
  const bool known =
      cell.width > 0 && cell.height > 0 && cell.width <= largestArtPixels && cell.height <= largestArtPixels;
  PixelPlan plan{};
  plan.cellWidth = known ? cell.width : assumedCellWidth;
  plan.cellHeight = known ? cell.height : assumedCellHeight;
  if (!known) {
    plan.scale = 1;
    plan.width = picture.width;
    plan.height = picture.height;
    plan.columns = CeilDivide(plan.width, plan.cellWidth);
    plan.rows = CeilDivide(plan.height, plan.cellHeight);
    return plan;
  }
  const long long areaWidth = std::min<long long>(static_cast<long long>(columns) * plan.cellWidth, largest);
  const long long areaHeight = std::min<long long>(static_cast<long long>(rows) * plan.cellHeight, largest);
  plan.scale = static_cast<int>(std::min(areaWidth / picture.width, areaHeight / picture.height));
  if (plan.scale >= 1) {
    plan.width = picture.width * plan.scale;
    plan.height = picture.height * plan.scale;
  } else if (areaWidth * picture.height <= areaHeight * picture.width) {
    plan.width = static_cast<int>(areaWidth);
    plan.height = static_cast<int>(std::max<long long>(1, areaWidth * picture.height / picture.width));
  } else {
    plan.height = static_cast<int>(areaHeight);
    plan.width = static_cast<int>(std::max<long long>(1, areaHeight * picture.width / picture.height));
  }
  plan.columns = CeilDivide(plan.width, plan.cellWidth);
  plan.rows = CeilDivide(plan.height, plan.cellHeight);
  return plan;
}

// Sixels come in bands of six rows, and chafa cuts its canvas to whole bands.
// A picture shrunk to fit is planned a whole number of bands high; one drawn
// at a whole multiple gets clear rows below it up to the next band.
constexpr int sixelBand = 6;

PixelPlan PlanSixels(const Picture& picture, int columns, int rows, CellPixels cell) {
  PixelPlan plan = PlanPixels(picture, columns, rows, cell, largestSixelPixels);
  if (plan.scale == 0) {
    plan.height = std::max(sixelBand, plan.height / sixelBand * sixelBand);
    plan.width =
        static_cast<int>(std::max<long long>(1, static_cast<long long>(plan.height) * picture.width / picture.height));
  } else {
    plan.height = CeilDivide(plan.height, sixelBand) * sixelBand;
  }
  plan.columns = CeilDivide(plan.width, plan.cellWidth);
  plan.rows = CeilDivide(plan.height, plan.cellHeight);
  return plan;
}

// The picture in RGBA at scale times its size (scale 0 or 1: as it is), in
// the top left corner of a transparent bitmap of width x height pixels.
std::vector<uint8_t> PlacedPixels(const Picture& picture, int scale, int width, int height) {
  const int factor = std::max(scale, 1);
  std::vector<uint8_t> rgba(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
  const int drawnWidth = std::min(width, picture.width * factor);
  const int drawnHeight = std::min(height, picture.height * factor);
  for (int y = 0; y < drawnHeight; ++y) {
    const std::size_t sourceRow = static_cast<std::size_t>(y / factor) * static_cast<std::size_t>(picture.width);
    uint8_t* out = rgba.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 4;
    for (int x = 0; x < drawnWidth; ++x) {
      const uint8_t* in = picture.rgb.data() + (sourceRow + static_cast<std::size_t>(x / factor)) * 3;
      out[0] = in[0];
      out[1] = in[1];
      out[2] = in[2];
      out[3] = 0xFF;
      out += 4;
    }
  }
  return rgba;
}

Art SixelArt(const Picture& picture, int columns, int rows, CellPixels cell) {
  const PixelPlan plan = PlanSixels(picture, columns, rows, cell);
  OneThread();
  Config config(chafa_canvas_config_new());
  chafa_canvas_config_set_canvas_mode(config.get(), CHAFA_CANVAS_MODE_TRUECOLOR);
  chafa_canvas_config_set_dither_mode(config.get(), CHAFA_DITHER_MODE_NONE);
  chafa_canvas_config_set_preprocessing_enabled(config.get(), FALSE);
  // chafa's canvas is its cells times the cell size, cut to whole bands;
  // cells of one pixel make it exactly the size planned.
  chafa_canvas_config_set_pixel_mode(config.get(), CHAFA_PIXEL_MODE_SIXELS);
  chafa_canvas_config_set_geometry(config.get(), plan.width, plan.height);
  chafa_canvas_config_set_cell_geometry(config.get(), 1, 1);
  const int bitmapWidth = plan.scale >= 1 ? plan.width : picture.width;
  const int bitmapHeight = plan.scale >= 1 ? plan.height : picture.height;
  Canvas canvas(chafa_canvas_new(config.get()));
  if (!canvas) return {};
  const std::vector<uint8_t> rgba = PlacedPixels(picture, plan.scale, bitmapWidth, bitmapHeight);
  chafa_canvas_draw_all_pixels(canvas.get(), CHAFA_PIXEL_RGBA8_UNASSOCIATED, rgba.data(), bitmapWidth, bitmapHeight,
                               bitmapWidth * 4);
  Art art;
  art.bytes = Print(canvas.get());
  if (art.bytes.empty()) return {};
  art.columns = plan.columns;
  art.rows = plan.rows;
  art.scale = plan.scale;
  return art;
}

// The picture itself, once, as PNG: the terminal scales it to the cells the
// plan covers, rounded to the nearest whole cell each way.
Art KittyArt(const Picture& picture, int columns, int rows, CellPixels cell) {
  const PixelPlan plan = PlanPixels(picture, columns, rows, cell, largestArtPixels);
  const PngBytes png = EncodePng(picture);
  if (!png.error.empty()) return {};
  Art art;
  art.columns = std::max(1, (plan.width + plan.cellWidth / 2) / plan.cellWidth);
  art.rows = std::max(1, (plan.height + plan.cellHeight / 2) / plan.cellHeight);
  art.scale = plan.scale;
  art.bytes = KittyImage(png.bytes, art.columns, art.rows);
  return art;
}

}  // namespace

CellArea SymbolArtArea(int width, int height, int columns, int rows) {
  if (width <= 0 || height <= 0 || columns <= 0 || rows <= 0) return {};
  // A cell is twice as tall as wide: columns / (2 * rows) = width / height.
  const long long columnsForRows = (2LL * rows * width + height / 2) / height;
  if (columnsForRows <= columns) return {static_cast<int>(std::max(1LL, columnsForRows)), rows};
  const long long rowsForColumns = (static_cast<long long>(columns) * height + width) / (2LL * width);
  return {columns, static_cast<int>(std::max(1LL, rowsForColumns))};
}

Art ScreenArt(const Picture& picture, int columns, int rows, ArtMode mode, CellPixels cell) {
  if (!UsablePicture(picture) || columns <= 0 || rows <= 0) return {};
  columns = std::min(columns, largestArtColumns);
  rows = std::min(rows, largestArtRows);
  if (mode == ArtMode::kitty) return KittyArt(picture, columns, rows, cell);
  if (mode == ArtMode::sixel) return SixelArt(picture, columns, rows, cell);
  const CellArea area = SymbolArtArea(picture.width, picture.height, columns, rows);
  Canvas canvas = SymbolCanvas(picture, area, SymbolSet::blocks, mode == ArtMode::symbols16);
  if (!canvas) return {};
  Art art;
  art.bytes = Print(canvas.get());
  if (art.bytes.empty()) return {};
  art.columns = area.columns;
  art.rows = area.rows;
  return art;
}

ArtGrid ScreenArtCells(const Picture& picture, int columns, int rows) {
  if (!UsablePicture(picture) || columns <= 0 || rows <= 0) return {};
  columns = std::min(columns, largestArtColumns);
  rows = std::min(rows, largestArtRows);
  const CellArea area = SymbolArtArea(picture.width, picture.height, columns, rows);
  Canvas canvas = SymbolCanvas(picture, area, SymbolSet::codePage437);
  if (!canvas) return {};
  ArtGrid grid{area.columns, area.rows, {}};
  grid.cells.reserve(static_cast<std::size_t>(area.columns) * static_cast<std::size_t>(area.rows));
  for (int y = 0; y < area.rows; ++y) {
    for (int x = 0; x < area.columns; ++x) {
      gint foreground = -1;
      gint background = -1;
      // Raw colours are the palette numbers; the other kind are RGB values.
      chafa_canvas_get_raw_colors_at(canvas.get(), x, y, &foreground, &background);
      ArtCell cell;
      cell.codePoint = chafa_canvas_get_char_at(canvas.get(), x, y);
      // A blank or a full block leaves one of its colours unused (-1).
      if (foreground < 0) foreground = background;
      if (background < 0) background = foreground;
      cell.foreground = ViewerColour(foreground);
      cell.background = ViewerColour(background);
      grid.cells.push_back(cell);
    }
  }
  return grid;
}

}  // namespace views

// A screen as character art through libchafa: how much of the cell area the
// symbols take, the colours they land on, and the sixel and kitty images at
// whole multiples of the screen's size.
#include <dirent.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "pngreader.h"
#include "screenbuilder.h"
#include "views/screenart.h"
#include "views/screenpixels.h"

namespace {

using Bytes = std::vector<uint8_t>;
using testsupport::ScreenBuilder;

// The flash phase is fixed at false, so FLASH cells would show their first phase. Only the picture
// is kept; the count of missing bytes is dropped, because the builder supplies the whole screen.
views::Picture Screen(const Bytes& bytes) { return views::ScreenPixels(bytes, false).picture; }

// Cells of different colours with some ink: something for chafa to draw.
views::Picture BusyPicture() {
  // Ink follows the column and paper the row, with BRIGHT on the right half, so neighbouring cells
  // differ in both directions. Where (column + 3) % 8 equals row % 8, as at column 5, row 0, ink
  // and paper match and the cell is one flat colour whatever its pixels.
  ScreenBuilder screen;
  for (int row = 0; row < 24; ++row) {
    for (int column = 0; column < 32; ++column) screen.Cell(column, row, (column + 3) % 8, row % 8, column > 15);
  }
  for (int y = 0; y < 192; ++y) {
    for (int x = 0; x < 256; ++x) {
      // The integer divisions give all 64 pixels of a cell the same answer, so a cell is either
      // all ink or all paper. Cells (0,0), (3,0) and (1,2) are inked, which makes diagonals of
      // solid blocks.
      if ((x / 8 + y / 8) % 3 == 0) screen.Pixel(x, y);
    }
  }
  return Screen(screen.Bytes());
}

// ---------------------------------------------------------------- reading the output

bool StartsWith(const std::string& text, const std::string& start) { return text.compare(0, start.size(), start) == 0; }
// The size check has to come first: for a text shorter than the end, the unsigned subtraction
// would wrap to a huge position and compare would throw instead of returning false.
bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The text without its CSI sequences, each SGR parameter kept aside.
struct Visible {
  // Holds one entry more than the text has newlines, so output that ended in a newline would show
  // as one row too many.
  std::vector<std::string> lines;
  // Parameters of all SGR sequences in the order they came, with an empty one stored as 0.
  std::vector<int> sgrParameters;
  std::set<char> otherFinals;  // finals of CSI sequences other than SGR
};

// Walks the bytes once and sorts them three ways: CSI sequences are taken apart, newlines start a
// new row, and everything else goes to the current row. An escape that does not begin a CSI lands
// in the row as text, where CodePoints counts it and the column check then fails.
Visible ReadSymbols(const std::string& bytes) {
  Visible visible;
  visible.lines.emplace_back();
  for (std::size_t at = 0; at < bytes.size();) {
    if (bytes[at] == '\x1b' && at + 1 < bytes.size() && bytes[at + 1] == '[') {
      // The parameters start after ESC and the bracket; the scan stops at the first byte from 0x40
      // to 0x7E, which ends a CSI sequence and names its kind.
      std::size_t end = at + 2;
      while (end < bytes.size() && (bytes[end] < 0x40 || bytes[end] > 0x7E)) ++end;
      // A sequence cut off by the end of the text has no final byte to judge, so reading stops and
      // what was read before it is returned.
      if (end >= bytes.size()) break;
      if (bytes[end] == 'm') {
        std::string parameters = bytes.substr(at + 2, end - at - 2);
        std::size_t start = 0;
        // The comparison includes the end so that an empty list still gives one parameter: ESC [ m
        // is read as 0, the reset. With "0;31" start goes 0, 2, 5, giving 0 and 31, and then
        // passes the size of 4.
        while (start <= parameters.size()) {
          std::size_t stop = parameters.find(';', start);
          if (stop == std::string::npos) stop = parameters.size();
          visible.sgrParameters.push_back(std::atoi(parameters.substr(start, stop - start).c_str()));
          start = stop + 1;
        }
      } else {
        visible.otherFinals.insert(bytes[end]);
      }
      at = end + 1;
    } else if (bytes[at] == '\n') {
      visible.lines.emplace_back();
      ++at;
    } else {
      // Bytes are copied one at a time, so a multi-byte UTF-8 symbol stays whole in its row and is
      // counted as one only later, in CodePoints.
      visible.lines.back() += bytes[at++];
    }
  }
  return visible;
}

// Counts each byte that is not a UTF-8 continuation byte (binary 10xxxxxx). The full block, E2 96
// 88, counts once, so the result is the number of cells as long as each symbol is one code point.
int CodePoints(const std::string& utf8) {
  int count = 0;
  for (char byte : utf8) {
    if ((static_cast<uint8_t>(byte) & 0xC0) != 0x80) ++count;
  }
  return count;
}

// Returns 0 to 63 for a base64 digit and -1 for anything else, including the '=' padding, which
// the decoding loop in the kitty test skips.
int Base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// ---------------------------------------------------------------- sizes

struct AreaCase {
  const char* name;
  // The picture's size in pixels, then the space offered in cells.
  int width, height, columns, rows;
  int wantColumns, wantRows;
};

// GoogleTest finds this overload by argument type and prints the case's name in messages instead
// of a dump of the struct's bytes. The other case structs have one for the same reason.
void PrintTo(const AreaCase& c, std::ostream* out) { *out << c.name; }

class SymbolAreas : public testing::TestWithParam<AreaCase> {};

TEST_P(SymbolAreas, Fit) {
  const AreaCase& c = GetParam();
  const views::CellArea area = views::SymbolArtArea(c.width, c.height, c.columns, c.rows);
  EXPECT_EQ(area.columns, c.wantColumns);
  EXPECT_EQ(area.rows, c.wantRows);
}

// The expected sizes take a cell to be twice as tall as it is wide. For Viewer, 25 rows give 25 *
// 2 * 256 / 192 = 66.7, so 67 columns. For Narrow, 10 columns give 10 * 192 / 256 / 2 = 3.75, so 4
// rows. OneCell shows that a side never rounds down to zero here, while a zero in the picture or
// the window gives 0 x 0.
INSTANTIATE_TEST_SUITE_P(
    Areas, SymbolAreas,
    testing::Values(AreaCase{"Viewer", 256, 192, 80, 25, 67, 25}, AreaCase{"Exact", 256, 192, 32, 24, 32, 12},
                    AreaCase{"Narrow", 256, 192, 10, 100, 10, 4}, AreaCase{"Wide", 256, 192, 200, 6, 16, 6},
                    AreaCase{"OneCell", 256, 192, 1, 1, 1, 1}, AreaCase{"Square", 100, 100, 80, 25, 50, 25},
                    AreaCase{"NoColumns", 256, 192, 0, 25, 0, 0}, AreaCase{"NoPicture", 0, 192, 80, 25, 0, 0}),
    [](const testing::TestParamInfo<AreaCase>& info) { return std::string(info.param.name); });

TEST(ScreenArt, SymbolsFillTheirRowsAndColumnsIn16Colours) {
  const views::Picture picture = BusyPicture();
  for (const auto& area : {std::pair{80, 25}, std::pair{32, 24}, std::pair{40, 40}, std::pair{3, 1}}) {
    const views::Art art = views::ScreenArt(picture, area.first, area.second, views::ArtMode::symbols16);
    // The expected size comes from the same function that the SymbolAreas cases pin to written-out
    // numbers, so this test checks that the drawing agrees with it.
    const views::CellArea want = views::SymbolArtArea(256, 192, area.first, area.second);
    EXPECT_EQ(art.columns, want.columns);
    EXPECT_EQ(art.rows, want.rows);
    // Symbols have no whole pixel multiple, so the scale stays 0.
    EXPECT_EQ(art.scale, 0);
    // The closing reset keeps the last cell's colours from running into whatever is printed after
    // the art.
    EXPECT_TRUE(EndsWith(art.bytes, "\x1b[0m"));
    const Visible visible = ReadSymbols(art.bytes);
    // An exact count also rules out a newline after the last row.
    ASSERT_EQ(static_cast<int>(visible.lines.size()), want.rows) << area.first << "x" << area.second;
    for (const std::string& line : visible.lines) EXPECT_EQ(CodePoints(line), want.columns) << line;
    // Cursor movement or clearing would tie the art to one place on the screen; with SGR alone,
    // the caller can put each row where it likes.
    EXPECT_TRUE(visible.otherFinals.empty()) << "only SGR sequences";
    for (int parameter : visible.sgrParameters) {
      // The ranges are the normal and bright foregrounds and backgrounds. Extended colours fail at
      // their leading 38 or 48, and attributes such as bold (1) or inverse (7) fail as well.
      const bool colour = (parameter >= 30 && parameter <= 37) || (parameter >= 40 && parameter <= 47) ||
                          (parameter >= 90 && parameter <= 97) || (parameter >= 100 && parameter <= 107);
      EXPECT_TRUE(parameter == 0 || colour) << "SGR " << parameter;
    }
  }
}

// A screen of one colour: only that colour's SGR numbers, normal ones for a
// normal Spectrum colour (30-37, 40-47), bright ones for a BRIGHT one.
TEST(ScreenArt, SymbolsOfOneColourUseItsTerminalColour) {
  for (int index = 0; index < 16; ++index) {
    const int colour = index % 8;
    // BRIGHT black is the same black, so index 8 is expected to use the normal numbers 30 and 40,
    // not 90 and 100.
    const bool bright = index >= 8 && colour != 0;
    ScreenBuilder screen;
    // The colour goes into the PAPER bits, 3 to 5, with BRIGHT in bit 6; the ink stays 0 and no
    // pixel is set, so it must not show. Index 10 gives 0x40 | 2 << 3 = 0x50.
    screen.AllCells(static_cast<uint8_t>((index >= 8 ? 0x40 : 0) | colour << 3));
    const views::Art art = views::ScreenArt(Screen(screen.Bytes()), 8, 3, views::ArtMode::symbols16);
    // The terminal's numbering: 1 red, 2 green, 4 blue.
    const int terminal = ((colour >> 1) & 1) | ((colour >> 2) & 1) << 1 | (colour & 1) << 2;
    // The Spectrum has blue in bit 0, red in bit 1 and green in bit 2, so the bits are moved to
    // the terminal's places. Yellow, 6, becomes 3: index 6 allows 33 and 43, index 14 allows 93
    // and 103. The 0 is the reset.
    const std::set<int> allowed = {0, (bright ? 90 : 30) + terminal, (bright ? 100 : 40) + terminal};
    const Visible visible = ReadSymbols(art.bytes);
    // More than one parameter is required, since a lone closing reset would let the loop below
    // pass without any colour being seen.
    EXPECT_GT(visible.sgrParameters.size(), 1u);
    for (int parameter : visible.sgrParameters) EXPECT_EQ(allowed.count(parameter), 1u) << index << ": " << parameter;
  }
}

// ---------------------------------------------------------------- cells and their colours

// The viewer's colour numbers of the Spectrum's colours: normal, then BRIGHT.
constexpr uint8_t viewerColour[16] = {0, 1, 4, 5, 2, 3, 6, 7, 0, 9, 12, 13, 10, 11, 14, 15};

// What the top and the bottom half of a cell show.
std::pair<int, int> Halves(const views::ArtCell& cell) {
  // Spaces and full blocks give one colour twice, and the half blocks split it, so different ways
  // to draw the same cell compare equal. Any other symbol, such as a left half block, gives -1
  // twice, which no expected pair contains.
  switch (cell.codePoint) {
    case U' ': return {cell.background, cell.background};
    case U'\u2588': return {cell.foreground, cell.foreground};
    case U'\u2580': return {cell.foreground, cell.background};
    case U'\u2584': return {cell.background, cell.foreground};
    default: return {-1, -1};
  }
}

// 32 x 12 cells over a screen of paper only: each cell is two attribute rows,
// all 16 colours appear on top and below, some cells the same in both halves.
TEST(ScreenArtCells, EachHalfCellShowsItsColour) {
  ScreenBuilder screen;
  // Takes an attribute row, two of which make one cell row. In even cell rows the lower half is
  // three colours further on; in odd ones both halves match. Column 0 gives 0 and 3 for rows 0 and
  // 1, then 1 and 1 for rows 2 and 3. Every second block of eight columns adds 8 for BRIGHT.
  auto colourOf = [](int column, int row) {
    const int pair = row / 2;
    const int shift = row % 2 == 1 && pair % 2 == 0 ? 3 : 0;
    return ((column + pair + shift) % 8) + (column / 8 % 2) * 8;
  };
  for (int row = 0; row < 24; ++row) {
    for (int column = 0; column < 32; ++column) {
      const int colour = colourOf(column, row);
      screen.Cell(column, row, 0, colour % 8, colour >= 8);
    }
  }
  // A 32 x 24 window yields 32 x 12 cells, so each one covers exactly 8 x 16 pixels and no colours
  // have to be mixed.
  const views::ArtGrid grid = views::ScreenArtCells(Screen(screen.Bytes()), 32, 24);
  ASSERT_EQ(grid.columns, 32);
  ASSERT_EQ(grid.rows, 12);
  // Has to stop the test on failure, because the loop below indexes the cells by y * 32 + x.
  ASSERT_EQ(grid.cells.size(), 32u * 12u);
  for (int y = 0; y < 12; ++y) {
    for (int x = 0; x < 32; ++x) {
      const views::ArtCell& cell = grid.cells[static_cast<std::size_t>(y * 32 + x)];
      // The table turns the Spectrum's order into the viewer's. Cell 2,0 has red (2) above and
      // cyan (5) below, so the pair expected is 4 and 5 in... viewer numbers: 4 and 3.
      const std::pair<int, int> want = {viewerColour[colourOf(x, 2 * y)], viewerColour[colourOf(x, 2 * y + 1)]};
      EXPECT_EQ(Halves(cell), want) << "cell " << x << "," << y << " U+" << std::hex
                                    << static_cast<uint32_t>(cell.codePoint);
    }
  }
}

TEST(ScreenArtCells, UseOnlyCodePage437BlocksIn16Colours) {
  // Space, upper, lower, full, left and right half blocks. Chafa knows many more symbols, so this
  // set fails if the choice of symbols is widened beyond what the viewer's character set holds.
  const std::set<char32_t> allowed = {U' ', U'\u2580', U'\u2584', U'\u2588', U'\u258C', U'\u2590'};
  for (const auto& area : {std::pair{80, 25}, std::pair{32, 24}, std::pair{7, 3}}) {
    const views::ArtGrid grid = views::ScreenArtCells(BusyPicture(), area.first, area.second);
    const views::CellArea want = views::SymbolArtArea(256, 192, area.first, area.second);
    EXPECT_EQ(grid.columns, want.columns);
    EXPECT_EQ(grid.rows, want.rows);
    ASSERT_EQ(grid.cells.size(), static_cast<std::size_t>(want.columns * want.rows));
    std::set<int> colours;
    for (const views::ArtCell& cell : grid.cells) {
      EXPECT_EQ(allowed.count(cell.codePoint), 1u) << "U+" << std::hex << static_cast<uint32_t>(cell.codePoint);
      EXPECT_LE(cell.foreground, 15);
      EXPECT_LE(cell.background, 15);
      colours.insert(cell.foreground);
      colours.insert(cell.background);
    }
    // Checked at the largest area only: its 67 x 25 cells are small enough to keep the picture's
    // colours apart, while a 7 x 3 grid has to fit many screen cells into each of its own. The
    // bound keeps a grid of one or two colours from passing the range checks above.
    if (area.first == 80) {
      EXPECT_GE(colours.size(), 8u);
    }
  }
}

TEST(ScreenArt, NothingToDrawGivesNothing) {
  const views::Picture empty;
  // Claims 256 x 192 pixels, which need 147,456 bytes of RGB, but holds 100. Drawing has to
  // compare the buffer with the size before it reads any pixels.
  const views::Picture shortRgb{256, 192, Bytes(100, 0)};
  for (views::ArtMode mode : {views::ArtMode::symbols16, views::ArtMode::sixel, views::ArtMode::kitty}) {
    for (const views::Picture* picture : {&empty, &shortRgb}) {
      const views::Art art = views::ScreenArt(*picture, 80, 25, mode);
      EXPECT_TRUE(art.bytes.empty());
      EXPECT_EQ(art.columns, 0);
    }
    // Here the picture is good and the window is not: zero and negative sizes must both give empty
    // output in each mode.
    EXPECT_TRUE(views::ScreenArt(BusyPicture(), 0, 25, mode).bytes.empty());
    EXPECT_TRUE(views::ScreenArt(BusyPicture(), 80, -1, mode).bytes.empty());
  }
  EXPECT_TRUE(views::ScreenArtCells(empty, 80, 25).cells.empty());
  EXPECT_TRUE(views::ScreenArtCells(BusyPicture(), 80, 0).cells.empty());
}

// ---------------------------------------------------------------- sixels and kitty

struct PixelCase {
  const char* name;
  int columns, rows;
  // The pixel size of one terminal cell; empty braces stand for a terminal that did not tell.
  views::CellPixels cell;
  int scale;          // the whole multiple, 0 when shrunk
  int width, height;  // the pixels drawn
  int wantColumns, wantRows;
};

void PrintTo(const PixelCase& c, std::ostream* out) { *out << c.name; }

class PixelArt : public testing::TestWithParam<PixelCase> {};

TEST_P(PixelArt, Sixel) {
  const PixelCase& c = GetParam();
  // The scale, the cells and the raster size are all checked on one image, so the cells reported
  // have to match the pixels really sent.
  const views::Art art = views::ScreenArt(BusyPicture(), c.columns, c.rows, views::ArtMode::sixel, c.cell);
  EXPECT_EQ(art.scale, c.scale);
  EXPECT_EQ(art.columns, c.wantColumns);
  EXPECT_EQ(art.rows, c.wantRows);
  EXPECT_TRUE(StartsWith(art.bytes, "\x1bP"));
  EXPECT_TRUE(EndsWith(art.bytes, "\x1b\\"));
  // The raster attributes: pixel aspect 1:1, then the size.
  const std::string raster = "\"1;1;" + std::to_string(c.width) + ";" + std::to_string(c.height);
  // Only digits and semicolons may stand between ESC P and the 'q' that opens the sixel data, so
  // the first 'q' is that one and the raster attributes must follow it directly.
  const std::size_t q = art.bytes.find('q');
  ASSERT_NE(q, std::string::npos);
  // The message drops the first byte, the ESC, so that a failure prints as text and does not start
  // a sixel image in the terminal.
  EXPECT_EQ(art.bytes.compare(q + 1, raster.size(), raster), 0) << art.bytes.substr(0, 40).substr(1);
  EXPECT_EQ(art.bytes.find("\x1bP", 1), std::string::npos) << "one image only";
}

// Cells are rounded up so that they cover the whole image. In TwiceIn10x20 the window is 800 x 500
// pixels, which holds 2x; 512 / 10 = 51.2 becomes 52 columns and 384 / 20 = 19.2 becomes 20 rows.
// Shrunk has 80 x 80 pixels, less than one screen, so the image is 80 x 60 and the scale 0. With
// unknown cells the size stays 1x over 32 x 12 cells, even when the window is smaller.
INSTANTIATE_TEST_SUITE_P(Areas, PixelArt,
                         testing::Values(PixelCase{"UnknownCells", 40, 20, {}, 1, 256, 192, 32, 12},
                                         PixelCase{"UnknownCellsBig", 200, 100, {}, 1, 256, 192, 32, 12},
                                         PixelCase{"UnknownCellsSmall", 10, 5, {}, 1, 256, 192, 32, 12},
                                         PixelCase{"TwiceIn10x20", 80, 25, {10, 20}, 2, 512, 384, 52, 20},
                                         PixelCase{"ThriceIn9x18", 100, 40, {9, 18}, 3, 768, 576, 86, 32},
                                         PixelCase{"ExactCells", 64, 24, {8, 16}, 2, 512, 384, 64, 24},
                                         PixelCase{"Shrunk", 10, 5, {8, 16}, 0, 80, 60, 10, 4},
                                         PixelCase{"ShrunkTall", 20, 2, {10, 18}, 0, 48, 36, 5, 2}),
                         [](const testing::TestParamInfo<PixelCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- kitty

// The chunks of a kitty image: each ESC _ G keys ; payload ESC backslash.
struct KittyChunk {
  std::string keys;
  std::string payload;
};

// Strict on purpose: a byte outside a chunk, a missing terminator or a missing semicolon gives an
// empty list, which the caller's ASSERT_FALSE turns into a failure.
std::vector<KittyChunk> KittyChunks(const std::string& bytes) {
  std::vector<KittyChunk> chunks;
  std::size_t at = 0;
  while (at < bytes.size()) {
    if (bytes.compare(at, 3, "\x1b_G") != 0) return {};
    const std::size_t end = bytes.find("\x1b\\", at);
    const std::size_t semicolon = bytes.find(';', at);
    // A semicolon that is not found is npos, which is greater than any end, so the one comparison
    // also catches a chunk without a payload separator.
    if (end == std::string::npos || semicolon > end) return {};
    chunks.push_back({bytes.substr(at + 3, semicolon - at - 3), bytes.substr(semicolon + 1, end - semicolon - 1)});
    at = end + 2;
  }
  return chunks;
}

struct KittyCase {
  const char* name;
  int columns, rows;
  views::CellPixels cell;
  int scale;
  int wantColumns, wantRows;  // the picture's pixels over the cells, to the nearest whole cell
};

void PrintTo(const KittyCase& c, std::ostream* out) { *out << c.name; }

class KittyArt : public testing::TestWithParam<KittyCase> {};

// The screen goes once, as the PNG of its 256 x 192 pixels, whatever the
// window: the terminal scales it over the cells named.
TEST_P(KittyArt, SendsThePngOnceOverTheCellsItCovers) {
  const KittyCase& c = GetParam();
  const views::Picture picture = BusyPicture();
  const views::Art art = views::ScreenArt(picture, c.columns, c.rows, views::ArtMode::kitty, c.cell);
  EXPECT_EQ(art.scale, c.scale);
  EXPECT_EQ(art.columns, c.wantColumns);
  EXPECT_EQ(art.rows, c.wantRows);
  const std::vector<KittyChunk> chunks = KittyChunks(art.bytes);
  ASSERT_FALSE(chunks.empty()) << art.bytes.substr(0, 60).substr(1);
  // The first chunk carries the whole command: a=T transmits and shows, f=100 says PNG, c and r
  // are the cells to cover. m=1 announces more chunks and m=0 ends the image, so a single chunk
  // must already say 0.
  EXPECT_EQ(chunks.front().keys, "a=T,f=100,c=" + std::to_string(c.wantColumns) + ",r=" + std::to_string(c.wantRows) +
                                     (chunks.size() == 1 ? ",m=0" : ",m=1"));
  std::string payload;
  for (std::size_t k = 0; k < chunks.size(); ++k) {
    if (k > 0) {
      EXPECT_EQ(chunks[k].keys, k + 1 == chunks.size() ? "m=0" : "m=1") << "chunk " << k;
    }
    // The kitty protocol allows at most 4096 base64 bytes in a chunk.
    EXPECT_LE(chunks[k].payload.size(), 4096u) << "chunk " << k;
    payload += chunks[k].payload;
  }
  Bytes png;
  unsigned bits = 0;
  int count = 0;
  for (char digit : payload) {
    const int value = Base64Value(digit);
    if (value < 0) continue;
    // Each digit adds six bits, and a byte leaves as soon as eight are waiting. For "iV" the
    // values are 34 and 21: 34 * 64 + 21 = 2197, count is 12, and 2197 >> 4 = 137, or 0x89, a
    // PNG's first byte; four bits stay for the next digit. Old bits run off the top of the
    // unsigned value harmlessly.
    bits = (bits << 6) | static_cast<unsigned>(value);
    count += 6;
    if (count >= 8) {
      count -= 8;
      png.push_back(static_cast<uint8_t>((bits >> count) & 0xFF));
    }
  }
  // Compressed: far less than the 196,608 bytes of the screen's RGBA.
  EXPECT_LT(art.bytes.size(), 40000u);
  // Placed after the checks on cells, keys and chunks, so those still run on a machine without the
  // PNG reader.
  if (!testsupport::HavePngToPnm()) GTEST_SKIP() << "pngtopnm (netpbm) is not installed: no reader to check with";
  const testsupport::DecodedPng decoded = testsupport::DecodePng(png);
  ASSERT_EQ(decoded.error, "");
  EXPECT_EQ(decoded.width, 256);
  EXPECT_EQ(decoded.height, 192);
  // Compared inside EXPECT_TRUE so that a difference does not print two buffers of 147,456 bytes.
  EXPECT_TRUE(decoded.rgb == picture.rgb) << "the pixels differ";
}

// Unlike the sixel cases, cells round to the nearest, because the terminal fits the image to them:
// 51.2 gives 51 columns here and 52 there. In AtTheCap the window could hold 125x across, but 32x
// is the limit, and 8192 / 16 = 512 columns by 6144 / 32 = 192 rows.
INSTANTIATE_TEST_SUITE_P(Areas, KittyArt,
                         testing::Values(KittyCase{"UnknownCells", 40, 20, {}, 1, 32, 12},
                                         KittyCase{"UnknownCellsSmall", 10, 5, {}, 1, 32, 12},
                                         KittyCase{"TwiceIn10x20", 80, 25, {10, 20}, 2, 51, 19},
                                         KittyCase{"ThriceIn9x18", 100, 40, {9, 18}, 3, 85, 32},
                                         KittyCase{"ExactCells", 64, 24, {8, 16}, 2, 64, 24},
                                         KittyCase{"Shrunk", 10, 5, {8, 16}, 0, 10, 4},
                                         KittyCase{"ShrunkTall", 20, 2, {10, 18}, 0, 5, 2},
                                         // 4K: 3840 x 2144 pixels in cells of 16 x 32 hold 11x: 2816 x 2112.
                                         KittyCase{"FourK", 240, 67, {16, 32}, 11, 176, 66},
                                         // The 8192-pixel cap of the plan: 32 x 256 = 8192.
                                         KittyCase{"AtTheCap", 2000, 2000, {16, 32}, 32, 512, 192}),
                         [](const testing::TestParamInfo<KittyCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- caps

// A window that claims to be enormous costs no more than one of the largest
// useful size: sixels stop at 2048 pixels a side (8x the screen), symbols at
// 512 x 192 cells.
TEST(ScreenArt, StopsAtTheLargestUsefulSize) {
  const views::Picture picture = BusyPicture();
  // The window is 10,000 x 20,000 pixels and would hold 39x across, so the 8 below can only come
  // from the cap.
  const views::Art sixels = views::ScreenArt(picture, 1000, 1000, views::ArtMode::sixel, {10, 20});
  EXPECT_EQ(sixels.scale, 8);
  const std::size_t q = sixels.bytes.find('q');
  ASSERT_NE(q, std::string::npos);
  EXPECT_EQ(sixels.bytes.compare(q + 1, 14, "\"1;1;2048;1536"), 0) << sixels.bytes.substr(q, 20);
  for (const auto& [columns, rows] : {std::pair{65535, 65535}, std::pair{5000, 2000}}) {
    const views::Art symbols = views::ScreenArt(picture, columns, rows, views::ArtMode::symbols16);
    // 512 columns at two to one need 512 * 192 / 256 / 2 = 192 rows, so both limits are met at
    // once and the picture keeps its shape.
    EXPECT_EQ(symbols.columns, 512) << columns << "x" << rows;
    EXPECT_EQ(symbols.rows, 192) << columns << "x" << rows;
    const views::ArtGrid cells = views::ScreenArtCells(picture, columns, rows);
    EXPECT_EQ(cells.columns, 512) << columns << "x" << rows;
    EXPECT_EQ(cells.rows, 192) << columns << "x" << rows;
  }
}

// ---------------------------------------------------------------- threads

int ThreadCount() {
  // Linux lists one directory per live thread of the process here; entries that start with a dot
  // are not threads. Returns -1 if the list cannot be opened.
  int count = 0;
  DIR* tasks = opendir("/proc/self/task");
  if (tasks == nullptr) return -1;
  while (dirent* entry = readdir(tasks)) count += entry->d_name[0] != '.';
  closedir(tasks);
  return count;
}

// chafa draws in the calling thread: no worker thread starts, so none ends
// with a cache of GLib's slices still its own, which the leak check at exit
// would report now and then (as image_fuzz did).
TEST(ScreenArt, DrawsInTheCallingThread) {
  const int before = ThreadCount();
  // Without this, a list that cannot be opened would give -1 both times and the final comparison
  // would pass.
  ASSERT_GT(before, 0);
  const views::Picture picture = BusyPicture();
  // Repeated over both symbol paths and the sixel one, with large areas among them; a worker left
  // waiting after any call would raise the count at the end.
  for (int round = 0; round < 3; ++round) {
    EXPECT_FALSE(views::ScreenArt(picture, 200, 60, views::ArtMode::symbols16).bytes.empty());
    EXPECT_FALSE(views::ScreenArt(picture, 80, 25, views::ArtMode::sixel, {10, 20}).bytes.empty());
    EXPECT_FALSE(views::ScreenArtCells(picture, 80, 23).cells.empty());
  }
  EXPECT_EQ(ThreadCount(), before);
}

}  // namespace

// The full-screen file view (F3): code points to CP437 cells, the scroll
// bounds, and the view itself on a disk of a BASIC program, a SCREEN$, a
// text and code, run in process: what each view shows, row by row, and the
// list given back cell for cell.
#include "browser/fileview.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <dirent.h>
#include <string>
#include <vector>

#include "browser/loadeddisk.h"
#include "browser/visiblelist.h"
#include "files.h"
#include "image/catalogfile.h"
#include "image/open.h"
#include "sharedimages.h"
#include "views/basic.h"
#include "views/fileview.h"
#include "headless.h"
#include "platform/keyboard.h"
#include "platform/keycodes.h"
#include "platform/render.h"
#include "platform/video.h"
#include "screen/message.h"
#include "screenbuilder.h"
#include "viewdisk.h"
#include "views/screenart.h"
#include "views/screenpixels.h"
#include "views/z80disassembly.h"

namespace {

using namespace platform;
using base::Cp437CodePoint;
using browser::Cp437Of;
using testsupport::AttributeAt;
using testsupport::RowText;
using views::ViewKind;

// ---------------------------------------------------------------- glyphs

TEST(FileViewGlyphs, EveryCp437GlyphComesBackAsItsOwnCode) {
  // Both ends stay out of the loop: 0xFF is checked through the no-break space below, and code 0
  // is not asked for here.
  for (int code = 0x01; code <= 0xFE; ++code) {
    browser::Cp437Glyph glyph = Cp437Of(Cp437CodePoint(static_cast<uint8_t>(code)));
    EXPECT_EQ(glyph.code, code) << "code " << code;
    EXPECT_FALSE(glyph.standIn) << "code " << code;
  }
  EXPECT_EQ(Cp437Of(U'\u00A0').code, 0xFF);  // the no-break space ByteGlyph gives 0xFF
}

TEST(FileViewGlyphs, GlyphsCp437LacksBecomeTheirNearest) {
  const struct {
    const char* what;
    char32_t point;
    uint8_t code;
    // True where an ordinary character is shown for one CP437 lacks; LineCells gives such a cell a
    // colour of its own.
    bool standIn;
  } cases[] = {
      // The sixteen block graphics of the Spectrum, 0x80..0x8F.
      {"blank", U' ', 0x20, false},
      {"upper right quadrant", U'\u259D', 0xB0, false},
      {"upper left quadrant", U'\u2598', 0xB0, false},
      {"upper half", U'\u2580', 0xDF, false},
      {"lower right quadrant", U'\u2597', 0xB0, false},
      {"right half", U'\u2590', 0xDE, false},
      {"upper left and lower right", U'\u259A', 0xB1, false},
      {"all but lower left", U'\u259C', 0xB2, false},
      {"lower left quadrant", U'\u2596', 0xB0, false},
      {"upper right and lower left", U'\u259E', 0xB1, false},
      {"left half", U'\u258C', 0xDD, false},
      {"all but lower right", U'\u259B', 0xB2, false},
      {"lower half", U'\u2584', 0xDC, false},
      {"all but upper left", U'\u259F', 0xB2, false},
      {"all but upper right", U'\u2599', 0xB2, false},
      {"full block", U'\u2588', 0xDB, false},
      // User-defined graphics and the Spectrum's own characters.
      {"UDG A", U'\u24B6', 'A', true},
      {"UDG U", U'\u24CA', 'U', true},
      {"copyright sign", U'\u00A9', 'c', true},
      {"pound sign", U'\u00A3', 0x9C, false},
      {"middle dot of a NUL byte", U'\u00B7', 0xFA, false},
      {"note sign of a CR in a REM", U'\u266A', 0x0D, false},
      {"guillemets", U'\u00AB', 0xAE, false},
      // Nothing like it in CP437.
      {"euro sign", U'\u20AC', '?', true},
      {"outside the BMP", U'\U0001F600', '?', true},
      {"replacement character", U'\uFFFD', '?', true},
  };
  for (const auto& c : cases) {
    browser::Cp437Glyph glyph = Cp437Of(c.point);
    EXPECT_EQ(glyph.code, c.code) << c.what;
    EXPECT_EQ(glyph.standIn, c.standIn) << c.what;
  }
}

using Cells = std::vector<screen::ScreenCell>;

// A cell is the character in the low byte and the attribute in the high byte: 'A' with 0x0B gives
// 0x0B41. The inner cast to uint8_t matters for characters from 0x80 on: where char is signed,
// 0xAE would be widened with ones and overwrite the attribute.
Cells CellRun(std::string_view ascii, uint8_t attribute) {
  Cells cells;
  for (char c : ascii) cells.push_back(static_cast<screen::ScreenCell>(static_cast<uint8_t>(c) | attribute << 8));
  return cells;
}

// Joins runs of different colours into one expected line; the left side is taken by value, so the
// operands stay as they were.
Cells operator+(Cells a, const Cells& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// LineCells writes into a buffer of the given capacity and returns how many cells it used.
// Trimming the buffer to that count makes a comparison of two vectors check the length of the line
// too.
Cells LineCellsOf(std::u32string_view line, bool asides, int capacity = 200) {
  Cells cells(static_cast<std::size_t>(capacity));
  int count = browser::LineCells(line, 0x07, asides, cells.data(), capacity);
  cells.resize(static_cast<std::size_t>(count));
  return cells;
}

TEST(FileViewGlyphs, LineCellsColourAsidesAndStandIns) {
  const std::u32string line = U"  40 PRINT \"\u00ABINK 2\u00BBred\u24B6\"";
  const Cells asides = CellRun("  40 PRINT \"", 0x07) + CellRun("\xAEINK 2\xAF", 0x0A) + CellRun("red", 0x07) +
                       CellRun("A", 0x0B) + CellRun("\"", 0x07);
  EXPECT_EQ(LineCellsOf(line, true), asides);
  // A \x escape takes in every hex digit after it, so text put straight after \xAF must not begin
  // with a digit or with a to f; "red" and "INK" are fine.
  const Cells plain = CellRun("  40 PRINT \"\xAEINK 2\xAFred", 0x07) + CellRun("A", 0x0B) + CellRun("\"", 0x07);
  EXPECT_EQ(LineCellsOf(line, false), plain);
  // Five cells hold the two blanks, "40" and the blank after it; the rest of the line is dropped
  // without an error.
  EXPECT_EQ(LineCellsOf(line, true, 5), CellRun("  40 ", 0x07));
  EXPECT_EQ(LineCellsOf(U"", true), Cells{});
}

// ---------------------------------------------------------------- scrolling

TEST(FileViewScroll, StaysWithinTheFirstRowAndTheLastPage) {
  // With a page of 23 rows the highest top is rows - 23, and never below 0: 46 rows allow 0 to 23,
  // 100 rows allow 0 to 77. PgDn from 70 would reach 93 and comes back to 77; PgUp from 10 would
  // reach -13 and stops at 0. The bounds hold even for a key that scrolls nothing, as the last
  // case shows.
  const struct {
    const char* what;
    int top, rows;
    uint16_t key;
    int expected;
  } cases[] = {
      {"Down", 0, 46, keyDown, 1},
      {"Down on the last page", 23, 46, keyDown, 23},
      {"Up", 5, 46, keyUp, 4},
      {"Up on the first row", 0, 46, keyUp, 0},
      {"PgDn", 0, 100, keyPageDown, 23},
      {"PgDn near the end", 70, 100, keyPageDown, 77},
      {"Right is PgDn", 0, 100, keyRight, 23},
      {"PgUp", 50, 100, keyPageUp, 27},
      {"PgUp near the top", 10, 100, keyPageUp, 0},
      {"Left is PgUp", 50, 100, keyLeft, 27},
      {"Home", 40, 100, keyHome, 0},
      {"End", 0, 100, keyEnd, 77},
      {"End of a view shorter than a page", 0, 10, keyEnd, 0},
      {"Down in a view shorter than a page", 0, 10, keyDown, 0},
      {"PgDn of a page exactly", 0, 23, keyPageDown, 0},
      {"End of no rows", 0, 0, keyEnd, 0},
      {"a key that scrolls nothing", 7, 100, keyEnter, 7},
      {"a top beyond the end comes back", 90, 100, keyEnter, 77},
  };
  for (const auto& c : cases) EXPECT_EQ(browser::ScrolledTop(c.top, c.rows, 23, c.key), c.expected) << c.what;
}

// ---------------------------------------------------------------- the view

const testsupport::ViewDisk& Disk() {
  // Built at the first call and kept to the end of the program, so the tests may hold references
  // to its files. A test that needs a changed disk makes its own.
  static const testsupport::ViewDisk disk = testsupport::MakeViewDisk();
  return disk;
}

// A UTF-8 line of a view as the CP437 bytes of its cells.
std::string Cp437Row(const std::string& utf8) {
  // Decodes the UTF-8 by hand, then turns each code point into one byte, so the length of the
  // result counts screen cells and not UTF-8 bytes. The input must be well-formed, as the
  // continuation bytes are read without a check.
  std::u32string points;
  for (std::size_t i = 0; i < utf8.size();) {
    unsigned char lead = static_cast<unsigned char>(utf8[i]);
    // The lead byte tells how many continuation bytes follow: none below 0x80, one below 0xE0, two
    // below 0xF0, otherwise three.
    int more = lead < 0x80 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
    // The mask shrinks with the length of the sequence: 0x1F for one more byte, 0x0F for two, 0x07
    // for three. For the bytes C2 AB, 0xC2 & 0x1F is 2, and 2 << 6 | 0x2B gives 0xAB, the left
    // guillemet.
    char32_t point = more == 0 ? lead : lead & (0x3F >> more);
    for (int k = 1; k <= more; ++k) point = point << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    points += point;
    i += static_cast<std::size_t>(more) + 1;
  }
  std::string row;
  for (char32_t point : points) row += static_cast<char>(Cp437Of(point).code);
  return row;
}

// A screen row's text, blank-filled to 80 columns.
std::string Padded(const std::string& text) { return testsupport::Padded(text, 80); }

// The title row: name from column 2, the kind from 16, the count from 33, the
// position ending in column 79.
std::string Title(const std::string& name, const std::string& kind, int index, int count, const std::string& where) {
  // Offsets in the string are one less than the screen columns. Each replace puts in as many
  // characters as it takes out, so the row stays 80 long; "256x192" lands at offsets 72 to 78,
  // columns 73 to 79, and column 80 stays blank.
  std::string title(80, ' ');
  title.replace(1, name.size(), name);
  title.replace(15, kind.size(), kind);
  std::string of = "View " + std::to_string(index) + " of " + std::to_string(count);
  title.replace(32, of.size(), of);
  title.replace(79 - where.size(), where.size(), where);
  return title;
}

// The same bottom row is expected under each view that ExpectBody checks, whatever its kind.
const std::string keyLine = Padded(" Use Keys: Up,Down,PgUp,PgDn,Home,End,Tab,Shift+Tab-Next view. Esc,F3,F10-Close");

// Rows 2..24 against the view's rows from first on; blank below the last.
void ExpectBody(const std::vector<std::string>& rows, int first, const std::string& what) {
  for (int r = 0; r < browser::viewRows; ++r) {
    std::size_t at = static_cast<std::size_t>(first + r);
    // Past the last row a blank line is expected, not skipped, so anything left over from an
    // earlier page or view makes the test fail.
    std::string expected = at < rows.size() ? Cp437Row(rows[at]) : "";
    EXPECT_EQ(RowText(2 + r), Padded(expected)) << what << ", screen row " << 2 + r;
  }
  EXPECT_EQ(RowText(25), keyLine) << what;
}

// Returns a copy, characters and attributes alike, so it can still be compared after a later start
// has drawn over the screen.
std::vector<uint8_t> VideoNow() { return std::vector<uint8_t>(videoMemory, videoMemory + videoBytes); }

// RunKeys adds a closing Esc to the keys it is given, so with none the loop ends at once and
// leaves the list loaded and drawn. After that the tests call OpenFileView and FileViewKey
// directly, without the loop.
void StartOnViewDisk(const std::vector<uint16_t>& keys = {}) {
  testsupport::StartHeadless(Disk().Trd());
  testsupport::RunKeys(keys);
}

// Cuts by bytes, so a line longer than 80 has to be ASCII for the pieces to match screen rows. An
// empty line takes the first branch and still gives a row, which the loop alone would not; 80
// characters give one row, 161 give three.
std::vector<std::string> Wrapped(const std::vector<std::string>& lines) {
  std::vector<std::string> rows;
  for (const std::string& line : lines) {
    if (line.size() <= 80) {
      rows.push_back(line);
    } else {
      for (std::size_t at = 0; at < line.size(); at += 80) rows.push_back(line.substr(at, 80));
    }
  }
  return rows;
}

// hexdump -C, with -v, of the bytes.
std::vector<std::string> HexRows(const std::vector<uint8_t>& bytes) {
  // Each row stops at the opening bar, at offset 60: ten characters of offset and blanks, 48 of
  // hex, one between the halves and one before the bar. The glyphs after the bar are left to the
  // tests.
  std::vector<std::string> rows;
  for (std::size_t at = 0; at < bytes.size(); at += 16) {
    char offset[24];
    std::snprintf(offset, sizeof offset, "%08zx  ", at);
    std::string row = offset;
    for (std::size_t k = 0; k < 16; ++k) {
      if (k == 8) row += ' ';
      if (at + k < bytes.size()) {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02x ", bytes[at + k]);
        row += hex;
      } else {
        // Three blanks stand in for a byte that is not there, which keeps the bar in its column on
        // a short last row.
        row += "   ";
      }
    }
    rows.push_back(row + " |");
  }
  char end[24];
  // The dump ends in a row with the length alone, so 300 bytes make 18 full rows, one of 12 bytes
  // and "0000012c": 20 rows.
  std::snprintf(end, sizeof end, "%08zx", bytes.size());
  rows.push_back(end);
  return rows;
}

TEST(FileView, ListsTheProgramScrollsItAndStepsThroughItsViews) {
  StartOnViewDisk();
  browser::OpenFileView(Disk().program.catalogIndex);
  const std::vector<std::string>& listing = testsupport::viewProgramListing;
  const int rows = static_cast<int>(listing.size());
  // The tops and titles below are worked out for 46 rows, exactly two pages of 23, so the test
  // stops here if the listing changes its length.
  ASSERT_EQ(rows, 46);
  const std::string name = Disk().program.display;
  EXPECT_EQ(RowText(1), Title(name, "BASIC listing", 1, 3, "Lines 1-23 of 46"));
  ExpectBody(listing, 0, "first page");
  for (int column = 1; column <= 80; ++column) EXPECT_EQ(AttributeAt(column, 1), 0x30) << "title, column " << column;
  // Line 30: the user-defined graphics as their letters in light cyan;
  // line 40: the control code between guillemets in light green.
  EXPECT_EQ(AttributeAt(20, 4), 0x0B);
  EXPECT_EQ(AttributeAt(21, 4), 0x0B);
  EXPECT_EQ(AttributeAt(22, 4), 0x07);
  // Eleven cells of two hex digits each: two plain ones, the seven from guillemet to guillemet,
  // and two plain ones again.
  EXPECT_EQ(testsupport::RowAttributes(5, 11, 21),
            "0707"
            "0A0A0A0A0A0A0A"
            "0707");

  // The keys act one after another, each from the top the one before left: PgDn from 2 would reach
  // 25 and stops at 23, Up gives 22, and so on. A new case in the middle changes what the later
  // ones must expect.
  const struct {
    uint16_t key;
    const char* what;
    int top;
  } scrolls[] = {
      {keyDown, "Down", 1},    {keyDown, "Down", 2}, {keyPageDown, "PgDn", 23}, {keyDown, "Down at the end", 23},
      {keyUp, "Up", 22},       {keyHome, "Home", 0}, {keyEnd, "End", 23},       {keyPageUp, "PgUp", 0},
      {keyRight, "Right", 23}, {keyLeft, "Left", 0},
  };
  for (const auto& s : scrolls) {
    EXPECT_TRUE(browser::FileViewKey(s.key)) << s.what;
    EXPECT_EQ(browser::viewTopRow, s.top) << s.what;
    std::string where = "Lines " + std::to_string(s.top + 1) + "-" + std::to_string(s.top + 23) + " of 46";
    EXPECT_EQ(RowText(1), Title(name, "BASIC listing", 1, 3, where)) << s.what;
    ExpectBody(listing, s.top, s.what);
  }

  // Tab: the program's bytes as text, then in hex, then the listing again
  // where it was left; Shift+Tab back.
  browser::FileViewKey(keyDown);
  EXPECT_TRUE(browser::FileViewKey(keyTab));
  EXPECT_EQ(browser::viewKind, ViewKind::Text);
  // The listing was left at row 1, but a view not yet visited starts at its first row.
  EXPECT_EQ(browser::viewTopRow, 0);
  // These eighteen characters reach from the kind to the V of "View", so they also show that
  // nothing of the longer "BASIC listing" is left behind.
  EXPECT_EQ(RowText(1).substr(15, 18), "Text             V");
  EXPECT_TRUE(browser::FileViewKey(keyTab));
  EXPECT_EQ(browser::viewKind, ViewKind::Hex);
  // The total is read from the view itself, so this checks the form of the title, not the number
  // of rows.
  EXPECT_EQ(RowText(1), Title(name, "Hex dump", 3, 3, "Lines 1-23 of " + std::to_string(browser::viewRowCount)));
  EXPECT_EQ(RowText(2).substr(0, 60), HexRows(Disk().program.bytes)[0].substr(0, 60));
  EXPECT_TRUE(browser::FileViewKey(keyTab));
  EXPECT_EQ(browser::viewKind, ViewKind::Basic);
  // Each view keeps its own top row: the Down before the first Tab is still in force after a round
  // through the other two.
  EXPECT_EQ(browser::viewTopRow, 1);
  ExpectBody(listing, 1, "back to the listing");
  // Stepping back from the first view wraps to the last. Two more steps, over the text, lead to
  // the listing again.
  EXPECT_TRUE(browser::FileViewKey(keyShiftTab));
  EXPECT_EQ(browser::viewKind, ViewKind::Hex);
  EXPECT_TRUE(browser::FileViewKey(keyShiftTab));
  EXPECT_TRUE(browser::FileViewKey(keyShiftTab));
  EXPECT_EQ(browser::viewKind, ViewKind::Basic);

  // False means that the key ends the view; the closing itself is a separate call.
  for (uint16_t key : {keyEsc, keyF3, keyF10, keyAltX}) EXPECT_FALSE(browser::FileViewKey(key)) << key;
  browser::CloseFileView();
}

TEST(FileView, OpensEachFileInTheViewItsTypeAndBytesCallFor) {
  const struct {
    const char* what;
    const testsupport::ViewFile& file;
    std::vector<ViewKind> kinds;
  } cases[] = {
      {"BASIC", Disk().program, {ViewKind::Basic, ViewKind::Text, ViewKind::Hex}},
      {"SCREEN$", Disk().screen, {ViewKind::Screen, ViewKind::Text, ViewKind::Hex}},
      {"text", Disk().text, {ViewKind::Text, ViewKind::Hex}},
      {"code", Disk().code, {ViewKind::Hex, ViewKind::Asm, ViewKind::Text}},
  };
  for (const auto& c : cases) {
    StartOnViewDisk();
    browser::OpenFileView(c.file.catalogIndex);
    std::vector<ViewKind> kinds;
    // One step more than there are views: the last kind noted must be the first again, which
    // proves both the order and the wrap.
    for (std::size_t k = 0; k < c.kinds.size() + 1; ++k) {
      kinds.push_back(browser::viewKind);
      // The name field is compared over twelve characters, so display has to be filled up to that
      // width.
      EXPECT_EQ(RowText(1).substr(1, 12), c.file.display) << c.what;
      browser::FileViewKey(keyTab);
    }
    std::vector<ViewKind> expected = c.kinds;
    expected.push_back(c.kinds.front());
    EXPECT_EQ(kinds, expected) << c.what;
    EXPECT_EQ(browser::viewKindCount, static_cast<int>(c.kinds.size())) << c.what;
    browser::CloseFileView();
  }
}

TEST(FileView, ShowsTextWrappedAndCodeAsHexdumpDoes) {
  StartOnViewDisk();
  browser::OpenFileView(Disk().text.catalogIndex);
  std::vector<std::string> textRows = Wrapped(testsupport::viewTextLines);
  ASSERT_EQ(textRows.size(), 6u);
  EXPECT_EQ(RowText(1), Title(Disk().text.display, "Text", 1, 2, "Lines 1-6 of 6"));
  ExpectBody(textRows, 0, "text");
  browser::FileViewKey(keyEnd);
  // Six rows fit on one page, so End has nowhere to go.
  EXPECT_EQ(browser::viewTopRow, 0);
  browser::CloseFileView();

  browser::OpenFileView(Disk().code.catalogIndex);
  std::vector<std::string> hexRows = HexRows(Disk().code.bytes);
  ASSERT_EQ(hexRows.size(), 20u);
  EXPECT_EQ(RowText(1), Title(Disk().code.display, "Hex dump", 1, 3, "Lines 1-20 of 20"));
  // The glyph column between the bars is checked apart: hexdump's dots stand
  // for what the view shows as glyphs.
  for (std::size_t r = 0; r < hexRows.size(); ++r) {
    // Compared only as far as the expected row goes: up to the opening bar on a data row, and just
    // the eight digits on the last one.
    std::string row = RowText(static_cast<int>(2 + r));
    EXPECT_EQ(row.substr(0, hexRows[r].size()), hexRows[r]) << "hex row " << r;
  }
  // Bar, sixteen glyphs, bar. The bytes rise by 7 from 0x03, and the control codes among them are
  // shown as their own CP437 cells instead of dots.
  EXPECT_EQ(RowText(2).substr(60, 18), "|\x03\x0A\x11\x18\x1F&-4;BIPW^el|");
  // Twenty rows fill screen rows 2 to 21, so 22 is the first that must be blank.
  EXPECT_EQ(RowText(22), Padded(""));
  browser::CloseFileView();
}

// A code file's Z80 assembly is one Tab from its hex dump: ORG at its start
// field (32768), then the lines the asm view makes of its bytes.
TEST(FileView, TabReachesTheAssemblyOfACodeFile) {
  StartOnViewDisk();
  browser::OpenFileView(Disk().code.catalogIndex);
  browser::FileViewKey(keyTab);
  EXPECT_EQ(browser::viewKind, ViewKind::Asm);
  // The expected lines come from the same functions as the view, so this checks how the view
  // places and wraps them, not the disassembly. Only the ORG row, 0x8000 for 32768, is given as
  // fixed text.
  views::Lines listing = views::AsmListing(views::Disassemble(Disk().code.bytes, 32768, {}));
  std::string where = "Lines 1-23 of " + std::to_string(browser::viewRowCount);
  EXPECT_EQ(RowText(1), Title(Disk().code.display, "Z80 assembly", 2, 3, where));
  EXPECT_EQ(RowText(2), Padded("        ORG 0x8000"));
  // A line longer than the screen goes on in the next row.
  std::vector<std::string> rows;
  for (const views::Line& line : listing) {
    std::string text = views::Utf8(line);
    // Tested at the end, so that an empty line still takes up a row of its own.
    do {
      rows.push_back(text.substr(0, 80));
      text = text.size() > 80 ? text.substr(80) : "";
    } while (!text.empty());
  }
  // More than a page is needed both for the "1-23" in the title and for the loop below, which
  // reads 23 rows without a check.
  ASSERT_GT(rows.size(), 23u);
  for (int r = 0; r < 23; ++r) EXPECT_EQ(RowText(2 + r), Padded(rows[static_cast<std::size_t>(r)])) << r;
  browser::CloseFileView();
}

TEST(FileView, SaysWhatTheImageLacksOfAFile) {
  testsupport::ViewDisk disk = testsupport::MakeViewDisk();
  // The code file is last: its second sector is cut off with the image.
  std::size_t end = (disk.disk.entries.back().firstTrack * 16u + disk.disk.entries.back().firstSector + 1) * 256u;
  // The cut falls right after the code file's first sector. With a first track of 2 and a first
  // sector of 5, say, that is (2 * 16 + 5 + 1) * 256 = 9728 bytes.
  testsupport::StartHeadless(diskbuilder::TrdBytes(disk.disk, end));
  testsupport::RunKeys({});
  browser::OpenFileView(disk.code.catalogIndex);
  std::vector<uint8_t> held(disk.code.bytes.begin(), disk.code.bytes.begin() + 256);
  std::vector<std::string> hexRows = HexRows(held);
  // The 256 bytes held make 16 rows and the length row; a blank row and the note add two, 19 in
  // all.
  EXPECT_EQ(browser::viewRowCount, static_cast<int>(hexRows.size()) + 2);
  // The closing length is that of the bytes held, 0x100, not the 300 the catalog gives.
  EXPECT_EQ(RowText(2 + 16), Padded("00000100"));
  EXPECT_EQ(RowText(2 + 17), Padded(""));
  EXPECT_EQ(RowText(2 + 18), Padded("Note: the image holds 256 of the file's 300 bytes"));
  EXPECT_EQ(AttributeAt(1, 2 + 18), 0x0E);
  browser::CloseFileView();
}

// A note longer than a row goes on at a blank: the length of program and
// variables (the start field, 20) below the program's length (40) makes the
// longest of them.
TEST(FileView, WrapsANoteAtABlank) {
  diskbuilder::Disk disk = diskbuilder::EmptyDisk();
  std::vector<uint8_t> program = {0x00, 0x0A, 0x02, 0x00, 0xEA, 0x0D};  // 10 REM
  // Filled up to the 40 bytes the entry names as its program length, so the start field of 20 is
  // the only thing out of step.
  program.resize(40, 0x0D);
  int index = diskbuilder::AddFile(disk, "short", 'B', 20, 40, program);
  testsupport::StartHeadless(diskbuilder::TrdBytes(disk));
  testsupport::RunKeys({});
  browser::OpenFileView(index);
  // "Note: the length of program and variables (20) is less than the program
  // length (40): no variables" is 97 characters; cut at column 80 it would
  // split "(40)", the last blank before that stands in column 79.
  int noteRow = 0;
  // The note's row depends on how many rows the listing takes, so it is searched for by its
  // beginning.
  for (int row = 2; row <= 24; ++row) {
    if (RowText(row).rfind("Note: the length of program", 0) == 0) noteRow = row;
  }
  ASSERT_NE(noteRow, 0) << "no note on the screen";
  // The first piece has 78 characters. The blank in column 79 is dropped at the break, and the
  // remaining 18 characters begin the next row without it.
  EXPECT_EQ(RowText(noteRow), Padded("Note: the length of program and variables (20) is less than the program length"));
  EXPECT_EQ(RowText(noteRow + 1), Padded("(40): no variables"));
  // The continued row keeps the yellow of the note.
  EXPECT_EQ(AttributeAt(1, noteRow + 1), 0x0E);
  browser::CloseFileView();
}

// The colour a cell of character art shows over its whole area: a blank is
// its background, a full block its foreground.
int ShownColour(int column, int row) {
  // Any other character shows two colours at once and gives -1, which no expected colour equals.
  // The background is taken with all four bits, since bit 7 means brightness while blinking is
  // off.
  uint8_t code = testsupport::CharAt(column, row);
  uint8_t attribute = AttributeAt(column, row);
  if (code == ' ') return attribute >> 4;
  if (code == 0xDB) return attribute & 0x0F;
  return -1;
}

TEST(FileView, DrawsTheScreenAsArtInItsColours) {
  StartOnViewDisk();
  browser::OpenFileView(Disk().screen.catalogIndex);
  EXPECT_FALSE(platform::blinkMode) << "bit 7 must brighten the background";
  EXPECT_EQ(RowText(1), Title(Disk().screen.display, "SCREEN$ picture", 1, 3, "256x192"));
  // The cells of the art, centred: 61 x 23 of the 80 x 23 area.
  views::ArtGrid art = views::ScreenArtCells(views::ScreenPixels(Disk().screen.bytes, false).picture, 80, 23);
  ASSERT_EQ(art.columns, 61);
  ASSERT_EQ(art.rows, 23);
  // 80 - 61 leaves 19 blank columns: nine on the left and ten on the right, so the art fills
  // columns 10 to 70.
  const int left = 10;
  for (int r = 0; r < 23; ++r) {
    for (int c = 0; c < 80; ++c) {
      screen::ScreenCell cell = screen::ReadCell(static_cast<uint8_t>(c + 1), static_cast<uint8_t>(2 + r));
      if (c + 1 < left || c + 1 >= left + 61) {
        // The margin must be plain blanks in 0x07, not blanks in a colour of the picture.
        EXPECT_EQ(cell, 0x0720) << "margin (" << c + 1 << ", " << 2 + r << ")";
        continue;
      }
      // The art is stored row by row, 61 cells each: screen column 10 is cell 0 of its row and
      // column 70 is cell 60.
      const views::ArtCell& want = art.cells[static_cast<std::size_t>(r * 61 + c + 1 - left)];
      EXPECT_EQ(screen::LowByte(cell), Cp437Of(want.codePoint).code) << "(" << c + 1 << ", " << 2 + r << ")";
      EXPECT_EQ(screen::HighByte(cell), want.foreground | want.background << 4) << "(" << c + 1 << ", " << 2 + r << ")";
    }
  }
  browser::CloseFileView();
  EXPECT_TRUE(platform::blinkMode == false);
}

// The Spectrum numbers blue 1, red 2, green 4 and the PC blue 1, green 2, red 4, so red PAPER 2
// becomes 4, and BRIGHT adds 8 to make 12. In the FLASH case the paper, 6, must show; with ink and
// paper exchanged it would be 1.
TEST(FileView, ShowsBrightPaperAsABrightBackgroundAndFlashInItsFirstPhase) {
  const struct {
    const char* what;
    uint8_t attribute;
    int colour;  // PC colour 0..15
  } cases[] = {
      {"BRIGHT red PAPER", 0x40 | 2 << 3, 12},
      {"red PAPER", 2 << 3, 4},
      {"FLASH: blue INK, yellow PAPER", 0x80 | 6 << 3 | 1, 6},
      {"BRIGHT white PAPER", 0x40 | 7 << 3, 15},
  };
  for (const auto& c : cases) {
    testsupport::ScreenBuilder builder;
    builder.AllCells(c.attribute);
    diskbuilder::Disk disk = diskbuilder::EmptyDisk("SCREENS");
    int index = diskbuilder::AddFile(disk, "screen", 'C', 16384, 6912, builder.Bytes());
    testsupport::StartHeadless(diskbuilder::TrdBytes(disk));
    testsupport::RunKeys({});
    browser::OpenFileView(index);
    for (int row = 2; row <= 24; ++row) {
      for (int column = 10; column <= 70; ++column) {
        // Stops at the first wrong cell; otherwise one wrong colour could report all 61 * 23 =
        // 1403 of them.
        ASSERT_EQ(ShownColour(column, row), c.colour) << c.what << " at (" << column << ", " << row << ")";
      }
    }
    browser::CloseFileView();
  }
}

// ---------------------------------------------------------------- in the loop

struct ListState {
  std::vector<uint8_t> video;
  std::vector<bool> marks;
  int topOffset, cursorRow, markedCount, messageRow;
  bool blinkMode, cursorShown;
  bool operator==(const ListState&) const = default;
};

// The values are given by position, so their order must follow the members of ListState. All 128
// places of the list are read for marks, counted from 1, whether or not a file is shown there.
ListState ListNow() {
  ListState state{VideoNow(),           {},
                  browser::topOffset,   browser::cursorRow,
                  browser::markedCount, screen::messageRow,
                  platform::blinkMode,  platform::cursorShown};
  for (int position = 1; position <= 128; ++position) state.marks.push_back(browser::visibleList[position].marked);
  return state;
}

TEST(FileView, GivesTheListBackCellForCell) {
  // Marks, a message, and the bar on the program (position 1) after a trip
  // down the list.
  const std::vector<uint16_t> before = {keySpace, keyDown,  keySpace, keyPadPlus, keyPadMinus,
                                        keyDown,  keySpace, keyEnd,   keyHome};
  StartOnViewDisk(before);
  ListState list = ListNow();
  // These two checks make sure there is something to lose: a message on the screen and one file
  // marked. Without them the comparison could pass on a bare list.
  ASSERT_EQ(RowText(23, 3, 20), "4 file(s) unmarked");
  ASSERT_EQ(list.markedCount, 1);
  const struct {
    const char* what;
    std::vector<uint16_t> keys;
  } visits[] = {
      {"F3, Esc", {keyF3, keyEsc}},
      {"F3, scrolls, Tab, F3", {keyF3, keyDown, keyPageDown, keyTab, keyEnd, keyShiftTab, keyF3}},
      {"F3, Tab, F10", {keyF3, keyTab, keyF10}},
      {"on the screen: Down, F3, Tab, Esc, Up", {keyDown, keyF3, keyTab, keyEsc, keyUp}},
  };
  for (const auto& v : visits) {
    // Each visit starts the program afresh and repeats the same opening keys, so its own keys are
    // all that can make a difference. The last visit moves the bar down and up again to end where
    // it began.
    std::vector<uint16_t> keys = before;
    keys.insert(keys.end(), v.keys.begin(), v.keys.end());
    StartOnViewDisk(keys);
    EXPECT_TRUE(ListNow() == list) << v.what << "\n" << testsupport::ScreenDump();
  }
}

TEST(FileView, AltXClosesItAndEndsTheLoop) {
  StartOnViewDisk({keyF3, keyDown, keyAltX, keyDown, keySpace});
  // The two keys after Alt+X and the closing Esc wait unread.
  EXPECT_EQ(platform::QueuedKeyCount(), 3);
  // The unread keys would otherwise still be waiting when the next run starts.
  platform::ClearKeyQueue();
  std::vector<uint8_t> closed = VideoNow();
  StartOnViewDisk();
  // Equal to a start without keys: the view was closed before the loop ended, and the Down and
  // Space after Alt+X did nothing.
  EXPECT_TRUE(VideoNow() == closed);
}

TEST(FileView, F3OnAnEmptyListDoesNothing) {
  diskbuilder::Disk disk = diskbuilder::DiskOfPattern("DD");
  testsupport::StartHeadless(diskbuilder::TrdBytes(disk));
  testsupport::RunKeys({});
  // The reference is the same disk run without keys, copied before the second start draws over it.
  std::vector<uint8_t> before = VideoNow();
  testsupport::StartHeadless(diskbuilder::TrdBytes(disk));
  testsupport::RunKeys({keyF3, keyDown});
  EXPECT_EQ(browser::visibleCount, 0);
  EXPECT_TRUE(VideoNow() == before);
}

// Every file of every shared image the viewer opens, in each of its views,
// scrolled to the end and back: a BASIC program's first page is its listing.
TEST(FileViewOnSharedImages, EveryFileOpensInEachOfItsViews) {
  std::string folder = testsupport::SharedImagesDir();
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) GTEST_SKIP() << "no shared images at " << folder;
  std::vector<std::string> names;
  while (dirent* entry = readdir(dir)) names.push_back(entry->d_name);
  closedir(dir);
  int programs = 0;
  int files = 0;
  for (const std::string& name : names) {
    if (name.front() == '.' || !image::FormatFromExtension(name)) continue;
    std::optional<std::vector<uint8_t>> bytes = testsupport::ReadSharedFile(name);
    // An image that does not open is passed over, not failed; the counts at the end keep the test
    // from passing on too few files.
    if (!bytes || !image::ReadImage(*bytes, name).Ok()) continue;
    testsupport::StartHeadless(*bytes, name);
    testsupport::RunKeys({});
    for (int position = 1; position <= browser::visibleCount; ++position) {
      int index = browser::visibleList[position].catalogIndex;
      const image::CatalogEntry& entry = browser::catalog[index];
      std::string what = name + ", entry " + std::to_string(index);
      browser::OpenFileView(index);
      ++files;
      // The Tab at the end of each pass brings up the next view, so as many passes as there are
      // kinds visit each one once.
      for (int k = 0; k < browser::viewKindCount; ++k) {
        // Home comes last, so the comparison below can count from the first row.
        for (uint16_t key : {keyEnd, keyPageUp, keyUp, keyHome}) browser::FileViewKey(key);
        if (browser::viewKind == ViewKind::Basic) {
          std::span<const uint8_t> file = image::FileBytes(browser::LoadedDisk(), entry, image::FileMode::Viewed).bytes;
          std::vector<std::string> lines;
          for (const views::Line& line : views::ListBasic(file, entry.length, entry.start).lines) {
            std::u32string rest = line;
            // Cut by code points before the change to UTF-8, so that each piece is 80 screen
            // columns even where a character takes several bytes.
            do {
              lines.push_back(views::Utf8(rest.substr(0, 80)));
              rest = rest.size() > 80 ? rest.substr(80) : U"";
            } while (!rest.empty());
          }
          // Ends with the listing if that is shorter than a page, as notes may follow it on the
          // screen.
          for (int r = 0; r < browser::viewRows && r < static_cast<int>(lines.size()); ++r) {
            ASSERT_EQ(RowText(2 + r), Padded(Cp437Row(lines[static_cast<std::size_t>(r)]))) << what << ", row " << r;
          }
          ++programs;
        }
        browser::FileViewKey(keyTab);
      }
      browser::CloseFileView();
    }
  }
  // Lower bounds that show the folder really gave the viewer programs and files to open.
  EXPECT_GT(programs, 10);
  EXPECT_GT(files, 100);
}

}  // namespace

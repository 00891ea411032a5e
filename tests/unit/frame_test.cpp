// The main screen frame, held against its published picture: the box-drawing
// texts below are written as the user sees them and turned into code page 437
// here, so a slip in the drawing code cannot hide in a shared copy.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>

#include "headless.h"
#include "imagebuilder.h"
#include "platform/video.h"
#include "screen/console.h"
#include "screen/frame.h"
#include "screen/message.h"

namespace {

// One character of the picture and its screen byte. The UTF-8 text runs to several bytes while the
// code is one, so lengths in the two forms must not be mixed.
struct Glyph {
  const char* utf8;
  uint8_t code;
};

// Read in both directions, by Cp437 and by Readable. Each text and each code stands here once,
// which makes the two conversions inverse; a new drawing character in a picture needs a row here
// first.
const Glyph glyphs[] = {
    {"╔", 0xC9}, {"╗", 0xBB}, {"╚", 0xC8}, {"╝", 0xBC}, {"═", 0xCD}, {"║", 0xBA}, {"╠", 0xCC}, {"╣", 0xB9},
    {"╦", 0xCB}, {"╩", 0xCA}, {"╤", 0xD1}, {"╪", 0xD8}, {"╧", 0xCF}, {"│", 0xB3}, {"─", 0xC4}, {"┌", 0xDA},
    {"┐", 0xBF}, {"└", 0xC0}, {"┘", 0xD9}, {"▲", 0x1E}, {"▼", 0x1F}, {"■", 0xFE}, {"▒", 0xB1},
};

// UTF-8 text of the picture into the bytes the screen holds.
std::string Cp437(std::string_view utf8) {
  std::string bytes;
  std::size_t i = 0;
  while (i < utf8.size()) {
    // Every byte of a multi-byte UTF-8 character is 0x80 or above, so this test cannot split one,
    // and ASCII goes through unchanged.
    if (static_cast<uint8_t>(utf8[i]) < 0x80) {
      bytes.push_back(utf8[i++]);
      continue;
    }
    bool known = false;
    for (const Glyph& glyph : glyphs) {
      std::size_t length = std::strlen(glyph.utf8);
      // substr shortens itself at the end of the text, so a character cut off there compares
      // unequal instead of being read past the end.
      if (utf8.substr(i, length) == glyph.utf8) {
        bytes.push_back(static_cast<char>(glyph.code));
        i += length;
        known = true;
        break;
      }
    }
    // i has not moved here, so going on would loop forever. The part converted so far is returned
    // and the failure is already recorded.
    if (!known) {
      ADD_FAILURE() << "no code page 437 glyph for the text at " << i << " of " << utf8;
      return bytes;
    }
  }
  return bytes;
}

// And back, so that a failing row reads as the picture does.
std::string Readable(std::string_view cp437) {
  std::string text;
  for (char c : cp437) {
    uint8_t code = static_cast<uint8_t>(c);
    const char* shown = nullptr;
    for (const Glyph& glyph : glyphs) {
      if (glyph.code == code) shown = glyph.utf8;
    }
    // The table is asked before the printable range because the arrows are 0x1E and 0x1F, which
    // would otherwise come out as hex escapes.
    if (shown != nullptr) {
      text += shown;
    } else if (code >= 0x20 && code < 0x7F) {
      text.push_back(c);
    } else {
      // High digit first: a byte 0x07 reads as \x07.
      text += "\\x" + std::string(1, "0123456789ABCDEF"[code >> 4]) + std::string(1, "0123456789ABCDEF"[code & 15]);
    }
  }
  return text;
}

// A row text and the screen rows it stands for, first and last included, counted from 1.
struct FrameRow {
  int first;
  int last;
  const char* text;
};

// The ranges cover rows 2 to 24 once each, while FramePicture fills rows 1 and 25 separately. Each
// text must come to 80 cells.
const FrameRow frameRows[] = {
    {2, 2, "╔══════════════╤═══════╤═══════╤═══════╤═════╤═════╦═══════════════════════════╗"},
    {3, 3, "║              │       │       │       │     │     ║ ╔═══ Disk Image Info ═══╗ ║"},
    {4, 4, "║              │       │       │       │     │     ║ ║                       ║ ║"},
    {5, 5, "╠══════════════╪═══════╪═══════╪═══════╪═════╪═════╣ ║                       ║ ║"},
    {6, 6, "║              │       │       │       │     │     ▲ ╚═══════════════════════╝ ║"},
    {7, 7, "║              │       │       │       │     │     ■ ╔═ZX Spectrum Disk Info═╗ ║"},
    {8, 18, "║              │       │       │       │     │     ▒ ║                       ║ ║"},
    {19, 19, "║              │       │       │       │     │     ▼ ║                       ║ ║"},
    {20, 20, "╠══════════════╧═══════╧═══════╧═══════╧═════╧═════╣ ║                       ║ ║"},
    {21, 22, "║                                                  ║ ║                       ║ ║"},
    {23, 23, "║                                                  ║ ╚═══════════════════════╝ ║"},
    {24, 24, "╚══════════════════════════════════════════════════╩═══════════════════════════╝"},
};

const char* const keyLine = " Use Keys: Up,Down,PgUp,PgDn,Home,End,Ins,F3,Space,F4,Alt+F4,+,-,*.  Alt+X-Quit";

// Text laid over the frame rows, starting at a 1-based column.
struct Label {
  int column;
  int row;
  const char* text;
};

// Spaces inside a label count as well, since they turn the attribute from 0x0F to 0x07. The text
// at column 56 of row 5 has its gap in columns 63 to 71 and its "bytes" from column 72.
const Label labels[] = {
    {5, 3, "FileName"},
    {18, 3, "Start"},
    {25, 3, "Length"},
    {25, 4, "(bytes)"},
    {33, 3, "Length"},
    {33, 4, "(sect.)"},
    {41, 3, "First"},
    {41, 4, "track"},
    {47, 3, "First"},
    {47, 4, "sect."},
    {56, 4, "Name:"},
    {56, 5, "Length:         bytes"},
    {58, 8, "Name:"},
    {55, 9, "┌─ Files ─────────────┐"},
    {55, 10, "│ Total               │"},
    {55, 11, "│ Deleted             │"},
    {55, 12, "└─────────────────────┘"},
    {55, 13, "┌─ Sectors ───────────┐"},
    {55, 14, "│ Used                │"},
    {55, 15, "│ Free                │"},
    {55, 16, "└─────────────────────┘"},
    {55, 17, "┌─ Other ─────────────┐"},
    {55, 18, "│ Sect.on disk:       │"},
    {55, 19, "│ 1st Free Sector:    │"},
    {55, 20, "│ 1st Free Track:     │"},
    {55, 21, "│ Free KBytes:        │"},
    {55, 22, "└─────────────────────┘"},
};

// The 2000 cells, rows and columns 1-based.
struct Picture {
  // Rows are indexed from 1 in both arrays, but a column is at index column - 1 in chars and at
  // index column in attributes. The attributes have no initial value, so each cell has to be put
  // before the picture is compared.
  std::string chars[26];
  uint8_t attributes[26][81];
};

// The bytes must fit in the row, with column + size - 1 at most 80, and chars[row] must already
// have its full length, as nothing here extends it.
void Put(Picture& picture, int column, int row, std::string_view bytes, uint8_t attribute) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    picture.chars[row][static_cast<std::size_t>(column) + i - 1] = bytes[i];
    picture.attributes[row][static_cast<std::size_t>(column) + i] = attribute;
  }
}

// The conversion comes first so that a box character takes one cell and not one for each of its
// UTF-8 bytes.
void PutPicture(Picture& picture, int column, int row, std::string_view utf8, uint8_t attribute) {
  Put(picture, column, row, Cp437(utf8), attribute);
}

Picture FramePicture() {
  Picture picture;
  // Gives the rows the length Put writes into, and a cell left uncovered shows up as a question
  // mark.
  for (int row = 1; row <= 25; ++row) picture.chars[row] = std::string(80, '?');
  Put(picture, 1, 1, screen::titleText, 0x30);
  for (const FrameRow& frameRow : frameRows) {
    std::string bytes = Cp437(frameRow.text);
    EXPECT_EQ(bytes.size(), 80u) << frameRow.text;
    for (int row = frameRow.first; row <= frameRow.last; ++row) Put(picture, 1, row, bytes, 0x0F);
  }
  // Labels go on after the frame rows, since a later Put replaces both character and attribute.
  for (const Label& label : labels) PutPicture(picture, label.column, label.row, label.text, 0x07);
  EXPECT_EQ(std::strlen(keyLine), 79u);
  Put(picture, 1, 25, keyLine, 0x30);
  Put(picture, 80, 25, " ", 0x30);
  // Only the colour changes: the arrows and the block of column 52 are 0xF8, while the shaded
  // cells in rows 8 to 18 stay 0x0F.
  for (int row : {6, 7, 19}) picture.attributes[row][52] = 0xF8;
  return picture;
}

// Two hex digits a cell, the form compared with RowAttributes, so column c begins at character 2 *
// (c - 1) of a failing row.
std::string PictureAttributes(const Picture& picture, int row) {
  std::string text;
  char pair[3];
  for (int column = 1; column <= 80; ++column) {
    std::snprintf(pair, sizeof pair, "%02X", picture.attributes[row][column]);
    text += pair;
  }
  return text;
}

void ExpectScreen(const Picture& picture) {
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(Readable(testsupport::RowText(row)), Readable(picture.chars[row])) << "characters of row " << row;
    EXPECT_EQ(testsupport::RowAttributes(row), PictureAttributes(picture, row)) << "attributes of row " << row;
  }
}

// Memory is filled after the console is prepared and just before the drawing, so a cell the frame
// skips keeps a leftover value.
void DrawOnFreshScreen() {
  platform::headless = true;
  platform::ResetVideo();
  screen::PrepareConsole();
  // Something that the frame must cover: a screen that is not blank.
  for (int i = 0; i < platform::videoBytes; ++i) platform::videoMemory[i] = static_cast<uint8_t>(i * 7);
  screen::DrawScreenFrame();
}

TEST(Frame, EveryCellIsAsThePictureShows) {
  DrawOnFreshScreen();
  ExpectScreen(FramePicture());
}

TEST(Frame, TheTitleIsEightyCharactersOfTitleAndCredit) {
  std::string_view title = screen::titleText;
  EXPECT_EQ(title.size(), 80u);
  EXPECT_TRUE(title.starts_with("Trovik v0.03beta ")) << title;
  // The prefix above is 17 characters long, so index 17 is the first one after it.
  EXPECT_NE(title[17], ' ') << "a credit follows the version";
  for (char c : title) EXPECT_TRUE(c >= 0x20 && c < 0x7F) << title;
}

// Cells hold the attribute in the high byte and the character in the low one: 0x3054 is 'T' in
// 0x30. Being written out as numbers, they also catch a mistake in FramePicture itself.
TEST(Frame, TheCellsThatTheOtherPartsRelyOn) {
  DrawOnFreshScreen();
  struct Cell {
    int column, row;
    uint16_t cell;
  };
  const Cell cells[] = {
      {80, 25, 0x3020}, {52, 6, 0xF81E}, {52, 7, 0xF8FE}, {52, 19, 0xF81F}, {52, 8, 0x0FB1}, {52, 18, 0x0FB1},
      {2, 6, 0x0F20},   {1, 1, 0x3054},  {1, 24, 0x0FC8}, {80, 24, 0x0FBC}, {63, 5, 0x0720}, {71, 5, 0x0720},
      {72, 5, 0x0762},  {55, 9, 0x07DA}, {2, 21, 0x0F20}, {51, 23, 0x0F20}, {1, 25, 0x3020}, {79, 25, 0x3074},
  };
  for (const Cell& expected : cells) {
    uint16_t actual = static_cast<uint16_t>(testsupport::CharAt(expected.column, expected.row) |
                                            testsupport::AttributeAt(expected.column, expected.row) << 8);
    EXPECT_EQ(actual, expected.cell) << "(" << expected.column << ", " << expected.row << ")";
  }
}

TEST(Frame, LeavesLightGreyCurrentTheCursorOnTheKeyLineAndBrightBackgrounds) {
  DrawOnFreshScreen();
  EXPECT_EQ(screen::currentAttribute, 0x07);
  EXPECT_EQ(screen::consoleColumn, 1);
  EXPECT_EQ(screen::consoleRow, 25);
  // The console's own position and the platform's cursor are separate variables and must agree.
  EXPECT_EQ(platform::cursorColumn, 1);
  EXPECT_EQ(platform::cursorRow, 25);
  EXPECT_TRUE(platform::cursorShown);
  // With blinking off, bit 7 of an attribute selects a bright background, which the 0xF8 cells
  // need.
  EXPECT_FALSE(platform::blinkMode);
  EXPECT_TRUE(screen::textModeSet);
}

// Start-up on the demo disk: the frame, the panel filled in, the first
// message, and column 52 a plain line because its five files do not fill the
// window. No list row is painted before the command loop begins.
TEST(StartUpScreen, TheDemoDiskShowsFramePanelAndFirstMessage) {
  testsupport::StartHeadless(diskbuilder::ReadFileBytes(TROVIK_DEMO_IMAGE), "demo.trd");
  // Starts from the bare frame and puts on only what start-up adds.
  Picture picture = FramePicture();
  Put(picture, 65, 4, "DEMO.TRD", 0x07);
  Put(picture, 65, 5, "655360", 0x07);
  Put(picture, 64, 8, "Trovik demo", 0x02);
  Put(picture, 73, 10, "  6", 0x07);
  Put(picture, 73, 11, "  1", 0x07);
  // The figures hang together: 2544 sectors less 63 used leaves 2481, and 2481 * 256 bytes is
  // 620.25 KB. Track 4, sector 15 is sector 79 of the disk, which is the 16 of track 0 plus the 63
  // used.
  Put(picture, 72, 15, "2481", 0x07);
  Put(picture, 74, 19, "15", 0x07);
  Put(picture, 73, 20, "  4", 0x07);
  Put(picture, 72, 14, "  63", 0x07);
  Put(picture, 72, 18, "2544", 0x07);
  Put(picture, 70, 21, "620.25", 0x07);
  // The trailing spaces matter: they carry 0x07 over cells the frame left at 0x0F.
  Put(picture, 3, 21, "Status Line Initialized.                        ", 0x07);
  // This also sets rows 6, 7 and 19 back from 0xF8 to 0x0F.
  for (int row = 6; row <= 19; ++row) PutPicture(picture, 52, row, "║", 0x0F);
  ExpectScreen(picture);
  EXPECT_EQ(screen::messageRow, 21);
  EXPECT_EQ(screen::currentAttribute, 0x07);
}

}  // namespace

// The frame builder: what it writes for a changed buffer, checked byte for
// byte where the bytes are few, and otherwise by playing its output into a
// small terminal model that knows only the sequences a VT-style terminal
// would act on.
#include "platform/render.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/video.h"

namespace {

using platform::ColourForm;

// The terminal's colour numbers for the PC colours 0..7, written out here
// apart from the renderer's own table.
constexpr int ansiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
// Indexed by PC colour number. Entries 8..15 are the first eight with 0x55 added to each channel,
// as 0x0000AA becomes 0x5555FF; the exception is 6, brown, whose green is halved to 0x55 while 14
// is full yellow.
constexpr uint32_t vgaOfPc[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
                                  0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

// A colour as the model terminal holds it: an SGR palette number 0..15
// (0..7 from 30-37/40-47, 8..15 from 90-97/100-107), 0x1000000 | RGB for a
// direct colour, or -1 for the terminal's default.
constexpr int defaultColour = -1;
// This bit lies above the 24 bits of RGB, so a direct black, 0x1000000, cannot be mistaken for
// palette number 0.
constexpr int directColour = 0x1000000;

// The glyph is a Unicode code point, so it can be compared directly with Cp437CodePoint.
struct ModelCell {
  uint32_t glyph;
  int foreground;
  int background;
  bool blinking;
  bool written;  // touched since the model's marks were cleared
};

// Just enough of a terminal: 80x25, autowrap off, the cursor moves, SGR,
// erase display and cursor visibility. Anything else is a failure.
struct TerminalModel {
  // Cells are indexed from 0, while column and row count from 1 as the escape sequences do.
  ModelCell cells[25][80];
  int column = 1;
  int row = 1;
  bool cursorVisible = true;
  int foreground = defaultColour;
  int background = defaultColour;
  bool blinking = false;
  int bells = 0;

  TerminalModel() {
    // Colour 99 is a value Sgr can't produce, so a cell the renderer never wrote fails the
    // comparison instead of passing by chance.
    for (auto& line : cells) {
      for (ModelCell& cell : line) cell = {'?', 99, 99, false, false};
    }
  }

  // Clears the marks alone and keeps the picture, so a test can count what the next frame touches.
  void ClearMarks() {
    for (auto& line : cells) {
      for (ModelCell& cell : line) cell.written = false;
    }
  }

  static int Clamp(int value, int low, int high) { return value < low ? low : value > high ? high : value; }

  // Parameters act from left to right on the current colours, which later glyphs take on. The
  // renderer may therefore leave out what has not changed, and 0;93;46 resets before it sets.
  void Sgr(const std::vector<int>& params) {
    for (std::size_t i = 0; i < params.size(); ++i) {
      int p = params[i];
      if (p == 0) {
        foreground = background = defaultColour;
        blinking = false;
      } else if (p >= 30 && p <= 37) {
        foreground = p - 30;
      } else if (p >= 90 && p <= 97) {
        foreground = p - 90 + 8;
      } else if (p >= 40 && p <= 47) {
        background = p - 40;
      } else if (p >= 100 && p <= 107) {
        background = p - 100 + 8;
      } else if (p == 5) {
        blinking = true;
      } else if (p == 25) {
        blinking = false;
      } else if ((p == 38 || p == 48) && i + 4 < params.size() && params[i + 1] == 2) {
        // 38;2;170;85;0 gives 0x1000000 | 0xAA5500. The four extra parameters are skipped here and
        // the loop's own step skips the 38.
        int rgb = directColour | (params[i + 2] << 16) | (params[i + 3] << 8) | params[i + 4];
        (p == 38 ? foreground : background) = rgb;
        i += 4;
      } else {
        ADD_FAILURE() << "unexpected SGR parameter " << p;
      }
    }
  }

  // The body is what stands between ESC [ and the final byte. An ASSERT here leaves only this
  // function, but the failure still counts for the test.
  void Csi(const std::string& body, char final) {
    bool privateMode = !body.empty() && body[0] == '?';
    std::vector<int> params;
    std::string digits = privateMode ? body.substr(1) : body;
    std::size_t start = 0;
    while (true) {
      std::size_t end = digits.find(';', start);
      std::string part = digits.substr(start, end == std::string::npos ? std::string::npos : end - start);
      // An empty field counts as 0: the body ";7" gives {0, 7}, and an empty body gives {0}, so a
      // bare ESC [ m is a reset.
      params.push_back(part.empty() ? 0 : std::stoi(part));
      if (end == std::string::npos) break;
      start = end + 1;
    }
    // For moves a missing or zero parameter means 1, so ESC [ H goes to 1,1 and ESC [ C moves one
    // column. Erase and SGR read the raw parameters instead, where 0 has its own meaning.
    int first = params[0] == 0 ? 1 : params[0];
    if (privateMode) {
      ASSERT_EQ(body, "?25") << "unexpected private mode";
      cursorVisible = final == 'h';
      return;
    }
    switch (final) {
      case 'H':
        row = Clamp(first, 1, 25);
        column = Clamp(params.size() > 1 && params[1] != 0 ? params[1] : 1, 1, 80);
        break;
      case 'A': row = Clamp(row - first, 1, 25); break;
      case 'B': row = Clamp(row + first, 1, 25); break;
      case 'C': column = Clamp(column + first, 1, 80); break;
      case 'D': column = Clamp(column - first, 1, 80); break;
      case 'G': column = Clamp(first, 1, 80); break;
      case 'd': row = Clamp(first, 1, 25); break;
      case 'm': Sgr(params); break;
      case 'J':
        ASSERT_EQ(params[0], 2);
        // Erased cells take the current background but the default foreground. As the default is
        // not palette colour 7, even blank cells have to be written after an erase before the
        // model equals the buffer.
        for (auto& line : cells) {
          for (ModelCell& cell : line) cell = {' ', defaultColour, background, false, false};
        }
        break;
      default: ADD_FAILURE() << "unexpected CSI final " << final;
    }
  }

  void Put(uint32_t glyph) {
    cells[row - 1][column - 1] = {glyph, foreground, background, blinking, true};
    // With autowrap off the cursor stays at column 80 after the last cell of a row, so a further
    // glyph would overwrite that cell.
    if (column < 80) ++column;
  }

  void Feed(const std::string& bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
      unsigned char c = static_cast<unsigned char>(bytes[i]);
      if (c == 0x1B) {
        ASSERT_LT(i + 1, bytes.size());
        // ESC M moves up one row. The model never scrolls: at row 1 it stays there, as a line feed
        // does at row 25.
        if (bytes[i + 1] == 'M') {
          row = Clamp(row - 1, 1, 25);
          i += 2;
          continue;
        }
        ASSERT_EQ(bytes[i + 1], '[') << "unexpected escape at " << i;
        std::size_t j = i + 2;
        while (j < bytes.size() &&
               (std::isdigit(static_cast<unsigned char>(bytes[j])) || bytes[j] == ';' || bytes[j] == '?')) {
          ++j;
        }
        ASSERT_LT(j, bytes.size());
        Csi(bytes.substr(i + 2, j - i - 2), bytes[j]);
        i = j + 1;
      } else if (c == '\r') {
        column = 1;
        ++i;
      } else if (c == '\n') {
        // A line feed keeps the column; getting to column 1 takes a carriage return as well.
        row = Clamp(row + 1, 1, 25);
        ++i;
      } else if (c == '\b') {
        column = Clamp(column - 1, 1, 80);
        ++i;
      } else if (c == '\a') {
        ++bells;
        ++i;
      } else if (c < 0x20) {
        ADD_FAILURE() << "unexpected control " << int(c);
        ++i;
      } else {
        // Only lengths up to three are told apart, which is enough for the code page's pictures.
        int length = c < 0x80 ? 1 : c >= 0xE0 ? 3 : 2;
        ASSERT_LE(i + length, bytes.size());
        // The lead byte gives the top bits and each later byte six more: E2 96 88 goes 0x2, 0x96,
        // 0x2588, the full block.
        uint32_t glyph = length == 1 ? c : length == 2 ? c & 0x1F : c & 0x0F;
        for (int k = 1; k < length; ++k) glyph = (glyph << 6) | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
        Put(glyph);
        i += static_cast<std::size_t>(length);
      }
    }
  }
};

// What a cell of the given attribute should look like in the model.
struct ExpectedLook {
  int foreground;
  int background;
  bool blinking;
};

// Works out the look from the attribute apart from the renderer. 0xF8 without blink is foreground
// 8 on background 15; with blink it is 8 on 7, blinking.
ExpectedLook Expect(uint8_t attribute, bool blinkMode, ColourForm form) {
  int fg = attribute & 15;
  int bg = (attribute >> 4) & 7;
  bool bit7 = (attribute & 0x80) != 0;
  if (bit7 && !blinkMode) bg += 8;
  if (form == ColourForm::trueColour) {
    return {static_cast<int>(directColour | vgaOfPc[fg]), static_cast<int>(directColour | vgaOfPc[bg]),
            bit7 && blinkMode};
  }
  // Bit 3, the brightness, is kept and only the low three bits are renumbered: 0x3E has foreground
  // 14, which becomes 8 + 3 = 11 (SGR 93), and background 3, which becomes 6 (SGR 46).
  return {(fg & 8) + ansiOfPc[fg & 7], (bg & 8) + ansiOfPc[bg & 7], bit7 && blinkMode};
}

// The buffer, the render state and the model persist from frame to frame within a test, so the
// bytes expected from one Frame() depend on where the earlier ones left the cursor and colours.
class Render : public ::testing::Test {
 protected:
  // Tests also call this to start over. It leaves the model, the blink mode and the cursor
  // settings alone; tests that need those fresh reset them themselves.
  void SetUp() override {
    Fill(' ', 0x07);
    std::memset(&state, 0, sizeof state);
    // Has to follow the memset, which would wipe whatever it marks in the state.
    platform::InvalidateRender(state);
  }

  void Fill(uint8_t code, uint8_t attribute) {
    for (int i = 0; i < platform::videoBytes; i += 2) {
      back[i] = code;
      back[i + 1] = attribute;
    }
  }

  void Set(int column, int row, uint8_t code, uint8_t attribute) {
    // Two bytes a cell, code first and then attribute: column 80 of row 25 is at (24 * 80 + 79) *
    // 2 = 3998.
    int offset = ((row - 1) * 80 + column - 1) * 2;
    back[offset] = code;
    back[offset + 1] = attribute;
  }

  // Each frame is also played into the model. Calling RenderFrame directly would let the model
  // fall behind what the state believes the terminal shows.
  std::string Frame() {
    std::size_t count =
        platform::RenderFrame(state, back, blinkMode, cursorShown, cursorColumn, cursorRow, out, sizeof out);
    std::string bytes(out, count);
    model.Feed(bytes);
    return bytes;
  }

  // Every cell of the model shows the buffer's glyph in the buffer's colours,
  // and the cursor is where the buffer says.
  void ExpectModelShowsBuffer(ColourForm form) {
    for (int row = 1; row <= 25; ++row) {
      for (int column = 1; column <= 80; ++column) {
        int offset = ((row - 1) * 80 + column - 1) * 2;
        const ModelCell& cell = model.cells[row - 1][column - 1];
        ExpectedLook look = Expect(back[offset + 1], blinkMode, form);
        ASSERT_EQ(cell.glyph, base::Cp437CodePoint(back[offset])) << "at " << column << "," << row;
        ASSERT_EQ(cell.foreground, look.foreground) << "at " << column << "," << row;
        ASSERT_EQ(cell.background, look.background) << "at " << column << "," << row;
        ASSERT_EQ(cell.blinking, look.blinking) << "at " << column << "," << row;
      }
    }
    ASSERT_EQ(model.cursorVisible, cursorShown);
    // A hidden cursor may be left anywhere, so its place is checked only while it shows.
    if (cursorShown) {
      ASSERT_EQ(model.column, cursorColumn);
      ASSERT_EQ(model.row, cursorRow);
    }
  }

  uint8_t back[platform::videoBytes];
  platform::RenderState state;
  TerminalModel model;
  char out[platform::renderBufferSize];
  bool blinkMode = false;
  bool cursorShown = false;
  // Counted from 1, like the positions Set takes.
  int cursorColumn = 1;
  int cursorRow = 1;
};

std::string Utf8(uint8_t code) {
  char bytes[3];
  int count = base::Cp437Utf8(code, bytes);
  // Built from the count, not from a terminator: a glyph may fill all three bytes.
  return std::string(bytes, static_cast<std::size_t>(count));
}

TEST(Glyphs, EveryCodeIsOneCodePagePictureInUtf8) {
  for (int code = 0; code < 256; ++code) {
    std::string bytes = Utf8(static_cast<uint8_t>(code));
    // A fresh model for each code starts at column 1, so column 2 afterwards proves exactly one
    // glyph was put.
    TerminalModel model;
    model.Feed(bytes);
    EXPECT_EQ(model.cells[0][0].glyph, base::Cp437CodePoint(static_cast<uint8_t>(code))) << code;
    EXPECT_EQ(model.column, 2) << "one cell for code " << code;
    if (code >= 0x20 && code < 0x7F) {
      EXPECT_EQ(bytes, std::string(1, static_cast<char>(code)));
    }
  }
  EXPECT_EQ(Utf8(0x00), " ");
  EXPECT_EQ(Utf8(0xFF), " ");
  // Apart from the three blanks no two codes share a picture.
  for (int a = 1; a < 255; ++a) {
    // The bounds leave out codes 0 and 255, and the test inside leaves out 0x20; b starts above a
    // so that a pair is compared once.
    for (int b = a + 1; b < 255; ++b) {
      if (a != 0x20 && b != 0x20) {
        EXPECT_NE(Utf8(static_cast<uint8_t>(a)), Utf8(static_cast<uint8_t>(b))) << a << " " << b;
      }
    }
  }
}

TEST(Glyphs, ControlCodesAndHighHalfShowThePcPictures) {
  const char* controls[31] = {"☺", "☻", "♥", "♦", "♣", "♠", "•", "◘", "○", "◙", "♂", "♀", "♪", "♫", "☼", "►",
                              "◄", "↕", "‼", "¶", "§", "▬", "↨", "↑", "↓", "→", "←", "∟", "↔", "▲", "▼"};
  for (int code = 1; code <= 0x1F; ++code) EXPECT_EQ(Utf8(static_cast<uint8_t>(code)), controls[code - 1]) << code;
  struct {
    uint8_t code;
    const char* glyph;
  } const high[] = {{0x7F, "⌂"}, {0x80, "Ç"}, {0x81, "ü"}, {0x82, "é"}, {0x9B, "¢"}, {0x9E, "₧"},
                    {0xA8, "¿"}, {0xA9, "⌐"}, {0xB0, "░"}, {0xB1, "▒"}, {0xB2, "▓"}, {0xB3, "│"},
                    {0xB4, "┤"}, {0xBA, "║"}, {0xBB, "╗"}, {0xC4, "─"}, {0xC9, "╔"}, {0xCD, "═"},
                    {0xD1, "╤"}, {0xDB, "█"}, {0xDF, "▀"}, {0xE0, "α"}, {0xE1, "ß"}, {0xE6, "µ"},
                    {0xF0, "≡"}, {0xF8, "°"}, {0xFA, "·"}, {0xFD, "²"}, {0xFE, "■"}};
  for (const auto& item : high) EXPECT_EQ(Utf8(item.code), item.glyph) << int(item.code);
}

TEST_F(Render, UnchangedBufferWritesNothing) {
  // The first frame after an invalidation paints the whole screen; it gives the later ones
  // something to differ from.
  Frame();
  EXPECT_EQ(Frame(), "");
  // A cell changed and changed back before the flush is no change either.
  Set(30, 12, 'Q', 0x1E);
  // The frame is built by comparing the buffer with what was last shown, so intermediate writes
  // leave no trace.
  Set(30, 12, ' ', 0x07);
  EXPECT_EQ(Frame(), "");
  // Codes that show the same picture are the same cell to the terminal.
  Set(31, 12, 0x00, 0x07);
  Set(32, 12, 0xFF, 0x07);
  EXPECT_EQ(Frame(), "");
}

TEST_F(Render, OneChangedCellWritesThatCellAlone) {
  // After the first frame the cursor is hidden on row 25 past the last cell.
  struct {
    int column, row;
    uint8_t code, attribute;
    const char* bytes;
  } const cases[] = {
      {10, 5, 'A', 0x07, "\x1b[5;10HA"},
      {1, 1, 'A', 0x07, "\x1b[HA"},
      {7, 1, 'A', 0x07, "\x1b[;7HA"},
      {1, 9, 'A', 0x07, "\x1b[9HA"},
      {1, 25, 'Z', 0x07, "\rZ"},
      {80, 25, 'Z', 0x07, "\x1b[80GZ"},
      {40, 24, 'Z', 0x07, "\x1bM\x1b[40GZ"},
      {10, 5, 0xDB, 0x07, "\x1b[5;10H\xe2\x96\x88"},
      {10, 5, ' ', 0x1E, "\x1b[5;10H\x1b[93;44m "},
      {10, 5, ' ', 0x0F, "\x1b[5;10H\x1b[97m "},
      {10, 5, ' ', 0x47, "\x1b[5;10H\x1b[41m "},
  };
  for (const auto& item : cases) {
    // Each case starts from the same state, since the expected bytes depend on it: the cursor at
    // 80,25 and the colours of 0x07. That is why column 1 of row 25 needs just a carriage return,
    // and why 0x47, which differs from 0x07 in background alone, sends only 41.
    SetUp();
    Frame();
    Set(item.column, item.row, item.code, item.attribute);
    EXPECT_EQ(Frame(), item.bytes) << item.column << "," << item.row;
  }
}

TEST_F(Render, CursorMovesOnlyBetweenRunsAndColoursOnlyWhereTheyChange) {
  Frame();
  const char* hello = "HELLO";
  // After the last letter the cursor stands at column 25 of row 10. The next frame's line feed
  // keeps that column, and 5D brings it back to 20.
  for (int i = 0; i < 5; ++i) Set(20 + i, 10, static_cast<uint8_t>(hello[i]), 0x07);
  EXPECT_EQ(Frame(), "\x1b[10;20HHELLO");
  // A run in two colours: one move, then only the foreground that changes.
  Set(20, 11, 'a', 0x0E);
  Set(21, 11, 'b', 0x0E);
  Set(22, 11, 'c', 0x0F);
  EXPECT_EQ(Frame(), "\n\x1b[5D\x1b[93mab\x1b[97mc");
  // Two runs on one row far apart: the second is reached by a forward move.
  Set(10, 12, 'x', 0x0F);
  Set(20, 12, 'y', 0x0F);
  EXPECT_EQ(Frame(), "\n\x1b[10Gx\x1b[9Cy");
  // The next row at column 1: line feed and carriage return.
  Set(80, 13, 'p', 0x0F);
  // The p in column 80 leaves the cursor in that column, so the return is needed along with the
  // line feed.
  Set(1, 14, 'q', 0x0F);
  EXPECT_EQ(Frame(), "\n\x1b[80Gp\n\rq");
}

TEST_F(Render, ShortGapIsRewrittenWhenThatIsCheaperThanAMove) {
  Frame();
  Set(20, 10, 'A', 0x07);
  Set(22, 10, 'B', 0x07);
  // Writing the unchanged space again costs one byte, while the shortest move right, ESC [ C,
  // costs three.
  EXPECT_EQ(Frame(), "\x1b[10;20HA B");
  // Across a gap in another colour a move is cheaper.
  Set(30, 10, 'x', 0x1F);
  Set(31, 10, 'x', 0x1F);
  Set(32, 10, 'x', 0x1F);
  // Its bytes are not checked; it leaves the cursor at column 33 with the colours of 0x1F, where
  // the next frame starts.
  Frame();
  Set(29, 10, 'C', 0x07);
  Set(33, 10, 'D', 0x07);
  // 4D goes from column 33 to 29. Rewriting the three x's would need their colours set and then
  // changed back, which is longer than the four bytes of ESC [ 3 C.
  EXPECT_EQ(Frame(), "\x1b[4D\x1b[37;40mC\x1b[3CD");
}

TEST_F(Render, ColoursInSixteenColourForm) {
  struct {
    uint8_t attribute;
    bool blinkMode;
    const char* sgr;
  } const cases[] = {
      {0x06, false, "\x1b[0;33;40m"},   // brown
      {0x01, false, "\x1b[0;34;40m"},   // blue, not ANSI's red
      {0x04, false, "\x1b[0;31;40m"},   // red
      {0x08, false, "\x1b[0;90;40m"},   // dark grey
      {0x3E, false, "\x1b[0;93;46m"},   // yellow on cyan
      {0x30, false, "\x1b[0;30;46m"},   // black on cyan
      {0xF8, false, "\x1b[0;90;107m"},  // bright white background
      {0x9C, false, "\x1b[0;91;104m"},  // light red on light blue
      {0xF8, true, "\x1b[0;90;47;5m"},  // blinking on light grey
      {0x8F, true, "\x1b[0;97;40;5m"},
  };
  for (const auto& item : cases) {
    std::memset(&state, 0, sizeof state);
    platform::InvalidateRender(state);
    // With the front marked valid only the changed cell is written, yet the colours are still
    // unknown after the invalidation, so the full form beginning with a reset is sent.
    state.frontValid = true;  // the terminal is known to show the buffer, its colours are not
    state.terminalCursorShown = 0;
    // Copied before the cell is set, so that exactly that cell differs.
    std::memcpy(state.front, back, sizeof back);
    Set(1, 1, 'X', item.attribute);
    blinkMode = item.blinkMode;
    // Kept equal to the mode being rendered, so the frame does not also handle a switch of blink
    // mode.
    state.frontBlinkMode = blinkMode;
    EXPECT_EQ(Frame(), std::string("\x1b[H") + item.sgr + "X") << int(item.attribute);
    // Puts the blank back, so the next round's copy starts from a plain buffer.
    Set(1, 1, ' ', 0x07);
  }
}

TEST_F(Render, ColoursInTrueColourForm) {
  // Set before the first frame, so that the screen is painted in this form from the start.
  state.colourForm = ColourForm::trueColour;
  Frame();
  Set(1, 1, 'X', 0x06);
  // Brown, 0xAA5500, is 170;85;0. The background is black as before, so it is left out.
  EXPECT_EQ(Frame(), "\x1b[H\x1b[38;2;170;85;0mX");
  Set(2, 1, 'Y', 0xF8);
  EXPECT_EQ(Frame(), "\x1b[38;2;85;85;85;48;2;255;255;255mY");
  blinkMode = true;
  // Bit 7 of 0xF8 now means blink, so the white background drops to light grey and 5 is added. The
  // cursor stood at column 3 after the Y, hence one backspace; the X, with bit 7 clear, stays as
  // it is.
  EXPECT_EQ(Frame(), "\b\x1b[48;2;170;170;170;5mY");
}

// Every attribute, under both meanings of bit 7, in both colour forms.
TEST_F(Render, EveryAttributeShowsItsPcColours) {
  for (ColourForm form : {ColourForm::ansi16, ColourForm::trueColour}) {
    for (bool blink : {false, true}) {
      SetUp();
      model = TerminalModel();
      state.colourForm = form;
      blinkMode = blink;
      for (int i = 0; i < 2000; ++i) {
        back[i * 2] = static_cast<uint8_t>('A' + i % 26);
        // 7 is odd, so i * 7 modulo 256 runs through all 256 attributes every 256 cells, and
        // neighbouring cells always differ in attribute.
        back[i * 2 + 1] = static_cast<uint8_t>(i * 7);
      }
      Frame();
      ExpectModelShowsBuffer(form);
      // An ASSERT inside the helper returns from the helper alone; without this check the loop
      // would go on and repeat the failure.
      if (HasFatalFailure()) return;
    }
  }
}

TEST_F(Render, BitSevenBrightensOrBlinksAndSwitchingRewritesOnlyThoseCells) {
  Set(5, 5, 'a', 0xF8);
  Set(6, 5, 'b', 0x78);
  Set(7, 7, 'c', 0x8E);
  blinkMode = false;
  Frame();
  EXPECT_EQ(model.cells[4][4].background, 15);
  EXPECT_FALSE(model.cells[4][4].blinking);
  EXPECT_EQ(model.cells[4][5].background, 7);
  // From here on only the frame after the switch is counted.
  model.ClearMarks();
  blinkMode = true;
  Frame();
  ExpectModelShowsBuffer(ColourForm::ansi16);
  EXPECT_EQ(model.cells[4][4].background, 7);
  EXPECT_TRUE(model.cells[4][4].blinking);
  EXPECT_TRUE(model.cells[6][6].blinking);
  int written = 0;
  for (auto& line : model.cells) {
    for (ModelCell& cell : line) written += cell.written;
  }
  // The cells at 5,5 and 7,7 have bit 7 set; the one at 6,5 differs from its neighbour's attribute
  // only in that bit and must be left alone.
  EXPECT_EQ(written, 2);
  EXPECT_FALSE(model.cells[4][5].written);
}

TEST_F(Render, HardwareCursorFollowsWhileShown) {
  Frame();
  cursorShown = true;
  cursorColumn = 12;
  cursorRow = 3;
  // The move comes before the cursor is turned on, so it never shows at its old place.
  EXPECT_EQ(Frame(), "\x1b[3;12H\x1b[?25h");
  EXPECT_EQ(Frame(), "");
  Set(40, 3, 'k', 0x07);
  std::string bytes = Frame();
  // Writing the k drags the cursor to column 41, so the frame ends by taking it back to 12; the
  // row has not changed.
  EXPECT_EQ(bytes, "\x1b[40Gk\x1b[12G");
  cursorShown = false;
  EXPECT_EQ(Frame(), "\x1b[?25l");
  EXPECT_EQ(Frame(), "");
}

TEST_F(Render, InvalidatedTerminalIsClearedAndWrittenWhole) {
  Set(3, 3, 'z', 0x1E);
  Frame();
  platform::InvalidateRender(state);
  // A fresh model stands for a terminal whose contents are unknown, so anything the renderer skips
  // would be seen.
  model = TerminalModel();
  std::string bytes = Frame();
  // rfind with position 0 can match only at the start, which makes this a prefix test.
  EXPECT_EQ(bytes.rfind("\x1b[0m\x1b[2J", 0), 0u);
  ExpectModelShowsBuffer(ColourForm::ansi16);
}

// Random edits, blink switches and cursor moves: after each frame the model
// terminal shows exactly the buffer.
TEST_F(Render, RandomEditsKeepTheTerminalEqualToTheBuffer) {
  for (ColourForm form : {ColourForm::ansi16, ColourForm::trueColour}) {
    SetUp();
    model = TerminalModel();
    state.colourForm = form;
    // Fixed seeds, a different one for each form, make a failing round repeatable.
    std::mt19937 random(form == ColourForm::ansi16 ? 1 : 2);
    const uint8_t attributes[] = {0x07, 0x0F, 0x30, 0x3E, 0x0E, 0x02, 0xF8, 0x8C, 0x1F};
    for (int round = 0; round < 300; ++round) {
      int edits = static_cast<int>(random() % 12);
      for (int e = 0; e < edits; ++e) {
        int start = static_cast<int>(random() % 2000);
        int length = 1 + static_cast<int>(random() % 10);
        uint8_t attribute = attributes[random() % sizeof attributes];
        // Runs go by cell number, so they can cross from one row into the next; the second bound
        // stops them at the last cell.
        for (int i = start; i < start + length && i < 2000; ++i) {
          // Three times in four the code is a, b or c, so many edits repeat what is already there
          // and leave unchanged gaps between runs; the rest may be any code, blanks and control
          // pictures included.
          back[i * 2] = static_cast<uint8_t>(random() % 4 == 0 ? random() % 256 : 'a' + random() % 3);
          // About a third of the cells keep their old attribute, which breaks a run into several
          // colours.
          if (random() % 3 != 0) back[i * 2 + 1] = attribute;
        }
      }
      if (random() % 20 == 0) blinkMode = !blinkMode;
      if (random() % 5 == 0) {
        // The cursor's place is drawn even when it is hidden, so a hidden cursor gets moved as
        // well.
        cursorShown = random() % 2 == 0;
        cursorColumn = 1 + static_cast<int>(random() % 80);
        cursorRow = 1 + static_cast<int>(random() % 25);
      }
      Frame();
      ExpectModelShowsBuffer(form);
      if (HasFatalFailure()) return;
    }
  }
}

}  // namespace

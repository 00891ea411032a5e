// The screen in windows of other sizes than 80x25: a window of 24 rows (what
// xterm, GNOME Terminal and tmux start with, or 25 rows less tmux's status
// line) shows it without the frame's bottom line, the key line closing the
// frame; a larger window shows it in its middle.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imagebuilder.h"
#include "support/session.h"

namespace {

using namespace e2e;

const std::string keyLine = " Use Keys: Up,Down,PgUp,PgDn,Home,End,Ins,F3,Space,F4,Alt+F4,+,-,*.  Alt+X-Quit";
const std::string fileViewKeyLine = " Use Keys: Up,Down,PgUp,PgDn,Home,End,Tab,Shift+Tab-Next view. Esc,F3,F10-Close";

std::vector<uint8_t> DemoImage() { return diskbuilder::ReadFileBytes(TROVIK_DEMO_IMAGE); }

// The text of a window row from a column on, 80 columns of it.
std::string Cells(const Session& session, int row, int column) {
  std::string text;
  for (int c = column; c < column + 80; ++c) text += Utf8(CellAt(session, c, row).code);
  return text;
}

TEST(WindowSizes, EachShowsTheWholeScreenAndItsKeysAct) {
  const struct {
    int columns, rows;
    int keyLineRow, keyLineColumn;  // where the key line stands in the window
    int titleRow;
  } sizes[] = {{80, 25, 25, 1, 1}, {80, 24, 24, 1, 1}, {120, 40, 32, 21, 8}, {81, 26, 25, 1, 1}, {100, 24, 24, 11, 1}};
  for (const auto& size : sizes) {
    std::string what = std::to_string(size.columns) + "x" + std::to_string(size.rows);
    SCOPED_TRACE(what);
    StartOptions options;
    options.columns = size.columns;
    options.rows = size.rows;
    Session session;
    std::vector<uint8_t> image = DemoImage();
    StartOnImage(session, image, "demo.trd", options);
    Video expected = ExpectedVideo(image, "demo.trd");
    ASSERT_TRUE(WaitForVideo(session, expected)) << VideoDifferences(session, expected) << ScreenDump(session);
    EXPECT_EQ(Cells(session, size.keyLineRow, size.keyLineColumn), keyLine + " ");
    EXPECT_EQ(Cells(session, size.titleRow, size.keyLineColumn).substr(0, 16), "Trovik v0.03beta");
    // Nothing stands around the screen.
    for (int row = 1; row <= size.rows; ++row) {
      for (int column = 1; column <= size.columns; ++column) {
        bool inside = column >= size.keyLineColumn && column < size.keyLineColumn + 80 && row >= size.titleRow &&
                      row <= size.keyLineRow;
        if (!inside) {
          ASSERT_EQ(CellAt(session, column, row).code, U' ') << "(" << column << ", " << row << ")";
        }
      }
    }
    EXPECT_EQ(session.linesScrolledOff, 0);
    // The keys act as in 80x25: the bar moves, a file is marked.
    Type(session, keys::down);
    Type(session, keys::insert);
    Video moved = ExpectedVideo(image, "demo.trd", {0x5000, 0x5200});
    EXPECT_TRUE(WaitForVideo(session, moved)) << VideoDifferences(session, moved) << ScreenDump(session);
    Type(session, keys::altX);
    EXPECT_EQ(WaitForExit(session).code, 0);
    EXPECT_EQ(TerminalLeftChanged(session), "");
  }
}

// A code file of 1024 bytes: its hex dump has 64 lines of 16 bytes and the
// line of its end offset, 65 in all.
std::vector<uint8_t> LongCodeImage() {
  diskbuilder::Disk disk = diskbuilder::EmptyDisk("ROWS");
  diskbuilder::AddFile(disk, "long", 'C', 32768, 1024);
  return diskbuilder::TrdBytes(disk);
}

TEST(WindowSizes, TheFileViewOfATwentyFourRowWindowPagesByTheRowsItShows) {
  StartOptions options;
  options.rows = 24;
  Session session;
  StartOnImage(session, LongCodeImage(), "rows.trd", options);
  ASSERT_TRUE(WaitForText(session, 21, "Status Line Initialized.")) << ScreenDump(session);
  Type(session, "\x1bOR");  // F3
  // 22 of the view's rows between the title and the key line.
  ASSERT_TRUE(WaitForScreenText(session, "Lines 1-22 of 65")) << ScreenDump(session);
  Pump(session);  // the rest of the frame
  EXPECT_EQ(Line(session, 2).substr(0, 10), "00000000  ");
  EXPECT_EQ(Line(session, 23).substr(0, 10), "00000150  ");
  EXPECT_EQ(Cells(session, 24, 1), fileViewKeyLine + " ");
  Type(session, keys::pageDown);
  ASSERT_TRUE(WaitForScreenText(session, "Lines 23-44 of 65")) << ScreenDump(session);
  Pump(session);  // the rest of the frame
  EXPECT_EQ(Line(session, 2).substr(0, 10), "00000160  ");
  Type(session, keys::end);
  ASSERT_TRUE(WaitForScreenText(session, "Lines 44-65 of 65")) << ScreenDump(session);
  Pump(session);  // the rest of the frame
  EXPECT_EQ(Line(session, 23), "00000400");
  Type(session, keys::esc);
  ASSERT_TRUE(WaitForText(session, 21, "Status Line Initialized.")) << ScreenDump(session);
  Pump(session);
  EXPECT_EQ(Cells(session, 24, 1), keyLine + " ");
  Type(session, keys::altX);
  EXPECT_EQ(WaitForExit(session).code, 0);
}

// The window changes between 25 and 24 rows while the view is open: it
// follows at once, no key needed.
TEST(WindowSizes, TheFileViewFollowsTheWindowBetween25And24Rows) {
  Session session;
  StartOnImage(session, LongCodeImage(), "rows.trd");
  ASSERT_TRUE(WaitForText(session, 21, "Status Line Initialized.")) << ScreenDump(session);
  Type(session, "\x1bOR");  // F3
  ASSERT_TRUE(WaitForScreenText(session, "Lines 1-23 of 65")) << ScreenDump(session);
  Resize(session, 80, 24);
  ASSERT_TRUE(WaitForScreenText(session, "Lines 1-22 of 65")) << ScreenDump(session);
  Pump(session);
  EXPECT_EQ(Line(session, 23).substr(0, 10), "00000150  ");
  EXPECT_EQ(Cells(session, 24, 1), fileViewKeyLine + " ");
  Resize(session, 80, 25);
  ASSERT_TRUE(WaitForScreenText(session, "Lines 1-23 of 65")) << ScreenDump(session);
  Pump(session);
  EXPECT_EQ(Line(session, 24).substr(0, 10), "00000160  ");
  // In the list the change runs nothing: the bar and the marks stay.
  Type(session, keys::esc);
  ASSERT_TRUE(WaitForText(session, 21, "Status Line Initialized.")) << ScreenDump(session);
  Resize(session, 80, 24);
  Pump(session, 300);
  Video list = ExpectedVideo(LongCodeImage(), "rows.trd");
  EXPECT_TRUE(WaitForVideo(session, list)) << VideoDifferences(session, list) << ScreenDump(session);
  Type(session, keys::altX);
  EXPECT_EQ(WaitForExit(session).code, 0);
}

}  // namespace

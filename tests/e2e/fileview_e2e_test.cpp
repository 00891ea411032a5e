// The file view (F3) in a terminal: opened on a BASIC program, scrolled,
// stepped through its views with Tab and closed, in xterm's and the Linux
// console's forms; every screen equals the one the program's own buffer
// holds, the listing's rows read as the program's lines, and once the view
// is closed the terminal shows the list cell for cell as before, marks and
// messages included.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/keycodes.h"
#include "support/sessions.h"
#include "viewdisk.h"

namespace {

using namespace e2e;
using namespace platform;

const std::string imageName = "views.trd";

struct ViewStep {
  std::string label;
  Keys keys;
};

// Every cell as the terminal shows it: glyph and colours.
std::vector<Cell> ScreenCells(const Session& session) {
  std::vector<Cell> cells;
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) cells.push_back(CellAt(session, column, row));
  }
  return cells;
}

std::string CellDifferences(const std::vector<Cell>& before, const std::vector<Cell>& after) {
  std::string report;
  for (std::size_t i = 0; i < before.size() && report.size() < 400; ++i) {
    const Cell& a = before[i];
    const Cell& b = after[i];
    if (a.code != b.code || PcColour(a.foreground) != PcColour(b.foreground) ||
        PcColour(a.background) != PcColour(b.background) || a.blink != b.blink) {
      report += "(" + std::to_string(i % 80 + 1) + ", " + std::to_string(i / 80 + 1) + ") " + Utf8(a.code) +
                " became " + Utf8(b.code) + "\n";
    }
  }
  return report;
}

// Opens the view on the file under the bar, plays the steps in it, then
// closes it with the closing key; the list must come back as it was.
void VisitFile(Script& script, int catalogIndex, const Keys& open, const std::vector<ViewStep>& steps,
               const Keys& close, const std::vector<std::string>& firstRows) {
  std::vector<Cell> list = ScreenCells(script.session);
  std::vector<uint16_t> listKeys = script.typed;
  std::vector<uint16_t> viewKeys;
  Type(script.session, open.bytes);
  Video opened = ExpectedFileView(script.image, script.fileName, listKeys, catalogIndex, viewKeys);
  ASSERT_TRUE(WaitForVideo(script.session, opened))
      << VideoDifferences(script.session, opened) << ScreenDump(script.session);
  for (std::size_t r = 0; r < firstRows.size(); ++r) {
    EXPECT_EQ(Line(script.session, static_cast<int>(2 + r)), firstRows[r]) << "row " << 2 + r;
  }
  for (const ViewStep& step : steps) {
    Type(script.session, step.keys.bytes);
    viewKeys.insert(viewKeys.end(), step.keys.codes.begin(), step.keys.codes.end());
    Video expected = ExpectedFileView(script.image, script.fileName, listKeys, catalogIndex, viewKeys);
    ASSERT_TRUE(WaitForVideo(script.session, expected))
        << "after " << step.label << ":\n"
        << VideoDifferences(script.session, expected) << ScreenDump(script.session);
  }
  script.typed.insert(script.typed.end(), open.codes.begin(), open.codes.end());
  script.typed.insert(script.typed.end(), viewKeys.begin(), viewKeys.end());
  ASSERT_TRUE(Play(script, {"closing", close}));
  Pump(script.session);
  EXPECT_EQ(CellDifferences(list, ScreenCells(script.session)), "");
  EXPECT_TRUE(VideoDifferences(script.session, ExpectedVideo(script.image, script.fileName, listKeys)).empty());
}

// The rows of the listing as the terminal shows them: CP437's glyphs for the
// block graphics, the letters for the user-defined ones.
const std::vector<std::string> listingRows = {
    "  10 REM Trovik view test",
    "  20 BORDER 0: PAPER 7: INK 0: CLS",
    "  30 PRINT AT 0,0;\"AB\u2591\u2592\u2593\u2588\u2580\"",
    "  40 PRINT \"\u00ABINK 2\u00BBred\"",
    "  50 LET total=0",
    " 100 PRINT 1",
};

const Keys f3 = Key("\x1bOR", keyF3);
const Keys tab = Key("\t", keyTab);
const Keys shiftTab = Key("\x1b[Z", keyShiftTab);

TEST(FileViewInATerminal, OpensScrollsStepsAndGivesTheListBack) {
  const testsupport::ViewDisk disk = testsupport::MakeViewDisk();
  Script script;
  ASSERT_TRUE(Begin(script, disk.Trd(), imageName));
  ASSERT_TRUE(PlayAll(script, {{"Space, Down, Space", press::space + press::down + press::space},
                               {"keypad plus, then minus: two messages", press::plus + press::minus},
                               {"Space on the code, Home", press::down + press::space + press::home}}));
  VisitFile(script, disk.program.catalogIndex, f3,
            {{"Down (CSI B)", press::down},
             {"PgDn (CSI 6~)", press::pageDown},
             {"End (CSI F)", press::end},
             {"Up (CSI A)", press::up},
             {"PgUp, Home", press::pageUp + press::home},
             {"Right, Left", press::right + press::left},
             {"Tab: the bytes as text", tab},
             {"Tab: in hex, PgDn", tab + press::pageDown},
             {"Tab: the listing where it was", tab},
             {"Shift+Tab (CSI Z): hex again", shiftTab}},
            press::esc, listingRows);
  ASSERT_TRUE(PlayAll(script, {{"Down to the picture", press::down}}));
  VisitFile(script, disk.screen.catalogIndex, f3, {{"Tab, Tab, Tab", tab * 3}}, Key("\x1b[21~", keyF10), {});
  ASSERT_TRUE(PlayAll(script, {{"Down to the text", press::down}}));
  VisitFile(script, disk.text.catalogIndex, f3, {{"End", press::end}}, f3,
            {"Trovik notes", "line two", "        Tabbed",
             "01234567890123456789012345678901234567890123456789"
             "012345678901234567890123456789",
             "0123456789012345678"
             "9",
             "last"});
  ASSERT_TRUE(EndsWith(script, keys::altX, 0, {true, 0, 0}));
}

TEST(FileViewInATerminal, TakesTheLinuxConsolesKeysAndAltXEndsTheProgram) {
  const testsupport::ViewDisk disk = testsupport::MakeViewDisk();
  Script script;
  StartOptions options;
  options.term = "linux";
  ASSERT_TRUE(Begin(script, disk.Trd(), imageName, options));
  ASSERT_TRUE(PlayAll(script, {{"Down", press::down}}));
  VisitFile(script, disk.screen.catalogIndex, Key("\x1b[[C", keyF3),
            {{"Tab (SS3 B scrolls the text)", tab + Key("\x1bOB", keyDown)}}, Key("\x1b[[C", keyF3), {});
  Type(script.session, "\x1b[[C");
  Video opened = ExpectedFileView(script.image, script.fileName, script.typed, disk.screen.catalogIndex, {});
  ASSERT_TRUE(WaitForVideo(script.session, opened)) << ScreenDump(script.session);
  ASSERT_TRUE(EndsWith(script, keys::altX, 0, {true, 0, 0}));
}

}  // namespace

// The key command loop: which key runs what, the mark messages, the refresh,
// the keys that run nothing, the end of the loop, and the wait of an empty disk.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "app/commandloop.h"
#include "app/startup.h"
#include "browser/navigation.h"
#include "browser/visiblelist.h"
#include "browser/extract.h"
#include "files.h"
#include "headless.h"
#include "image/records.h"
#include "imagebuilder.h"
#include "platform/keyboard.h"
#include "platform/keycodes.h"
#include "platform/video.h"
#include "screen/cells.h"
#include "screen/message.h"

namespace {

using namespace platform;
using testsupport::AttributeAt;
using testsupport::CharAt;
using testsupport::RowText;

// live files file01.., one sector each; then `deleted` more, deleted.
std::vector<uint8_t> DiskOf(int live, int deleted = 0) {
  diskbuilder::Disk disk = diskbuilder::EmptyDisk("LOOP");
  // Numbers count from 1 and are padded to two digits, so DiskOf(30, 1) makes file01 to file31 and
  // the deletion below then takes file31.
  for (int i = 1; i <= live + deleted; ++i) {
    std::string name = "file" + std::string(i < 10 ? "0" : "") + std::to_string(i);
    diskbuilder::AddFile(disk, name, 'C', 32768, 100);
  }
  for (int i = live + 1; i <= live + deleted; ++i) diskbuilder::DeleteFile(disk, i);
  return diskbuilder::TrdBytes(disk);
}

// A copy of what a session left behind. The program keeps its state in globals that the next
// session overwrites, so two sessions can only be compared through copies like this.
struct State {
  std::vector<uint8_t> screen;
  std::vector<bool> marks;
  int topOffset;
  int cursorRow;
  int markedCount;
  int visibleCount;
  int messageRow;
};

State Now() {
  State state;
  state.screen.assign(platform::videoMemory, platform::videoMemory + platform::videoBytes);
  // List positions count from 1. All 128 are copied, not just the first visibleCount, so a mark
  // that changes beyond the end of the list also shows up as a difference.
  for (int position = 1; position <= 128; ++position) state.marks.push_back(browser::visibleList[position].marked);
  state.topOffset = browser::topOffset;
  state.cursorRow = browser::cursorRow;
  state.markedCount = browser::markedCount;
  state.visibleCount = browser::visibleCount;
  state.messageRow = screen::messageRow;
  return state;
}

void ExpectSame(const State& expected, const State& actual, const std::string& what) {
  // Compared inside EXPECT_TRUE because EXPECT_EQ would print both byte vectors on failure. The
  // dump shows the screen as it stands at that moment, which is the one of the last session run,
  // not necessarily either argument.
  EXPECT_TRUE(expected.screen == actual.screen) << what << "\n" << testsupport::ScreenDump();
  EXPECT_TRUE(expected.marks == actual.marks) << what;
  EXPECT_EQ(expected.topOffset, actual.topOffset) << what;
  EXPECT_EQ(expected.cursorRow, actual.cursorRow) << what;
  EXPECT_EQ(expected.markedCount, actual.markedCount) << what;
  EXPECT_EQ(expected.messageRow, actual.messageRow) << what;
}

// Starts afresh from the image, runs the keys and copies the result. The globals and the screen
// stay as the keys left them, so a caller may also read them directly until the next start.
// Through dir it hands out the session's directory, where extracted files can be counted.
State Session(const std::vector<uint8_t>& image, const std::vector<uint16_t>& keys, std::string* dir = nullptr) {
  std::string made = testsupport::StartHeadless(image);
  testsupport::RunKeys(keys);
  if (dir != nullptr) *dir = made;
  return Now();
}

// Every key that is bound to nothing, and the three that are bound to nothing
// on purpose, leave screen, list, marks and messages as they were.
TEST(CommandLoop, KeysThatRunNothing) {
  // A key code holds the scan code in its high byte and the character in its low byte: the letter
  // a is 0x1E with 0x61. Main minus, plus and asterisk carry the same characters as the keypad
  // keys that do run commands, so the character alone must not decide.
  const struct {
    uint16_t key;
    const char* name;
  } keys[] = {
      {keyF8, "F8"},
      {keyDelete, "Del"},
      {keyF9, "F9"},
      {0x1E61, "the letter a"},
      {keyEnter, "Enter"},
      {keyF1, "F1"},
      {0x0C2D, "main minus"},
      {0x0D2B, "main plus"},
      {0x092A, "main asterisk"},
      {keyTab, "Tab"},
      {0x1F53, "S"},
      {0x3900, "Space without its character"},
  };
  const std::vector<uint8_t> image = DiskOf(20);
  // Marks files 1 and 3, then goes to the last file and one up, to position 19 of 20. The window
  // is scrolled and the cursor can move either way, so a stray move, mark or unmark would be
  // visible.
  const std::vector<uint16_t> before = {keySpace, keyDown, keySpace, keyEnd, keyUp};
  State reference = Session(image, before);
  for (const auto& k : keys) {
    std::vector<uint16_t> withKey = before;
    withKey.push_back(k.key);
    std::string dir;
    State after = Session(image, withKey, &dir);
    ExpectSame(reference, after, k.name);
    // An extraction would add a second name here even if the screen stayed the same.
    EXPECT_EQ(testsupport::NamesIn(dir).size(), 1u) << k.name << ": only the image is in the directory";
  }
}

// A test name from the case's description.
std::string NameOf(const char* what) {
  std::string name;
  // A parameterized test name may hold only letters, digits and underscores, so "Down, Up" becomes
  // Down__Up. Names must also be unique: two descriptions that differ only in punctuation would
  // clash. The cast is needed because isalnum is undefined for negative char values.
  for (const char* c = what; *c != 0; ++c) name.push_back(std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_');
  return name;
}

// One row of the table: the keys to press and the state expected after them. topOffset + cursorRow
// is the cursor's position in the list. The window has 14 rows, so End on 30 files gives 16 + 14 =
// 30, and PgUp from there gives 2 + 14 = 16.
struct Dispatch {
  const char* what;
  std::vector<uint16_t> keys;
  int topOffset;
  int cursorRow;
  int markedCount;
  int visibleCount;
};

// 30 live files and one deleted one: two and a bit windows.
const Dispatch dispatches[] = {
    {"no key", {}, 0, 1, 0, 30},
    {"Down", {keyDown}, 0, 2, 0, 30},
    {"Down, Up", {keyDown, keyUp}, 0, 1, 0, 30},
    {"End", {keyEnd}, 16, 14, 0, 30},
    {"End, Home", {keyEnd, keyHome}, 0, 1, 0, 30},
    {"PgDn goes to the last file of a short list", {keyPageDown}, 16, 14, 0, 30},
    {"Right is PgDn", {keyRight}, 16, 14, 0, 30},
    {"End, PgUp", {keyEnd, keyPageUp}, 2, 14, 0, 30},
    {"End, Left is PgUp", {keyEnd, keyLeft}, 2, 14, 0, 30},
    {"Down, Down, PgUp goes to the first file", {keyDown, keyDown, keyPageUp}, 0, 1, 0, 30},
    {"Ins marks and moves down", {keyInsert}, 0, 2, 1, 30},
    {"Space marks and moves down", {keySpace}, 0, 2, 1, 30},
    {"Space twice", {keySpace, keySpace}, 0, 3, 2, 30},
    {"keypad asterisk inverts", {keyPadAsterisk}, 0, 1, 30, 30},
    {"Space, keypad asterisk", {keySpace, keyPadAsterisk}, 0, 2, 29, 30},
    {"keypad plus marks all", {keyPadPlus}, 0, 1, 30, 30},
    {"keypad plus, keypad minus", {keyPadPlus, keyPadMinus}, 0, 1, 0, 30},
    {"Alt+D shows the deleted file", {keyAltD}, 0, 1, 0, 31},
    {"Alt+D twice hides it again", {keyAltD, keyAltD}, 0, 1, 0, 30},
    {"Ctrl+R goes to the top and clears the marks", {keyEnd, keySpace, keyPadPlus, keyCtrlR}, 0, 1, 0, 30},
    {"Alt+R too", {keyEnd, keyUp, keySpace, keyAltR}, 0, 1, 0, 30},
    {"Ctrl+R keeps deleted files shown", {keyAltD, keyCtrlR}, 0, 1, 0, 31},
};

class Keys : public ::testing::TestWithParam<Dispatch> {};

TEST_P(Keys, RunTheirCommands) {
  const Dispatch& d = GetParam();
  // The one deleted file is what makes Alt+D observable: visibleCount goes from 30 to 31 and back.
  State state = Session(DiskOf(30, 1), d.keys);
  EXPECT_EQ(state.topOffset, d.topOffset);
  EXPECT_EQ(state.cursorRow, d.cursorRow);
  EXPECT_EQ(state.markedCount, d.markedCount);
  EXPECT_EQ(state.visibleCount, d.visibleCount);
}

INSTANTIATE_TEST_SUITE_P(CommandLoop, Keys, ::testing::ValuesIn(dispatches),
                         [](const ::testing::TestParamInfo<Dispatch>& info) { return NameOf(info.param.what); });

TEST(CommandLoop, LeftAndRightBehaveExactlyLikePgUpAndPgDn) {
  const std::vector<uint8_t> image = DiskOf(50);
  State arrows = Session(image, {keyRight, keyRight, keyLeft, keyRight, keyRight, keyRight, keyLeft});
  State pages = Session(image, {keyPageDown, keyPageDown, keyPageUp, keyPageDown, keyPageDown, keyPageDown, keyPageUp});
  ExpectSame(pages, arrows, "arrows against pages");
  // The three Rights in a row reach the end of the list, where the offset is 50 - 14 = 36. The
  // last Left takes one window off: 36 - 14 = 22.
  EXPECT_EQ(arrows.topOffset, 22);
}

TEST(CommandLoop, KeypadMinusTellsHowManyWereUnmarked) {
  const std::vector<uint8_t> image = DiskOf(20);
  Session(image, {keySpace, keySpace, keySpace, keyPadMinus});
  // Columns 3 to 50 are 48 cells: 18 of text and 30 spaces. Checking the padding also catches
  // remains of other text in the row.
  EXPECT_EQ(RowText(22, 3, 50), "3 file(s) unmarked" + std::string(30, ' '));
  EXPECT_EQ(browser::markedCount, 0);
  for (int position = 1; position <= 20; ++position) EXPECT_FALSE(browser::visibleList[position].marked);

  // With nothing marked there is nothing to report.
  State plain = Session(image, {keyDown});
  State minus = Session(image, {keyDown, keyPadMinus});
  ExpectSame(plain, minus, "keypad minus with nothing marked");
  // The first message goes to row 22, so messageRow is still 21 as long as nothing has been
  // reported.
  EXPECT_EQ(screen::messageRow, 21);
}

TEST(CommandLoop, KeypadPlusTellsHowManyAreMarked) {
  Session(DiskOf(20), {keySpace, keySpace, keyPadPlus});
  // The message gives the total now marked, 20, and not the 18 that the key added to the two
  // marked before.
  EXPECT_EQ(RowText(22, 3, 50), "20 file(s) marked" + std::string(31, ' '));
  EXPECT_EQ(browser::markedCount, 20);

  // Every file deleted and deleted files hidden: no file to mark, no message.
  Session(DiskOf(0, 2), {keyPadPlus});
  EXPECT_EQ(browser::visibleCount, 0);
  EXPECT_EQ(browser::markedCount, 0);
  EXPECT_EQ(screen::messageRow, 21);
  EXPECT_EQ(RowText(22, 3, 50), std::string(48, ' '));
}

TEST(CommandLoop, AfterARefreshNoMarkIsLeftToReport) {
  // The refresh has already cleared both marks, so keypad minus finds nothing to unmark and must
  // stay silent.
  Session(DiskOf(20), {keySpace, keySpace, keyCtrlR, keyPadMinus});
  EXPECT_EQ(screen::messageRow, 21);
  EXPECT_EQ(browser::markedCount, 0);
  // The window shows the list from its first file again, nothing in yellow.
  EXPECT_EQ(RowText(6, 3, 14), "file01  .C  ");
  // The list fills screen rows 6 to 19. Row 6 is left out because the cursor bar stands there and
  // has its own colour.
  for (int row = 7; row <= 19; ++row) {
    for (int column = 3; column <= 14; ++column) EXPECT_EQ(AttributeAt(column, row), 0x07) << column << "," << row;
  }
}

TEST(CommandLoop, RefreshFillsThePanelAgain) {
  const std::vector<uint8_t> image = DiskOf(20);
  State refreshed = Session(image, {keyCtrlR});
  testsupport::StartHeadless(image);
  // Scribbled over every value of the panel.
  const struct {
    // Columns first to last, both included, on one screen row.
    int first, last, row;
  } values[] = {{65, 72, 4},  {65, 70, 5},  {64, 74, 8},  {73, 75, 10}, {73, 75, 11}, {72, 75, 14},
                {72, 75, 15}, {72, 75, 18}, {74, 75, 19}, {73, 75, 20}, {70, 75, 21}};
  for (const auto& value : values) {
    for (int column = value.first; column <= value.last; ++column) {
      // A cell holds the attribute in its high byte and the character in its low byte: 0x4F58 is
      // an X in bright white on red, easy to spot if the refresh misses a cell.
      screen::WriteCell(static_cast<uint8_t>(column), static_cast<uint8_t>(value.row), 0x4F58);
    }
  }
  // Runs on in the same session. Another StartHeadless here would begin afresh, and the test would
  // no longer show that Ctrl+R does the redrawing.
  testsupport::RunKeys({keyCtrlR});
  ExpectSame(refreshed, Now(), "the panel after Ctrl+R");
}

TEST(CommandLoop, ExtractionKeysSetTheModeAnewEachTime) {
  const std::vector<uint8_t> image = DiskOf(3);
  const struct {
    std::vector<uint16_t> keys;
    int hobetaMode;
    // Names expected in the directory, the image included: one extraction gives 2. In the last
    // case Down moves to another file, so that the second extraction in the same mode adds a name
    // of its own.
    int files;
  } cases[] = {
      {{keyF4}, 1, 2},
      {{keyAltF4}, 0, 2},
      {{keyF4, keyAltF4}, 0, 3},
      {{keyAltF4, keyF4}, 1, 3},
      {{keyAltF4, keyDown, keyAltF4}, 0, 3},
  };
  for (const auto& c : cases) {
    // Preset to the opposite of what is expected, 0 where F4 should give 1, so a value left by the
    // previous case can't make the check pass.
    browser::hobetaMode = static_cast<uint8_t>(1 - c.hobetaMode);
    std::string dir;
    Session(image, c.keys, &dir);
    EXPECT_EQ(browser::hobetaMode, c.hobetaMode) << c.keys.size();
    EXPECT_EQ(testsupport::NamesIn(dir).size(), static_cast<std::size_t>(c.files)) << c.keys.size();
  }
}

TEST(CommandLoop, EscAndAltXEndTheLoopAtOnce) {
  for (uint16_t end : {keyEsc, keyAltX}) {
    testsupport::StartHeadless(DiskOf(5));
    // The keys are queued by hand and the loop called directly, so the queue can be looked at
    // afterwards. Two keys left means that only the ending key was read.
    PushKeyCode(end);
    PushKeyCode(keySpace);
    PushKeyCode(keyPadPlus);
    app::CommandLoop();
    EXPECT_EQ(QueuedKeyCount(), 2);
    EXPECT_EQ(browser::markedCount, 0);
    // The leftover keys would otherwise be read in the next round.
    ClearKeyQueue();
  }
}

// Before every key is read the bar and the scroll mark follow the cursor.
TEST(CommandLoop, EachPassRedrawsBarAndMarkBeforeTheKeyIsRead) {
  testsupport::StartHeadless(DiskOf(20));
  // The loop starts from the thumb the frame drew, whatever was noted before.
  browser::scrollMarkCell = 5;
  testsupport::RunKeys({keyDown, keyDown});
  EXPECT_EQ(browser::cursorRow, 3);
  std::string bar;
  for (int column = 2; column <= 51; ++column) bar += "30";
  // List row r is on screen row r + 5, so cursor row 3 is row 8. The bar covers columns 2 to 51,
  // each with attribute 0x30.
  EXPECT_EQ(testsupport::RowAttributes(8, 2, 51), bar);
  // Rows 6 and 7 carried the bar before the two Downs and must have their normal colour back.
  for (int row : {6, 7, 9}) EXPECT_EQ(AttributeAt(3, row), 0x07) << row;
  // Position 3 of 20 files: the mark stands 3 cells down the track.
  EXPECT_EQ(screen::ReadCell(52, 10), 0xF8FE);
  // Every other cell of the track must show the plain track again, so no earlier position of the
  // mark is left behind.
  for (int row = 7; row <= 18; ++row) {
    if (row != 10) {
      EXPECT_EQ(screen::ReadCell(52, static_cast<uint8_t>(row)), 0x0FB1) << row;
    }
  }
  EXPECT_FALSE(platform::cursorShown);
}

TEST(EmptyDiskWait, AnswersOnlyEscAndAltX) {
  const std::vector<uint8_t> image = DiskOf(0);
  testsupport::StartHeadless(image);
  // The reference is a wait ended by Esc alone; the rounds below must leave the same state in
  // spite of the keys pressed first.
  PushKeyCode(keyEsc);
  app::EmptyDiskWait();
  State waited = Now();
  EXPECT_EQ(RowText(22, 3, 50), "Disk is empty. Nothing to do..." + std::string(17, ' '));

  for (uint16_t end : {keyEsc, keyAltX}) {
    std::string dir = testsupport::StartHeadless(image);
    for (uint16_t key : {keyF4, keyAltF4, keySpace, keyInsert, keyDown, keyEnd, uint16_t{0x1E61}, keyEnter, keyCtrlR,
                         keyPadPlus, keyPadAsterisk, keyAltD, keyF8}) {
      PushKeyCode(key);
    }
    PushKeyCode(end);
    // One key queued behind the ending one. A count of 1 afterwards shows that the wait consumed
    // the 13 ignored keys and the ending key, and nothing more.
    PushKeyCode(keyDown);
    app::EmptyDiskWait();
    EXPECT_EQ(QueuedKeyCount(), 1);
    ClearKeyQueue();
    ExpectSame(waited, Now(), "keys in the wait of an empty disk");
    EXPECT_EQ(testsupport::NamesIn(dir).size(), 1u);
  }
}

// The whole program, as main() runs it, on a disk of that many files.
[[noreturn]] void WholeProgram(int live, uint16_t end) {
  testsupport::StartHeadless(DiskOf(live));
  ClearKeyQueue();
  PushKeyCode(keySpace);
  PushKeyCode(end);
  // Arrays and not literals, because main's arguments are pointers to writable char. The list ends
  // with a null pointer that the count of 2 leaves out, as for a real main.
  static char program[] = "trovik";
  static char argument[] = "test.trd";
  static char* arguments[] = {program, argument, nullptr};
  app::MainSequence(2, arguments);
}

// In a child process: the loop or the wait, then the exit.
TEST(ExitStatus, EscAndAltXEndTheProgramWithZero) {
  // In this style the child runs the test binary anew up to the statement under test, instead of
  // carrying on from a bare fork.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Three files lead into the command loop and none into the wait of an empty disk, so both ways
  // out are tried with both keys.
  for (int live : {3, 0}) {
    for (uint16_t end : {keyEsc, keyAltX}) {
      EXPECT_EXIT(WholeProgram(live, end), ::testing::ExitedWithCode(0), "") << live << " files, key " << end;
    }
  }
}

}  // namespace

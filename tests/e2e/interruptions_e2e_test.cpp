// What interrupts a session half way: a window made too small and large
// again, Ctrl+Z and fg, Ctrl+C as Ctrl+Break, SIGTERM and SIGHUP. Marks and
// the list position survive what comes back, keys typed while the window is
// too small do nothing, and every way out leaves the terminal as it was found.
#include <gtest/gtest.h>

#include <csignal>

#include "imagebuilder.h"
#include "platform/keycodes.h"
#include "support/sessions.h"

namespace {

using namespace e2e;
using namespace press;

const std::string imageName = "session.trd";

// none: the last key or the signal ends the program there and then.
enum class Interruption { resize, suspend, none };

struct Case {
  const char* name;
  Interruption interruption;
  std::vector<Step> before;
  Keys during;              // resize: typed while the window is too small, and to do nothing
  std::vector<Step> after;  // once it is back
  Keys last;                // the key that ends it
  int signal;               // none: the one sent, or 0 when the last key ends it
  ExitStatus expected;
  std::vector<std::vector<int>> requests;  // list positions of each extraction request, deleted files hidden
  std::vector<bool> hobeta;                // and its kind
  bool sizeComesBack = true;               // resize: the window is made large enough again
};

const std::vector<Step> marked = {
    {"three marked from position 3", At(3) + space * 3},
    {"PgDn, Ins", pageDown + insert},
};

std::vector<Case> Cases() {
  return {
      {"a window of 60x20 and back, F4, Alt+F4, Ins and Down typed meanwhile",
       Interruption::resize,
       marked,
       f4 + altF4 + insert + down + plus,
       {{"Home, Down", home + down}, {"F4 once it is back", f4}},
       altX,
       0,
       {true, 0, 0},
       {{3, 4, 5, 20}},
       {true}},
      {"a window of 60x20, Ctrl+C and keypad plus meanwhile",
       Interruption::resize,
       marked,
       {},
       {},
       Key(keys::ctrlC, 0) + plus,
       0,
       {true, 255, 0},
       {},
       {},
       false},
      {"Ctrl+Z, fg, then Alt+F4",
       Interruption::suspend,
       marked,
       {},
       {{"Alt+F4 of the marks made before", altF4}, {"End", end}},
       altX,
       0,
       {true, 0, 0},
       {{3, 4, 5, 20}},
       {false}},
      {"Ctrl+C with files marked, F4 behind it",
       Interruption::none,
       marked,
       {},
       {},
       Key(keys::ctrlC, 0) + f4,
       0,
       {true, 255, 0},
       {},
       {}},
      {"Ctrl+C after End", Interruption::none, {{"End", end}}, {}, {}, Key(keys::ctrlC, 0), 0, {true, 255, 0}, {}, {}},
      {"SIGTERM with files marked", Interruption::none, marked, {}, {}, {}, SIGTERM, {true, -1, SIGTERM}, {}, {}},
      {"SIGHUP after Alt+D",
       Interruption::none,
       {{"Alt+D, End", altD + end}},
       {},
       {},
       {},
       SIGHUP,
       {true, -1, SIGHUP},
       {},
       {}},
  };
}

TEST(InterruptionsInATerminal, LeaveTheSessionOrTheTerminalWhole) {
  std::vector<uint8_t> image = FullCatalogImage({3, 40});
  std::vector<int> listed = ListedEntries(image, false);
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    Script script;
    ASSERT_TRUE(Begin(script, image, imageName));
    ASSERT_TRUE(PlayAll(script, c.before));
    switch (c.interruption) {
      case Interruption::resize: {
        Resize(script.session, 60, 20);
        ASSERT_TRUE(WaitForScreenText(script.session, "60x20")) << ScreenDump(script.session);
        // Not added to the keys typed: the screen that comes back is the one before them.
        // They are given time to be read before the window grows again.
        Type(script.session, c.during.bytes);
        Pump(script.session, 300);
        if (!c.sizeComesBack) break;
        Resize(script.session, 80, 25);
        Video expected = ExpectedNow(script);
        ASSERT_TRUE(WaitForVideo(script.session, expected))
            << VideoDifferences(script.session, expected) << ScreenDump(script.session);
        break;
      }
      case Interruption::suspend: {
        Type(script.session, keys::ctrlZ);
        ASSERT_TRUE(WaitForStop(script.session)) << ScreenDump(script.session);
        EXPECT_EQ(TerminalLeftChanged(script.session), "") << "while stopped";
        Resume(script.session);
        Video expected = ExpectedNow(script);
        ASSERT_TRUE(WaitForVideo(script.session, expected))
            << VideoDifferences(script.session, expected) << ScreenDump(script.session);
        break;
      }
      case Interruption::none: break;
    }
    ASSERT_TRUE(PlayAll(script, c.after));
    EXPECT_TRUE(EndsWith(script, c.last.bytes, c.signal, c.expected));

    Files expected;
    for (std::size_t i = 0; i < c.requests.size(); ++i) {
      std::vector<int> entries;
      for (int position : c.requests[i]) entries.push_back(listed[static_cast<std::size_t>(position - 1)]);
      ExpectRequest(expected, image, entries, c.hobeta[i]);
    }
    EXPECT_EQ(FileDifferences(expected, FilesIn(script.directory, imageName)), "");
  }
}

// What happens to a program stopped by Ctrl+Z: its window resized, or a
// shell's kill %1 (SIGTERM, then SIGCONT without the terminal).
TEST(InterruptionsInATerminal, WhileStoppedTheWindowOrTheJobMayChange) {
  enum class WhileStopped { resizedAndBack, resizedSmall, killed };
  const struct {
    const char* name;
    WhileStopped change;
  } cases[] = {
      {"resized to 60x20 and back, then fg", WhileStopped::resizedAndBack},
      {"resized to 60x20, fg, then back to 80x25", WhileStopped::resizedSmall},
      {"SIGTERM and SIGCONT", WhileStopped::killed},
  };
  std::vector<uint8_t> image = FullCatalogImage();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Script script;
    ASSERT_TRUE(Begin(script, image, imageName));
    ASSERT_TRUE(PlayAll(script, marked));
    Type(script.session, keys::ctrlZ);
    ASSERT_TRUE(WaitForStop(script.session));
    if (c.change == WhileStopped::killed) {
      SendSignal(script.session, SIGTERM);
      EXPECT_TRUE(EndsWith(script, "", SIGCONT, {true, -1, SIGTERM}));
      continue;
    }
    Resize(script.session, 60, 20);
    if (c.change == WhileStopped::resizedAndBack) Resize(script.session, 80, 25);
    Resume(script.session);
    if (c.change == WhileStopped::resizedSmall) {
      EXPECT_TRUE(WaitForScreenText(script.session, "60x20")) << ScreenDump(script.session);
      Resize(script.session, 80, 25);
    }
    Video expected = ExpectedNow(script);
    EXPECT_TRUE(WaitForVideo(script.session, expected))
        << VideoDifferences(script.session, expected) << ScreenDump(script.session);
    EXPECT_TRUE(EndsWith(script, keys::altX, 0, {true, 0, 0}));
  }
}

// SIGINT from outside just after F4: the program ends with status 255 at
// the request's first console output or at the next key wait, and whatever
// it wrote by then is complete.
TEST(InterruptionsInATerminal, SigintDuringARequestLeavesOnlyWholeFiles) {
  std::vector<uint8_t> image = FullCatalogImage();
  Script script;
  ASSERT_TRUE(Begin(script, image, imageName));
  ASSERT_TRUE(PlayAll(script, marked));
  Type(script.session, keys::f4);
  EXPECT_TRUE(EndsWith(script, "", SIGINT, {true, 255, 0}));
  Files possible;
  ExpectRequest(possible, image, {3, 4, 5, 20}, true);
  for (const auto& [name, bytes] : FilesIn(script.directory, imageName)) {
    auto wanted = possible.find(name);
    if (wanted == possible.end()) {
      ADD_FAILURE() << "not expected: " << name;
    } else {
      EXPECT_TRUE(wanted->second == bytes) << name << " is not whole";
    }
  }
}

}  // namespace

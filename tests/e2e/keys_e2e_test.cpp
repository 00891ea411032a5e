// Every key of the key table, typed as real terminals send it, in sessions
// that browse a full catalog: after each step the screen equals the one the
// program's own buffer holds after the same KeyCodes, and the files that F4
// and Alt+F4 wrote equal those made from the image bytes.
#include <gtest/gtest.h>

#include <set>
#include <unistd.h>

#include "imagebuilder.h"
#include "platform/keycodes.h"
#include "support/sessions.h"

namespace {

using namespace e2e;
using namespace platform;

const std::string imageName = "catalog.trd";
// Four deleted files, one of them the next to last entry: 124 files listed at start-up.
const std::vector<int> deletedEntries = {3, 40, 41, 127};

using press::At;
// This file does not open the press namespace as a whole, so the names it borrows are brought in
// one by one. Binding a reference copies nothing, and Sessions() reads the keys only once a test
// runs.
const Keys& home = press::home;  // CSI H
const Keys& down = press::down;  // CSI B

// Position counts from 1 in the list as shown, so it differs from the entry number after a deleted
// entry: with 3, 40 and 41 deleted, position 5 is entry 6 and position 120 is entry 123.
struct Request {
  int position;  // of the file under the bar, deleted files hidden
  // True for F4, false for Alt+F4.
  bool hobeta;
};

// One run of the program under one kind of terminal. The requests must match the F4 and Alt+F4
// steps by hand; nothing derives them from the steps.
struct KeySession {
  const char* name;
  const char* term;
  const char* colorTerm;  // COLORTERM; "" unset
  std::vector<Step> steps;
  std::vector<Request> requests;  // the extractions the steps make, in order
  // Kept apart from the steps because no screen is left to compare after it: its bytes go to
  // EndsWith instead of PlayAll.
  Keys quit;
};

// Each Key pairs the bytes a terminal sends with the KeyCode they must become, so one code can
// appear in several forms. The burst is 40 rounds of 10 bytes and 4 keys, 400 bytes in all; a read
// of 128 bytes ends 8 bytes into a round, just after the Esc of Up. Keypad minus follows it
// because F4 takes the marked files when there are any, and the requests here expect only the file
// under the bar.
std::vector<KeySession> Sessions() {
  return {
      {"xterm in 24-bit colour",
       "xterm-256color",
       "truecolor",
       {
           {"Down three times (CSI B)", down * 3},
           {"Space", Key(" ", keySpace)},
           {"Ins (CSI 2~)", Key("\x1b[2~", keyInsert)},
           {"Up (CSI A) and Space on a marked file", Key("\x1b[A", keyUp) + Key(" ", keySpace)},
           {"PgDn (CSI 6~)", Key("\x1b[6~", keyPageDown)},
           {"Right (CSI C) five times, the last ones to the end", Key("\x1b[C", keyRight) * 5},
           {"PgUp (CSI 5~)", Key("\x1b[5~", keyPageUp)},
           {"Left (CSI D) until the top", Key("\x1b[D", keyLeft) * 8},
           {"End (CSI F)", Key("\x1b[F", keyEnd)},
           {"Space on the last file, twice", Key(" ", keySpace) * 2},
           {"Home (CSI H)", home},
           {"keypad asterisk", Key("*", keyPadAsterisk)},
           {"keypad minus", Key("-", keyPadMinus)},
           {"keypad minus with nothing marked, keypad plus", Key("-", keyPadMinus) + Key("+", keyPadPlus)},
           {"F8 (CSI 19~), Del (CSI 3~), F9 (CSI 20~), then Down",
            Key("\x1b[19~", keyF8) + Key("\x1b[3~", keyDelete) + Key("\x1b[20~", keyF9) + down},
           {"Ctrl+R", Key("\x12", keyCtrlR)},
           {"Alt+D (Esc d)", press::altD},
           {"End, Alt+D: hiding them falls back to the last page", Key("\x1b[F", keyEnd) + press::altD},
           {"Space, Alt+R (Esc r)", Key(" ", keySpace) + Key("\x1br", keyAltR)},
           {"a, Enter, Tab, Backspace and F1 run nothing, then Down",
            Key("a", 0x1E61) + Key("\r", keyEnter) + Key("\t", keyTab) + Key("\x7f", keyBackspace) +
                Key("\x1bOP", keyF1) + down},
           {"a burst of 160 keys in one write, its sequences cut between reads",
            (down * 2 + Key(" ", keySpace) + Key("\x1b[A", keyUp)) * 40},
           {"keypad minus", Key("-", keyPadMinus)},
           {"F4 (SS3 S) on position 5", At(5) + Key("\x1bOS", keyF4)},
           {"Alt+F4 (CSI 1;3S) on position 6", At(6) + Key("\x1b[1;3S", keyAltF4)},
       },
       {{5, true}, {6, false}},
       Key("\x1bx", keyAltX)},
      {"other terminals",
       "linux",
       "",
       {
           {"Down twice (SS3 B, application cursor keys)", Key("\x1bOB", keyDown) * 2},
           {"Up (SS3 A)", Key("\x1bOA", keyUp)},
           {"Ins three times", Key("\x1b[2~", keyInsert) * 3},
           {"PgDn as an 8-bit CSI 6~", Key(std::string("\x9b") + "6~", keyPageDown)},
           {"Right (SS3 C)", Key("\x1bOC", keyRight)},
           {"Left (SS3 D)", Key("\x1bOD", keyLeft)},
           {"PgUp with a modifier of 1 (CSI 5;1~)", Key("\x1b[5;1~", keyPageUp)},
           {"End (SS3 F)", Key("\x1bOF", keyEnd)},
           {"Home (SS3 H)", Key("\x1bOH", keyHome)},
           {"End (CSI 4~: Linux console, screen, tmux)", Key("\x1b[4~", keyEnd)},
           {"Home (CSI 1~)", Key("\x1b[1~", keyHome)},
           {"End (CSI 8~: urxvt)", Key("\x1b[8~", keyEnd)},
           {"Home (CSI 7~: urxvt)", Key("\x1b[7~", keyHome)},
           {"keypad asterisk (SS3 j, application keypad)", Key("\x1bOj", keyPadAsterisk)},
           {"keypad minus (SS3 m)", Key("\x1bOm", keyPadMinus)},
           {"keypad plus (SS3 k)", Key("\x1bOk", keyPadPlus)},
           {"urxvt's Alt+PgDn (Esc CSI 6~) runs nothing, then Down (SS3 B)",
            Key("\x1b\x1b[6~", 0xA100) + Key("\x1bOB", keyDown)},
           // 162 bytes: reads of 128 end in Esc Esc, and so does a short read after one.
           {"a, b and 40 of urxvt's Alt+Up (Esc CSI A) typed ahead in one write",
            Key("a", 0x1E61) + Key("b", 0x3062) + Key("\x1b\x1b[A", 0x9800) * 40},
           {"Down after them (SS3 B)", Key("\x1bOB", keyDown)},
           {"Ctrl+R as kitty sends it (CSI 114;5u)", Key("\x1b[114;5u", keyCtrlR)},
           {"Alt+D as kitty sends it (CSI 100;3u)", Key("\x1b[100;3u", keyAltD)},
           {"Alt+D as xterm's modifyOtherKeys sends it (CSI 27;3;100~)", Key("\x1b[27;3;100~", keyAltD)},
           {"Ins, then Alt+R as kitty sends it (CSI 114;3u)", Key("\x1b[2~", keyInsert) + Key("\x1b[114;3u", keyAltR)},
           {"F4 as urxvt sends it (CSI 14~)", At(2) + Key("\x1b[14~", keyF4)},
           {"F4 as the Linux console sends it (CSI [D)", At(3) + Key("\x1b[[D", keyF4)},
           {"Alt+F4 as urxvt sends it (Esc CSI 14~)", At(4) + Key("\x1b\x1b[14~", keyAltF4)},
           {"Alt+F4 on the Linux console (Esc CSI [D)", At(120) + Key("\x1b\x1b[[D", keyAltF4)},
           {"Esc, then F4 (SS3 S) for Alt+F4", At(7) + Key("\x1b\x1bOS", keyAltF4)},
       },
       {{2, true}, {3, true}, {4, false}, {120, false}, {7, false}},
       Key("\x1b", keyEsc)},
  };
}

// The sessions share one image but each starts its own program. A failed ASSERT leaves the whole
// test, since later steps would build on a wrong screen and the final table check on an incomplete
// set.
TEST(EveryKeyInATerminal, BrowsesAFullCatalogInEachTerminalsForms) {
  std::vector<uint8_t> image = FullCatalogImage(deletedEntries);
  std::vector<int> listed = ListedEntries(image, false);
  // 128 entries less the 4 deleted. Checked first because the requests below index this list, up
  // to position 120.
  ASSERT_EQ(listed.size(), 124u);
  // Gathers KeyCodes over both sessions, as neither types the whole table alone.
  std::set<uint16_t> typed;
  for (const KeySession& keySession : Sessions()) {
    SCOPED_TRACE(keySession.name);
    Script script;
    StartOptions options;
    options.term = keySession.term;
    options.colorTerm = keySession.colorTerm;
    ASSERT_TRUE(Begin(script, image, imageName, options));
    ASSERT_TRUE(PlayAll(script, keySession.steps));
    // The 0 means that no signal is sent: the key itself must end the program, with status 0.
    ASSERT_TRUE(EndsWith(script, keySession.quit.bytes, 0, {true, 0, 0}));

    Files expected;
    for (const Request& request : keySession.requests) {
      // Position 5 reads listed[4], which is entry 6. Requests add up in one set of files,
      // compared once after the program has ended.
      ExpectRequest(expected, image, {listed[static_cast<std::size_t>(request.position - 1)]}, request.hobeta);
    }
    EXPECT_EQ(FileDifferences(expected, FilesIn(script.directory, imageName)), "");
    // Entry 9's name of control bytes is painted as glyphs: nothing rang.
    EXPECT_EQ(script.session.bells, 0);
    typed.insert(script.typed.begin(), script.typed.end());
    // EndsWith was given only the bytes of this key, so its codes are added here.
    typed.insert(keySession.quit.codes.begin(), keySession.quit.codes.end());
  }
  // Alt+X and Esc are typed only as the quit keys of the first and second session, so the check
  // has to wait until both have run.
  const uint16_t table[] = {keyPageUp, keyPageDown, keyLeft,     keyRight,   keyHome,        keyEnd, keyAltD,   keyUp,
                            keyDown,   keyAltF4,    keyF4,       keyInsert,  keySpace,       keyF8,  keyDelete, keyF9,
                            keyCtrlR,  keyAltR,     keyPadMinus, keyPadPlus, keyPadAsterisk, keyEsc, keyAltX};
  // A set counts a code once however often it was typed, so 1 means at least once.
  for (uint16_t code : table) EXPECT_EQ(typed.count(code), 1u) << "KeyCode " << std::hex << code << " never typed";
}

}  // namespace

namespace {

// urxvt sends Alt+F4 as Esc Esc CSI 14~. Cut by reads anywhere, with pauses
// shorter than the Esc wait between the pieces, it is still one key: never
// the Esc key that quits.
TEST(EveryKeyInATerminal, AnAltKeyCutAfterItsEscEscStaysOneKey) {
  // The pieces of each case join to the same six bytes, Esc Esc [14~; only the cuts and pauses
  // differ. The last case spreads them over three pauses, 450 ms in all.
  const struct {
    const char* name;
    std::vector<std::string_view> pieces;
    int pauseMs;
  } cases[] = {
      {"Esc Esc | CSI 14~, 5 ms apart", {"\x1b\x1b", "[14~"}, 5},
      {"Esc Esc | CSI 14~, 150 ms apart", {"\x1b\x1b", "[14~"}, 150},
      {"Esc | Esc | [1 | 4~, 150 ms apart", {"\x1b", "\x1b", "[1", "4~"}, 150},
  };
  // With a single file and nothing marked, Alt+F4 needs no other key before it.
  diskbuilder::Disk disk = diskbuilder::EmptyDisk("CUT");
  diskbuilder::AddFile(disk, "screen", 'C', 16384, 6912);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A bare Session rather than a Script, because half a key has no KeyCode to play into the
    // expected screen.
    Session session;
    std::string directory = StartOnImage(session, diskbuilder::TrdBytes(disk), "cut.trd");
    // Typing starts only when start-up is over, so that the pauses fall while the program is
    // waiting for keys.
    ASSERT_TRUE(WaitForText(session, 21, "Status Line Initialized.")) << ScreenDump(session);
    for (std::size_t i = 0; i < c.pieces.size(); ++i) {
      // Pauses lie between pieces only, none before the first; usleep takes microseconds, so 150
      // ms becomes 150000.
      if (i > 0) usleep(static_cast<useconds_t>(c.pauseMs) * 1000);
      Type(session, c.pieces[i]);
    }
    // The raw file name shows that the pieces arrived as Alt+F4, not as F4, which writes Hobeta.
    // The name is padded to eight characters with underscores.
    EXPECT_TRUE(WaitForScreenText(session, "File screen  .C   extracted to screen__.C")) << ScreenDump(session);
    // An Esc taken for itself would have quit the program by now.
    EXPECT_FALSE(StatusOf(session).ended);
    Type(session, keys::altX);
    ExitStatus status = WaitForExit(session);
    EXPECT_EQ(status.code, 0) << Describe(status);
    EXPECT_EQ(TerminalLeftChanged(session), "");
    // The message alone does not prove that the file was written, so the directory is read as
    // well.
    EXPECT_EQ(FilesIn(directory, "cut.trd").count("screen__.C"), 1u);
  }
}

}  // namespace

// The terminal key decoder, fed byte strings and waits as a terminal would.
#include "platform/keydecoder.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/keycodes.h"

namespace platform {
namespace {

// These are macros, not constants, so that the compiler joins them with the literal beside them:
// CSI "5~" becomes one literal of four bytes, ESC [ 5 ~. An octal escape ends after three digits,
// so a digit that follows ESC cannot be taken into it.
#define ESC "\033"
#define CSI "\033["
#define SS3 "\033O"

// Room for the events of one helper call. It has to exceed what the largest input gives, the 2000
// table rows joined in RandomChunksGiveTheSameKeysAsOneRead, of which nearly all give one key or
// none. With too little room the surplus keys would stay in the decoder and the comparisons would
// come up short.
constexpr int eventRoom = 4096;

// Stands for one read from the terminal. No time passes in it, so an Esc or a sequence cut at the
// end of bytes stays pending in decoder, and the next Feed or Wait settles it.
std::vector<int> Feed(KeyDecoder& decoder, const std::string& bytes) {
  std::vector<int> events(eventRoom);
  int count = DecodeKeyBytes(decoder, reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int>(bytes.size()),
                             events.data(), eventRoom);
  // The vector was made at full size for the decoder to write into; cutting it to count lets it be
  // compared directly with a list of expected keys.
  events.resize(static_cast<size_t>(count));
  return events;
}

// Stands for ms milliseconds in which no byte came. Successive waits add up until a new byte
// starts the count afresh, so a test can come within one millisecond of the limit and then step
// over it.
std::vector<int> Wait(KeyDecoder& decoder, int ms) {
  std::vector<int> events(eventRoom);
  int count = DecodeKeyTimeout(decoder, ms, events.data(), eventRoom);
  events.resize(static_cast<size_t>(count));
  return events;
}

// Decodes bytes arriving in one read, then lets the wait pass.
std::vector<int> DecodeAll(const std::string& bytes) {
  KeyDecoder decoder;
  ResetKeyDecoder(decoder);
  std::vector<int> events = Feed(decoder, bytes);
  // Bytes that end in a lone Esc, or in an introducer with nothing after it, give their keys only
  // here, once the full wait has passed.
  std::vector<int> late = Wait(decoder, escapeWaitMs);
  events.insert(events.end(), late.begin(), late.end());
  return events;
}

// Makes a byte string readable in a failure message: CSI "A" is shown as <1B>[A. A space counts as
// unprintable and comes out as <20>, so that it can be seen.
std::string Hex(const std::string& bytes) {
  std::string text;
  // The loop variable is unsigned so that 0x9B is formatted as <9B>; a signed char would be
  // widened to a negative int and print more digits than two.
  for (unsigned char c : bytes) {
    if (c >= 0x21 && c <= 0x7E) {
      text += static_cast<char>(c);
    } else {
      char code[8];
      std::snprintf(code, sizeof code, "<%02X>", c);
      text += code;
    }
  }
  return text;
}

// One row of the table: what a terminal sends and what must come of it. A KeyCode holds a scan
// code in its high byte and the character in its low byte, as 0x1E61 is scan code 0x1E with 'a'
// (0x61). A key without a character has 0 in the low byte.
struct KeyCase {
  // Used only in failure messages, to tell which terminals and modes send the bytes.
  const char* terminals;
  // Built from a literal, the string ends at the first zero byte, which is why the Ctrl+Space row
  // spells out std::string(1, '\0'). A hex escape takes in every hex digit after it, so a row such
  // as "\x9b" "A" keeps the two in separate literals.
  std::string bytes;
  // An empty list means that the bytes must be swallowed without a trace, as with mouse reports
  // and UTF-8 letters.
  std::vector<int> keys;
};

// Complete keys: each gives its KeyCodes as soon as its bytes are read, and
// nothing stays pending.
const std::vector<KeyCase>& KeyCases() {
  // Three tests share these rows, and one joins them in random order, so a row must give its keys
  // whatever row follows. A lone Esc cannot stand here: it would turn the next row into its Alt
  // form. In the sequences with a modifier, that number is 1 plus a sum of Shift 1, Alt 2, Ctrl 4
  // and Meta 8. So CSI "1;7S" is 1 + 2 + 4, Ctrl+Alt+F4, which the row expects as keyAltF4, and
  // CSI "1;6C" is 1 + 1 + 4, Shift+Ctrl+Right, which gives the Ctrl form 0x7400.
  static const std::vector<KeyCase> cases = {
      // The key table, row by row.
      {"all", CSI "5~", {keyPageUp}},
      {"kitty CSI u protocol", CSI "5;1~", {keyPageUp}},
      {"all", CSI "6~", {keyPageDown}},
      {"all, normal cursor mode", CSI "D", {keyLeft}},
      {"all, application cursor mode", SS3 "D", {keyLeft}},
      {"all, normal cursor mode", CSI "C", {keyRight}},
      {"all, application cursor mode", SS3 "C", {keyRight}},
      {"xterm VTE kitty foot", CSI "H", {keyHome}},
      {"xterm VTE kitty foot, application cursor mode", SS3 "H", {keyHome}},
      {"tmux screen Linux console", CSI "1~", {keyHome}},
      {"urxvt", CSI "7~", {keyHome}},
      {"xterm VTE kitty foot", CSI "F", {keyEnd}},
      {"xterm VTE kitty foot, application cursor mode", SS3 "F", {keyEnd}},
      {"tmux screen Linux console", CSI "4~", {keyEnd}},
      {"urxvt", CSI "8~", {keyEnd}},
      {"all, Alt as Esc prefix", ESC "d", {keyAltD}},
      {"all, Alt+Shift", ESC "D", {keyAltD}},
      {"kitty protocol", CSI "100;3u", {keyAltD}},
      {"xterm modifyOtherKeys", CSI "27;3;100~", {keyAltD}},
      {"all, normal cursor mode", CSI "A", {keyUp}},
      {"all, application cursor mode", SS3 "A", {keyUp}},
      {"all, normal cursor mode", CSI "B", {keyDown}},
      {"all, application cursor mode", SS3 "B", {keyDown}},
      {"xterm VTE kitty foot tmux", CSI "1;3S", {keyAltF4}},
      {"xterm with Meta", CSI "1;9S", {keyAltF4}},
      {"xterm VTE Ctrl+Alt", CSI "1;7S", {keyAltF4}},
      {"kitty foot xterm (vt220 keys)", CSI "14;3~", {keyAltF4}},
      {"old xterm, konsole", SS3 "3S", {keyAltF4}},
      {"urxvt", ESC CSI "14~", {keyAltF4}},
      {"tmux screen, Alt as Esc prefix", ESC SS3 "S", {keyAltF4}},
      {"Linux console, Alt as Esc prefix", ESC CSI "[D", {keyAltF4}},
      {"xterm VTE kitty foot tmux screen", SS3 "S", {keyF4}},
      {"urxvt, kitty, xterm (vt220 keys)", CSI "14~", {keyF4}},
      {"Linux console", CSI "[D", {keyF4}},
      {"xterm VTE kitty foot tmux screen", SS3 "R", {keyF3}},
      {"urxvt, kitty, xterm (vt220 keys)", CSI "13~", {keyF3}},
      {"Linux console", CSI "[C", {keyF3}},
      {"8-bit controls",
       "\x8f"
       "R",
       {keyF3}},
      {"xterm VTE kitty foot: Shift+F3", CSI "1;2R", {0x5600}},
      {"kitty foot xterm (vt220 keys): Shift+F3", CSI "13;2~", {0x5600}},
      {"xterm VTE kitty foot tmux: Alt+F3", CSI "1;3R", {0x6A00}},
      {"urxvt: Alt+F3", ESC CSI "13~", {0x6A00}},
      {"tmux screen: Alt+F3 as Esc prefix", ESC SS3 "R", {0x6A00}},
      {"Linux console: Alt+F3 as Esc prefix", ESC CSI "[C", {0x6A00}},
      {"all: xterm VTE kitty foot urxvt tmux screen Linux console", CSI "21~", {keyF10}},
      {"xterm VTE kitty foot: Shift+F10", CSI "21;2~", {0x5D00}},
      {"xterm VTE kitty foot: Alt+F10", CSI "21;3~", {0x7100}},
      {"urxvt: Alt+F10", ESC CSI "21~", {0x7100}},
      {"all", CSI "2~", {keyInsert}},
      {"all", " ", {keySpace}},
      {"all", CSI "19~", {keyF8}},
      {"all", CSI "3~", {keyDelete}},
      {"all", CSI "20~", {keyF9}},
      {"all", "\x12", {keyCtrlR}},
      {"kitty protocol", CSI "114;5u", {keyCtrlR}},
      {"all, Alt as Esc prefix", ESC "r", {keyAltR}},
      {"all, Alt+Shift", ESC "R", {keyAltR}},
      {"kitty protocol", CSI "114;3u", {keyAltR}},
      {"all: main and keypad minus", "-", {keyPadMinus}},
      {"application keypad", SS3 "m", {keyPadMinus}},
      {"all: main and keypad plus", "+", {keyPadPlus}},
      {"application keypad", SS3 "k", {keyPadPlus}},
      {"all: main and keypad asterisk", "*", {keyPadAsterisk}},
      {"application keypad", SS3 "j", {keyPadAsterisk}},
      // The keys that end the program.
      {"kitty protocol", CSI "27u", {keyEsc}},
      {"all, Alt as Esc prefix", ESC "x", {keyAltX}},
      {"all, Alt+Shift", ESC "X", {keyAltX}},
      {"kitty protocol", CSI "120;3u", {keyAltX}},
      {"xterm modifyOtherKeys", CSI "27;3;120~", {keyAltX}},
      // Other keys a user may press.
      {"all", "a", {0x1E61}},
      {"all", "A", {0x1E41}},
      {"all", "z", {0x2C7A}},
      {"all", "1", {0x0231}},
      {"all", "0", {0x0B30}},
      {"all", "=", {0x0D3D}},
      {"all", "!", {0x0221}},
      {"all", "~", {0x297E}},
      {"all", "\r", {keyEnter}},
      {"all", "\t", {keyTab}},
      {"all", "\x7f", {keyBackspace}},
      {"Linux console with ^H, old xterm", "\x08", {keyBackspace}},
      {"all", "\x01", {0x1E01}},
      {"all", "\x1a", {keyEventSuspend}},
      {"all", "\x03", {keyEventBreak}},
      {"kitty protocol", CSI "99;5u", {keyEventBreak}},
      {"all, Alt as Esc prefix", ESC "a", {0x1E00}},
      {"all, Alt as Esc prefix", ESC "1", {0x7800}},
      {"all, Alt as Esc prefix", ESC "0", {0x8100}},
      {"all, Alt as Esc prefix", ESC "\r", {0x1C00}},
      {"all, Ctrl+Alt", ESC "\x12", {keyAltR}},
      {"all", ";", {0x273B}},
      {"all", "/", {0x352F}},
      {"all", "[", {0x1A5B}},
      {"all", "'", {0x2827}},
      {"all", "`", {0x2960}},
      {"all", "@", {0x0340}},
      {"all", "?", {0x353F}},
      {"all", "\\", {0x2B5C}},
      {"all, Alt as Esc prefix", ESC "=", {0x8300}},
      {"all, Alt as Esc prefix", ESC "\x7f", {0x0E00}},
      {"all: Ctrl+Space", std::string(1, '\0'), {0x0300}},
      {"all: Ctrl+Backslash", "\x1c", {0x2B1C}},
      {"all: Ctrl+]", "\x1d", {0x1B1D}},
      {"all: Ctrl+6", "\x1e", {0x071E}},
      {"all: Ctrl+-", "\x1f", {0x0C1F}},
      {"kitty protocol", CSI "91;5u", {0x1A1B}},
      {"kitty protocol", CSI "50;5u", {0x0300}},
      {"kitty protocol", CSI "127;5u", {0x0E7F}},
      {"kitty protocol: no Ctrl form", CSI "53;5u", {}},
      {"kitty protocol", CSI "97;2u", {0x1E41}},
      {"kitty protocol", CSI "13u", {keyEnter}},
      {"kitty protocol", CSI "9;2u", {0x0F00}},
      {"kitty protocol, sub-parameters", CSI "97:65;2u", {0x1E41}},
      {"all", CSI "Z", {keyShiftTab}},
      {"xterm VTE kitty foot tmux screen", SS3 "P", {keyF1}},
      {"xterm VTE kitty foot tmux screen", SS3 "Q", {0x3C00}},
      {"urxvt", CSI "11~", {keyF1}},
      {"urxvt", CSI "12~", {0x3C00}},
      {"Linux console", CSI "[A", {keyF1}},
      {"Linux console", CSI "[B", {0x3C00}},
      {"Linux console", CSI "[E", {0x3F00}},
      {"all", CSI "15~", {0x3F00}},
      {"all", CSI "17~", {0x4000}},
      {"all", CSI "18~", {0x4100}},
      {"all", CSI "23~", {0x8500}},
      {"all", CSI "24~", {0x8600}},
      {"xterm VTE kitty foot", CSI "1;2S", {0x5700}},
      {"xterm VTE kitty foot", CSI "1;5S", {0x6100}},
      {"kitty foot", CSI "14;5~", {0x6100}},
      {"urxvt", CSI "14^", {0x6100}},
      {"urxvt Linux console", CSI "26~", {0x5700}},
      {"urxvt", CSI "34~", {0x5D00}},
      {"xterm", CSI "24;3~", {0x8C00}},
      {"xterm VTE kitty foot", CSI "1;5P", {0x5E00}},
      {"xterm VTE kitty foot", CSI "1;3D", {0x9B00}},
      {"urxvt", ESC CSI "D", {0x9B00}},
      {"xterm VTE kitty foot", CSI "1;5A", {0x8D00}},
      {"xterm VTE kitty foot: Shift adds nothing", CSI "1;2A", {keyUp}},
      {"xterm: Shift+Ctrl gives the Ctrl form", CSI "1;6C", {0x7400}},
      {"urxvt", CSI "a", {keyUp}},
      {"urxvt", SS3 "a", {0x8D00}},
      {"urxvt", CSI "7$", {keyHome}},
      {"urxvt", CSI "5^", {0x8400}},
      {"urxvt", CSI "6@", {0x7600}},
      {"xterm VTE kitty foot", CSI "5;5~", {0x8400}},
      {"xterm VTE kitty foot", CSI "3;3~", {0xA300}},
      {"application keypad", SS3 "p", {0x5230}},
      {"application keypad", SS3 "q", {0x4F31}},
      {"application keypad", SS3 "y", {0x4939}},
      {"application keypad", SS3 "M", {keyEnter}},
      {"application keypad", SS3 "n", {0x532E}},
      {"application keypad", SS3 "o", {0x352F}},
      {"application keypad with Alt", ESC SS3 "m", {0x4A00}},
      {"application keypad", SS3 "l", {0x332C}},
      {"application keypad", SS3 "X", {0x0D3D}},
      {"application keypad", SS3 "I", {keyTab}},
      {"application keypad, Alt on a digit gives nothing", ESC SS3 "r", {}},
      {"urxvt Linux console", CSI "25~", {0x5600}},
      {"urxvt", CSI "b", {keyDown}},
      {"urxvt", SS3 "d", {0x7300}},
      {"8-bit controls",
       "\x9b"
       "A",
       {keyUp}},
      {"8-bit controls",
       "\x8f"
       "S",
       {keyF4}},
      // Bytes that are not keys.
      {"UTF-8 letter", "\xc3\xa4", {}},
      {"UTF-8 letter with Alt", ESC "\xc3\xa4", {}},
      {"UTF-8 symbol", "\xe2\x82\xac", {}},
      {"UTF-8 emoji", "\xf0\x9f\x98\x80", {}},
      {"xterm 8-bit Alt (not taken as Alt+D)",
       "\xe4"
       "d",
       {0x2064}},
      {"stray continuation bytes", "\x80\xbf", {}},
      {"unknown tilde key", CSI "99~", {}},
      {"unknown final", CSI "1;3X", {}},
      {"keypad 5 without NumLock", CSI "E", {}},
      {"Linux console keypad 5", CSI "G", {}},
      {"device attributes reply", CSI "?62;22c", {}},
      {"cursor position reply", CSI "12;40R", {}},
      {"mode report with $", CSI "?1036;1$y", {}},
      {"focus in, focus out", CSI "I" CSI "O", {}},
      {"X10 mouse report", CSI "M !!", {}},
      {"X10 mouse report with high bytes", CSI "M\x20\xff\x1b", {}},
      {"SGR mouse report", CSI "<0;10;5M" CSI "<0;10;5m", {}},
      {"urxvt mouse report", CSI "32;10;5M", {}},
      {"bracketed paste: keys inside",
       CSI "200~"
           "a-" CSI "201~",
       {0x1E61, keyPadMinus}},
      {"Linux console: no such key", CSI "[Z", {}},
      {"unknown SS3", SS3 "z", {}},
      {"overlong sequence, no leak",
       CSI + std::string(100, '1') +
           "~"
           "x",
       {0x2D78}},
      {"overlong SS3, no leak",
       SS3 + std::string(100, '1') +
           "S"
           "x",
       {0x2D78}},
      {"sequence cut by a new one", CSI "1;" CSI "A", {keyUp}},
      {"sequence cut by Ctrl+C", CSI "1;\x03", {keyEventBreak}},
      {"SS3 cut by Ctrl+Z", SS3 "\x1a", {keyEventSuspend}},
      {"console F key cut by Ctrl+C", CSI "[\x03", {keyEventBreak}},
      {"UTF-8 cut by a letter",
       "\xc3"
       "a",
       {0x1E61}},
      {"huge parameter", CSI "99999999999999999999;3S", {}},
      {"too many parameters", CSI "1;1;1;1;1;1;1;1;1;1;1~", {}},
      {"several keys in one read",
       CSI "A"
           "x" SS3 "S" ESC "d"
           "\x12",
       {keyUp, 0x2D78, keyF4, keyAltD, keyCtrlR}},
  };
  return cases;
}

// Each row gets a decoder of its own, so that a row which leaves state behind cannot spoil the
// next one. No wait is given: the keys must come from the read itself.
TEST(KeyDecoderTest, TerminalEncodingsGiveTheirKeyCodes) {
  for (const KeyCase& c : KeyCases()) {
    KeyDecoder decoder;
    ResetKeyDecoder(decoder);
    EXPECT_EQ(Feed(decoder, c.bytes), c.keys) << c.terminals << ": " << Hex(c.bytes);
    // KeyDecoderWaitMs answers -1 when nothing is pending, 0 when keys are ready but have not been
    // taken, and otherwise the milliseconds left before pending bytes are settled.
    EXPECT_EQ(KeyDecoderWaitMs(decoder), -1) << c.terminals << ": " << Hex(c.bytes) << " left bytes pending";
  }
}

// Every printable character is one KeyCode carrying it, and after an Esc one
// with no character: a gap in the layout table would show here.
TEST(KeyDecoderTest, PrintableCharactersCarryTheirCharacter) {
  for (int c = 0x20; c <= 0x7E; ++c) {
    const std::string typed(1, static_cast<char>(c));
    std::vector<int> keys = DecodeAll(typed);
    ASSERT_EQ(keys.size(), 1u) << typed;
    EXPECT_EQ(keys[0] & 0xFF, c) << typed;
    // The high byte is the scan code: 'a' gives 0x1E61, so scan is 0x1E and the character 0x61.
    int scan = keys[0] >> 8;
    // A terminal sends the same byte for these three whether they are typed on the main keys or on
    // the keypad. The decoder reports the keypad key, whose scan code may lie outside the range
    // checked for the others.
    if (c == '-' || c == '+' || c == '*') {
      EXPECT_TRUE(scan == 0x4A || scan == 0x4E || scan == 0x37) << typed;
    } else {
      EXPECT_TRUE(scan >= 0x02 && scan <= 0x39) << typed;
      // Holds in both directions: the space has scan code 0x39, and no other character may have
      // it.
      EXPECT_EQ(c == ' ', scan == 0x39) << typed;
    }
    // DecodeAll, with its wait at the end, is needed here: Esc followed by '[' or 'O' is also the
    // start of a sequence, and becomes an Alt key only when nothing more arrives.
    keys = DecodeAll(ESC + typed);
    ASSERT_EQ(keys.size(), 1u) << "Alt " << typed;
    // Alt+Space is the exception that keeps its character; the other Alt keys have 0 in the low
    // byte.
    EXPECT_EQ(keys[0] & 0xFF, c == ' ' ? ' ' : 0) << "Alt " << typed;
    // With the character gone, the scan code alone tells one Alt key from another, so it must not
    // be 0.
    EXPECT_NE(keys[0] >> 8, 0) << "Alt " << typed;
  }
}

// Every byte may end a read: the keys come out the same once the wait has
// passed at the end.
TEST(KeyDecoderTest, EncodingsSplitAtEveryByteJoinUp) {
  for (const KeyCase& c : KeyCases()) {
    // The cut leaves at least one byte on either side, so rows of a single byte are passed over.
    for (size_t cut = 1; cut < c.bytes.size(); ++cut) {
      KeyDecoder decoder;
      ResetKeyDecoder(decoder);
      std::vector<int> keys = Feed(decoder, c.bytes.substr(0, cut));
      // One millisecond short of the limit is the longest pause that must not break a sequence.
      // With ESC "d" cut after 1, the Esc is still pending here and the 'd' then makes it keyAltD.
      std::vector<int> rest = Wait(decoder, escapeWaitMs - 1);
      keys.insert(keys.end(), rest.begin(), rest.end());
      rest = Feed(decoder, c.bytes.substr(cut));
      keys.insert(keys.end(), rest.begin(), rest.end());
      // Lets the full wait pass, so that anything still pending after the second part would show
      // up as a surplus key.
      rest = Wait(decoder, escapeWaitMs);
      keys.insert(keys.end(), rest.begin(), rest.end());
      EXPECT_EQ(keys, c.keys) << c.terminals << ": " << Hex(c.bytes) << " cut after " << cut;
    }
  }
}

// The three waits come to 300 + (escapeWaitMs - 301) + 1, exactly escapeWaitMs, so the key has to
// appear on the last millisecond and not before.
TEST(KeyDecoderTest, LoneEscIsEscOnceTheWaitHasPassed) {
  KeyDecoder decoder;
  ResetKeyDecoder(decoder);
  EXPECT_TRUE(Feed(decoder, ESC).empty());
  EXPECT_EQ(KeyDecoderWaitMs(decoder), escapeWaitMs);
  EXPECT_TRUE(Wait(decoder, 300).empty());
  EXPECT_EQ(KeyDecoderWaitMs(decoder), escapeWaitMs - 300);
  EXPECT_TRUE(Wait(decoder, escapeWaitMs - 301).empty());
  EXPECT_EQ(Wait(decoder, 1), std::vector<int>{keyEsc});
  EXPECT_EQ(KeyDecoderWaitMs(decoder), -1);
  // Once given, the Esc is gone: further silence must not repeat it.
  EXPECT_TRUE(Wait(decoder, 10000).empty());
}

// Whatever the form of the second key, a letter, a control byte or a whole sequence, the pending
// Esc turns it into its Alt form. Up thus gives 0x9800 instead of keyUp.
TEST(KeyDecoderTest, EscThenAKeyWithinTheWaitIsItsAltForm) {
  struct {
    const char* what;
    std::string later;
    int key;
  } cases[] = {
      {"x", "x", keyAltX},
      {"d", "d", keyAltD},
      {"F4 as SS3", SS3 "S", keyAltF4},
      {"F4 as CSI", CSI "14~", keyAltF4},
      {"F4 on the Linux console", CSI "[D", keyAltF4},
      {"F3 as SS3", SS3 "R", 0x6A00},
      {"F3 as CSI", CSI "13~", 0x6A00},
      {"F10", CSI "21~", 0x7100},
      {"Up", CSI "A", 0x9800},
      {"Ctrl+R", "\x12", keyAltR},
  };
  for (const auto& c : cases) {
    KeyDecoder decoder;
    ResetKeyDecoder(decoder);
    EXPECT_TRUE(Feed(decoder, ESC).empty());
    EXPECT_TRUE(Wait(decoder, escapeWaitMs - 1).empty());
    // The key comes from the read that completes it, with no further wait, and the Esc is used up
    // in it.
    EXPECT_EQ(Feed(decoder, c.later), std::vector<int>{c.key}) << c.what;
    EXPECT_EQ(KeyDecoderWaitMs(decoder), -1) << c.what;
  }
}

// Counterpart of the test above: after escapeWaitMs the Esc has been given as a key and must not
// colour what follows. So 'x' is 0x2D78 and not keyAltX, and SS3 "S" is keyF4 and not keyAltF4.
TEST(KeyDecoderTest, EscThenAKeyAfterTheWaitIsTwoKeys) {
  KeyDecoder decoder;
  ResetKeyDecoder(decoder);
  Feed(decoder, ESC);
  EXPECT_EQ(Wait(decoder, escapeWaitMs), std::vector<int>{keyEsc});
  EXPECT_EQ(Feed(decoder, "x"), std::vector<int>{0x2D78});
  EXPECT_EQ(Feed(decoder, SS3 "S"), std::vector<int>{keyF4});
}

// The four reads join to ESC ESC [ 1 4 ~, urxvt's Alt+F4. No read before the last may give a key,
// not even for the first Esc, which is only known to mean Alt when the sequence ends.
TEST(KeyDecoderTest, EscThenASequenceSplitAcrossReadsIsAltOfIt) {
  KeyDecoder decoder;
  ResetKeyDecoder(decoder);
  EXPECT_TRUE(Feed(decoder, ESC).empty());
  EXPECT_TRUE(Wait(decoder, 200).empty());
  EXPECT_TRUE(Feed(decoder, ESC "[1").empty());
  EXPECT_TRUE(Wait(decoder, 100).empty());
  EXPECT_TRUE(Feed(decoder, "4").empty());
  EXPECT_EQ(Feed(decoder, "~"), std::vector<int>{keyAltF4});

  // The same with an SS3 sequence, cut between the introducer and its final letter.
  ResetKeyDecoder(decoder);
  EXPECT_TRUE(Feed(decoder, ESC).empty());
  EXPECT_TRUE(Feed(decoder, ESC "O").empty());
  EXPECT_EQ(Feed(decoder, "S"), std::vector<int>{keyAltF4});
}

// Esc Esc may be urxvt's Alt before a key still on its way: at the end of a
// read it waits like a lone Esc, and only then is it two Esc keys.
TEST(KeyDecoderTest, EscEscWaitsLikeALoneEsc) {
  KeyDecoder decoder;
  ResetKeyDecoder(decoder);
  EXPECT_TRUE(Feed(decoder, ESC ESC).empty());
  EXPECT_EQ(KeyDecoderWaitMs(decoder), escapeWaitMs);
  EXPECT_TRUE(Wait(decoder, escapeWaitMs - 1).empty());
  // Nothing followed the pair, so both are given together, in one call.
  EXPECT_EQ(Wait(decoder, 1), (std::vector<int>{keyEsc, keyEsc}));
  EXPECT_EQ(KeyDecoderWaitMs(decoder), -1);

  // A pending Esc and then another one: the same pair.
  ResetKeyDecoder(decoder);
  EXPECT_TRUE(Feed(decoder, ESC).empty());
  EXPECT_TRUE(Wait(decoder, 100).empty());
  EXPECT_TRUE(Feed(decoder, ESC).empty());
  // The 100 ms that passed after the first Esc no longer count: the second one has started the
  // wait afresh.
  EXPECT_EQ(KeyDecoderWaitMs(decoder), escapeWaitMs);
  EXPECT_EQ(Feed(decoder, "[A"), std::vector<int>{0x9800});

  // Anything but CSI or SS3 after the pair: the first Esc is the Esc key at once.
  ResetKeyDecoder(decoder);
  // The 'x' belongs to the second Esc only, hence Esc and then Alt+X.
  EXPECT_EQ(Feed(decoder, ESC ESC "x"), (std::vector<int>{keyEsc, keyAltX}));
  // A third Esc settles the first, which is given at once; the second and third are now the
  // pending pair, and the wait below gives them as two keys.
  EXPECT_EQ(Feed(decoder, ESC ESC ESC), std::vector<int>{keyEsc});
  EXPECT_EQ(KeyDecoderWaitMs(decoder), escapeWaitMs);
  EXPECT_EQ(Wait(decoder, escapeWaitMs), (std::vector<int>{keyEsc, keyEsc}));
  EXPECT_EQ(DecodeAll(ESC ESC ESC), (std::vector<int>{keyEsc, keyEsc, keyEsc}));
}

// urxvt's Alt+Up in reads of one byte, each within the wait of the one before:
// every byte starts the wait afresh, however many reads it takes.
TEST(KeyDecoderTest, AnAltKeyInManyReadsWithinTheWaitIsOneKey) {
  // The rows cover both introducers and a sequence with a parameter, each behind an extra Esc.
  for (const std::string& key : {std::string(ESC CSI "A"), std::string(ESC SS3 "S"), std::string(ESC CSI "14~")}) {
    KeyDecoder decoder;
    ResetKeyDecoder(decoder);
    std::vector<int> keys;
    for (char byte : key) {
      std::vector<int> got = Feed(decoder, std::string(1, byte));
      keys.insert(keys.end(), got.begin(), got.end());
      // The pauses together far exceed escapeWaitMs, though none of them reaches it. A decoder
      // that counted from the first byte would give up halfway.
      got = Wait(decoder, escapeWaitMs - 1);
      keys.insert(keys.end(), got.begin(), got.end());
    }
    EXPECT_EQ(keys, DecodeAll(key)) << Hex(key);
    // Checked apart from the comparison, which would also pass if both ways of reading split the
    // key in the same manner.
    EXPECT_EQ(keys.size(), 1u) << Hex(key);
    EXPECT_EQ(KeyDecoderWaitMs(decoder), -1) << Hex(key);
  }
}

// Typed ahead in one write: two letters and 40 of urxvt's Alt+Up, read as the
// program reads, 128 bytes at a time, and in reads of every other size. Reads
// that end in Esc Esc are the start of the next key, not two Esc keys.
TEST(KeyDecoderTest, ABurstOfUrxvtAltKeysReadInChunksKeepsEveryKey) {
  // The two letters shift the four-byte keys against the size of a read. The first 128 bytes hold
  // 2 letters and 31 keys (124 bytes), then the Esc Esc of the next key: just the end of a read
  // that is easily taken for two Esc keys.
  std::string typed = "ab";
  std::vector<int> expected = {0x1E61, 0x3062};
  for (int i = 0; i < 40; ++i) {
    typed += ESC CSI "A";
    expected.push_back(0x9800);
  }
  // The text is 2 + 40 * 4 = 162 bytes, so the sizes run from single bytes up to everything in one
  // read.
  for (size_t chunk = 1; chunk <= typed.size(); ++chunk) {
    KeyDecoder decoder;
    ResetKeyDecoder(decoder);
    std::vector<int> keys;
    for (size_t at = 0; at < typed.size(); at += chunk) {
      std::vector<int> got = Feed(decoder, typed.substr(at, chunk));
      keys.insert(keys.end(), got.begin(), got.end());
      // The program's keys run before the next read: no time passes here.
      got = Wait(decoder, 0);
      // A wait of 0 ms may hand over finished keys but must not settle an Esc that is still
      // pending.
      keys.insert(keys.end(), got.begin(), got.end());
    }
    EXPECT_EQ(KeyDecoderWaitMs(decoder), -1) << "reads of " << chunk;
    EXPECT_EQ(keys, expected) << "reads of " << chunk;
  }
}

// Given up means dropped: the bytes of a sequence that never ends must not come out as typed
// characters, so CSI "1;3" may not leave a '1' or a '3'.
TEST(KeyDecoderTest, IncompleteSequencesAreGivenUpSilently) {
  // Each entry stops where more bytes are due: a parameter without its final byte, a mouse report
  // with one of its three bytes, a UTF-8 character without its continuation bytes.
  const std::string cases[] = {
      CSI "1;3",
      CSI "1",
      SS3 "5",
      CSI "[",
      CSI "M!",
      ESC
      "\x9b"
      "14",
      "\xc3",
      "\xe2\x82",
      ESC "\xc3",
  };
  for (const std::string& bytes : cases) {
    KeyDecoder decoder;
    ResetKeyDecoder(decoder);
    EXPECT_TRUE(Feed(decoder, bytes).empty()) << Hex(bytes);
    EXPECT_EQ(KeyDecoderWaitMs(decoder), escapeWaitMs) << Hex(bytes);
    EXPECT_TRUE(Wait(decoder, escapeWaitMs - 1).empty()) << Hex(bytes);
    // The wait ends here, and it ends without a key, unlike that of a lone Esc.
    EXPECT_TRUE(Wait(decoder, 1).empty()) << Hex(bytes);
    EXPECT_EQ(KeyDecoderWaitMs(decoder), -1) << Hex(bytes);
    // An 'x' that comes out plain proves that neither the Alt of an earlier Esc nor a half-read
    // sequence has survived.
    EXPECT_EQ(Feed(decoder, "x"), std::vector<int>{0x2D78}) << Hex(bytes) << " left state behind";
  }
}

// No terminal stops after the introducer: a person typed Alt+Shift+O or Alt+[.
TEST(KeyDecoderTest, IntroducerAloneIsAltOfItsCharacter) {
  // 0x1800 is the scan code of the O key with no character. In the same way the next line's 0x1A00
  // is the '[' key, whose plain form is 0x1A5B.
  EXPECT_EQ(DecodeAll(SS3), std::vector<int>{0x1800});
  EXPECT_EQ(DecodeAll(CSI), std::vector<int>{0x1A00});
  // The sequence never came, so the first Esc is a key of its own and the second makes Alt+O.
  EXPECT_EQ(DecodeAll(ESC ESC "O"), (std::vector<int>{keyEsc, 0x1800}));
  // An Esc typed before a sequence that never ends is still the Esc key.
  EXPECT_EQ(DecodeAll(ESC ESC "[1;"), std::vector<int>{keyEsc});
}

// Time already waited is forgotten when a byte arrives: after 400 ms and the "1", the whole of
// escapeWaitMs is left again, and the sequence can still end as Home.
TEST(KeyDecoderTest, EachArrivingByteRestartsTheWait) {
  KeyDecoder decoder;
  ResetKeyDecoder(decoder);
  Feed(decoder, CSI);
  EXPECT_TRUE(Wait(decoder, 400).empty());
  Feed(decoder, "1");
  EXPECT_EQ(KeyDecoderWaitMs(decoder), escapeWaitMs);
  EXPECT_TRUE(Wait(decoder, 400).empty());
  EXPECT_EQ(Feed(decoder, "~"), std::vector<int>{keyHome});
}

TEST(KeyDecoderTest, OverlongSequenceIsSwallowedAcrossReads) {
  KeyDecoder decoder;
  ResetKeyDecoder(decoder);
  // The introducer and decoderSequenceMax digits are together longer than the limit. The decoder
  // must go on swallowing until a final byte comes, or the remaining digits would be taken for
  // typed keys.
  EXPECT_TRUE(Feed(decoder, CSI + std::string(decoderSequenceMax, '1')).empty());
  EXPECT_TRUE(Feed(decoder, std::string(decoderSequenceMax, ';')).empty());
  // This is the final byte. It ends the swallowing and gives no key itself, so the 'a' after it is
  // an ordinary key again.
  EXPECT_TRUE(Feed(decoder, "~").empty());
  EXPECT_EQ(Feed(decoder, "a"), std::vector<int>{0x1E61});

  // Given up after the wait like any other incomplete sequence.
  ResetKeyDecoder(decoder);
  EXPECT_TRUE(Feed(decoder, CSI + std::string(2 * decoderSequenceMax, '1')).empty());
  EXPECT_EQ(KeyDecoderWaitMs(decoder), escapeWaitMs);
  EXPECT_TRUE(Wait(decoder, escapeWaitMs).empty());
  EXPECT_EQ(KeyDecoderWaitMs(decoder), -1);
  // The same digit that was swallowed a moment ago is a key now, which shows that giving up also
  // ends the swallowing.
  EXPECT_EQ(Feed(decoder, "1"), std::vector<int>{0x0231});
}

// More keys than the caller takes at once wait in the decoder, in order.
TEST(KeyDecoderTest, KeysBeyondTheEventCapacityWaitInOrder) {
  std::string typed;
  // Every third key is Up, three bytes long, between single letters, so keys and bytes do not run
  // in step: 300 keys take 500 bytes.
  for (int i = 0; i < 300; ++i)
    typed += i % 3 == 0 ? std::string(CSI "A") : std::string(1, static_cast<char>('a' + i % 26));
  // The reference is the same text decoded with ample room.
  const std::vector<int> expected = DecodeAll(typed);
  ASSERT_EQ(expected.size(), 300u);

  KeyDecoder decoder;
  ResetKeyDecoder(decoder);
  int events[7];
  std::vector<int> keys;
  int count = DecodeKeyBytes(decoder, reinterpret_cast<const uint8_t*>(typed.data()), static_cast<int>(typed.size()),
                             events, 7);
  keys.insert(keys.end(), events, events + count);
  EXPECT_EQ(count, 7);
  // A wait of 0 says that keys are ready and were held back for want of room. At seven a call the
  // 300 keys take 42 full calls and one of 6, after which the answer turns to -1.
  while (KeyDecoderWaitMs(decoder) == 0) {
    // Draining takes no time and no bytes; both forms of the call serve.
    count = keys.size() % 2 ? DecodeKeyTimeout(decoder, 0, events, 7) : DecodeKeyBytes(decoder, nullptr, 0, events, 7);
    // Also keeps the loop from running for ever, should the decoder announce keys and then give
    // none.
    ASSERT_GT(count, 0);
    keys.insert(keys.end(), events, events + count);
  }
  EXPECT_EQ(KeyDecoderWaitMs(decoder), -1);
  EXPECT_EQ(keys, expected);
}

// With room for every event a read of any size is decoded whole.
TEST(KeyDecoderTest, AReadLargerThanThePendingBufferIsDecodedWhole) {
  const std::string typed(3 * decoderPendingMax, 'q');
  KeyDecoder decoder;
  ResetKeyDecoder(decoder);
  // One event more than there are bytes, the most that a call may give.
  std::vector<int> events(typed.size() + 1);
  int count = DecodeKeyBytes(decoder, reinterpret_cast<const uint8_t*>(typed.data()), static_cast<int>(typed.size()),
                             events.data(), static_cast<int>(events.size()));
  EXPECT_EQ(count, static_cast<int>(typed.size()));
  EXPECT_EQ(events[0], 0x1071);
  EXPECT_EQ(events[typed.size() - 1], 0x1071);
  EXPECT_EQ(KeyDecoderWaitMs(decoder), -1);
}

TEST(KeyDecoderTest, NoCallGivesMoreThanItsBytesPlusOne) {
  // A pending Esc Esc that one byte resolves: the Esc key and Alt+X.
  KeyDecoder decoder;
  ResetKeyDecoder(decoder);
  Feed(decoder, ESC ESC);
  int events[4];
  // One byte gives two events because the pair was held back by the call before. The room of 4 is
  // larger than needed, so that the 2 is the decoder's own count and not a limit set by the array.
  EXPECT_EQ(DecodeKeyBytes(decoder, reinterpret_cast<const uint8_t*>("x"), 1, events, 4), 2);
  EXPECT_EQ(events[0], keyEsc);
  EXPECT_EQ(events[1], keyAltX);
  // The most a wait gives: a pending Esc Esc as two Esc keys.
  Feed(decoder, ESC ESC);
  EXPECT_EQ(DecodeKeyTimeout(decoder, escapeWaitMs, events, 4), 2);
}

TEST(KeyDecoderTest, ZeroCapacityKeepsEverything) {
  KeyDecoder decoder;
  ResetKeyDecoder(decoder);
  EXPECT_EQ(DecodeKeyBytes(decoder, reinterpret_cast<const uint8_t*>("ab"), 2, nullptr, 0), 0);
  // The keys are decoded and due at once, although the caller took none of them; the wait of 0 ms
  // that follows fetches both in order.
  EXPECT_EQ(KeyDecoderWaitMs(decoder), 0);
  EXPECT_EQ(Wait(decoder, 0), (std::vector<int>{0x1E61, 0x3062}));
}

// A long run of mixed keys read in chunks of random sizes, taken in random
// event counts, gives the same keys as read at once.
TEST(KeyDecoderTest, RandomChunksGiveTheSameKeysAsOneRead) {
  // A fixed seed makes each run use the same keys, cuts and capacities, so a failure can be
  // repeated.
  std::mt19937 random(20240601);
  std::string typed;
  std::vector<int> expected;
  const std::vector<KeyCase>& cases = KeyCases();
  for (int i = 0; i < 2000; ++i) {
    const KeyCase& c = cases[random() % cases.size()];
    typed += c.bytes;
    expected.insert(expected.end(), c.keys.begin(), c.keys.end());
  }
  // Checked before the rounds, because they compare with expected: if the joined rows fail even in
  // one read, cutting them up would say nothing.
  ASSERT_EQ(DecodeAll(typed), expected);

  for (int round = 0; round < 20; ++round) {
    KeyDecoder decoder;
    ResetKeyDecoder(decoder);
    std::vector<int> keys;
    int events[16];
    size_t offset = 0;
    while (offset < typed.size()) {
      // A read of 1 to 40 bytes, cut short at the end of the text.
      size_t end = offset + 1 + random() % 40;
      if (end > typed.size()) end = typed.size();
      size_t size = end - offset;
      // Between 1 and 16, so it never exceeds the events array.
      int capacity = 1 + static_cast<int>(random() % 16);
      int count = DecodeKeyBytes(decoder, reinterpret_cast<const uint8_t*>(typed.data() + offset),
                                 static_cast<int>(size), events, capacity);
      keys.insert(keys.end(), events, events + count);
      // A full array may mean that more keys are waiting, so they are drained before the next
      // read. An answer below capacity shows that none is left; a wait of 0 ms fetches them
      // without ageing a pending Esc.
      while (count == capacity) {
        count = DecodeKeyTimeout(decoder, 0, events, capacity);
        keys.insert(keys.end(), events, events + count);
      }
      offset += size;
    }
    std::vector<int> rest = Wait(decoder, escapeWaitMs);
    keys.insert(keys.end(), rest.begin(), rest.end());
    // Finds the first key that differs, since two lists of about 2000 keys are hard to compare by
    // eye in a failure message.
    size_t same = 0;
    while (same < keys.size() && same < expected.size() && keys[same] == expected[same]) ++same;
    ASSERT_EQ(keys, expected) << "round " << round << ": first difference at key " << same;
  }
}

}  // namespace
}  // namespace platform

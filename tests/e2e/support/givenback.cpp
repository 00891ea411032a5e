// Whether the program gave the terminal back as it found it.
#include <vterm.h>

#include <cstdio>

#include "session.h"

namespace e2e {

namespace {

// Checks whether a program that has run in the terminal put everything back, and returns the
// leftovers as lines of text, with an empty string meaning that nothing differs.
// TerminalLeftChanged joins four sources: the termios comparison, the flags the session tracked,
// the pen of the live emulator, and modes that can only be seen by trying them. Those trials run
// in a second emulator, so the session's own screen and pen stay as they are. The results cover
// the output taken in so far.
std::string Flags(const char* name, tcflag_t before, tcflag_t after) {
  if (before == after) return "";
  char text[96];
  // The XOR isolates the bits that differ: 03 before and 01 after give changed bits 02.
  std::snprintf(text, sizeof text, "%s: %#o before, %#o after (changed bits %#o)\n", name,
                static_cast<unsigned>(before), static_cast<unsigned>(after), static_cast<unsigned>(before ^ after));
  return text;
}

// The bytes libvterm sends for a key in the modes the stream left it in.
void Capture(const char* bytes, std::size_t count, void* user) {
  static_cast<std::string*>(user)->append(bytes, count);
}

std::string KeyBytes(VTerm* terminal, VTermKey key) {
  std::string bytes;
  vterm_output_set_callback(terminal, Capture, &bytes);
  vterm_keyboard_key(terminal, key, VTERM_MOD_NONE);
  // The callback points at the local string, so it is taken off before that string goes out of
  // scope.
  vterm_output_set_callback(terminal, nullptr, nullptr);
  return bytes;
}

// The modes that libvterm keeps to itself, found by replaying the whole
// output into a fresh emulator and trying them there.
std::string ModesLeft(const Session& session) {
  std::string report;
  VTerm* replay = vterm_new(session.rows, session.columns);
  vterm_set_utf8(replay, 1);
  VTermScreen* screen = vterm_obtain_screen(replay);
  vterm_screen_enable_altscreen(screen, 1);
  vterm_screen_reset(screen, 1);
  vterm_input_write(replay, session.output.data(), session.output.size());

  // With application cursor keys on, the up key would send ESC O A instead.
  if (KeyBytes(replay, VTERM_KEY_UP) != "\x1b[A") report += "application cursor keys left on\n";
  if (KeyBytes(replay, VTERM_KEY_KP_0) != "0") report += "application keypad left on\n";

  // With autowrap a line one longer than the screen is wide ends on the next row.
  std::string probe = "\x1b[1;1H" + std::string(static_cast<std::size_t>(session.columns) + 1, 'x');
  // On 80 columns the probe homes the cursor and writes 81 characters. The last one wraps, which
  // leaves the cursor on row 1, counted from 0; without autowrap it stays on row 0.
  vterm_input_write(replay, probe.data(), probe.size());
  VTermPos place;
  vterm_state_get_cursorpos(vterm_obtain_state(replay), &place);
  if (place.row != 1) report += "autowrap left off (or a scroll region or origin mode left set)\n";

  vterm_free(replay);
  return report;
}

std::string PenLeft(const Session& session) {
  VTermState* state = vterm_obtain_state(session.terminal);
  std::string report;
  VTermValue value;
  vterm_state_get_penattr(state, VTERM_ATTR_FOREGROUND, &value);
  // This tests the default marker and not the shade, so an explicitly chosen colour counts as left
  // set even if it looks the same.
  if (!VTERM_COLOR_IS_DEFAULT_FG(&value.color)) report += "foreground colour left set\n";
  vterm_state_get_penattr(state, VTERM_ATTR_BACKGROUND, &value);
  if (!VTERM_COLOR_IS_DEFAULT_BG(&value.color)) report += "background colour left set\n";
  const struct {
    VTermAttr attribute;
    const char* name;
  } flags[] = {{VTERM_ATTR_BOLD, "bold"},
               {VTERM_ATTR_BLINK, "blink"},
               {VTERM_ATTR_REVERSE, "reverse"},
               {VTERM_ATTR_ITALIC, "italic"},
               {VTERM_ATTR_STRIKE, "strike"}};
  for (const auto& flag : flags) {
    vterm_state_get_penattr(state, flag.attribute, &value);
    if (value.boolean) report += std::string(flag.name) + " left on\n";
  }
  // Underline is a number (0 for none) and not a boolean, so it can't join the table above.
  vterm_state_get_penattr(state, VTERM_ATTR_UNDERLINE, &value);
  if (value.number != 0) report += "underline left on\n";
  return report;
}

}  // namespace

std::string TermiosDifferences(const termios& before, const termios& after) {
  std::string report =
      Flags("c_iflag", before.c_iflag, after.c_iflag) + Flags("c_oflag", before.c_oflag, after.c_oflag) +
      Flags("c_cflag", before.c_cflag, after.c_cflag) + Flags("c_lflag", before.c_lflag, after.c_lflag);
  for (int i = 0; i < NCCS; ++i) {
    if (before.c_cc[i] != after.c_cc[i]) {
      // The control characters are printed as numbers, since to_string promotes the byte to int.
      report += "c_cc[" + std::to_string(i) + "]: " + std::to_string(before.c_cc[i]) + " before, " +
                std::to_string(after.c_cc[i]) + " after\n";
    }
  }
  if (cfgetispeed(&before) != cfgetispeed(&after) || cfgetospeed(&before) != cfgetospeed(&after)) {
    report += "line speed changed\n";
  }
  return report;
}

std::string TerminalLeftChanged(const Session& session) {
  std::string report = TermiosDifferences(session.before, CurrentTermios(session));
  if (session.altScreen) report += "alternate screen still on\n";
  if (!session.cursorVisible) report += "cursor left hidden\n";
  return report + PenLeft(session) + ModesLeft(session);
}

}  // namespace e2e

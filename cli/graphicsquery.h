// Asks the terminal behind standard output whether it shows pictures
// (views/screenquery.h), and leaves it as it was found on every way out.
//
// - Keys typed before the question are never read: with input already
//   waiting, nothing is asked (the answer is then "no pictures").
// - The answer is read in raw mode (no echo, no line editing) for at most
//   waitMs, one byte at a time, so that nothing after the replies' end is
//   read. Keys typed meanwhile, the bytes of no reply, are handed back to
//   the terminal's input (TIOCSTI) once its settings are put back, where
//   the system allows it.
// - A reply later than waitMs is read and dropped, for at most
//   lateReplyMs more, so that it never reaches the shell as typed text.
// - Every signal whose default action ends the process ends it at once
//   meanwhile, Ctrl+C and SIGTERM included, with the terminal's settings put
//   back first (from settings taken beforehand: the handler does nothing
//   else). The stop signals wait until the settings are back.
#pragma once
#include "views/screenquery.h"

namespace cli {

constexpr int lateReplyMs = 1000;

views::GraphicsReply AskTerminal(int waitMs);

}  // namespace cli

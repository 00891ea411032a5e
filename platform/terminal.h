// The real terminal behind the video buffer and the key queue.
#pragma once
#include <cstdint>

namespace platform {

// Takes the terminal over: termios saved then raw, the alternate screen,
// autowrap off, Alt sent as an Esc prefix. Both standard input and output must
// be terminals: otherwise nothing is written and the run-time error report
// follows with ENOTTY.
void TakeOverTerminal();

// Returns the terminal exactly as it was found: termios, main screen, cursor
// shown, colours and modes reset. Safe to call at any time, more than once.
void GiveBackTerminal();

bool TerminalTaken();

// How many of the screen's rows the window shows: 25, or 24 in a window of
// 24 rows, which leaves out row foldedScreenRow (platform/render.h). 25 while
// no terminal is taken.
int ScreenRowsShown();

// The giving back that a signal handler may do: only async-signal-safe calls,
// with the bytes and the terminal settings prepared beforehand. The screen is
// left as it stands.
void GiveBackTerminalFromHandler();

// Writes the cells that changed since the last flush, in one write().
void FlushScreen();

// Blocks until terminal input has been decoded into at least one key, which
// it pushes into the key queue; handles resize, suspend and resume meanwhile.
// Ends the program on Ctrl+C or SIGINT (BreakExit) and on a noted ending
// signal (platform/signals.h). While the window is too small for the screen
// only the keys that quit (IsQuitKey) are queued; the others are dropped.
void WaitForTerminalKeys();

// Rings the terminal bell.
void Beep();

}  // namespace platform

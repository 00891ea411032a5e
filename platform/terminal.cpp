// The real terminal behind the video buffer and the key queue: raw mode and
// the alternate screen while the frame is up, frames written at each key wait,
// keys decoded from the bytes typed, and the terminal handed back as it was
// found on every way out, signals included.
#include "platform/terminal.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/keyboard.h"
#include "platform/keycodes.h"
#include "platform/keydecoder.h"
#include "platform/render.h"
#include "platform/runtime.h"
#include "platform/signals.h"
#include "platform/video.h"

namespace platform {

namespace {

// Read by the signal handlers: whether the terminal is ours, and what to put back.
volatile std::sig_atomic_t terminalTaken = 0;
struct termios foundTermios;
struct termios rawTermios;

// Raised by signal handlers, acted on at the next key wait.
volatile std::sig_atomic_t resizeNoticed = 0;
volatile std::sig_atomic_t suspendRequested = 0;
volatile std::sig_atomic_t resumeNoticed = 0;

// The fixed byte strings of taking over and giving back, made before any
// handler may need them. giveBackBytes opens with CAN, which ends any escape
// sequence a signal may have cut short.
char takeOverBytes[96];
std::size_t takeOverLength = 0;
char modeBytes[64];  // the modes alone, to set again after an outside stop
std::size_t modeLength = 0;
char giveBackBytes[96];
std::size_t giveBackLength = 0;
bool sequencesMade = false;
bool handlersInstalled = false;

RenderState renderState;
char frameBytes[renderBufferSize + 1];  // one more for a bell ahead of the frame
KeyDecoder decoder;

int windowColumns = 0;  // 0: the terminal did not say
int windowRows = 0;
bool noticeShown = false;
bool bellPending = false;

// Bytes read from the terminal at a time; their events always fit the empty key queue.
constexpr int readChunk = 128;
constexpr int eventCapacity = keyQueueSize;
static_assert(eventCapacity >= readChunk + 1);

void Append(char* buffer, std::size_t& length, std::size_t capacity, const char* text) {
  std::size_t add = std::strlen(text);
  if (length + add > capacity) return;
  std::memcpy(buffer + length, text, add);
  length += add;
}

void MakeSequences() {
  if (sequencesMade) return;
  // The Linux console draws the underline cursor by itself and knows no
  // DECSCUSR; elsewhere the blinking underline is the PC's normal cursor.
  const char* term = std::getenv("TERM");
  bool cursorStyles = term == nullptr || std::strncmp(term, "linux", 5) != 0;
  // Margins reset so that line feed and reverse index move within the 25 rows.
  Append(modeBytes, modeLength, sizeof modeBytes, "\x1b[r\x1b[?1036h\x1b[?7l");
  if (cursorStyles) Append(modeBytes, modeLength, sizeof modeBytes, "\x1b[3 q");
  // xterm's own setting of Alt as an Esc prefix is saved, to be put back as it was.
  Append(takeOverBytes, takeOverLength, sizeof takeOverBytes, "\x1b[?1049h\x1b[?1036s");
  Append(takeOverBytes, takeOverLength, sizeof takeOverBytes, modeBytes);
  Append(giveBackBytes, giveBackLength, sizeof giveBackBytes, "\x18\x1b[0m\x1b[?25h");
  if (cursorStyles) Append(giveBackBytes, giveBackLength, sizeof giveBackBytes, "\x1b[0 q");
  Append(giveBackBytes, giveBackLength, sizeof giveBackBytes, "\x1b[?7h\x1b[?1036r\x1b[?1049l");
  sequencesMade = true;
}

void WriteAll(const char* bytes, std::size_t count) {
  while (count > 0) {
    ssize_t written = write(STDOUT_FILENO, bytes, count);
    if (written > 0) {
      bytes += written;
      count -= static_cast<std::size_t>(written);
    } else if (written < 0 && errno == EAGAIN) {
      pollfd output{STDOUT_FILENO, POLLOUT, 0};
      poll(&output, 1, 100);
    } else if (written == 0 || errno != EINTR) {
      return;  // the terminal is gone; nothing more can be shown
    }
  }
}

void OnResize(int) { resizeNoticed = 1; }
void OnStopRequest(int) { suspendRequested = 1; }
void OnContinue(int) { resumeNoticed = 1; }

// Signals whose flags the key wait acts on, beside the noted ending signals.
constexpr int wakingSignals[] = {SIGINT, SIGWINCH, SIGTSTP, SIGCONT};

void InstallHandlers() {
  if (handlersInstalled) return;
  InstallEndingSignalHandlers();
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  // ppoll() is never restarted, so these wake the key wait with EINTR while
  // other calls carry on.
  action.sa_flags = SA_RESTART;
  action.sa_handler = OnResize;
  sigaction(SIGWINCH, &action, nullptr);
  action.sa_handler = OnStopRequest;
  sigaction(SIGTSTP, &action, nullptr);
  action.sa_handler = OnContinue;
  sigaction(SIGCONT, &action, nullptr);
  handlersInstalled = true;
}

struct termios RawFrom(const struct termios& found) {
  struct termios raw = found;
  // Every byte as typed: no line editing, no echo, Ctrl+C, Ctrl+Z and Ctrl+S
  // as plain bytes, no translation of CR, all eight bits.
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  return raw;
}

void QueryWindow() {
  struct winsize size {};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
    windowColumns = size.ws_col;
    windowRows = size.ws_row;
  } else {
    windowColumns = 0;
    windowRows = 0;
  }
}

// 24 rows are enough: the screen is shown without the frame's bottom line.
bool WindowTooSmall() { return windowColumns > 0 && (windowColumns < screenColumns || windowRows < screenRows - 1); }

// Everything on the terminal is unknown from now on: the next flush writes it all.
void ForgetTerminal() {
  QueryWindow();
  PlaceInWindow(renderState, windowColumns, windowRows);
  InvalidateRender(renderState);
  noticeShown = false;
}

// A window resized since the last look: its size is taken anew.
void NoteResize() {
  if (!resizeNoticed) return;
  resizeNoticed = 0;
  ForgetTerminal();
}

// Notes the terminal as it is, makes it raw and switches to our screen.
// Returns 0 or the errno of the failure, with nothing written then.
int Seize() {
  if (tcgetattr(STDIN_FILENO, &foundTermios) != 0) return errno;
  rawTermios = RawFrom(foundTermios);
  terminalTaken = 1;
  if (tcsetattr(STDIN_FILENO, TCSANOW, &rawTermios) != 0) {
    int error = errno;
    terminalTaken = 0;
    return error;
  }
  WriteAll(takeOverBytes, takeOverLength);
  ResetKeyDecoder(decoder);
  ForgetTerminal();
  return 0;
}

// The terminal has gone away under the program: end as a hang-up would.
[[noreturn]] void HangUp() {
  GiveBackTerminal();
  signal(SIGHUP, SIG_DFL);
  raise(SIGHUP);
  std::_Exit(128 + SIGHUP);
}

// Ctrl+Z or a SIGTSTP: the terminal goes back to the shell while stopped.
void Suspend() {
  suspendRequested = 0;
  GiveBackTerminal();
  struct sigaction stop {};
  struct sigaction ours {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  sigaction(SIGTSTP, &stop, &ours);
  raise(SIGTSTP);
  sigaction(SIGTSTP, &ours, nullptr);
  resumeNoticed = 0;
  // The shell may have changed the terminal's settings meanwhile: those are
  // what the next giving back restores.
  if (Seize() != 0) HangUp();
}

// Stopped and continued from outside (SIGSTOP, then SIGCONT): the shell
// may have reset the modes and written over the screen.
void ResumeAfterOutsideStop() {
  resumeNoticed = 0;
  tcsetattr(STDIN_FILENO, TCSANOW, &rawTermios);
  WriteAll(modeBytes, modeLength);
  ForgetTerminal();
}

std::size_t WriteSizeNotice(char* out, std::size_t capacity) {
  int count = std::snprintf(out, capacity,
                            "\x1b[0m\x1b[?25l\x1b[2J\x1b[H\x1b[?7hTrovik needs %dx%d; this window is %dx%d\x1b[?7l",
                            screenColumns, screenRows - 1, windowColumns, windowRows);
  InvalidateRender(renderState);
  renderState.terminalCursorShown = 0;
  return count < 0 ? 0 : static_cast<std::size_t>(count) < capacity ? static_cast<std::size_t>(count) : capacity - 1;
}

int ElapsedMs(const struct timespec& since) {
  struct timespec now {};
  clock_gettime(CLOCK_MONOTONIC, &now);
  long long ms = (now.tv_sec - since.tv_sec) * 1000LL + (now.tv_nsec - since.tv_nsec) / 1000000;
  return ms < 0 ? 0 : ms > 1000000 ? 1000000 : static_cast<int>(ms);
}

// Pushes the keys among the decoded events; true when at least one is queued.
// Ctrl+C ends the program at once, the keys before it unread, as Ctrl+Break
// emptied the keyboard buffer. While the window is too small to show the
// screen only the keys that quit act: the others would change, or extract
// from, a list no one sees. Keys read while the notice is still up were typed
// at the notice, even when the window has just grown large enough.
bool DeliverEvents(const int* events, int count) {
  bool blind = noticeShown;
  int rowsBefore = ScreenRowsShown();
  NoteResize();
  blind = blind || WindowTooSmall();
  bool delivered = false;
  if (!blind && ScreenRowsShown() != rowsBefore) {
    PushKeyCode(keyRowsShownChanged);
    delivered = true;
  }
  for (int i = 0; i < count; ++i) {
    if (events[i] == keyEventBreak) {
      BreakExit();
    } else if (events[i] == keyEventSuspend) {
      Suspend();
    } else if (events[i] >= 0 && events[i] <= 0xFFFF) {
      auto keyCode = static_cast<uint16_t>(events[i]);
      if (blind && !IsQuitKey(keyCode)) continue;
      PushKeyCode(keyCode);
      delivered = true;
    }
  }
  return delivered;
}

}  // namespace

void TakeOverTerminal() {
  if (terminalTaken) return;
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) RunTimeErrorOn(ENOTTY, "taking over", "the terminal");
  MakeSequences();
  const char* colourTerm = std::getenv("COLORTERM");
  bool trueColour =
      colourTerm != nullptr && (std::strcmp(colourTerm, "truecolor") == 0 || std::strcmp(colourTerm, "24bit") == 0);
  renderState.colourForm = trueColour ? ColourForm::trueColour : ColourForm::ansi16;
  InstallHandlers();
  int error = Seize();
  if (error != 0) RunTimeErrorOn(error, "taking over", "the terminal");
}

void GiveBackTerminal() {
  if (!terminalTaken) return;
  WriteAll(giveBackBytes + 1, giveBackLength - 1);
  // Keys typed after the last one read were meant for this program, not the shell.
  tcsetattr(STDIN_FILENO, TCSAFLUSH, &foundTermios);
  terminalTaken = 0;
}

bool TerminalTaken() { return terminalTaken != 0; }

int ScreenRowsShown() { return renderState.foldedRow > 0 ? screenRows - 1 : screenRows; }

void GiveBackTerminalFromHandler() {
  if (!terminalTaken) return;
  if (write(STDOUT_FILENO, giveBackBytes, giveBackLength) < 0) {
    // nothing can be done about it here
  }
  tcsetattr(STDIN_FILENO, TCSANOW, &foundTermios);
}

void FlushScreen() {
  if (!terminalTaken) return;
  NoteResize();
  std::size_t count = 0;
  if (bellPending) {
    frameBytes[count++] = '\a';
    bellPending = false;
  }
  if (WindowTooSmall()) {
    if (!noticeShown) {
      count += WriteSizeNotice(frameBytes + count, sizeof frameBytes - count);
      noticeShown = true;
    }
  } else {
    count += RenderFrame(renderState, videoMemory, blinkMode, cursorShown, cursorColumn, cursorRow, frameBytes + count,
                         sizeof frameBytes - count);
  }
  if (count > 0) WriteAll(frameBytes, count);
}

void WaitForTerminalKeys() {
  // The signals that wake the wait are held back while their flags are
  // looked at, and let in only inside ppoll: one arriving just before the wait
  // still ends it.
  sigset_t wakers = NotedEndingSignals();
  sigset_t open;
  for (int signalNumber : wakingSignals) sigaddset(&wakers, signalNumber);
  while (terminalTaken) {
    sigprocmask(SIG_BLOCK, &wakers, &open);
    int ending = PendingEndingSignal();
    if (ending != 0 || breakRequested || suspendRequested || resumeNoticed) {
      sigprocmask(SIG_SETMASK, &open, nullptr);
      if (ending != 0) EndBySignal(ending);
      // A SIGINT from outside is a Ctrl+Break, acted on even while idle.
      if (breakRequested) BreakExit();
      if (suspendRequested) Suspend();
      if (resumeNoticed) ResumeAfterOutsideStop();
      continue;
    }
    FlushScreen();
    int waitMs = KeyDecoderWaitMs(decoder);
    struct timespec timeout {
      waitMs / 1000, (waitMs % 1000) * 1000000L
    };
    struct timespec start {};
    clock_gettime(CLOCK_MONOTONIC, &start);
    pollfd input{STDIN_FILENO, POLLIN, 0};
    int ready = ppoll(&input, 1, waitMs < 0 ? nullptr : &timeout, &open);
    int pollError = errno;
    sigprocmask(SIG_SETMASK, &open, nullptr);
    int events[eventCapacity];
    int count = 0;
    if (ready > 0 && (input.revents & POLLIN) != 0) {
      // An Esc or Esc Esc at the end of the read stays in the decoder as the
      // start of a key until its wait has passed, however many reads it takes.
      uint8_t bytes[readChunk];
      ssize_t got = read(STDIN_FILENO, bytes, readChunk);
      if (got > 0) {
        count = DecodeKeyBytes(decoder, bytes, static_cast<int>(got), events, eventCapacity);
      } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
        HangUp();
      }
    } else if (ready > 0) {
      HangUp();
    } else if (ready == 0 || pollError == EINTR) {
      if (waitMs >= 0) count = DecodeKeyTimeout(decoder, ElapsedMs(start), events, eventCapacity);
    } else {
      HangUp();
    }
    if (DeliverEvents(events, count)) return;
  }
}

void Beep() {
  if (terminalTaken) bellPending = true;
}

}  // namespace platform

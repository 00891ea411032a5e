// Runs a program in a pseudo-terminal the way a user's shell does, types
// terminal byte sequences into it, and reads what a terminal would show by
// feeding everything it writes into libvterm.
//
// Between the test and the program stands a small job-control parent, as a
// shell does: it leads the terminal's session and puts the program into its
// own foreground process group. Without it the program's process group would
// be orphaned and the kernel would drop the SIGTSTP of Ctrl+Z.
//
// Rows and columns are 1-based, (column, row), as on the program's own screen.
#pragma once
#include <termios.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

struct VTerm;
struct VTermScreen;

namespace e2e {

struct StartOptions {
  std::vector<std::string> arguments;  // after the program name
  std::string directory;               // working directory; empty: the test's own
  std::string program = TROVIK_BINARY;
  int columns = 80;
  int rows = 25;
  std::string term = "xterm-256color";   // TERM
  std::string colorTerm;                 // COLORTERM; empty: unset
  std::vector<std::string> environment;  // further NAME=value entries, or NAME alone to unset
  std::optional<termios> settings;       // the terminal's settings to start with; none: the system's
  // The size of a cell in pixels the terminal reports with its window size;
  // 0: none, as a pseudo-terminal has by default.
  int cellWidth = 0;
  int cellHeight = 0;
  // What the terminal answers to a primary device attributes request (CSI c)
  // in place of libvterm's own "CSI ? 1 ; 2 c": a sixel terminal's, or that
  // of one with kitty graphics, whose reply to the query before it comes
  // first. Empty: libvterm's.
  std::string deviceAttributesReply;
  // The terminal's answers to queries are kept back until SendHeldReplies:
  // a terminal that answers late, or not at all.
  bool holdReplies = false;
};

// One colour of a cell as the emulator holds it.
struct Colour {
  enum class Kind { terminalDefault, indexed, rgb } kind;
  uint8_t index;             // kind indexed: the palette index 0..255 (ANSI order)
  uint8_t red, green, blue;  // kind rgb
};

struct Cell {
  char32_t code;  // Unicode code point; an empty cell reads as a blank
  int width;      // 1, or 2 for a wide glyph
  Colour foreground;
  Colour background;
  bool bold, blink, reverse, underline, italic;
};

// How a program ended.
struct ExitStatus {
  bool ended;  // false: still running when the wait timed out
  int code;    // exit code, -1 when a signal ended it
  int signal;  // the signal that ended it, 0 when it exited
};

struct Session {
  int master = -1;
  int events = -1;     // reports from the job-control parent
  int commands = -1;   // requests to the job-control parent
  pid_t leader = -1;   // the job-control parent
  pid_t program = -1;  // the program itself
  int columns = 0;
  int rows = 0;

  VTerm* terminal = nullptr;
  VTermScreen* screen = nullptr;

  termios before{};               // the terminal's settings before the program started
  std::string output;             // every byte the program wrote to the terminal
  std::string shown;              // the output as the emulator is given it: application program commands taken out
  std::size_t fedToTerminal = 0;  // how much of shown the emulator has been given
  enum class CommandState { none, escape, inside, insideEscape } commandState = CommandState::none;
  std::size_t bytesReceived = 0;
  bool outputEnded = false;           // the terminal's last user has closed it
  std::string deviceAttributesReply;  // as StartOptions gives it
  bool holdReplies = false;           // as StartOptions gives it
  std::string heldReplies;            // answers kept back meanwhile

  // Terminal properties as the program last set them.
  bool altScreen = false;
  bool cursorVisible = true;
  int bells = 0;
  int linesScrolledOff = 0;  // lines pushed off the top of the main screen

  bool stopped = false;
  bool ended = false;
  int waitStatus = 0;  // as waitpid gives it, once ended

  Session() = default;
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  ~Session();  // kills the program if it still runs and frees everything
};

// Starts the program. Throws std::runtime_error when the system refuses.
void Start(Session& session, const StartOptions& options);

// Writes the image as fileName into a fresh directory and starts the program
// there on it; options give the rest (their arguments and directory are
// replaced). Returns the directory.
std::string StartOnImage(Session& session, const std::vector<uint8_t>& image, const std::string& fileName,
                         StartOptions options = {});

// Writes bytes to the terminal as typed keys; reads output meanwhile so that
// neither side blocks.
void Type(Session& session, std::string_view bytes);

// Sends the answers held back so far (StartOptions::holdReplies), late.
void SendHeldReplies(Session& session);

// Reads output until none has come for quietMs, or timeoutMs have passed, or
// the terminal closed. Returns true when it went quiet (or closed).
bool Pump(Session& session, int quietMs = 150, int timeoutMs = 3000);

// Reads output until the condition holds; false after timeoutMs.
bool WaitFor(Session& session, const std::function<bool()>& condition, int timeoutMs = 10000);
// ... until the row contains the text (UTF-8).
bool WaitForText(Session& session, int row, std::string_view text, int timeoutMs = 10000);
// ... until some row contains the text.
bool WaitForScreenText(Session& session, std::string_view text, int timeoutMs = 10000);

// Waits for the program to end and for all it wrote.
ExitStatus WaitForExit(Session& session, int timeoutMs = 15000);
ExitStatus StatusOf(const Session& session);
std::string Describe(const ExitStatus& status);

// Resizes the window: the pty's size (the program gets SIGWINCH) and the emulator's.
void Resize(Session& session, int columns, int rows);

// Sends a signal to the program, as kill(1) from another terminal would.
void SendSignal(Session& session, int signal);
// Waits until the program has stopped (Ctrl+Z, SIGTSTP).
bool WaitForStop(Session& session, int timeoutMs = 10000);
// Resumes a stopped program as a shell's fg does: the terminal's foreground
// back to it, then SIGCONT.
void Resume(Session& session);

// The screen as the emulator shows it.
Cell CellAt(const Session& session, int column, int row);
std::string RowText(const Session& session, int row);  // UTF-8, all columns
std::string Line(const Session& session, int row);     // the row without its trailing blanks
std::string Text(const Session& session, int column, int row, int count);
std::string ScreenDump(const Session& session);  // for failure messages
struct Position {
  int column, row;
};
Position CursorAt(const Session& session);

// Named keys as xterm sends them in its default modes.
namespace keys {
inline constexpr std::string_view up = "\x1b[A", down = "\x1b[B", right = "\x1b[C", left = "\x1b[D";
inline constexpr std::string_view home = "\x1b[H", end = "\x1b[F";
inline constexpr std::string_view pageUp = "\x1b[5~", pageDown = "\x1b[6~";
inline constexpr std::string_view insert = "\x1b[2~", del = "\x1b[3~";
inline constexpr std::string_view f1 = "\x1bOP", f4 = "\x1bOS", f9 = "\x1b[20~", f10 = "\x1b[21~";
inline constexpr std::string_view altF4 = "\x1b[1;3S";
inline constexpr std::string_view esc = "\x1b", enter = "\r", space = " ", tab = "\t", backspace = "\x7f";
inline constexpr std::string_view altX = "\x1bx", altD =
                                                      "\x1b"
                                                      "d";
inline constexpr std::string_view ctrlC = "\x03", ctrlR = "\x12", ctrlZ = "\x1a";
inline constexpr std::string_view plus = "+", minus = "-", asterisk = "*";
}  // namespace keys

// PC colour numbers 0..15 (0 black, 1 blue, 2 green, 3 cyan, 4 red, 5 magenta,
// 6 brown, 7 light grey, 8 dark grey .. 15 white) of an emulator colour: the
// 16 ANSI palette indices in their PC order, or the exact VGA value. -1 for
// anything else, the terminal's default colours included.
int PcColour(const Colour& colour);
std::string Describe(const Colour& colour);

// The Unicode code point of a code page 437 character; 0x00 and 0xFF show as blanks.
char32_t Cp437ToUnicode(uint8_t code);
std::string Utf8(char32_t code);

// Where the program puts its 80x25 cells in the session's window: in the
// middle of a larger one (the spare columns and rows halved, rounded down, on
// the left and above), and in a window of 24 rows every row but 24, the key
// line on row 24.
struct Placement {
  int originColumn = 0;
  int originRow = 0;
  int foldedRow = 0;  // the buffer row not shown; 0: none
};
Placement PlacementIn(const Session& session);
// The window cell that shows buffer cell (column, row).
Position WindowPosition(const Session& session, int column, int row);

// Compares the screen with an 80x25 video buffer (character and attribute per
// cell, row by row), placed as PlacementIn says. blinkMode false: attribute bit 7 brightens the
// background (background 8..15); true: it makes the cell blink. Returns "" on
// a match, else the first differences, one per line.
std::string VideoDifferences(const Session& session, const uint8_t* video, bool blinkMode, int maxReported = 20);

// What the program should show: its video buffer and the meaning of attribute bit 7.
struct Video {
  uint8_t cells[4000];
  bool blinkMode;
  bool cursorShown;  // the hardware cursor, and where it stands when shown
  int cursorColumn;
  int cursorRow;
};
// What the program shows now in this process: its buffer, blink mode and cursor.
Video CurrentVideo();
// The screen after start-up on the image and the keys (KeyCodes), when the
// program waits for the next key: the same start-up and keys run in this
// process with no terminal (testsupport::StartHeadless, RunKeys), afresh
// each time, in a directory of its own. At most 255 keys (they wait in the
// key queue together with the closing Esc); more throw std::length_error.
Video ExpectedVideo(const std::vector<uint8_t>& image, const std::string& fileName,
                    const std::vector<uint16_t>& keys = {});
// The screen of the file view (F3) of catalog entry 1..128 opened after the
// list keys, then given the view keys, as the program's own view draws it in
// this process. The view's keys are not typed through the command loop: there
// the closing Esc would close the view before the screen is taken.
Video ExpectedFileView(const std::vector<uint8_t>& image, const std::string& fileName,
                       const std::vector<uint16_t>& listKeys, int catalogIndex, const std::vector<uint16_t>& viewKeys);
// The cells as above, and the hardware cursor.
std::string VideoDifferences(const Session& session, const Video& video, int maxReported = 20);
// Reads output until the screen equals the video; false after timeoutMs.
bool WaitForVideo(Session& session, const Video& video, int timeoutMs = 10000);

// The settings a new pseudo-terminal starts with.
termios SystemTermios();
// The terminal's settings now, read through the master.
termios CurrentTermios(const Session& session);
// The fields that differ, one per line; "" when equal.
std::string TermiosDifferences(const termios& before, const termios& after);

// What the program left changed in the terminal: termios, the alternate
// screen, a hidden cursor, a coloured pen, autowrap off, application cursor
// keys. "" when it was given back whole. Leaves the session untouched.
std::string TerminalLeftChanged(const Session& session);

}  // namespace e2e

// What the DOS run-time library did for the program: program exit, the
// run-time error report, Ctrl+Break, and plain output before the screen is
// taken over.
#pragma once
#include <cstddef>
#include <csetjmp>
#include <csignal>

namespace platform {

// A read that had to return its full length and returned fewer bytes.
constexpr int errorShortRead = 100;
// A header that the file system took only in part.
constexpr int errorShortWrite = 101;

// Raised by SIGINT from outside, which plays Ctrl+Break as a typed Ctrl+C
// does; the key wait ends the program on it, and so does the console after
// each output operation.
extern volatile std::sig_atomic_t breakRequested;

// When set, by a fuzz target or an in-process test, the three exits below do
// not end the process: they give the terminal back, store the status in
// trappedStatus and jump here.
extern std::jmp_buf* exitTrap;
extern int trappedStatus;

// First step of the program: the handlers of every signal that would end it
// (platform/signals.h) in place.
void PrepareRuntime();

// Plain output to standard output, for the lines written before the screen is
// taken over. Written at once, nothing held back.
void WriteStandardOutput(const char* bytes, std::size_t count);

// Gives the terminal back (if it was taken), then ends with the status.
[[noreturn]] void ExitProgram(int status);

// Gives the terminal back, writes one line on standard error naming the error
// number and what it means, and ends with that number as the status.
[[noreturn]] void RunTimeError(int errorNumber);

// The same report, naming what was being done and to which file as well:
// "trovik: run-time error 28: writing BOOT.B: No space left on device".
[[noreturn]] void RunTimeErrorOn(int errorNumber, const char* operation, const char* file);

// Ctrl+Break noticed: the terminal is given back, "^C" ends the line, status 255.
[[noreturn]] void BreakExit();

}  // namespace platform

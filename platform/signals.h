// The signals whose default action ends the process, and how each ends the
// program with the terminal given back first.
//
// - Faults (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP, SIGSYS, SIGABRT) and
//   SIGXCPU come while the program runs and may never let it reach its key
//   wait: their handler gives the terminal back at once, from bytes and
//   settings prepared beforehand, and the signal is raised again with its
//   default action.
// - Signals from outside (SIGHUP, SIGQUIT, SIGPIPE, SIGALRM, SIGTERM,
//   SIGUSR1, SIGUSR2, SIGIO, SIGPWR, SIGSTKFLT, SIGVTALRM, SIGPROF and the
//   real-time signals) are only noted; the key wait wakes, gives the terminal
//   back and ends the process by the signal's default action, so that the
//   parent sees the signal. An extraction under way finishes its file first.
//   A second ending signal before the key wait acted on the first ends the
//   program from the handler, as a fault does: a program stuck elsewhere
//   still goes.
// - SIGINT is Ctrl+Break (platform/runtime.h): noted, and acted on at the key
//   wait or the console's next output, with status 255.
// - SIGXFSZ that the kernel raises for a write past the file-size limit
//   never comes here: files are written by platform/filewriter.h, which
//   holds it and takes it, and reports the write's EFBIG. SIGXFSZ sent by
//   another process ends the program like the signals from outside.
// Before the terminal is taken and after it is given back every one of them
// acts at once, as its default action would.
#pragma once
#include <csignal>

namespace platform {

// Raised while the program runs, by its own doing or its limits.
inline constexpr int faultSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP, SIGSYS, SIGABRT, SIGXCPU};

// Sent from outside; the real-time signals join them.
inline constexpr int outsideSignals[] = {
    SIGHUP,    SIGQUIT, SIGPIPE, SIGALRM, SIGTERM, SIGUSR1, SIGUSR2, SIGIO, SIGVTALRM, SIGPROF,
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};

// Calls visit with every signal whose default action ends the process: the
// faults, those from outside, SIGXFSZ, SIGINT and the real-time signals.
template <typename Visit>
void EachEndingSignal(Visit visit) {
  for (int signalNumber : faultSignals) visit(signalNumber);
  for (int signalNumber : outsideSignals) visit(signalNumber);
  visit(SIGXFSZ);
  visit(SIGINT);
  for (int signalNumber = SIGRTMIN; signalNumber <= SIGRTMAX; ++signalNumber) visit(signalNumber);
}

// Ends the process by the signal's default action, the signal unblocked
// first. Only async-signal-safe calls: usable from a handler.
[[noreturn]] void DieBy(int signalNumber);

// Installs the handlers; safe to call more than once.
void InstallEndingSignalHandlers();

// The signals whose handlers only note them, for the key wait to hold back
// while it looks at the notes and let in only while it waits.
sigset_t NotedEndingSignals();

// The ending signal noted and not yet acted on, or 0.
int PendingEndingSignal();

// Gives the terminal back and ends the process by the signal's default action.
[[noreturn]] void EndBySignal(int signalNumber);

}  // namespace platform

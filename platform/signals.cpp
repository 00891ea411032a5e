#include "platform/signals.h"

#include <unistd.h>

#include "platform/runtime.h"
#include "platform/terminal.h"

namespace platform {

namespace {

volatile std::sig_atomic_t endingSignal = 0;
bool installed = false;

// Installed with SA_RESETHAND | SA_NODEFER: the raise ends the program with
// the signal's own default action (a core dump where there would be one).
void OnFault(int signalNumber) {
  GiveBackTerminalFromHandler();
  raise(signalNumber);
}

// The first one is noted for the key wait; with no terminal to give back, or
// one noted already and not yet acted on, the signal ends the program here.
void OnOutsideSignal(int signalNumber) {
  if (TerminalTaken() && endingSignal == 0) {
    endingSignal = signalNumber;
    return;
  }
  GiveBackTerminalFromHandler();
  DieBy(signalNumber);
}

void OnInterrupt(int) { breakRequested = 1; }

}  // namespace

[[noreturn]] void DieBy(int signalNumber) {
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  sigemptyset(&standard.sa_mask);
  sigaction(signalNumber, &standard, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signalNumber);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(signalNumber);
  // A signal whose default action is to do nothing cannot come here; should
  // one all the same, the status still names it.
  _exit(128 + signalNumber);
}

sigset_t NotedEndingSignals() {
  sigset_t noted;
  sigemptyset(&noted);
  for (int signalNumber : outsideSignals) sigaddset(&noted, signalNumber);
  for (int signalNumber = SIGRTMIN; signalNumber <= SIGRTMAX; ++signalNumber) sigaddset(&noted, signalNumber);
  sigaddset(&noted, SIGXFSZ);
  return noted;
}

void InstallEndingSignalHandlers() {
  if (installed) return;
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND | SA_NODEFER;
  action.sa_handler = OnFault;
  for (int signalNumber : faultSignals) sigaction(signalNumber, &action, nullptr);

  // One noted signal at a time: a handler is not cut short by another.
  action.sa_mask = NotedEndingSignals();
  action.sa_flags = SA_RESTART;
  action.sa_handler = OnOutsideSignal;
  for (int signalNumber : outsideSignals) sigaction(signalNumber, &action, nullptr);
  for (int signalNumber = SIGRTMIN; signalNumber <= SIGRTMAX; ++signalNumber) sigaction(signalNumber, &action, nullptr);
  sigaction(SIGXFSZ, &action, nullptr);

  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  action.sa_handler = OnInterrupt;
  sigaction(SIGINT, &action, nullptr);
  installed = true;
}

int PendingEndingSignal() { return endingSignal; }

void EndBySignal(int signalNumber) {
  GiveBackTerminal();
  DieBy(signalNumber);
}

}  // namespace platform

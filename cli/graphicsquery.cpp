#include "cli/graphicsquery.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <span>
#include <string_view>

#include "platform/signals.h"

namespace cli {

namespace {

// Read by the handler: the terminal being asked and the settings it had.
volatile std::sig_atomic_t askedTty = -1;
termios foundSettings;

constexpr int maxSignal = 65;
struct sigaction previousActions[maxSignal];

constexpr int stopSignals[] = {SIGTSTP, SIGTTIN, SIGTTOU};

// The ending signals that have a place in previousActions (all on Linux,
// where SIGRTMAX is 64).
template <typename Visit>
void EachEndingSignal(Visit visit) {
  platform::EachEndingSignal([&](int signalNumber) {
    if (signalNumber < maxSignal) visit(signalNumber);
  });
}

// Only async-signal-safe calls: the settings back, then the signal's own end.
void PutBackAndEnd(int signalNumber) {
  int tty = askedTty;
  if (tty >= 0) tcsetattr(tty, TCSANOW, &foundSettings);
  platform::DieBy(signalNumber);
}

void InstallHandlers() {
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  action.sa_handler = PutBackAndEnd;
  EachEndingSignal([&](int signalNumber) {
    sigaction(signalNumber, nullptr, &previousActions[signalNumber]);
    // A signal the caller ignores stays ignored.
    if (previousActions[signalNumber].sa_handler == SIG_IGN) return;
    sigaction(signalNumber, &action, nullptr);
  });
}

void RestoreHandlers() {
  EachEndingSignal([](int signalNumber) {
    if (previousActions[signalNumber].sa_handler == SIG_IGN) return;
    sigaction(signalNumber, &previousActions[signalNumber], nullptr);
  });
}

bool WriteQuery(int tty) {
  std::string_view query = views::graphicsQuery;
  while (!query.empty()) {
    ssize_t written = write(tty, query.data(), query.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    query.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

bool InputWaiting(int tty) {
  pollfd input{tty, POLLIN, 0};
  return poll(&input, 1, 0) > 0 && (input.revents & POLLIN) != 0;
}

using Clock = std::chrono::steady_clock;

// Reads one byte at a time until the replies have ended, the answer buffer
// is full or the time is up.
struct Answer {
  uint8_t bytes[512];
  std::size_t count = 0;
};

views::GraphicsReply ReadUntil(int tty, Answer& answer, Clock::time_point deadline) {
  views::GraphicsReply reply = views::ParseGraphicsReply(std::span<const uint8_t>(answer.bytes, answer.count));
  while (!reply.complete && answer.count < sizeof answer.bytes) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) break;
    pollfd input{tty, POLLIN, 0};
    int ready = poll(&input, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    ssize_t count = read(tty, answer.bytes + answer.count, 1);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) break;
    answer.count += static_cast<std::size_t>(count);
    reply = views::ParseGraphicsReply(std::span<const uint8_t>(answer.bytes, answer.count));
  }
  return reply;
}

// The keys typed while the answer came, back into the terminal's input.
void GiveBackKeys(int tty, const Answer& answer) {
  uint8_t typed[sizeof answer.bytes];
  std::size_t count = views::TypedBytes(std::span<const uint8_t>(answer.bytes, answer.count), typed, sizeof typed);
  for (std::size_t i = 0; i < count; ++i) {
    if (ioctl(tty, TIOCSTI, &typed[i]) != 0) break;  // refused by this system: they are lost
  }
}

}  // namespace

views::GraphicsReply AskTerminal(int waitMs) {
  views::GraphicsReply reply;
  // The terminal behind standard output, opened anew for reading as well.
  const char* name = ttyname(STDOUT_FILENO);
  int tty = name == nullptr ? -1 : open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (tty < 0) return reply;
  if (tcgetattr(tty, &foundSettings) != 0) {
    close(tty);
    return reply;
  }
  sigset_t stops, mask;
  sigemptyset(&stops);
  for (int signalNumber : stopSignals) sigaddset(&stops, signalNumber);
  sigprocmask(SIG_BLOCK, &stops, &mask);
  askedTty = tty;
  InstallHandlers();
  termios raw = foundSettings;
  raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  Answer answer;
  if (tcsetattr(tty, TCSANOW, &raw) == 0) {
    // Looked at in raw mode, where a line typed without its Enter is input too.
    if (!InputWaiting(tty) && WriteQuery(tty)) {
      Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(waitMs);
      reply = ReadUntil(tty, answer, deadline);
      // Too late to count; read all the same so that it is not left as typed text.
      if (!reply.complete) {
        ReadUntil(tty, answer, deadline + std::chrono::milliseconds(lateReplyMs));
        reply = views::GraphicsReply{};
      }
    }
    tcsetattr(tty, TCSANOW, &foundSettings);
    GiveBackKeys(tty, answer);
  }
  RestoreHandlers();
  askedTty = -1;
  sigprocmask(SIG_SETMASK, &mask, nullptr);
  close(tty);
  return reply;
}

}  // namespace cli
